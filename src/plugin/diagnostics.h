// diagnostics.h: the debug log and the raising of host exceptions.
//
// The log writes one system-log line per call. Errors found in the library's own definitions
// and a few start-up warnings are written always; debug traces only while DebuggingEnabled is
// set, and their callers test the switch before formatting anything:
//
//   if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "FindInstance", object);
//
// Host exceptions are raised through the host and stay pending until the plugin function
// returns; the function then finishes with its zero value.
#ifndef QUILL_PLUGIN_DIAGNOSTICS_H
#define QUILL_PLUGIN_DIAGNOSTICS_H

#include <cstdint>
#include <exception>
#include <type_traits>

#include "rb_abi.h"

// The debug switch: false at load, set from ZVKDEBUG at start-up and through the hidden shared
// property Debugging. A plain byte, read and written without a lock from any thread.
extern bool DebuggingEnabled;

// The prefix of every debug trace, trailing blank included.
inline constexpr const char kDebugPrefix[] = "ZVK Debug: ";

// Formats like printf into a zero-filled 4096-byte stack buffer (a longer line is cut) and
// writes it as one line with NSLog. Does not look at the debug switch. Allocates nothing on the
// heap; any thread.
void LogMessageX(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The accessors of the shared Boolean property Debugging.
RBBoolean getDebugging();
void setDebugging(RBBoolean value);

// The one property record of Debugging (flags 0x26, hidden): the shared-property table of
// NSErrorZVK and, on hosts that get the global module, the module's property table.
extern REALattribute DebuggingHiddenAttributes[1];
extern REALproperty DebuggingSharedProperties[1];

// Raises a pending host exception of class className (UTF-8) with the UTF-8 message, or a nil
// Message when message is null. A class the host does not know falls back to
// "RuntimeException"; a host that cannot make objects raises nothing.
void RaiseException(const char *className, const char *message);

// Raises "OutOfBoundsException" for an index that failed against a table of count elements.
void RaiseOutOfBoundsException(int64_t index, int64_t count);

// Raises the host exception that matches a caught standard-library exception: allocation
// failures as "OutOfMemoryException", range, overflow and underflow errors as
// "OutOfBoundsException", anything else as "RuntimeException", each with a message naming the
// kind and the exception's own description.
void RaiseRuntimeException(const std::exception &exception);

// The language-level exception guard: runs body() and returns its result. An exception of the
// standard hierarchy becomes a pending host exception through RaiseRuntimeException; any other
// exception is traced as unnamed and raised as "RuntimeException". In both cases the result is
// the zero value of the body's result type.
template <typename Body>
auto GuardLanguageExceptions(Body &&body) -> decltype(body()) {
  using Result = decltype(body());
  try {
    return body();
  } catch (const std::exception &exception) {
    RaiseRuntimeException(exception);
  } catch (...) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Unnamed C++ Exception.");
    RaiseException("RuntimeException", "Sorry, but there was an unnamed C++ Exception.");
  }
  if constexpr (!std::is_void_v<Result>) return Result();
}

#endif  // QUILL_PLUGIN_DIAGNOSTICS_H
