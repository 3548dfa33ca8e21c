// exception_class.cpp: the host class "NSExceptionZVK", the host exception that stands for a
// Cocoa NSException.
//
// It derives from the host's "RuntimeException", so host code catches it like any runtime
// exception; its Message is set when it is made (exception_bridge.cpp). Its instance data is one
// pointer, the handle: the Cocoa exception, retained, or nil for an object made without one.
// Because the class derives from a host class, the data begins where the host says (the
// forSystemUse field of the definition), not at byte 48. Objects of this class are never entered
// in the instance registry by this library.
#include <iterator>

#include "bridge/dictionaries.h"
#include "bridge/string_arrays.h"
#include "bridge/strings.h"
#include "classes/errors/cocoa_guard.h"
#include "classes/errors/exception_classes.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/registry.h"
#include "plugin/selectors.h"

namespace {

constexpr RBInteger kStringArrayType = 3;  // REALCreateArray's element type of string arrays

id HandleOf(REALobject self) {
  id *handle = NSExceptionHandleOf(self);
  return handle ? *handle : nil;
}

void NSExceptionConstructor(REALobject) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "NSExceptionConstructor");
  CocoaInit();  // attached to the registry before any object of the class can die
}

void NSExceptionDestructor(REALobject self) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "NSExceptionDestructor", HandleOf(self));
  GuardedCocoa<void>([&] {
    if (NSExceptionHandleOf(self))
      UnregisterInstanceAt(self, NSExceptionZVKDefinition.forSystemUse);
  });
}

// "Constructor": the object keeps its nil handle.
void Constructor(REALobject) {}

// A string property of the Cocoa exception as a new host string; nil for nil.
REALstring StringOf(REALobject self, const char *label, const char *selector) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, label);
  return GuardedCocoa<REALstring>([&]() -> REALstring {
    id text = zvk::msg<id>(HandleOf(self), Sel(selector));
    return text ? CFString2RBString(reinterpret_cast<CFStringRef>(text)) : nullptr;
  });
}

REALstring GetName(REALobject self, intptr_t) {
  return StringOf(self, "GetName", "name");
}

REALstring GetReason(REALobject self, intptr_t) {
  return StringOf(self, "GetReason", "reason");
}

// The user info as a new host Dictionary owned by the caller; nil for an exception without
// user info and for an object without Cocoa exception.
REALobject GetUserInfo(REALobject self, intptr_t) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "GetUserInfo");
  return GuardedCocoa<REALobject>([&]() -> REALobject {
    return NSDictionaryRB(zvk::msg<id>(HandleOf(self), Sel("userInfo")));
  });
}

// "callStackSymbols as string()": a new host string array, owned by the caller, with one
// element per frame line of the Cocoa exception's call stack, in order; empty for an object
// without Cocoa exception, nil when the host cannot make arrays.
REALobject GetCallStackSymbols(REALobject self) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "GetcallStackSymbols");
  REALarray array = host::REALCreateArray(kStringArrayType, -1);
  // Guarded, but the array is the result either way: also when a Cocoa exception ended the
  // filling, with the lines inserted so far.
  GuardedCocoa<void>([&] {
    id handle = HandleOf(self);
    if (!zvk::msg<BOOL>(handle, Sel("respondsToSelector:"), Sel("callStackSymbols"))) return;
    FillStringArray(array, zvk::msg<id>(handle, Sel("callStackSymbols")));
  });
  return array;
}

// Raises a new Cocoa exception, which leaves through the host's frames to the nearest guarded
// region of a plugin function that called back into host code, or else to the uncaught-exception
// handler. Not guarded: raising is its purpose. The user info is the host Dictionary converted
// (nil stays nil).
void RaiseExceptionShared(REALstring name, REALstring reason, REALobject userInfo) {
  id info = NewNSDictionary(userInfo);
  id cocoaName = zvk::msg<id>(
      reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(name))), Sel("autorelease"));
  id cocoaReason =
      zvk::msg<id>(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(reason))),
                   Sel("autorelease"));
  id exception = zvk::msg<id>(objc_getClass("NSException"), Sel("alloc"));
  exception =
      zvk::msg<id>(exception, Sel("initWithName:reason:userInfo:"), cocoaName, cocoaReason, info);
  exception = zvk::msg<id>(exception, Sel("autorelease"));
  zvk::msg<void>(exception, Sel("raise"));
}

template <class F>
void *Fn(F function) {
  return reinterpret_cast<void *>(function);
}

constexpr uint32_t kClassFlags = 0x4;
constexpr uint32_t kMethodFlags = 0x4;
constexpr uint32_t kConstructorFlags = 0x84;
constexpr uint32_t kPropertyFlags = 0x6;

REALproperty NSExceptionProperties[] = {
    {nullptr, "Name", "String", kPropertyFlags, 0, Fn(&GetName), nullptr, 0, nullptr, 0, nullptr, 0,
     nullptr},
    {nullptr, "Reason", "String", kPropertyFlags, 0, Fn(&GetReason), nullptr, 0, nullptr, 0,
     nullptr, 0, nullptr},
    {nullptr, "UserInfo", "Dictionary", kPropertyFlags, 0, Fn(&GetUserInfo), nullptr, 0, nullptr, 0,
     nullptr, 0, nullptr},
};

REALmethodDefinition NSExceptionMethods[] = {
    {Fn(&GetCallStackSymbols), nullptr, "callStackSymbols as string()", kMethodFlags, 0, 0,
     nullptr},
    {Fn(&Constructor), nullptr, "Constructor", kConstructorFlags, 0, 0, nullptr},
};

REALmethodDefinition NSExceptionSharedMethods[] = {
    {Fn(&RaiseExceptionShared), nullptr,
     "RaiseException(name as string, reason as string, userInfo as dictionary)", kMethodFlags, 0, 0,
     nullptr},
};

// The thirteen standard Cocoa exception names.
REALconstant NSExceptionConstants[] = {
    {"NSGenericException = \"NSGenericException\"", nullptr, 0, 0, nullptr},
    {"NSRangeException = \"NSRangeException\"", nullptr, 0, 0, nullptr},
    {"NSInvalidArgumentException = \"NSInvalidArgumentException\"", nullptr, 0, 0, nullptr},
    {"NSInternalInconsistencyException = \"NSInternalInconsistencyException\"", nullptr, 0, 0,
     nullptr},
    {"NSMallocException = \"NSMallocException\"", nullptr, 0, 0, nullptr},
    {"NSObjectInaccessibleException = \"NSObjectInaccessibleException\"", nullptr, 0, 0, nullptr},
    {"NSObjectNotAvailableException = \"NSObjectNotAvailableException\"", nullptr, 0, 0, nullptr},
    {"NSDestinationInvalidException = \"NSDestinationInvalidException\"", nullptr, 0, 0, nullptr},
    {"NSPortTimeoutException = \"NSPortTimeoutException\"", nullptr, 0, 0, nullptr},
    {"NSInvalidSendPortException = \"NSInvalidSendPortException\"", nullptr, 0, 0, nullptr},
    {"NSInvalidReceivePortException = \"NSInvalidReceivePortException\"", nullptr, 0, 0, nullptr},
    {"NSPortSendException = \"NSPortSendException\"", nullptr, 0, 0, nullptr},
    {"NSPortReceiveException = \"NSPortReceiveException\"", nullptr, 0, 0, nullptr},
};

}  // namespace

REALclassDefinition NSExceptionZVKDefinition = {
    .version = 15,
    .pad0 = 0,
    .name = "NSExceptionZVK",
    .superName = "RuntimeException",
    .dataSize = sizeof(id),
    .forSystemUse = 0,
    .constructor = &NSExceptionConstructor,
    .destructor = &NSExceptionDestructor,
    .properties = NSExceptionProperties,
    .propertyCount = std::size(NSExceptionProperties),
    .methods = NSExceptionMethods,
    .methodCount = std::size(NSExceptionMethods),
    .events = nullptr,
    .eventCount = 0,
    .eventInstances = nullptr,
    .eventInstanceCount = 0,
    .interfaces = nullptr,
    .attributes = nullptr,
    .attributeCount = 0,
    .constants = NSExceptionConstants,
    .constantCount = std::size(NSExceptionConstants),
    .mFlags = kClassFlags,
    .pad1 = 0,
    .sharedProperties = nullptr,
    .sharedPropertyCount = 0,
    .sharedMethods = NSExceptionSharedMethods,
    .sharedMethodCount = std::size(NSExceptionSharedMethods),
    .delegates = nullptr,
    .delegateCount = 0,
    .enums = nullptr,
    .enumCount = 0,
};

id *NSExceptionHandleOf(REALobject exception) {
  intptr_t offset = NSExceptionZVKDefinition.forSystemUse;
  if (!exception || offset < static_cast<intptr_t>(kREALobjectDataOffset)) return nullptr;
  return reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(exception) + offset);
}
