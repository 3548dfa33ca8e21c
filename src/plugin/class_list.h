// class_list.h: the library's class definitions, in the order the host gets them.
#ifndef QUILL_PLUGIN_CLASS_LIST_H
#define QUILL_PLUGIN_CLASS_LIST_H

#include "rb_abi.h"

// Every class definition of the library, in registration order, ended by nullptr.
extern REALclassDefinition *const classDefinitions[];

// The sort-descriptor class, whose comparator delegate hosts before 2013.0 cannot take.
extern REALclassDefinition *const sortDescriptorDefinition;

#endif  // QUILL_PLUGIN_CLASS_LIST_H
