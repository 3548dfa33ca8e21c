// exception_handler.cpp: the uncaught-exception handler and the host class
// "NSExceptionHandlerZVK" through which host code takes part in it.
//
// When a Cocoa exception is caught nowhere, Cocoa calls MyNSUncaughtExceptionHandler on the
// raising thread. It raises the CaughtException event of the current handler object, if its
// class implements the event; otherwise it logs the exception and, on the main thread, shows an
// alert with the message and the first call-stack lines. Then it ends the application.
//
// The handler is installed once per process by PrepareNSExceptionZVK, which every part of the
// family adds to NSException and CocoaInit sends: one implementation answers for all parts, so
// its Inited flag is the process's. Enable installs it again, Disable removes it (and keeps the
// start-up from installing it later).
//
// Threads: globalExceptionHandlerInstance and Inited are plain variables written without a lock
// from the host's threads; the handler itself runs on whatever thread raised.
#include <algorithm>
#include <iterator>

#include "bridge/strings.h"
#include "classes/errors/cocoa_guard.h"
#include "classes/errors/exception_classes.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/registry.h"
#include "registry/services.h"
#include "plugin/selectors.h"

namespace {

// The event function a handler object's class implements: self, the host exception object
// (possibly nil) and whether the exception was raised on the main thread.
using CaughtExceptionEvent = void (*)(REALobject self, REALobject exception,
                                      RBBoolean isMainThread);

// The handler object whose event is raised; holds no host reference (its destructor clears it).
REALobject globalExceptionHandlerInstance = nullptr;
// Set once the handler was installed by the start-up, or Disable ran.
bool Inited = false;

constexpr size_t kAlertStackLines = 10;

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

REALevent NSExceptionHandlerEvents[] = {
    {"CaughtException(e as NSExceptionZVK, isMainThread as boolean)", 0, 0, nullptr},
};

// The CaughtException function the class of handler implements, or nil.
CaughtExceptionEvent CaughtExceptionOf(REALobject handler) {
  intptr_t identifier = EventIdentifierOf(NSExceptionHandlerEvents[0]);
  if (!handler || identifier == 0) return nullptr;
  return reinterpret_cast<CaughtExceptionEvent>(host::REALGetEventInstance(handler, identifier));
}

// Constructor, guarded with logging: the host's New must not fail because of Cocoa.
void NSExceptionHandlerConstructor(REALobject self) {
  GuardedCocoaLogging([&] {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "NSExceptionHandlerConstructor");
    CocoaInit();
    CaughtExceptionEvent event = CaughtExceptionOf(self);
    if (DebuggingEnabled)
      LogMessageX("%s%s %p", kDebugPrefix, "Event CaughtException",
                  reinterpret_cast<void *>(event));
    if (event) {
      // The newest object that implements the event is the one told.
      globalExceptionHandlerInstance = self;
      if (DebuggingEnabled)
        LogMessageX("%s%s %p", kDebugPrefix, "globalExceptionHandlerInstance set to", self);
    }
  });
}

void NSExceptionHandlerDestructor(REALobject self) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "NSExceptionHandlerDestructor");
  CocoaInit();
  if (globalExceptionHandlerInstance == self) {
    globalExceptionHandlerInstance = nullptr;
    if (DebuggingEnabled)
      LogMessageX("%s%s", kDebugPrefix, "globalExceptionHandlerInstance cleared");
  }
}

// Installs the handler, replacing whatever was installed (which is not remembered).
void Enable() {
  CocoaInit();
  NSSetUncaughtExceptionHandler(&MyNSUncaughtExceptionHandler);
}

// Removes the handler if it is the installed one; a handler someone else installed stays. Either
// way the start-up will not install it any more.
void Disable() {
  Inited = true;
  NSUncaughtExceptionHandler *current = NSGetUncaughtExceptionHandler();
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "NSGetUncaughtExceptionHandler",
                reinterpret_cast<void *>(current));
  if (current == &MyNSUncaughtExceptionHandler) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "remove my handler...");
    NSSetUncaughtExceptionHandler(nullptr);
  }
}

// Step 2 of the handler: the event of the current handler object. True when the event was
// called and returned; a Cocoa exception raised in it (also by the host code of the event) is
// logged and the answer is false.
bool TellHandlerObject(id exception) {
  bool told = false;
  GuardedCocoaLogging([&] {
    REALobject handler = globalExceptionHandlerInstance;
    if (!handler) return;
    CaughtExceptionEvent event = CaughtExceptionOf(handler);
    if (DebuggingEnabled)
      LogMessageX("%s%s %p", kDebugPrefix, "Event CaughtException",
                  reinterpret_cast<void *>(event));
    if (!event) return;
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "calling event...");
    Class nsexception = objc_getClass("NSException");
    REALobject hostException = nullptr;
    if (zvk::msg<BOOL>(nsexception, Sel("respondsToSelector:"), Sel("NewNSExceptionZVK:")))
      hostException = zvk::msg<REALobject>(nsexception, Sel("NewNSExceptionZVK:"), exception);
    event(handler, hostException, pthread_main_np() != 0);
    if (hostException) host::REALUnlockObject(hostException);
    told = true;
  });
  return told;
}

// Steps 3 to 6: log the message and the call stack; on the main thread show them in an alert.
void TellUser(id exception) {
  Class nsstring = objc_getClass("NSString");
  id message = zvk::msg_variadic<id, id>(
      nsstring, Sel("stringWithFormat:"),
      NSStr(CFSTR("The application quits now due to an unhandled %@.\n\n%@\nPlease report to the "
                  "application developer.")),
      zvk::msg<id>(exception, Sel("name")), zvk::msg<id>(exception, Sel("reason")));
  NSLog(NSStr(CFSTR("%@\n")), message);

  if (zvk::msg<BOOL>(exception, Sel("respondsToSelector:"), Sel("callStackSymbols"))) {
    id symbols = zvk::msg<id>(exception, Sel("callStackSymbols"));
    NSLog(NSStr(CFSTR("callStackSymbols: %@\n")), symbols);
    id first =
        zvk::msg<id>(objc_getClass("NSMutableArray"), Sel("arrayWithCapacity:"), NSUInteger{5});
    NSUInteger count =
        std::min<NSUInteger>(zvk::msg<NSUInteger>(symbols, Sel("count")), kAlertStackLines);
    for (NSUInteger i = 0; i < count; ++i)
      zvk::msg<void>(first, Sel("addObject:"), zvk::msg<id>(symbols, Sel("objectAtIndex:"), i));
    id joined = zvk::msg<id>(first, Sel("componentsJoinedByString:"), NSStr(CFSTR("\n")));
    message = zvk::msg_variadic<id, id>(nsstring, Sel("stringWithFormat:"),
                                        NSStr(CFSTR("%@\n\n%@")), message, joined);
  }

  if (!pthread_main_np()) return;  // no alert off the main thread

  // The text goes through a host string and back, as every text the host shows does.
  REALstring text = CFString2RBString(reinterpret_cast<CFStringRef>(message));
  id shown = zvk::msg<id>(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(text))),
                          Sel("autorelease"));
  id alert = zvk::msg_variadic<id, id, id, id, id, id>(
      objc_getClass("NSAlert"),
      Sel("alertWithMessageText:defaultButton:alternateButton:otherButton:"
          "informativeTextWithFormat:"),
      shown, NSStr(CFSTR("OK")), nil, nil, NSStr(CFSTR("")));
  zvk::msg<NSInteger>(alert, Sel("runModal"));
  if (text) host::REALUnlockString(text);
}

template <class F>
void *Fn(F function) {
  return reinterpret_cast<void *>(function);
}

REALmethodDefinition NSExceptionHandlerSharedMethods[] = {
    {Fn(&Disable), nullptr, "Disable", 0x4, 0, 0, nullptr},
    {Fn(&Enable), nullptr, "Enable", 0x4, 0, 0, nullptr},
};

}  // namespace

void PrepareNSExceptionZVK(id, SEL) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Init");
  if (Inited) return;
  Inited = true;
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "NSSetUncaughtExceptionHandler...");
  NSSetUncaughtExceptionHandler(&MyNSUncaughtExceptionHandler);
}

void MyNSUncaughtExceptionHandler(id exception) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "MyNSUncaughtExceptionHandler", exception);
  if (exception && !TellHandlerObject(exception)) TellUser(exception);
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "MyNSUncaughtExceptionHandler");
  ExitToShell();  // never back to Cocoa, which would abort
}

REALclassDefinition NSExceptionHandlerZVKDefinition = {
    .version = 15,
    .pad0 = 0,
    .name = "NSExceptionHandlerZVK",
    .superName = nullptr,
    .dataSize = 1,
    .forSystemUse = 0,
    .constructor = &NSExceptionHandlerConstructor,
    .destructor = &NSExceptionHandlerDestructor,
    .properties = nullptr,
    .propertyCount = 0,
    .methods = nullptr,
    .methodCount = 0,
    .events = NSExceptionHandlerEvents,
    .eventCount = std::size(NSExceptionHandlerEvents),
    .eventInstances = nullptr,
    .eventInstanceCount = 0,
    .interfaces = nullptr,
    .attributes = nullptr,
    .attributeCount = 0,
    .constants = nullptr,
    .constantCount = 0,
    .mFlags = 0x4,
    .pad1 = 0,
    .sharedProperties = nullptr,
    .sharedPropertyCount = 0,
    .sharedMethods = NSExceptionHandlerSharedMethods,
    .sharedMethodCount = std::size(NSExceptionHandlerSharedMethods),
    .delegates = nullptr,
    .delegateCount = 0,
    .enums = nullptr,
    .enumCount = 0,
};
