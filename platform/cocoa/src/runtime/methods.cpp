// methods.cpp: method lists. Libraries add methods at any time (categories at load time,
// classes made at run time); the first implementation added for a selector keeps it unless
// class_replaceMethod replaces it, so one implementation answers for the whole process.
#include <mutex>
#include <string>
#include <unordered_set>

#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

// Encodings are interned: a Method's encoding pointer stays valid after class_replaceMethod.
const char *intern_types(const char *types) {
  if (types == nullptr) return nullptr;
  static std::mutex *lock = new std::mutex;
  static auto *interned = new std::unordered_set<std::string>;
  std::lock_guard guard(*lock);
  return interned->emplace(types).first->c_str();
}

Method own_method(Class cls, SEL sel) {
  auto it = cls->methods.find(sel);
  return it == cls->methods.end() ? nullptr : it->second;
}

// Caller holds table_lock() exclusively. Every cache may hold an answer the new method changes
// (the class's own, its subclasses', and for a root class every metaclass's).
void add_method(Class cls, SEL sel, IMP imp, const char *types) {
  auto *m = new objc_method;
  m->name = sel;
  m->imp.store(imp);
  m->types.store(intern_types(types));
  cls->methods.emplace(sel, m);
  flush_method_caches();
}

}  // namespace

// Caller holds table_lock() (shared or exclusive).
Method find_method(Class cls, SEL sel) {
  for (; cls != nullptr; cls = cls->superclass) {
    if (Method m = own_method(cls, sel)) return m;
  }
  return nullptr;
}

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

BOOL class_addMethod(Class cls, SEL sel, IMP imp, const char *types) {
  if (cls == nullptr || sel == nullptr || imp == nullptr) return NO;
  std::unique_lock guard(table_lock());
  if (own_method(cls, sel) != nullptr) return NO;
  add_method(cls, sel, imp, types);
  return YES;
}

// Answers the implementation it replaced, or nil when the class itself had none (then the
// method is added, as class_addMethod would).
IMP class_replaceMethod(Class cls, SEL sel, IMP imp, const char *types) {
  if (cls == nullptr || sel == nullptr || imp == nullptr) return nullptr;
  std::unique_lock guard(table_lock());
  if (Method m = own_method(cls, sel)) {
    // Caches hold the Method, not its implementation: replacing in place needs no flush.
    IMP old = m->imp.exchange(imp);
    if (types != nullptr) {
      m->types.store(intern_types(types));
      std::lock_guard checkedGuard(m->checkedLock);
      // Callers were checked against the old encoding.
      for (auto &slot : m->checkedInPlace) slot.store(nullptr, std::memory_order_release);
      m->checked.clear();
    }
    return old;
  }
  add_method(cls, sel, imp, types);
  return nullptr;
}

// Through the method cache, which answers NO without walking the chain again.
Method class_getInstanceMethod(Class cls, SEL sel) {
  if (cls == nullptr || sel == nullptr) return nullptr;
  Method m = lookup_method(cls, sel);
  return m->imp.load(std::memory_order_acquire) != nullptr ? m : nullptr;
}

Method class_getClassMethod(Class cls, SEL sel) {
  if (cls == nullptr) return nullptr;
  return class_getInstanceMethod(cls->meta ? cls : cls->peer, sel);
}

BOOL class_respondsToSelector(Class cls, SEL sel) {
  return cls != nullptr && responds_to(cls, sel) ? YES : NO;
}

IMP method_getImplementation(Method m) {
  return m == nullptr ? nullptr : m->imp.load();
}
const char *method_getTypeEncoding(Method m) {
  return m == nullptr ? nullptr : m->types.load();
}
SEL method_getName(Method m) {
  return m == nullptr ? nullptr : m->name;
}

}  // extern "C"
