// sanitized_allocation.cpp: in the AddressSanitizer build, memory the allocator cannot give
// fails as in the plain build. The sanitizer's own operator new ends the process with a report
// when a request cannot be met (a huge ResizeTo or MemoryBlock, a string doubled too often),
// where the plain build throws std::bad_alloc and a script sees OutOfMemoryException. Here
// operator new and delete take their memory from malloc and free, which the sanitizer still
// watches (overflows, use after free, leaks) and which answer nullptr for such a request. Only
// the check that new pairs with delete rather than with free is given up, in this tool alone.
#include "sanitized.h"

#ifdef QUILL_HOST_SANITIZED
#include <cstdlib>
#include <new>

extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:alloc_dealloc_mismatch=0";
}

namespace {

void *allocate(std::size_t size) {
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t align) {
  void *p = nullptr;
  auto a = static_cast<std::size_t>(align);
  if (a < sizeof(void *)) a = sizeof(void *);
  if (posix_memalign(&p, a, size ? size : 1) != 0) throw std::bad_alloc();
  return p;
}

template <typename F>
void *orNull(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

void *operator new(std::size_t n) {
  return allocate(n);
}
void *operator new[](std::size_t n) {
  return allocate(n);
}
void *operator new(std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void *operator new[](std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return orNull([n] { return allocate(n); });
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return orNull([n] { return allocate(n); });
}
void *operator new(std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept {
  return orNull([n, a] { return allocateAligned(n, a); });
}
void *operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept {
  return orNull([n, a] { return allocateAligned(n, a); });
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  std::free(p);
}
#endif
