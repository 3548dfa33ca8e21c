// fatal.cpp: the one way the run time stops the process on a fault it detected itself.
#include <execinfo.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/runtime.h"

namespace cocoa::rt {

// Writes "objc[PID]: FATAL: <message>" and the current stack to standard error, then aborts.
// Used for faults that the real platform turns into memory corruption or a crash (over-release,
// a message to a deallocated object, a typed send whose types do not match the method), so a
// test sees them at the point they happen. Callable from any thread, also while a lock is held.
void fatal(const char *format, ...) {
  char message[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  std::string line = "objc[" + std::to_string(getpid()) + "]: FATAL: " + message + "\n";
  ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  void *frames[64];
  int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  abort();
}

}  // namespace cocoa::rt
