// uncaught.cpp: what happens to an exception no handler catches, in the real platform's order:
//   1. one NSLog line: "*** Terminating app due to uncaught exception 'NAME', reason: 'REASON'"
//      followed by "*** First throw call stack:" and the stack, one tab-indented
//      callStackSymbols line each, between "(" and ")";
//   2. the handler installed with NSSetUncaughtExceptionHandler, on the raising thread;
//   3. "libc++abi: terminating due to uncaught exception of type NSException" on standard
//      error, then abort().
// A thrown object that is not an NSException (another Cocoa object, or a C++ exception of
// another type) logs "*** Terminating app due to uncaught exception of class '<class>'" and
// the handler is not called. The C++ runtime reaches this through std::terminate, which
// runs on the thread whose throw found no handler, before any unwinding.
#include <cxxabi.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "cocoa/seam_abi.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

std::atomic<NSUncaughtExceptionHandler *> g_handler{nullptr};

void write_stderr(const std::string &text) {
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

std::string demangled(const std::type_info *type) {
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, decltype(&free)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &free);
  return status == 0 && name ? name.get() : type->name();
}

void uncaught_cocoa(id e) {
  static Class nsexception = cls("NSException");
  if (!is_kind_of(e, nsexception)) {
    log_utf8(std::string("*** Terminating app due to uncaught exception of class '") +
             object_getClassName(e) + "'");
    write_stderr(std::string("libc++abi: terminating due to uncaught exception of type ") +
                 object_getClassName(e) + "\n");
    return;
  }
  std::u16string text = u"*** Terminating app due to uncaught exception '";
  text += description_of(exception_name(e));
  text += u"', reason: '";
  text += description_of(exception_reason(e));
  text += u"'\n*** First throw call stack:\n(\n";
  std::string stack;
  for (const std::string &line : call_stack_lines(e)) stack += "\t" + line + "\n";
  log_utf8(units_to_utf8(text) + stack + ")");
  if (NSUncaughtExceptionHandler *handler = g_handler.load()) handler(e);
  write_stderr("libc++abi: terminating due to uncaught exception of type NSException\n");
}

[[noreturn]] void on_terminate() {
  static std::atomic<bool> entered{false};
  if (entered.exchange(true)) abort();  // the handler itself ended in terminate
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const objc_thrown_exception &thrown) {
      uncaught_cocoa(thrown.exception);
    } catch (const std::exception &x) {
      std::string type = demangled(abi::__cxa_current_exception_type());
      log_utf8("*** Terminating app due to uncaught exception of class '" + type + "'");
      write_stderr("libc++abi: terminating due to uncaught exception of type " + type + ": " +
                   x.what() + "\n");
    } catch (...) {
      std::string type = demangled(abi::__cxa_current_exception_type());
      log_utf8("*** Terminating app due to uncaught exception of class '" + type + "'");
      write_stderr("libc++abi: terminating due to uncaught exception of type " + type + "\n");
    }
  } else {
    write_stderr("libc++abi: terminating\n");
  }
  abort();
}

__attribute__((constructor)) void install_terminate_handler() {
  std::set_terminate(on_terminate);
}

}  // namespace

}  // namespace cocoa::fn

extern "C" {

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler *handler) {
  cocoa::fn::g_handler.store(handler);
}

NSUncaughtExceptionHandler *NSGetUncaughtExceptionHandler(void) {
  return cocoa::fn::g_handler.load();
}

}  // extern "C"
