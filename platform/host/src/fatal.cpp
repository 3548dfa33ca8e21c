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
void fatal(const char *format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fflush(stdout);
  std::fprintf(stderr, "xhost: fatal: %s\n", text);
  std::fflush(stderr);
  void *frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  std::abort();
}

}  // namespace xhost::detail
