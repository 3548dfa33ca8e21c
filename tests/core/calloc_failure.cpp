// calloc_failure.cpp: the test binary's own calloc.
#include "calloc_failure.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

using CallocFunction = void *(*)(size_t, size_t);

std::atomic<CallocFunction> gRealCalloc{nullptr};
std::atomic<int> gPass{0};
std::atomic<int> gFail{0};

// dlsym may itself allocate with calloc while it looks calloc up. Those first requests are
// served from a static, zero-filled arena that is never handed back.
thread_local bool tResolving = false;
alignas(std::max_align_t) unsigned char gArena[8192];
std::atomic<size_t> gArenaUsed{0};

void *ArenaCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const size_t align = alignof(std::max_align_t);
  const size_t bytes = (count * size + align - 1) / align * align;
  const size_t at = gArenaUsed.fetch_add(bytes);
  if (at + bytes > sizeof gArena) return nullptr;
  return gArena + at;
}

CallocFunction RealCalloc() {
  CallocFunction f = gRealCalloc.load(std::memory_order_acquire);
  if (f) return f;
  tResolving = true;
  f = reinterpret_cast<CallocFunction>(dlsym(RTLD_NEXT, "calloc"));
  tResolving = false;
  gRealCalloc.store(f, std::memory_order_release);
  return f;
}

}  // namespace

extern "C" void *calloc(size_t count, size_t size) noexcept {
  if (tResolving) return ArenaCalloc(count, size);
  if (gFail.load(std::memory_order_relaxed) > 0) {
    if (gPass.load(std::memory_order_relaxed) > 0) {
      gPass.fetch_sub(1);
    } else {
      gFail.fetch_sub(1);
      return nullptr;
    }
  }
  return RealCalloc()(count, size);
}

namespace coretest {

void FailCallocs(int pass, int fail) {
  RealCalloc();  // resolved now, so that the lookup cannot use up an armed call
  gPass.store(pass);
  gFail.store(fail);
}

int PendingCallocFailures() {
  return gFail.load();
}

}  // namespace coretest
