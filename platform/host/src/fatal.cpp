// fatal.cpp: the host's one way to stop a run: a named failure and a stack trace.
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace xhost::detail {

// Writes "xhost: fatal: <message>" and the current stack to standard error and aborts. Used where
// going on would hide a fault of the plugin (a dead object touched, a record the host cannot
// read) or of the test (a second host). Any thread.
namespace {

[[noreturn]] void stop(const std::vector<void *> *deathStack, const char *format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  std::fflush(stdout);
  std::fprintf(stderr, "xhost: fatal: %s\n", text);
  std::fflush(stderr);
  void *frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  if (deathStack && !deathStack->empty()) {
    std::fprintf(stderr, "xhost: it was released for the last time at:\n");
    std::fflush(stderr);
    backtrace_symbols_fd(deathStack->data(), static_cast<int>(deathStack->size()), STDERR_FILENO);
  }
  std::abort();
}

}  // namespace

void fatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  stop(nullptr, format, args);
}

void fatalDead(const std::vector<void *> &deathStack, const char *format, ...) {
  va_list args;
  va_start(args, format);
  stop(&deathStack, format, args);
}

namespace {

// The calling thread's stack, found once per thread.
struct StackBounds {
  uintptr_t low = 0, high = 0;
};
StackBounds threadStack() {
  StackBounds b;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
  void *base = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0) {
    b.low = reinterpret_cast<uintptr_t>(base);
    b.high = b.low + size;
  }
  pthread_attr_destroy(&attr);
  return b;
}

}  // namespace

// Every death records one, so the walk follows the frame pointers (the host, the plugin and the
// tools are built with them) instead of unwinding through the tables, which costs a hundred
// times more. A frame outside the thread's stack, or not above the one before, ends the walk:
// code built without frame pointers shortens the trace but cannot mislead it into other memory.
__attribute__((noinline)) std::vector<void *> currentStack() {
  State *s = stateIfStarted();
  if (!s || !s->config.recordDeathStacks) return {};
  thread_local const StackBounds bounds = threadStack();
  constexpr int kFrames = 24;
  void *frames[kFrames];
  int count = 0;
  auto *fp = static_cast<void **>(__builtin_frame_address(0));
  while (count < kFrames) {
    auto at = reinterpret_cast<uintptr_t>(fp);
    if (at < bounds.low || at + 2 * sizeof(void *) > bounds.high || at % sizeof(void *)) break;
    void *ret = fp[1];
    if (!ret) break;
    frames[count++] = ret;
    auto *next = static_cast<void **>(fp[0]);
    if (next <= fp) break;
    fp = next;
  }
  return std::vector<void *>(frames, frames + count);
}

}  // namespace xhost::detail
