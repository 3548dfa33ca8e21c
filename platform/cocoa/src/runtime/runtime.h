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
  std::atomic<IMP> imp;             // nullptr only in the run time's "no such method" records
  std::atomic<const char *> types;  // interned; nullptr when registered without an encoding
  // Caller encodings already found compatible (see type_check.cpp). The first few are read by
  // every send without a lock: each slot goes from null to an encoding once, under checkedLock.
  static constexpr size_t kCheckedInPlace = 4;
  std::atomic<const char *> checkedInPlace[kCheckedInPlace] = {};
  std::mutex checkedLock;
  std::vector<const char *> checked;  // the ones past kCheckedInPlace; guarded by checkedLock
};

namespace cocoa::rt {

// The method cache (method_cache.cpp). Each class keeps the methods its instances were
// sent, and the selectors they do not answer, in an open-addressing table of Method pointers
// read without a lock: a slot goes from empty to a Method whose name is the selector. Misses
// fill the table under a lock; adding a method flushes every class's table in place. Methods
// are never freed, so a slot read in a race with a flush still points at a valid record.
// The record every empty slot points at: no name, no implementation. A probe never reads null.
extern objc_method gEmptySlot;
struct MethodCache {
  uint32_t mask;      // capacity - 1; the capacity is a power of two
  uint32_t occupied;  // guarded by the cache lock
  std::atomic<Method> *slots() { return reinterpret_cast<std::atomic<Method> *>(this + 1); }
};
inline size_t cache_index(SEL sel, uint32_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(sel) * 0x9E3779B97F4A7C15ull) >> 40) &
         mask;
}
// Classes start with this shared empty table (one empty slot), so a probe needs no null check.
struct EmptyMethodCache {
  MethodCache header;
  std::atomic<Method> slot;
};
extern EmptyMethodCache gEmptyMethodCache;

}  // namespace cocoa::rt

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
  // Instances allocated as this class and not yet deallocated, as far as threads that ended
  // counted them; a running thread keeps its own count (objects.cpp, live_count).
  std::atomic<long> live{0};
  std::atomic<uint32_t> countIndex{0};  // the class's place in each thread's counts; 0: none yet
  // The answers of earlier look-ups (method_cache.cpp): read without a lock by every send.
  std::atomic<cocoa::rt::MethodCache *> cache{&cocoa::rt::gEmptyMethodCache.header};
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
  std::atomic<long> refs;       // the retain count; an object is deallocated when it reaches 0
  std::atomic<uint32_t> magic;  // kObjectMagic while alive, kZombieMagic once deallocated
  std::atomic<ObjectState> state;
  bool immortal;     // class objects, constant strings, singletons: never counted, never freed
  Class allocClass;  // the class the live count was taken under
  void *unused;
};
static_assert(sizeof(ObjectHeader) == 32);
constexpr uint32_t kObjectMagic = 0x0b1ec7edu;
constexpr uint32_t kZombieMagic = kObjectMagic & ~1u;  // differs in the lowest bit only

[[noreturn]] void not_an_object(id obj);
[[noreturn]] void not_alive(id obj, SEL sel);
// The header of obj, alive or a zombie; fatal when obj was not allocated by this run time.
inline ObjectHeader *header_of(id obj) {
  auto *h = reinterpret_cast<ObjectHeader *>(obj) - 1;
  if ((h->magic.load(std::memory_order_relaxed) | 1u) != kObjectMagic) [[unlikely]]
    not_an_object(obj);
  return h;
}
// True when obj is an object of this run time that has not been deallocated: one compare.
inline bool is_live_object(id obj) {
  return (reinterpret_cast<ObjectHeader *>(obj) - 1)->magic.load(std::memory_order_acquire) ==
         kObjectMagic;
}
// Allocates a zero-filled, immortal block with a header (class objects, constant strings).
void *allocate_immortal(size_t size);
// Marks a live object immortal (singletons made by ordinary allocation).
void make_immortal(id obj);
bool is_immortal(id obj);
// Fatal, naming the class and selector, when obj has been deallocated.
inline void check_alive(id obj, SEL sel) {
  if (!is_live_object(obj)) [[unlikely]]
    not_alive(obj, sel);
}
// class_createInstance for objects that write their extra bytes at once: the header and the
// instance are zeroed, the extraBytes after them are not.
id create_instance_with_room(Class cls, size_t extraBytes);
// Ends an object that class_createInstance made and no one else has seen (no -dealloc, no
// zombie): uncounted and freed at once.
void discard_unseen(id obj);
// The running NSObject -dealloc: ends obj's life (live count, zombie or free).
void dispose(id obj);
long live_total();
// Instances of cls alive now, summed over every thread's count.
long live_count(Class cls);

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

// ---- The method cache (method_cache.cpp); the table itself is declared above objc_class.
// What cls answers for sel from its cache: a method, a "no such method" record (imp null) or
// nullptr when the cache does not know yet.
inline Method cache_probe(Class cls, SEL sel) {
  MethodCache *cache = cls->cache.load(std::memory_order_acquire);
  std::atomic<Method> *slots = cache->slots();
  for (size_t i = cache_index(sel, cache->mask);; i = (i + 1) & cache->mask) {
    Method m = slots[i].load(std::memory_order_acquire);
    if (m == &gEmptySlot) return nullptr;
    if (m->name == sel) return m;
  }
}
// The answer from the class chain, recorded in cls's cache: a method or a "no such method"
// record. Takes the locks.
Method cache_fill(Class cls, SEL sel);
// What cls answers for sel (a method or a "no such method" record), through its cache.
inline Method lookup_method(Class cls, SEL sel) {
  Method m = cache_probe(cls, sel);
  return m != nullptr ? m : cache_fill(cls, sel);
}
// Whether cls's instances answer sel: the slot a send reads first, else the whole look-up.
inline bool responds_to(Class cls, SEL sel) {
  MethodCache *cache = cls->cache.load(std::memory_order_acquire);
  Method m = cache->slots()[cache_index(sel, cache->mask)].load(std::memory_order_acquire);
  if (m->name != sel) [[unlikely]] {
    if (sel == nullptr) return false;
    m = lookup_method(cls, sel);
  }
  return m->imp.load(std::memory_order_relaxed) != nullptr;
}
// Empties every class's cache, after a method was added; the caller holds table_lock()
// exclusively.
void flush_method_caches();

// ---- Message lookup (msg_lookup.cpp).
[[noreturn]] void unrecognized_selector(id self, SEL sel);

// ---- Type check (type_check.cpp). Fatal on mismatch; once per (method, callerTypes).
// The common case, a signature already checked for this method, is one compare here.
void check_send_types_slow(id self, Method m, const char *callerTypes);
inline void check_send_types(id self, Method m, const char *callerTypes) {
  for (const std::atomic<const char *> &slot : m->checkedInPlace) {
    const char *seen = slot.load(std::memory_order_acquire);
    if (seen == callerTypes) return;
    if (seen == nullptr) break;
  }
  check_send_types_slow(self, m, callerTypes);
}
// True when the two encodings are passed alike (offsets, qualifiers and struct names ignored).
bool encodings_compatible(const char *a, const char *b);

// ---- Autorelease pools (autorelease.cpp).
long leaked_without_pool();

// ---- Bootstrap (bootstrap.cpp): registers the library's own classes once. Every entry point
// that needs a Foundation class calls it; calls made by the bootstrap itself return at once.
void ensure_bootstrap();

}  // namespace cocoa::rt

#endif  // COCOA_SRC_RUNTIME_RUNTIME_H
