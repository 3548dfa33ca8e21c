// sort_descriptor.h: the host class "NSSortDescriptorZVK".
#ifndef QUILL_CLASSES_SORTING_SORT_DESCRIPTOR_H
#define QUILL_CLASSES_SORTING_SORT_DESCRIPTOR_H

#include "rb_abi.h"

extern REALclassDefinition NSSortDescriptorZVKDefinition;

#endif  // QUILL_CLASSES_SORTING_SORT_DESCRIPTOR_H
