// class_table.cpp: classes by name, class pairs made at run time, instance variables, and the
// framework switches that hide a framework's classes.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>

#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

struct ClassTable {
  std::unordered_map<std::string, Class> registered;
  std::set<std::string> allocated;  // names of pairs allocated but not yet registered
  std::vector<Class> order;         // registration order, for accounting reports
};

// Guarded by table_lock().
ClassTable &table() {
  static ClassTable *t = new ClassTable;
  return *t;
}

struct FrameworkSwitches {
  std::mutex lock;
  std::set<std::string> disabled;
};
FrameworkSwitches &frameworks() {
  static FrameworkSwitches *f = new FrameworkSwitches;
  return *f;
}

const char *intern(const char *s) {
  return strdup(s);
}  // class names live forever

Class new_class_object(Class isa, size_t extraBytes) {
  void *memory = allocate_immortal(sizeof(objc_class) + extraBytes);
  auto *cls = new (memory) objc_class;
  cls->isa = isa;
  return cls;
}

size_t align_up(size_t n, size_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

}  // namespace

std::shared_mutex &table_lock() {
  static std::shared_mutex *lock = new std::shared_mutex;
  return *lock;
}

// As for selectors (selectors.cpp): the class last found for a name at this address, checked
// by content. Registered classes stay registered, so a remembered class is always right.
static constexpr int kFrontBits = 9;
static constinit std::atomic<Class> g_front[size_t{1} << kFrontBits] = {};

Class class_named(const char *name) {
  if (name == nullptr) return nullptr;
  std::atomic<Class> &front =
      g_front[(reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> (64 - kFrontBits)];
  Class known = front.load(std::memory_order_acquire);
  if (known != nullptr && strcmp(known->name, name) == 0) return known;
  std::shared_lock guard(table_lock());
  auto it = table().registered.find(name);
  if (it == table().registered.end()) return nullptr;
  front.store(it->second, std::memory_order_release);
  return it->second;
}

bool framework_is_enabled(const char *framework) {
  if (framework == nullptr || *framework == '\0') return true;
  FrameworkSwitches &f = frameworks();
  std::lock_guard guard(f.lock);
  return f.disabled.count(framework) == 0;
}

void set_framework_enabled(const char *framework, bool enabled) {
  FrameworkSwitches &f = frameworks();
  std::lock_guard guard(f.lock);
  if (enabled) {
    f.disabled.erase(framework);
  } else {
    f.disabled.insert(framework);
  }
}

Class define_class(const char *name, Class superclass, size_t instanceSize, const char *framework,
                   CFTypeID typeID) {
  Class cls = objc_allocateClassPair(superclass, name, 0);
  if (cls == nullptr) fatal("the library's class %s is defined twice", name);
  if (instanceSize > cls->instanceSize) cls->instanceSize = instanceSize;
  cls->framework = framework;
  cls->peer->framework = framework;
  cls->typeID = typeID;
  objc_registerClassPair(cls);
  return cls;
}

std::vector<Class> all_classes() {
  std::shared_lock guard(table_lock());
  return table().order;
}

}  // namespace cocoa::rt

using namespace cocoa::rt;

namespace {

// A class by name as the running system shows it: nil for classes of a switched-off framework.
Class visible_class(const char *name) {
  ensure_bootstrap();
  Class cls = class_named(name);
  if (cls == nullptr || !framework_is_enabled(cls->framework)) return nullptr;
  return cls;
}

}  // namespace

extern "C" {

Class objc_getClass(const char *name) {
  return visible_class(name);
}
Class objc_lookUpClass(const char *name) {
  return visible_class(name);
}

Class objc_getMetaClass(const char *name) {
  Class cls = visible_class(name);
  return cls == nullptr ? nullptr : cls->peer;
}

const char *class_getName(Class cls) {
  return cls == nullptr ? "nil" : cls->name;
}
Class class_getSuperclass(Class cls) {
  return cls == nullptr ? nullptr : cls->superclass;
}
BOOL class_isMetaClass(Class cls) {
  return cls != nullptr && cls->meta ? YES : NO;
}
size_t class_getInstanceSize(Class cls) {
  return cls == nullptr ? 0 : cls->instanceSize;
}

Class object_getClass(id obj) {
  return obj == nullptr ? nullptr : obj->isa;
}
const char *object_getClassName(id obj) {
  return class_getName(object_getClass(obj));
}

// Allocates a class and its metaclass. The metaclass chain mirrors the class chain and ends in
// the root class itself, so class objects answer the root's instance methods (retain, class,
// respondsToSelector:) as on the real platform. Answers nil when the name is taken.
Class objc_allocateClassPair(Class superclass, const char *name, size_t extraBytes) {
  if (name == nullptr) return nullptr;
  std::unique_lock guard(table_lock());
  ClassTable &t = table();
  if (t.registered.count(name) != 0 || t.allocated.count(name) != 0) return nullptr;
  if (superclass != nullptr && (!superclass->registered || superclass->meta)) return nullptr;

  Class meta = new_class_object(nullptr, 0);
  Class cls = new_class_object(meta, extraBytes);
  const char *interned = intern(name);
  cls->name = meta->name = interned;
  cls->peer = meta;
  meta->peer = cls;
  meta->meta = true;
  cls->superclass = superclass;
  if (superclass == nullptr) {
    meta->isa = meta;
    meta->superclass = cls;
  } else {
    meta->isa = superclass->peer->isa;  // the root metaclass
    meta->superclass = superclass->peer;
    cls->instanceSize = superclass->instanceSize;
    cls->framework = meta->framework = "";
  }
  meta->instanceSize = sizeof(objc_class);
  t.allocated.insert(name);
  return cls;
}

// alignment is log2 of the byte alignment, as on the real platform.
BOOL class_addIvar(Class cls, const char *name, size_t size, uint8_t alignment, const char *types) {
  if (cls == nullptr || name == nullptr || cls->meta || cls->registered) return NO;
  if (alignment > 12) return NO;
  if (class_getInstanceVariable(cls, name) != nullptr) return NO;
  std::unique_lock guard(table_lock());
  auto *ivar = new objc_ivar;
  ivar->name = intern(name);
  ivar->types = intern(types != nullptr ? types : "");
  ivar->size = size;
  ivar->offset = static_cast<ptrdiff_t>(align_up(cls->instanceSize, size_t{1} << alignment));
  cls->instanceSize = static_cast<size_t>(ivar->offset) + size;
  cls->ivars.push_back(ivar);
  return YES;
}

void objc_registerClassPair(Class cls) {
  if (cls == nullptr || cls->meta) return;
  std::unique_lock guard(table_lock());
  ClassTable &t = table();
  if (cls->registered) return;
  t.allocated.erase(cls->name);
  cls->registered = cls->peer->registered = true;
  t.registered.emplace(cls->name, cls);
  t.order.push_back(cls);
}

Ivar class_getInstanceVariable(Class cls, const char *name) {
  if (name == nullptr) return nullptr;
  std::shared_lock guard(table_lock());
  for (; cls != nullptr; cls = cls->superclass) {
    for (Ivar ivar : cls->ivars) {
      if (strcmp(ivar->name, name) == 0) return ivar;
    }
  }
  return nullptr;
}

ptrdiff_t ivar_getOffset(Ivar ivar) {
  return ivar == nullptr ? 0 : ivar->offset;
}
const char *ivar_getName(Ivar ivar) {
  return ivar == nullptr ? nullptr : ivar->name;
}

}  // extern "C"
