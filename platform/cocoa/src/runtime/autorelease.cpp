// autorelease.cpp: per-thread stacks of autorelease pools.
//
// Each thread has one list of autoreleased objects and a stack of marks, one per open pool.
// Popping a pool releases, newest first, every object autoreleased since its mark, and also
// pops the pools opened inside it that were never popped, as the real platform does. Pools
// still open when a thread ends are popped then.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

struct Mark {
  uintptr_t token;
  size_t start;
};

struct ThreadPools {
  std::vector<id> objects;
  std::vector<Mark> marks;
  ~ThreadPools();
};

thread_local ThreadPools t_pools;
thread_local bool t_poolsGone = false;  // the thread is ending; its pools are gone

std::atomic<uintptr_t> g_nextToken{1};

// Objects autoreleased with no pool: leaked as the platform leaks them, but kept reachable.
struct Leaks {
  std::mutex lock;
  std::vector<id> objects;
};
Leaks &leaks() {
  static Leaks *l = new Leaks;
  return *l;
}

void pop_to(ThreadPools &pools, size_t markIndex) {
  size_t start = pools.marks[markIndex].start;
  pools.marks.resize(markIndex);
  while (pools.objects.size() > start) {
    id obj = pools.objects.back();
    pools.objects.pop_back();
    objc_release(obj);  // may autorelease more objects; the loop drains them too
  }
}

ThreadPools::~ThreadPools() {
  if (!marks.empty()) pop_to(*this, 0);
  t_poolsGone = true;
}

void leak_without_pool(id obj) {
  char line[512];
  snprintf(line, sizeof line,
           "objc[%d]: MISSING POOLS: (%p) Object %p of class %s autoreleased with no pool in "
           "place - just leaking - break on objc_autoreleaseNoPool() to debug\n",
           getpid(), reinterpret_cast<void *>(pthread_self()), static_cast<void *>(obj),
           object_getClassName(obj));
  fputs(line, stderr);
  Leaks &l = leaks();
  std::lock_guard guard(l.lock);
  l.objects.push_back(obj);
}

}  // namespace

long leaked_without_pool() {
  Leaks &l = leaks();
  std::lock_guard guard(l.lock);
  return static_cast<long>(l.objects.size());
}

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

// Thread: the calling thread's pools only. Answers obj.
id objc_autorelease(id obj) {
  if (obj == nullptr || is_immortal(obj)) return obj;
  if (t_poolsGone || t_pools.marks.empty()) {
    leak_without_pool(obj);
    return obj;
  }
  t_pools.objects.push_back(obj);
  return obj;
}

void *objc_autoreleasePoolPush(void) {
  uintptr_t token = g_nextToken.fetch_add(1, std::memory_order_relaxed);
  t_pools.marks.push_back({token, t_pools.objects.size()});
  return reinterpret_cast<void *>(token << 4);
}

void objc_autoreleasePoolPop(void *pool) {
  uintptr_t token = reinterpret_cast<uintptr_t>(pool) >> 4;
  std::vector<Mark> &marks = t_pools.marks;
  for (size_t i = marks.size(); i-- > 0;) {
    if (marks[i].token == token) {
      pop_to(t_pools, i);
      return;
    }
  }
  fatal(
      "objc_autoreleasePoolPop: %p is not an autorelease pool open on this thread (popped "
      "twice, or pushed on another thread)",
      pool);
}

}  // extern "C"
