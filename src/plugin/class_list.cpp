// class_list.cpp: the class definitions of the library, one row per class.
//
// The host registers the classes in this order:
//   NSSortDescriptorZVK, NSRectZVK, NSEdgeInsetsZVK, NSSizeZVK, NSPointZVK, NSRangeZVK,
//   NSExceptionZVK, NSErrorZVK, NSAutoreleasePoolZVK, NSExceptionHandlerZVK.
// A class takes its place in the table with one row, the address of its definition record.
#include "plugin/class_list.h"

#include "classes/errors/exception_classes.h"
#include "classes/geometry/geometry_classes.h"
#include "classes/pools/pool_classes.h"
#include "classes/sorting/sort_descriptor.h"

REALclassDefinition *const classDefinitions[] = {
    &NSSortDescriptorZVKDefinition,
    &NSRectZVKDefinition,
    &NSEdgeInsetsZVKDefinition,
    &NSSizeZVKDefinition,
    &NSPointZVKDefinition,
    &NSRangeZVKDefinition,
    &NSExceptionZVKDefinition,
    &NSErrorZVKDefinition,
    &NSAutoreleasePoolZVKDefinition,
    &NSExceptionHandlerZVKDefinition,
    nullptr,  // end of the table
};

REALclassDefinition *const sortDescriptorDefinition = &NSSortDescriptorZVKDefinition;
