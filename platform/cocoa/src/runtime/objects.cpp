// objects.cpp: object memory, reference counts, live-object accounting and zombies.
//
// Every object is one calloc'd block: a 32-byte header (runtime.h), then the instance with its
// class pointer first. The header holds the retain count, so retain and release never take a
// lock. Class objects and constant strings are immortal: retain and release leave them alone
// and they are never counted.
#include <cstdlib>
#include <cstring>
#include <new>

#include "cocoa/msgsend.h"
#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

std::atomic<long> g_liveTotal{0};

// Deallocated objects kept as zombies: a ring of the newest ones, filled without a lock. Each
// death takes the next ticket; the zombie it replaces in the ring (the one that died a full
// ring earlier) is freed, exactly once, by whoever exchanged it out.
struct Quarantine {
  size_t capacity = 0;
  std::atomic<ObjectHeader *> *ring = nullptr;
  std::atomic<size_t> next{0};
};
Quarantine &quarantine() {
  static Quarantine *q = [] {
    auto *made = new Quarantine;
    made->capacity = switches().zombieQuarantine;
    if (made->capacity > 0) made->ring = new std::atomic<ObjectHeader *>[made->capacity]();
    return made;
  }();
  return *q;
}

void free_block(ObjectHeader *h) {
  h->~ObjectHeader();
  free(h);
}

// A block for an object of `size` bytes, of which the first `zeroed` are zero.
ObjectHeader *allocate_block(size_t size, size_t zeroed) {
  void *block =
      zeroed >= size ? calloc(1, sizeof(ObjectHeader) + size) : malloc(sizeof(ObjectHeader) + size);
  if (block == nullptr) fatal("out of memory allocating an object of %zu bytes", size);
  if (zeroed < size) std::memset(static_cast<char *>(block) + sizeof(ObjectHeader), 0, zeroed);
  auto *h = new (block) ObjectHeader{};
  h->refs.store(1, std::memory_order_relaxed);
  h->magic.store(kObjectMagic, std::memory_order_relaxed);
  h->state.store(ObjectState::live, std::memory_order_relaxed);
  return h;
}

inline id object_after(ObjectHeader *h) {
  return reinterpret_cast<id>(h + 1);
}

const char *name_of(Class cls) {
  return cls != nullptr && cls->name ? cls->name : "nil";
}

// -[Foo sel] or +[Foo sel], for the fatal messages.
const char *side(id obj) {
  return is_class_object(obj) ? "+" : "-";
}

}  // namespace

void not_an_object(id obj) {
  fatal("%p is not an object allocated by this run time", static_cast<void *>(obj));
}

void *allocate_immortal(size_t size) {
  ObjectHeader *h = allocate_block(size, size);
  h->immortal = true;
  return object_after(h);
}

void make_immortal(id obj) {
  ObjectHeader *h = header_of(obj);
  if (h->immortal) return;
  h->immortal = true;
  h->allocClass->live.fetch_sub(1, std::memory_order_relaxed);
  g_liveTotal.fetch_sub(1, std::memory_order_relaxed);
}

bool is_immortal(id obj) {
  return header_of(obj)->immortal;
}

void not_alive(id obj, SEL sel) {
  ObjectHeader *h = header_of(obj);  // fatal for what is no object
  fatal("*** %s[%s %s]: message sent to deallocated instance %p", side(obj), name_of(h->allocClass),
        sel_getName(sel), static_cast<void *>(obj));
}

void dispose(id obj) {
  ObjectHeader *h = header_of(obj);
  if (h->immortal) return;
  ObjectState was = h->state.exchange(ObjectState::dead, std::memory_order_acq_rel);
  if (was == ObjectState::dead) {
    fatal("*** -[%s dealloc]: object %p deallocated twice", name_of(h->allocClass),
          static_cast<void *>(obj));
  }
  h->magic.store(kZombieMagic, std::memory_order_release);
  h->allocClass->live.fetch_sub(1, std::memory_order_relaxed);
  g_liveTotal.fetch_sub(1, std::memory_order_relaxed);
  Quarantine &q = quarantine();
  if (!switches().zombies || q.capacity == 0) {
    free_block(h);
    return;
  }
  const size_t ticket = q.next.fetch_add(1, std::memory_order_relaxed);
  if (ObjectHeader *expired = q.ring[ticket % q.capacity].exchange(h, std::memory_order_acq_rel))
    free_block(expired);
}

namespace {

// An instance of cls with extraBytes after it, of which the first `zeroed` bytes are zero.
id create_instance(Class cls, size_t extraBytes, size_t zeroed) {
  if (cls->meta) fatal("class_createInstance of the metaclass of %s", cls->name);
  ObjectHeader *h = allocate_block(cls->instanceSize + extraBytes, zeroed);
  h->allocClass = cls;
  cls->live.fetch_add(1, std::memory_order_relaxed);
  g_liveTotal.fetch_add(1, std::memory_order_relaxed);
  id obj = object_after(h);
  obj->isa = cls;
  return obj;
}

}  // namespace

id create_instance_with_room(Class cls, size_t extraBytes) {
  return create_instance(cls, extraBytes, cls->instanceSize);
}

void discard_unseen(id obj) {
  ObjectHeader *h = header_of(obj);
  h->allocClass->live.fetch_sub(1, std::memory_order_relaxed);
  g_liveTotal.fetch_sub(1, std::memory_order_relaxed);
  h->magic.store(0, std::memory_order_relaxed);
  free_block(h);
}

long live_total() {
  return g_liveTotal.load(std::memory_order_relaxed);
}

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

id class_createInstance(Class cls, size_t extraBytes) {
  if (cls == nullptr) return nullptr;
  return create_instance(cls, extraBytes, cls->instanceSize + extraBytes);
}

id object_dispose(id obj) {
  if (obj != nullptr) dispose(obj);
  return nullptr;
}

// Retain and release count in the header directly; no class of this library overrides them.
// A release that drops the last reference sends -dealloc, which ends in object_dispose.
id objc_retain(id obj) {
  if (obj == nullptr) return nullptr;
  ObjectHeader *h = header_of(obj);
  if (h->immortal) return obj;
  if (h->state.load(std::memory_order_acquire) != ObjectState::live) {
    static SEL retain = sel_registerName("retain");
    check_alive(obj, retain);
    fatal("-[%s retain]: object %p retained while it is being deallocated", name_of(h->allocClass),
          static_cast<void *>(obj));
  }
  h->refs.fetch_add(1, std::memory_order_relaxed);
  return obj;
}

void objc_release(id obj) {
  if (obj == nullptr) return;
  ObjectHeader *h = header_of(obj);
  if (h->immortal) return;
  static SEL release = sel_registerName("release");
  check_alive(obj, release);
  long before = h->refs.fetch_sub(1, std::memory_order_acq_rel);
  if (before <= 0) {
    fatal("*** -[%s release]: over-release of %p: its retain count is already 0",
          name_of(h->allocClass), static_cast<void *>(obj));
  }
  if (before == 1) {
    h->state.store(ObjectState::deallocating, std::memory_order_release);
    static SEL dealloc = sel_registerName("dealloc");
    cocoa::send<void>(obj, dealloc);
  }
}

}  // extern "C"
