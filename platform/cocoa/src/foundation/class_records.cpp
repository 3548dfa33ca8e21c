// class_records.cpp: turns the library's class records into run-time classes.
#include "foundation/foundation.h"

namespace cocoa::fn {

// A selector that target itself already has is fatal, but one it only inherits is not, so a
// subclass's record can override its superclass's methods.
void add_methods(Class target, std::span<const MethodRecord> methods) {
  for (const MethodRecord &m : methods) {
    if (!class_addMethod(target, sel(m.selector), m.imp, m.types)) {
      cocoa::rt::fatal("%c[%s %s] is defined twice", target->meta ? '+' : '-', target->name,
                       m.selector);
    }
  }
}

Class register_class(const ClassRecord &record) {
  Class superclass = nullptr;
  // Superclasses resolve by name at once, so order matters: register_arrays registers NSArray
  // before NSMutableArray.
  if (record.superclass != nullptr) {
    superclass = cls(record.superclass);
    if (superclass == nullptr) {
      cocoa::rt::fatal("class %s needs its superclass %s registered first", record.name,
                       record.superclass);
    }
  }
  Class made = cocoa::rt::define_class(record.name, superclass, record.instanceSize,
                                       record.framework, record.typeID);
  add_methods(made, record.instanceMethods);
  // Class methods go on the peer, the metaclass, where a duplicate is reported with '+'.
  add_methods(made->peer, record.classMethods);
  return made;
}

}  // namespace cocoa::fn
