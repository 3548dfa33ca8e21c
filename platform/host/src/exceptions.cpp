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

struct Frame {
  REALobject pending = nullptr;
};

thread_local std::vector<Frame *> tFrames;

Frame *frameOf(void *p) {
  return static_cast<Frame *>(p);
}

}  // namespace

CallScope::CallScope() : frame_(new Frame) {
  tFrames.push_back(frameOf(frame_));
}

CallScope::~CallScope() {
  Frame *f = frameOf(frame_);
  if (!tFrames.empty() && tFrames.back() == f) tFrames.pop_back();
  if (f->pending) unlockObject(f->pending);
  delete f;
}

bool CallScope::pending() const {
  return frameOf(frame_)->pending != nullptr;
}

void CallScope::raisePending() {
  Frame *f = frameOf(frame_);
  if (!tFrames.empty() && tFrames.back() == f) tFrames.pop_back();
  if (!f->pending) return;
  REALobject e = f->pending;
  f->pending = nullptr;
  throw HostException(Object::adopt(e));
}

void recordPending(REALobject e) {
  if (!e) fatal("RuntimeRaiseException with a nil exception");
  liveRecord(e, "RuntimeRaiseException");
  if (tFrames.empty())
    fatal("RuntimeRaiseException of a %s outside any call from the host: nobody would see it",
          className(e));
  lockObject(e);
  Frame *f = tFrames.back();
  REALobject earlier = f->pending;
  f->pending = e;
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
