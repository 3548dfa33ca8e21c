// fatal.cpp: the host's one way to stop a run: a named failure and a stack trace.
#include <execinfo.h>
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

std::vector<void *> currentStack() {
  State *s = stateIfStarted();
  if (!s || !s->config.recordDeathStacks) return {};
  void *frames[24];
  int count = backtrace(frames, 24);
  return std::vector<void *>(frames, frames + count);
}

}  // namespace xhost::detail
