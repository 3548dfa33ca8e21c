// exceptions.cpp: pending exceptions.
//
// REALRaiseException does not unwind: it records the exception in the innermost call scope of
// its thread (taking its own reference) and returns, and the plugin function finishes with its
// zero value. When the function has returned, the host raises the exception in the caller: the
// C++ API throws HostException. A second raise before the function returns replaces the first.
//
// "PluginCallFunctionWithExceptionHandler" runs a plugin function inside the host's exception
// handling: there an exception that host code raises (a host class's constructor refusing its
// arguments) ends the function at once, unwinding it as the real host does, and is handed to the
// caller. An exception the plugin raises itself with REALRaiseException still only becomes
// pending, as everywhere.
#include <vector>

#include "internal.h"

namespace xhost::detail {
namespace {

using Frame = CallScope::Frame;

// Thrown by host code's raise inside a guarded call, caught by the call. Deliberately no
// std::exception: plugin code's language-level guards must not take it for one of theirs.
struct GuardedRaise {};

// The innermost frame, each linked to the one it encloses; the frames live on their callers'
// stacks. The library is loaded with the program, so its thread-local state can be reached as
// the program's own is, without a call per access; a plain pointer needs no construction either.
[[gnu::tls_model("initial-exec")]] thread_local Frame *tInnermost = nullptr;

void enter(Frame &f) {
  f.outer = tInnermost;
  tInnermost = &f;
}

// Ends f's watch when it is the innermost one.
void leave(Frame &f) {
  if (tInnermost == &f) tInnermost = f.outer;
}

}  // namespace

CallScope::CallScope() {
  enter(frame_);
}

CallScope::~CallScope() {
  leave(frame_);
  if (frame_.pending) unlockObject(frame_.pending);
}

bool CallScope::pending() const {
  return frame_.pending != nullptr;
}

void CallScope::raisePending() {
  leave(frame_);
  if (!frame_.pending) return;
  REALobject e = frame_.pending;
  frame_.pending = nullptr;
  throw HostException(Object::adopt(e));
}

void recordPending(REALobject e) {
  if (!e) fatal("RuntimeRaiseException with a nil exception");
  liveRecord(e, "RuntimeRaiseException");
  if (!tInnermost)
    fatal("RuntimeRaiseException of a %s outside any call from the host: nobody would see it",
          className(e));
  lockObject(e);
  Frame *f = tInnermost;
  REALobject earlier = f->pending;
  f->pending = e;
  if (earlier) unlockObject(earlier);
}

void impl_REALRaiseException(REALobject e) {
  recordPending(e);
}

void raiseFromHostCode(REALobject e) {
  recordPending(e);
  unlockObject(e);
  if (tInnermost->unwinds) throw GuardedRaise{};
}

REALobject impl_REALCallFunctionWithExceptionHandler(REALGuardedFunction function,
                                                     void *parameter) {
  if (!function) return nullptr;
  Frame frame;
  frame.unwinds = true;
  enter(frame);
  try {
    function(parameter);
  } catch (const GuardedRaise &) {
    // the exception is in the frame; the function ended where host code raised it
  } catch (...) {
    leave(frame);
    if (frame.pending) unlockObject(frame.pending);
    throw;
  }
  leave(frame);
  return frame.pending;  // the frame's reference goes to the caller
}

}  // namespace xhost::detail

namespace xhost {

HostException::HostException(Object exception) : exception_(std::move(exception)) {
  REALobject o = exception_.get();
  className_ = exception_.className();
  REALstring message = nullptr;
  if (detail::impl_REALGetPropValueString(o, "Message", &message)) {
    String owned = String::adopt(message);
    message_ = owned.bytes();
  }
  RBInteger number = 0;
  if (detail::impl_REALGetPropValueInteger(o, "ErrorNumber", &number)) errorNumber_ = number;
  what_ = className_ + ": " + message_;
}

}  // namespace xhost
