// nslog.cpp: NSLog. One line per call, "YYYY-MM-DD HH:MM:SS.mmm prog[pid:tid] message", local
// time with milliseconds truncated, the Linux thread id in decimal, a newline appended unless
// the message ends with one; written to standard error in one write under a lock, so lines of
// several threads never interleave. Tests can capture the messages instead (testing.h).
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

struct LogSink {
  std::mutex lock;
  bool capture = false;
  std::vector<std::string> captured;
};
LogSink &sink() {
  static LogSink *s = new LogSink;
  return *s;
}

std::string banner() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[128];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %s[%d:%ld] ",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec, now.tv_nsec / 1000000, program_invocation_short_name, getpid(),
           static_cast<long>(syscall(SYS_gettid)));
  return text;
}

void write_all(const std::string &line) {
  const char *p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void log_utf8(const std::string &message) {
  LogSink &s = sink();
  bool endsInNewline = !message.empty() && message.back() == '\n';
  std::string line = banner() + message;
  if (!endsInNewline) line += '\n';
  std::lock_guard guard(s.lock);
  if (s.capture) {
    s.captured.push_back(endsInNewline ? message.substr(0, message.size() - 1) : message);
    return;
  }
  write_all(line);
}

void log_units(const std::u16string &message) {
  log_utf8(units_to_utf8(message));
}

void set_log_capture(bool on) {
  LogSink &s = sink();
  std::lock_guard guard(s.lock);
  s.capture = on;
}

std::vector<std::string> log_captured() {
  LogSink &s = sink();
  std::lock_guard guard(s.lock);
  return s.captured;
}

void clear_log_captured() {
  LogSink &s = sink();
  std::lock_guard guard(s.lock);
  s.captured.clear();
}

}  // namespace cocoa::fn

extern "C" {

void NSLogv(id format, va_list args) {
  std::u16string message = format == nullptr ? u"(null)" : cocoa::fn::format_units(format, args);
  cocoa::fn::log_units(message);
}

void NSLog(id format, ...) {
  va_list ap;
  va_start(ap, format);
  NSLogv(format, ap);
  va_end(ap);
}

}  // extern "C"
