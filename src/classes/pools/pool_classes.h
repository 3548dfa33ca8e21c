// pool_classes.h: the host class of Cocoa's autorelease pools, for the class list.
//
//   NSAutoreleasePoolZVK  opens a pool when constructed and releases it when destroyed
//                         (autorelease_pool_class.cpp)
#ifndef QUILL_CLASSES_POOLS_POOL_CLASSES_H
#define QUILL_CLASSES_POOLS_POOL_CLASSES_H

#include "rb_abi.h"

extern REALclassDefinition NSAutoreleasePoolZVKDefinition;

#endif  // QUILL_CLASSES_POOLS_POOL_CLASSES_H
