// cocoa_guard.h: the guarded region every plugin function runs its Cocoa work in.
//
// Cocoa reports programming errors and many run-time failures by raising an NSException. A
// plugin function must not let one unwind into the host, so its Cocoa work (message sends,
// Cocoa and Core Foundation calls, the conversions between them) runs inside GuardedCocoa:
//
//   REALobject getThing(REALobject self) {
//     CocoaInit();                                   // start-up and argument checks first
//     return GuardedCocoa<REALobject>([&]() -> REALobject { ...Cocoa work...; return r; });
//   }
//
// A caught Cocoa exception becomes a pending host exception of class "NSExceptionZVK" (through
// RaiseNSExceptionZVK, while the exception is being handled) and the function returns its zero
// value: nil, 0, false, or nothing. Work done before the exception is not undone. Exceptions
// that are not Cocoa exceptions pass through unchanged.
//
// GuardedCocoaLogging is the form for code that must not raise into the host (comparator
// blocks, the uncaught-exception handler, the handler class constructor): the exception is
// written to the system log with NSLog "%@" and the code after the region carries on.
//
// Threads: any; the region keeps no state.
#ifndef QUILL_CLASSES_ERRORS_COCOA_GUARD_H
#define QUILL_CLASSES_ERRORS_COCOA_GUARD_H

#include <type_traits>
#include <utility>

#include "cocoa/objc.h"
#include "plugin/seam.h"

// Turns a caught Cocoa exception into a pending host exception: logs it with NSLog ("A %@: %@,
// Info: %@\n", whatever the debug switch), makes the host object through the NSException class
// method NewNSExceptionZVK: (or itself, when no part offers it) and raises it. Returns; the host
// raises the exception once the plugin function has returned. Call it only while the exception
// is being handled.
void RaiseNSExceptionZVK(id exception);

// Writes a caught Cocoa exception to the system log, NSLog with the format "%@".
void LogNSExceptionZVK(id exception);

// Runs body() inside the guarded region and returns its result; on a caught Cocoa exception the
// exception is raised to the host and the result is R's zero value (R{}), or nothing for void.
template <class R, class Body>
R GuardedCocoa(Body &&body) {
  if constexpr (std::is_void_v<R>) {
    zvk::guard(std::forward<Body>(body), [](id exception) { RaiseNSExceptionZVK(exception); });
  } else {
    R result{};
    bool finished = zvk::guard([&] { result = std::forward<Body>(body)(); },
                               [](id exception) { RaiseNSExceptionZVK(exception); });
    if (!finished) return R{};
    return result;
  }
}

// Runs body() inside the guarded region; a caught Cocoa exception is logged ("%@") and the
// caller carries on after the region. Raises nothing to the host.
template <class Body>
void GuardedCocoaLogging(Body &&body) {
  zvk::guard(std::forward<Body>(body), [](id exception) { LogNSExceptionZVK(exception); });
}

#endif  // QUILL_CLASSES_ERRORS_COCOA_GUARD_H
