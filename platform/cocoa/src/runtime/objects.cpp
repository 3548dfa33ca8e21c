// objects.cpp: object memory, reference counts, live-object accounting and zombies.
//
// Every object is one block: a 32-byte header (runtime.h), then the instance with its class
// pointer first, zeroed (an object that writes its extra bytes at once leaves them be). The
// header holds the retain count, so retain and release never take a lock. Class objects and
// constant strings are immortal: retain and release leave them alone and they are never counted.
//
// Live counts take no shared counter either: each thread counts, per class, the instances it
// made less those it ended (one writer, plain loads and stores); the accounting sums the threads.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "cocoa/msgsend.h"
#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

// ---- Live counts.
constexpr size_t kChunk = 256;
constexpr size_t kChunks = 64;
constexpr uint32_t kSharedCount = UINT32_MAX;  // past kChunk * kChunks classes: cls->live alone

// One thread's counts, by the classes' count index, in chunks made as the thread needs them.
struct ThreadCounts {
  std::atomic<std::atomic<long> *> chunks[kChunks] = {};
  ~ThreadCounts() {
    for (auto &c : chunks) delete[] c.load(std::memory_order_relaxed);
  }
};

struct Counting {
  std::mutex lock;
  std::vector<ThreadCounts *> threads;
  std::vector<Class> counted;  // every class that has had an instance, by count index - 1
};
Counting &counting() {
  static auto *c = new Counting;  // outlives every thread's counts
  return *c;
}

// Read on every object's birth and death. The library is loaded with the program (or beside the
// few bytes of static TLS the C library keeps for libraries opened later), so the initial-exec
// model spares each read a call to the TLS resolver.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCounts *tCounts = nullptr;

// A thread's end adds its counts to the classes' own and forgets them.
void leave(void *part) {
  auto *t = static_cast<ThreadCounts *>(part);
  Counting &c = counting();
  {
    std::lock_guard guard(c.lock);
    std::erase(c.threads, t);
    for (size_t i = 0; i < c.counted.size() && i < kChunk * kChunks; ++i) {
      std::atomic<long> *chunk = t->chunks[i / kChunk].load(std::memory_order_relaxed);
      if (chunk == nullptr) continue;
      if (long n = chunk[i % kChunk].load(std::memory_order_relaxed))
        c.counted[i]->live.fetch_add(n, std::memory_order_relaxed);
    }
  }
  tCounts = nullptr;
  delete t;
}

// Made on the thread's first object and ended through a key: a thread_local object with a
// destructor would have the C library allocate with calloc at a first use that may come at any
// time (tests make calloc fail on purpose).
__attribute__((noinline)) ThreadCounts *join() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    if (pthread_key_create(&made, &leave)) fatal("no thread key for the live counts");
    return made;
  }();
  auto *t = new ThreadCounts;
  {
    Counting &c = counting();
    std::lock_guard guard(c.lock);
    c.threads.push_back(t);
  }
  pthread_setspecific(key, t);
  return t;
}

__attribute__((noinline)) uint32_t assign_index(Class cls) {
  Counting &c = counting();
  std::lock_guard guard(c.lock);
  uint32_t index = cls->countIndex.load(std::memory_order_relaxed);
  if (index != 0) return index;
  c.counted.push_back(cls);
  index =
      c.counted.size() <= kChunk * kChunks ? static_cast<uint32_t>(c.counted.size()) : kSharedCount;
  cls->countIndex.store(index, std::memory_order_release);
  return index;
}

__attribute__((noinline)) std::atomic<long> *new_chunk(ThreadCounts &t, size_t chunk) {
  auto *made = new std::atomic<long>[kChunk]();
  t.chunks[chunk].store(made, std::memory_order_release);
  return made;
}

// Adds `by` to the live count of cls on this thread.
void count(Class cls, long by) {
  uint32_t index = cls->countIndex.load(std::memory_order_acquire);
  if (index == 0) [[unlikely]]
    index = assign_index(cls);
  if (index == kSharedCount) [[unlikely]] {
    cls->live.fetch_add(by, std::memory_order_relaxed);
    return;
  }
  if (tCounts == nullptr) [[unlikely]]
    tCounts = join();
  const size_t i = index - 1;
  std::atomic<long> *chunk = tCounts->chunks[i / kChunk].load(std::memory_order_relaxed);
  if (chunk == nullptr) [[unlikely]]
    chunk = new_chunk(*tCounts, i / kChunk);
  std::atomic<long> &slot = chunk[i % kChunk];
  slot.store(slot.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

// The running threads' counts for a count index, under the counting lock.
long running_count(const Counting &c, uint32_t index) {
  if (index == 0 || index == kSharedCount) return 0;
  const size_t i = index - 1;
  long n = 0;
  for (ThreadCounts *t : c.threads) {
    std::atomic<long> *chunk = t->chunks[i / kChunk].load(std::memory_order_acquire);
    if (chunk != nullptr) n += chunk[i % kChunk].load(std::memory_order_relaxed);
  }
  return n;
}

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
  count(h->allocClass, -1);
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
  count(h->allocClass, -1);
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
  count(cls, 1);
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
  count(h->allocClass, -1);
  h->magic.store(0, std::memory_order_relaxed);
  free_block(h);
}

long live_total() {
  Counting &c = counting();
  std::lock_guard guard(c.lock);
  long n = 0;
  for (Class cls : c.counted)
    n += cls->live.load(std::memory_order_relaxed) +
         running_count(c, cls->countIndex.load(std::memory_order_relaxed));
  return n;
}

long live_count(Class cls) {
  Counting &c = counting();
  std::lock_guard guard(c.lock);
  return cls->live.load(std::memory_order_relaxed) +
         running_count(c, cls->countIndex.load(std::memory_order_relaxed));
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
