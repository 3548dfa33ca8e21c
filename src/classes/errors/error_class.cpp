// error_class.cpp: the host class "NSErrorZVK", the wrapper of one Cocoa NSError.
//
// Its instance data is one pointer, the handle: the NSError, retained, entered in the instance
// registry while it is set. Host code makes errors from a domain, a code and a Dictionary,
// adopts an NSError made elsewhere by its address, and reads the error's code, domain, texts and
// user info. NewNSErrorZVK (registry/factories) gives every other NSError handed to the host its
// single wrapper of this class.
#include <iterator>

#include "bridge/dictionaries.h"
#include "bridge/strings.h"
#include "classes/errors/cocoa_guard.h"
#include "classes/errors/exception_classes.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "registry/factories.h"
#include "registry/registry.h"
#include "plugin/selectors.h"

namespace {

void NSErrorConstructor(REALobject) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "NSErrorConstructor");
  CocoaInit();
}

void NSErrorDestructor(REALobject self) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "NSErrorDestructor", WrapperHandleOf(self));
  if (WrapperHandleOf(self)) GuardedCocoa<void>([&] { UnregisterInstance(self); });
}

// A constructor on an object that already holds an error raises and changes nothing.
bool AlreadyInitialized(REALobject self) {
  id handle = WrapperHandleOf(self);
  if (!handle) return false;
  if (DebuggingEnabled)
    NSLog(reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("ref: %@\n"))), handle);
  RaiseException("UnsupportedOperationException",
                 "Constructor called too often. Object is already initialized.");
  return true;
}

// A new autoreleased NSError from the host's arguments; the domain and the user info are
// converted (nil stays nil).
id MakeError(REALstring domain, RBInteger code, REALobject userInfo, bool autoreleased) {
  id info = NewNSDictionary(userInfo);
  id cocoaDomain =
      zvk::msg<id>(reinterpret_cast<id>(const_cast<__CFString *>(RBString2CFString(domain))),
                   Sel("autorelease"));
  Class cls = objc_getClass("NSError");
  if (autoreleased)
    return zvk::msg<id>(reinterpret_cast<id>(cls), Sel("errorWithDomain:code:userInfo:"),
                        cocoaDomain, static_cast<NSInteger>(code), info);
  return zvk::msg<id>(zvk::msg<id>(reinterpret_cast<id>(cls), Sel("alloc")),
                      Sel("initWithDomain:code:userInfo:"), cocoaDomain,
                      static_cast<NSInteger>(code), info);
}

// "Constructor(Domain as String, Code as Integer, UserInfo as dictionary = nil)".
void ConstructorError(REALobject self, REALstring domain, RBInteger code, REALobject userInfo) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "ConstructorError", self);
  if (AlreadyInitialized(self)) return;
  CocoaInit();
  GuardedCocoa<void>([&] {
    WrapperHandleOf(self) = MakeError(domain, code, userInfo, false);
    if (WrapperHandleOf(self)) RegisterInstance(WrapperHandleOf(self), self);
  });
}

// "Constructor(Handle as Integer)": adopts a live NSError by its address, with a retain of its
// own; the registry then maps the error to this object.
void ConstructorHandle(REALobject self, RBInteger address) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "ConstructorHandle");
  if (AlreadyInitialized(self)) return;
  if (address == 0) {
    if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "n", "is nil");
    RaiseException("NilObjectException", "Handle is nil.");
    return;
  }
  CocoaInit();
  id error = reinterpret_cast<id>(address);
  bool isError = GuardedCocoa<bool>(
      [&] { return zvk::msg<BOOL>(error, Sel("isKindOfClass:"), objc_getClass("NSError")) != NO; });
  if (!isError) {
    RaiseException("UnsupportedOperationException", "Handle is not a NSError!");
    return;
  }
  GuardedCocoa<void>([&] {
    WrapperHandleOf(self) = zvk::msg<id>(error, Sel("retain"));
    if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "ref", error);
    RegisterInstance(error, self);
  });
}

RBInteger GetCode(REALobject self, intptr_t) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "code");
  return GuardedCocoa<RBInteger>(
      [&] { return zvk::msg<NSInteger>(WrapperHandleOf(self), Sel("code")); });
}

// A string property of the error as a new host string; nil for nil.
REALstring StringOf(REALobject self, const char *selector) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, selector);
  return GuardedCocoa<REALstring>([&]() -> REALstring {
    id text = zvk::msg<id>(WrapperHandleOf(self), Sel(selector));
    return text ? CFString2RBString(reinterpret_cast<CFStringRef>(text)) : nullptr;
  });
}

REALstring GetDomain(REALobject self, intptr_t) {
  return StringOf(self, "domain");
}
REALstring GetLocalizedDescription(REALobject self, intptr_t) {
  return StringOf(self, "localizedDescription");
}
REALstring GetLocalizedFailureReason(REALobject self, intptr_t) {
  return StringOf(self, "localizedFailureReason");
}
REALstring GetLocalizedRecoverySuggestion(REALobject self, intptr_t) {
  return StringOf(self, "localizedRecoverySuggestion");
}
REALstring GetDescription(REALobject self, intptr_t) {
  return StringOf(self, "description");
}

// The user info as a new host Dictionary owned by the caller; nil for none.
REALobject GetUserInfo(REALobject self, intptr_t) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "userInfo");
  return GuardedCocoa<REALobject>([&]() -> REALobject {
    return NSDictionaryRB(zvk::msg<id>(WrapperHandleOf(self), Sel("userInfo")));
  });
}

// "error(Domain as String, Code as Integer, UserInfo as dictionary = nil) as NSErrorZVK".
REALobject ErrorShared(REALstring domain, RBInteger code, REALobject userInfo) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "errorWithDomain");
  CocoaInit();
  return GuardedCocoa<REALobject>(
      [&]() -> REALobject { return NewNSErrorZVK(MakeError(domain, code, userInfo, true)); });
}

REALstring ConstantText(id constant) {
  return constant ? CFString2RBString(reinterpret_cast<CFStringRef>(constant)) : nullptr;
}

#define QUILL_ERROR_CONSTANTS(X)           \
  X(NSCocoaErrorDomain)                    \
  X(NSPOSIXErrorDomain)                    \
  X(NSOSStatusErrorDomain)                 \
  X(NSMachErrorDomain)                     \
  X(NSUnderlyingErrorKey)                  \
  X(NSLocalizedDescriptionKey)             \
  X(NSLocalizedFailureReasonErrorKey)      \
  X(NSLocalizedRecoverySuggestionErrorKey) \
  X(NSLocalizedRecoveryOptionsErrorKey)    \
  X(NSRecoveryAttempterErrorKey)           \
  X(NSStringEncodingErrorKey)              \
  X(NSURLErrorKey)                         \
  X(NSFilePathErrorKey)

#define QUILL_CONSTANT_GETTER(name) \
  REALstring Get##name() {          \
    return ConstantText(name);      \
  }
QUILL_ERROR_CONSTANTS(QUILL_CONSTANT_GETTER)
#undef QUILL_CONSTANT_GETTER

template <class F>
void *Fn(F function) {
  return reinterpret_cast<void *>(function);
}

constexpr uint32_t kClassFlags = 0x4;
constexpr uint32_t kMethodFlags = 0x4;
constexpr uint32_t kPropertyFlags = 0x6;

REALproperty ReadOnly(const char *name, const char *type, void *getter) {
  return {nullptr, name,    type, kPropertyFlags, 0, getter, nullptr,
          0,       nullptr, 0,    nullptr,        0, nullptr};
}

REALproperty NSErrorProperties[] = {
    {nullptr, "Handle", "Integer", kPropertyFlags, 0, kREALstandardAccessor, kREALstandardAccessor,
     0, nullptr, 0, nullptr, 0, nullptr},
    ReadOnly("Code", "Integer", Fn(&GetCode)),
    ReadOnly("Domain", "String", Fn(&GetDomain)),
    ReadOnly("LocalizedDescription", "String", Fn(&GetLocalizedDescription)),
    ReadOnly("LocalizedFailureReason", "String", Fn(&GetLocalizedFailureReason)),
    ReadOnly("LocalizedRecoverySuggestion", "String", Fn(&GetLocalizedRecoverySuggestion)),
    ReadOnly("Description", "String", Fn(&GetDescription)),
    ReadOnly("userInfo", "Dictionary", Fn(&GetUserInfo)),
};

REALmethodDefinition NSErrorMethods[] = {
    {Fn(&ConstructorError), nullptr,
     "Constructor(Domain as String, Code as Integer, UserInfo as dictionary = nil)", kMethodFlags,
     0, 0, nullptr},
    {Fn(&ConstructorHandle), nullptr, "Constructor(Handle as Integer)", kMethodFlags, 0, 0,
     nullptr},
};

REALmethodDefinition NSErrorSharedMethods[] = {
    {Fn(&ErrorShared), nullptr,
     "error(Domain as String, Code as Integer, UserInfo as dictionary = nil) as NSErrorZVK",
     kMethodFlags, 0, 0, nullptr},
#define QUILL_CONSTANT_ROW(name) \
  {Fn(&Get##name), nullptr, #name " as String", kMethodFlags, 0, 0, nullptr},
    QUILL_ERROR_CONSTANTS(QUILL_CONSTANT_ROW)
#undef QUILL_CONSTANT_ROW
};

}  // namespace

REALclassDefinition NSErrorZVKDefinition = {
    .version = 15,
    .pad0 = 0,
    .name = "NSErrorZVK",
    .superName = nullptr,
    .dataSize = sizeof(id),
    .forSystemUse = 0,
    .constructor = &NSErrorConstructor,
    .destructor = &NSErrorDestructor,
    .properties = NSErrorProperties,
    .propertyCount = std::size(NSErrorProperties),
    .methods = NSErrorMethods,
    .methodCount = std::size(NSErrorMethods),
    .events = nullptr,
    .eventCount = 0,
    .eventInstances = nullptr,
    .eventInstanceCount = 0,
    .interfaces = nullptr,
    .attributes = nullptr,
    .attributeCount = 0,
    .constants = nullptr,
    .constantCount = 0,
    .mFlags = kClassFlags,
    .pad1 = 0,
    .sharedProperties = DebuggingSharedProperties,
    .sharedPropertyCount = std::size(DebuggingSharedProperties),
    .sharedMethods = NSErrorSharedMethods,
    .sharedMethodCount = std::size(NSErrorSharedMethods),
    .delegates = nullptr,
    .delegateCount = 0,
    .enums = nullptr,
    .enumCount = 0,
};
