// strings_alloc_counter.cpp: the test binary's own malloc, realloc, free and operator new, and
// the attribution of allocations to the code that made them.
#include "strings_alloc_counter.h"

#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer brings its own malloc and operator new, so the hooks are left out of such
// builds and the counting functions at the end become stubs.
#define QUILL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QUILL_COUNT_ALLOCATIONS
#define QUILL_COUNT_ALLOCATIONS 1
#endif

#if QUILL_COUNT_ALLOCATIONS
namespace {

using MallocFn = void *(*)(size_t);
using ReallocFn = void *(*)(void *, size_t);
using FreeFn = void (*)(void *);
using NewFn = void *(*)(size_t);
using NewNothrowFn = void *(*)(size_t, const std::nothrow_t &);
using NewAlignedFn = void *(*)(size_t, std::align_val_t);
using NewAlignedNothrowFn = void *(*)(size_t, std::align_val_t, const std::nothrow_t &);

// The functions that would have run without the hooks. Resolve fills the table once and each hook
// passes its request on through it.
struct Next {
  MallocFn malloc;
  ReallocFn realloc;
  FreeFn free;
  NewFn newSingle, newArray;
  NewNothrowFn newSingleNothrow, newArrayNothrow;
  NewAlignedFn newSingleAligned, newArrayAligned;
  NewAlignedNothrowFn newSingleAlignedNothrow, newArrayAlignedNothrow;
};
// Set only after gNext is complete, with release order, so a thread that reads true also sees the
// whole table.
std::atomic<bool> gResolved{false};
Next gNext;

// dlsym may allocate while it looks the functions up. Those requests are served from a static
// arena; free ignores its blocks.
thread_local bool tResolving = false;
// Static storage, because it serves requests at a moment when no allocator is known yet. Blocks
// are never reused.
alignas(std::max_align_t) unsigned char gArena[16384];
std::atomic<size_t> gArenaUsed{0};

bool InArena(const void *p) {
  auto *b = static_cast<const unsigned char *>(p);
  return b >= gArena && b < gArena + sizeof gArena;
}

// Rounds each size up to the strictest basic alignment so the next block starts aligned too: with
// an alignment of 16, a request for 20 bytes takes 32. A request beyond the end gets null.
void *ArenaMalloc(size_t size) {
  const size_t align = alignof(std::max_align_t);
  const size_t bytes = (size + align - 1) / align * align;
  const size_t at = gArenaUsed.fetch_add(bytes);
  if (at + bytes > sizeof gArena) return nullptr;
  return gArena + at;
}

// RTLD_NEXT skips this binary's own definition; a plain lookup could return the hook itself, which
// would then call itself without end.
template <class Fn>
Fn Lookup(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The flag tResolving must be up before the first lookup: a malloc made inside dlsym then goes to
// the arena instead of entering Resolve again.
const Next &Resolve() {
  if (gResolved.load(std::memory_order_acquire)) return gNext;
  tResolving = true;
  Next n;
  n.malloc = Lookup<MallocFn>("malloc");
  n.realloc = Lookup<ReallocFn>("realloc");
  n.free = Lookup<FreeFn>("free");
  // dlsym knows linker symbols, so the operators are looked up by mangled name. The "m" stands for
  // unsigned long, the type of size_t here.
  n.newSingle = Lookup<NewFn>("_Znwm");
  n.newArray = Lookup<NewFn>("_Znam");
  n.newSingleNothrow = Lookup<NewNothrowFn>("_ZnwmRKSt9nothrow_t");
  n.newArrayNothrow = Lookup<NewNothrowFn>("_ZnamRKSt9nothrow_t");
  n.newSingleAligned = Lookup<NewAlignedFn>("_ZnwmSt11align_val_t");
  n.newArrayAligned = Lookup<NewAlignedFn>("_ZnamSt11align_val_t");
  n.newSingleAlignedNothrow = Lookup<NewAlignedNothrowFn>("_ZnwmSt11align_val_tRKSt9nothrow_t");
  n.newArrayAlignedNothrow = Lookup<NewAlignedNothrowFn>("_ZnamSt11align_val_tRKSt9nothrow_t");
  tResolving = false;
  gNext = n;
  gResolved.store(true, std::memory_order_release);
  return gNext;
}

// ---------------------------------------------------------------------------------------------
// Attribution

enum class Owner : uint8_t { Runtime, TestBinary, Platform };

struct CodeRange {
  uintptr_t begin, end;
  Owner owner;
};
// A fixed array, so that collecting and searching the ranges allocates nothing.
CodeRange gRanges[256];
int gRangeCount = 0;

// Called once per loaded object. Libraries not named here stay Runtime, which the stack walk
// passes over; a nonzero return ends the listing.
int CollectRange(dl_phdr_info *info, size_t, void *) {
  const char *name = info->dlpi_name ? info->dlpi_name : "";
  Owner owner = Owner::Runtime;
  if (name[0] == '\0' && gRangeCount == 0) {
    owner = Owner::TestBinary;  // the first object listed is the executable itself
  } else if (std::strstr(name, "libcocoa") || std::strstr(name, "libxhost")) {
    owner = Owner::Platform;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    // Return addresses point into code, so only executable segments are recorded.
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    if (gRangeCount == static_cast<int>(std::size(gRanges))) return 1;
    const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    gRanges[gRangeCount++] = {begin, begin + ph.p_memsz, owner};
  }
  return 0;
}

Owner OwnerOf(uintptr_t pc) {
  for (int i = 0; i < gRangeCount; ++i)
    if (pc >= gRanges[i].begin && pc < gRanges[i].end) return gRanges[i].owner;
  return Owner::Runtime;
}

// These are per thread: only allocations on the thread that started the counting are counted.
thread_local bool tCounting = false;
thread_local bool tInHook = false;
thread_local int64_t tCount = 0;

struct Walk {
  uintptr_t caller;  // the return address of the allocating call
  bool reached = false;
  Owner decided = Owner::Runtime;
};

// Passes over the hook's frames up to the caller, then over runtime frames, until a frame has an
// owner. A std::string growing inside libstdc++ for a test is charged to the test binary; the same
// growth requested by libcocoa is charged to the platform.
_Unwind_Reason_Code Step(_Unwind_Context *context, void *argument) {
  Walk &walk = *static_cast<Walk *>(argument);
  const uintptr_t pc = _Unwind_GetIP(context);
  if (!walk.reached) {
    if (pc != walk.caller) return _URC_NO_REASON;  // the hook's own frames
    walk.reached = true;
  }
  // A return address may already lie past the end of the calling function; one byte back is inside
  // the call instruction.
  const Owner owner = OwnerOf(pc - 1);
  if (owner == Owner::Runtime) return _URC_NO_REASON;
  walk.decided = owner;
  return _URC_END_OF_STACK;
}

// Counts one allocation made through a call returning to `caller`, when it is the test
// binary's. A stack that names neither side counts too: an unexplained allocation is not
// waved through.
void Note(void *caller) {
  if (!tCounting || tInHook) return;
  // The unwinder may allocate itself; the flag keeps such requests from starting another walk.
  tInHook = true;
  Walk walk;
  walk.caller = reinterpret_cast<uintptr_t>(caller);
  _Unwind_Backtrace(&Step, &walk);
  // When the walk never met the caller's frame, the direct caller alone decides.
  if (!walk.reached) walk.decided = OwnerOf(walk.caller - 1);
  if (walk.decided != Owner::Platform) ++tCount;
  tInHook = false;
}

// Keeps the allocation an operator new makes through malloc from being counted twice.
struct Inside {
  // The initializer runs before the constructor body, so this keeps the earlier value and nested
  // use restores it correctly.
  bool was = tInHook;
  Inside() { tInHook = true; }
  ~Inside() { tInHook = was; }
};

}  // namespace

extern "C" void *malloc(size_t size) {
  if (tResolving) return ArenaMalloc(size);
  const Next &next = Resolve();
  // The return address has to be taken in the hook itself, since Step looks for exactly this
  // frame.
  Note(__builtin_return_address(0));
  return next.malloc(size);
}

extern "C" void *realloc(void *block, size_t size) {
  if (tResolving) return ArenaMalloc(size);
  const Next &next = Resolve();
  // The real realloc does not know arena blocks, so the contents move to a heap block.
  if (block && InArena(block)) {
    void *moved = next.malloc(size);
    if (moved) {
      // The arena keeps no block sizes. The copy is limited to the bytes left up to its end: a
      // block 100 bytes before the end, grown to 4096, copies 100.
      const size_t room =
          static_cast<size_t>(gArena + sizeof gArena - static_cast<unsigned char *>(block));
      std::memcpy(moved, block, size < room ? size : room);
    }
    return moved;
  }
  Note(__builtin_return_address(0));
  return next.realloc(block, size);
}

extern "C" void free(void *block) {
  if (!block || InArena(block)) return;
  Resolve().free(block);
}

void *operator new(size_t size) {
  const Next &next = Resolve();
  // Note must come before Inside, which raises tInHook and would make Note return without
  // counting.
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newSingle(size);
}
void *operator new[](size_t size) {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newArray(size);
}
void *operator new(size_t size, const std::nothrow_t &tag) noexcept {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newSingleNothrow(size, tag);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newArrayNothrow(size, tag);
}
// The aligned forms need hooks of their own, as aligned allocation functions are not hooked here.
void *operator new(size_t size, std::align_val_t align) {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newSingleAligned(size, align);
}
void *operator new[](size_t size, std::align_val_t align) {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newArrayAligned(size, align);
}
void *operator new(size_t size, std::align_val_t align, const std::nothrow_t &tag) noexcept {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newSingleAlignedNothrow(size, align, tag);
}
void *operator new[](size_t size, std::align_val_t align, const std::nothrow_t &tag) noexcept {
  const Next &next = Resolve();
  Note(__builtin_return_address(0));
  Inside inside;
  return next.newArrayAlignedNothrow(size, align, tag);
}

#endif  // QUILL_COUNT_ALLOCATIONS

namespace coretest {

#if QUILL_COUNT_ALLOCATIONS

bool AllocationCountingAvailable() {
  return true;
}

// The ranges are collected afresh, since libraries may have been loaded since the last start.
// Counting is switched on last, so the preparation is not counted.
void StartCountingAllocations() {
  Resolve();
  gRangeCount = 0;
  dl_iterate_phdr(&CollectRange, nullptr);
  tCount = 0;
  tCounting = true;
}

int64_t StopCountingAllocations() {
  tCounting = false;
  return tCount;
}

#else

bool AllocationCountingAvailable() {
  return false;
}
void StartCountingAllocations() {}
// Zero here means that nothing was counted; callers tell this from a real zero through
// AllocationCountingAvailable.
int64_t StopCountingAllocations() {
  return 0;
}

#endif  // QUILL_COUNT_ALLOCATIONS

}  // namespace coretest
