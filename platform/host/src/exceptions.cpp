// exceptions.cpp: pending exceptions.
//
// REALRaiseException does not unwind: it records the exception in the innermost call scope of
// its thread (taking its own reference) and returns, and the plugin function finishes with its
// zero value. When the function has returned, the host raises the exception in the caller: the
// C++ API throws HostException. A second raise before the function returns replaces the first.
#include <vector>

#include "internal.h"

namespace xhost::detail {
namespace {

// The innermost scope's place for its pending exception last; the scopes live on their
// callers' stacks. The library is loaded with the program, so its thread-local state can be
// reached as the program's own is, without a call per access.
[[gnu::tls_model("initial-exec")]] thread_local std::vector<REALobject *> tFrames;

}  // namespace

CallScope::CallScope() {
  tFrames.push_back(&pending_);
}

CallScope::~CallScope() {
  if (!tFrames.empty() && tFrames.back() == &pending_) tFrames.pop_back();
  if (pending_) unlockObject(pending_);
}

bool CallScope::pending() const {
  return pending_ != nullptr;
}

void CallScope::raisePending() {
  if (!tFrames.empty() && tFrames.back() == &pending_) tFrames.pop_back();
  if (!pending_) return;
  REALobject e = pending_;
  pending_ = nullptr;
  throw HostException(Object::adopt(e));
}

void recordPending(REALobject e) {
  if (!e) fatal("RuntimeRaiseException with a nil exception");
  liveRecord(e, "RuntimeRaiseException");
  if (tFrames.empty())
    fatal("RuntimeRaiseException of a %s outside any call from the host: nobody would see it",
          className(e));
  lockObject(e);
  REALobject *pending = tFrames.back();
  REALobject earlier = *pending;
  *pending = e;
  if (earlier) unlockObject(earlier);
}

void impl_REALRaiseException(REALobject e) {
  recordPending(e);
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
