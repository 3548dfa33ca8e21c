// method_cache.cpp: the per-class method caches (runtime.h).
//
// A send reads its receiver's class's table without a lock. A miss walks the class chain under
// the class table's shared lock and records the answer under the cache lock; a selector the
// chain does not answer is recorded too, as the one "no such method" record of that selector,
// so a repeated respondsToSelector: with a NO answer is a hit as well. Adding a method takes
// the class table's lock exclusively and flushes every table that has entries, in place, so
// classes made at run time, categories and class methods (metaclass tables) all see the new
// method at their next send. A table that outgrows its capacity is replaced; the old one is
// kept, since a reader may still be probing it (each class outgrows at most a few).
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "runtime/runtime.h"

namespace cocoa::rt {

// The first checked signature of the empty slot and of every "no such method" record: no
// caller's signature, not even a missing (null) one, so the send's hit path never answers them.
static const char kNoCallerSignature[1] = {'\0'};

constinit objc_method gEmptySlot{.name = nullptr,
                                 .imp = {},
                                 .types = {},
                                 .checkedInPlace = {kNoCallerSignature},
                                 .checkedLock = {},
                                 .checked = {}};
constinit EmptyMethodCache gEmptyMethodCache = {{0, 0}, {&gEmptySlot}};

namespace {

struct Caches {
  std::mutex lock;
  std::vector<Class> filled;               // classes whose table has entries
  std::unordered_map<SEL, Method> absent;  // the "no such method" record of each selector
  std::vector<MethodCache *> outgrown;     // tables replaced by larger ones
};

// Guarded by lock, and by table_lock(): fills hold it shared, flushes exclusively.
Caches &caches() {
  static Caches *c = new Caches;
  return *c;
}

Method absent_record(Caches &c, SEL sel) {
  Method &record = c.absent[sel];
  if (record == nullptr) {
    record = new objc_method;
    record->name = sel;
    record->checkedInPlace[0].store(kNoCallerSignature, std::memory_order_relaxed);
  }
  return record;
}

MethodCache *make_cache(uint32_t capacity) {
  void *memory = ::operator new(sizeof(MethodCache) + capacity * sizeof(std::atomic<Method>));
  auto *cache = new (memory) MethodCache{capacity - 1, 0};
  for (uint32_t i = 0; i < capacity; ++i) new (&cache->slots()[i]) std::atomic<Method>(&gEmptySlot);
  return cache;
}

// The first empty slot of sel's probe sequence (the table always has one).
std::atomic<Method> &free_slot(MethodCache *cache, SEL sel) {
  size_t i = cache_index(sel, cache->mask);
  while (cache->slots()[i].load(std::memory_order_relaxed) != &gEmptySlot)
    i = (i + 1) & cache->mask;
  return cache->slots()[i];
}

// Keeps at least half of the slots empty: every probe ends, and most selectors sit in the
// first slot they hash to, which is the one the send's hit path reads.
MethodCache *room_for_one(Caches &c, Class cls, MethodCache *cache) {
  const uint32_t capacity = cache->mask + 1;
  if ((cache->occupied + 1) * 2 <= capacity) return cache;
  MethodCache *grown = make_cache(capacity < 8 ? 8 : capacity * 2);
  for (uint32_t i = 0; i < capacity; ++i) {
    if (Method m = cache->slots()[i].load(std::memory_order_relaxed); m != &gEmptySlot) {
      free_slot(grown, m->name).store(m, std::memory_order_relaxed);
      ++grown->occupied;
    }
  }
  cls->cache.store(grown, std::memory_order_release);
  if (cache != &gEmptyMethodCache.header) c.outgrown.push_back(cache);
  return grown;
}

}  // namespace

Method cache_fill(Class cls, SEL sel) {
  std::shared_lock tableGuard(table_lock());
  Method found = find_method(cls, sel);
  Caches &c = caches();
  std::lock_guard guard(c.lock);
  if (Method known = cache_probe(cls, sel)) return known;  // filled by another thread meanwhile
  if (found == nullptr) found = absent_record(c, sel);
  MethodCache *cache = room_for_one(c, cls, cls->cache.load(std::memory_order_relaxed));
  if (cache->occupied++ == 0) c.filled.push_back(cls);
  free_slot(cache, sel).store(found, std::memory_order_release);
  return found;
}

void flush_method_caches() {
  Caches &c = caches();
  std::lock_guard guard(c.lock);
  for (Class cls : c.filled) {
    MethodCache *cache = cls->cache.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i <= cache->mask; ++i)
      cache->slots()[i].store(&gEmptySlot, std::memory_order_release);
    cache->occupied = 0;
  }
  c.filled.clear();
}

}  // namespace cocoa::rt
