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
  auto *m = new objc_method;
  m->name = sel;
  m->imp.store(imp);
  m->types.store(intern_types(types));
  cls->methods.emplace(sel, m);
  return YES;
}

// Answers the implementation it replaced, or nil when the class itself had none (then the
// method is added, as class_addMethod would).
IMP class_replaceMethod(Class cls, SEL sel, IMP imp, const char *types) {
  if (cls == nullptr || sel == nullptr || imp == nullptr) return nullptr;
  std::unique_lock guard(table_lock());
  if (Method m = own_method(cls, sel)) {
    IMP old = m->imp.exchange(imp);
    if (types != nullptr) {
      m->types.store(intern_types(types));
      std::lock_guard checkedGuard(m->checkedLock);
      m->checked.clear();  // callers were checked against the old encoding
    }
    return old;
  }
  auto *m = new objc_method;
  m->name = sel;
  m->imp.store(imp);
  m->types.store(intern_types(types));
  cls->methods.emplace(sel, m);
  return nullptr;
}

Method class_getInstanceMethod(Class cls, SEL sel) {
  if (cls == nullptr || sel == nullptr) return nullptr;
  std::shared_lock guard(table_lock());
  return find_method(cls, sel);
}

Method class_getClassMethod(Class cls, SEL sel) {
  if (cls == nullptr) return nullptr;
  return class_getInstanceMethod(cls->meta ? cls : cls->peer, sel);
}

BOOL class_respondsToSelector(Class cls, SEL sel) {
  return class_getInstanceMethod(cls, sel) != nullptr ? YES : NO;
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
