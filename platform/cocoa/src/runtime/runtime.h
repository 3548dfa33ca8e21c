// runtime.h: what the run time's own files share. Not part of the interface plugin code sees
// (that is include/cocoa/); Foundation's files in this library include it too.
#ifndef COCOA_SRC_RUNTIME_RUNTIME_H
#define COCOA_SRC_RUNTIME_RUNTIME_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "cocoa/corefoundation.h"
#include "cocoa/objc.h"

// A method: its selector, its implementation and the encoding it was registered with. Never
// freed, so a Method stays valid for the life of the process.
struct objc_method {
  SEL name;
  std::atomic<IMP> imp;
  std::atomic<const char *> types;  // interned; nullptr when registered without an encoding
  // Caller encodings already found compatible (see type_check.cpp); guarded by checkedLock.
  std::mutex checkedLock;
  std::vector<const char *> checked;
};

struct objc_ivar {
  const char *name;
  const char *types;
  ptrdiff_t offset;
  size_t size;
};

// A class or metaclass. Class objects are immortal objects of the run time's own allocator
// (objects.cpp), so they carry an object header like every other object.
struct objc_class : objc_object {
  Class superclass = nullptr;
  const char *name = nullptr;  // interned
  Class peer = nullptr;        // the metaclass of a class, the class of a metaclass
  bool meta = false;
  bool registered = false;
  size_t instanceSize = sizeof(objc_object);
  const char *framework = "";               // "" for classes made at run time; see class_table.cpp
  CFTypeID typeID = 0;                      // Core Foundation type id; 0 inherits the superclass's
  std::unordered_map<SEL, Method> methods;  // guarded by cocoa::rt::table_lock()
  std::vector<Ivar> ivars;                  // guarded by cocoa::rt::table_lock()
  std::atomic<long> live{0};  // instances allocated as this class and not yet deallocated
};

namespace cocoa::rt {

// ---- Locking. One reader/writer lock guards the class table, method lists and ivar lists.
// Lookups take it shared; additions take it exclusive. Never held while calling out to an IMP.
std::shared_mutex &table_lock();

// ---- Fatal errors: always checked, in every build; names what failed, then aborts.
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- Debug switches, read once from the environment (see switches.cpp).
struct Switches {
  bool zombies;             // NSZombieEnabled: keep deallocated objects to catch use after release
  size_t zombieQuarantine;  // COCOA_ZOMBIE_QUARANTINE: how many zombies are kept at most
  bool checkSendTypes;      // COCOA_CHECK_SEND_TYPES=0 turns the typed-send check off
};
const Switches &switches();

// ---- Objects (objects.cpp). Every object the run time allocates is preceded by a header.
enum class ObjectState : uint8_t { live = 1, deallocating = 2, dead = 3 };
struct alignas(16) ObjectHeader {
  std::atomic<long> refs;  // the retain count; an object is deallocated when it reaches 0
  uint32_t magic;
  std::atomic<ObjectState> state;
  bool immortal;     // class objects, constant strings, singletons: never counted, never freed
  Class allocClass;  // the class the live count was taken under
  void *unused;
};
static_assert(sizeof(ObjectHeader) == 32);
constexpr uint32_t kObjectMagic = 0x0b1ec7edu;

// The header of obj; fatal when obj was not allocated by this run time.
ObjectHeader *header_of(id obj);
// Allocates a zero-filled, immortal block with a header (class objects, constant strings).
void *allocate_immortal(size_t size);
// Marks a live object immortal (singletons made by ordinary allocation).
void make_immortal(id obj);
bool is_immortal(id obj);
// Fatal, naming the class and selector, when obj has been deallocated.
void check_alive(id obj, SEL sel);
// The running NSObject -dealloc: ends obj's life (live count, zombie or free).
void dispose(id obj);
long live_total();

// ---- Classes (class_table.cpp).
Class class_named(const char *name);  // ignores framework switches, registered classes only
bool framework_is_enabled(const char *framework);
void set_framework_enabled(const char *framework, bool enabled);
// Makes and registers a class pair in one step, for the library's own classes.
Class define_class(const char *name, Class superclass, size_t instanceSize, const char *framework,
                   CFTypeID typeID = 0);
std::vector<Class> all_classes();
inline bool is_class_object(id obj) {
  return obj->isa->meta;
}
inline Class as_class(id obj) {
  return reinterpret_cast<Class>(obj);
}
inline id as_id(Class cls) {
  return reinterpret_cast<id>(cls);
}

// ---- Methods (methods.cpp).
// The implementation cls (or a superclass) has for sel, or nullptr.
Method find_method(Class cls, SEL sel);

// ---- Message lookup (msg_lookup.cpp).
[[noreturn]] void unrecognized_selector(id self, SEL sel);

// ---- Type check (type_check.cpp). Fatal on mismatch; once per (method, callerTypes).
void check_send_types(id self, Method m, const char *callerTypes);
// True when the two encodings are passed alike (offsets, qualifiers and struct names ignored).
bool encodings_compatible(const char *a, const char *b);

// ---- Autorelease pools (autorelease.cpp).
long leaked_without_pool();

// ---- Bootstrap (bootstrap.cpp): registers the library's own classes once. Every entry point
// that needs a Foundation class calls it; calls made by the bootstrap itself return at once.
void ensure_bootstrap();

}  // namespace cocoa::rt

#endif  // COCOA_SRC_RUNTIME_RUNTIME_H
