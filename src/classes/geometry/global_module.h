// global_module.h: the global functions of the library.
#ifndef QUILL_CLASSES_GEOMETRY_GLOBAL_MODULE_H
#define QUILL_CLASSES_GEOMETRY_GLOBAL_MODULE_H

#include <span>

#include "rb_abi.h"

// The global functions in the order the host lists them, each a method record with flags word 4
// and no attributes. Registered at start-up as the methods of the module QuillGlobalsZVK or one
// by one, depending on the host version; the records are changed in place before that.
extern const std::span<REALmethodDefinition> globalMethods;

#endif  // QUILL_CLASSES_GEOMETRY_GLOBAL_MODULE_H
