// exception_bridge.cpp: a Cocoa exception caught in a guarded region becomes a host exception.
//
// The host object is made by the NSException class method NewNSExceptionZVK:, which every part
// of the family adds, so that a Cocoa exception becomes the same kind of host object whichever
// part caught it. A part whose process lacks the method makes a handle-less object itself.
#include "bridge/strings.h"
#include "classes/errors/cocoa_guard.h"
#include "classes/errors/exception_classes.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/services.h"
#include "plugin/selectors.h"

namespace {

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

// "A Cocoa <name> was not handled: <reason>" as a host string the caller owns; nil when the
// text cannot be made.
REALstring NotHandledMessage(id exception) {
  id text = zvk::msg_variadic<id, id>(objc_getClass("NSString"), Sel("stringWithFormat:"),
                                      NSStr(CFSTR("A Cocoa %@ was not handled: %@")),
                                      zvk::msg<id>(exception, Sel("name")),
                                      zvk::msg<id>(exception, Sel("reason")));
  return CFString2RBString(reinterpret_cast<CFStringRef>(text));
}

void SetMessage(REALobject hostException, id exception) {
  REALstring message = NotHandledMessage(exception);
  host::REALSetPropValueString(hostException, "Message", message);
  if (message) host::REALUnlockString(message);
}

}  // namespace

void RaiseNSExceptionZVK(id exception) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "RaiseNSExceptions", exception);
  // Always, debugging or not: the system log keeps every Cocoa exception a plugin caught.
  NSLog(NSStr(CFSTR("A %@: %@, Info: %@\n")), zvk::msg<id>(exception, Sel("name")),
        zvk::msg<id>(exception, Sel("reason")), zvk::msg<id>(exception, Sel("userInfo")));

  REALobject hostException = nullptr;
  Class nsexception = objc_getClass("NSException");
  if (zvk::msg<BOOL>(nsexception, Sel("respondsToSelector:"), Sel("NewNSExceptionZVK:"))) {
    hostException = zvk::msg<REALobject>(nsexception, Sel("NewNSExceptionZVK:"), exception);
    if (!hostException) {
      if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "RaiseNSExceptions ends");
      return;
    }
  } else {
    // No part offers the method: an exception without its Cocoa exception attached.
    hostException = host::REALnewInstance("NSExceptionZVK");
    if (!hostException) hostException = host::REALnewInstance("RuntimeException");
    if (!hostException) {
      if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "RaiseNSExceptions ends");
      return;
    }
    SetMessage(hostException, exception);
  }
  host::REALRaiseException(hostException);  // returns; the pending exception holds its own
  host::REALUnlockObject(hostException);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "RaiseNSExceptions ends", exception);
}

void LogNSExceptionZVK(id exception) {
  NSLog(NSStr(CFSTR("%@")), exception);
}

REALobject NewNSExceptionZVK(id, SEL, id exception) {
  if (DebuggingEnabled)
    LogMessageX("%s%s", kDebugPrefix, "+[NSException(NewNSExceptionZVK) NewNSExceptionZVK:]");
  if (!exception) return nullptr;
  REALobject hostException = host::REALnewInstance("NSExceptionZVK");
  if (!hostException) return nullptr;
  if (id *handle = NSExceptionHandleOf(hostException))
    *handle = zvk::msg<id>(exception, Sel("retain"));
  SetMessage(hostException, exception);
  return hostException;  // not entered in the registry
}
