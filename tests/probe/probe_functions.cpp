// probe_functions.cpp: the probe part's entry point and its global functions, through which
// scripts make Cocoa values and hand them to the converters every part of the family uses:
//
//   ProbeNewObject(className as String) as Variant
//       a new instance of the Cocoa class or Core Foundation type of that name, converted with
//       +[NSDictionary ZVK_NewVariantFromNSObject:]; nil for a name that is neither
//   ProbeNewValue(kind as String, text as String) as Variant
//       a Cocoa value made from the text (MakeValueOfKind below), converted the same way
//   ProbeRoundTrip(v as Variant) as Variant
//       ZVK_GetVariantAsNSObject: of v, converted back with ZVK_NewVariantFromNSObject:
//   ProbeDescription(v as Variant) as String
//       "ClassName: description" of ZVK_GetVariantAsNSObject: of v; "" for nil
//   ProbeServices() as String
//       each of the seven converter services NSDictionary answers, with its type encoding
//   ProbeDictionaryRoundTrip(d as Dictionary) as Dictionary
//       ZVK_NewNSDictionary: of d, converted back with ZVK_NSDictionaryRB:
//   ProbeArrayRoundTrip(items() as Variant) as Variant()
//       ZVK_CreateVariantArray:ReturnNilOnZeroCount: of the array (the flag clear), filled into
//       a new host object array with ZVK_FillVariantArray:toArray:
//   ProbeNumberRoundTrip(v as Variant) as Variant
//       ZVK_GetVariantAsNSObject: of v, converted back with ZVK_NSNumberToVariant:
//   ProbeRing(name as String) as Variant
//       a Cocoa dictionary {"name": name, "me": the dictionary itself}, converted; the Cocoa
//       cycle is then cut, so that the Cocoa objects can die, and the host side keeps whatever
//       the converter made of it
//   ProbeHoldsItself(d as Dictionary) as String
//       the keys (sorted, joined by spaces) whose value in ZVK_NewNSDictionary: of d is that
//       Cocoa dictionary itself; those entries are then removed, cutting the Cocoa cycle
//   ProbeGuarded(body as ProbeAction)
//       runs host code inside this part's guard: a Cocoa exception the host code raises
//       (NSExceptionZVK.RaiseException) is caught here, as by any part that calls host code
//
// What could not be made is nil, and nil goes to the converter like any other object: its
// answer for nil is the result. Each converter is asked for with respondsToSelector: before it
// is sent; one that no part offers gives nil (or ""), except that without
// ZVK_GetVariantAsNSObject: a wrapper of this part's own classes still gives its handle. A Cocoa
// exception raised inside reaches the script as the host exception NSException's
// NewNSExceptionZVK: makes of it.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "cocoa/corefoundation.h"
#include "cocoa/foundation.h"
#include "cocoa/geometry.h"
#include "cocoa/msgsend.h"
#include "cocoa/seam_abi.h"
#include "cocoa/testing.h"
#include "probe.h"

namespace probe {

REALresolver gResolve = nullptr;

SEL Sel(const char *name) {
  return sel_registerName(name);
}

bool ClassAnswers(const char *className, const char *selector) {
  Class cls = objc_getClass(className);
  return cls && cocoa::send<BOOL>(cls, Sel("respondsToSelector:"), Sel(selector)) != NO;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The host, through the resolver.

std::string Text(REALstring s) {
  if (!s) return {};  // the host's empty string
  auto get = entry<const char *(*)(REALstring)>("StringGetCString");
  const char *c = get ? get(s) : nullptr;
  return c ? c : "";
}

REALstring BuildString(const std::string &s) {
  auto build = entry<REALstring (*)(const char *, int, uint32_t)>("REALBuildStringWithEncoding");
  return build ? build(s.data(), static_cast<int>(s.size()), kCFStringEncodingUTF8) : nullptr;
}

// The Cocoa exception as the host exception the family makes of it, pending until the global
// function returns.
void RaiseInHost(id exception) {
  if (!ClassAnswers("NSException", "NewNSExceptionZVK:")) return;
  REALobject e =
      cocoa::send<REALobject>(objc_getClass("NSException"), Sel("NewNSExceptionZVK:"), exception);
  if (!e) return;
  if (auto raise = entry<void (*)(REALobject)>("RuntimeRaiseException")) raise(e);
  if (auto unlock = entry<void (*)(REALobject)>("REALUnlockObject")) unlock(e);
}

// Runs body inside an autorelease pool of its own and a guard against Cocoa exceptions.
template <class R, class F>
R Guarded(F &&body) {
  void *pool = objc_autoreleasePoolPush();
  R result{};
  try {
    result = body();
  } catch (const objc_thrown_exception &e) {
    RaiseInHost(e.exception);
  }
  objc_autoreleasePoolPop(pool);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The converters of the family, as every part reaches them.

REALobject NewVariant(id object) {
  if (!ClassAnswers("NSDictionary", "ZVK_NewVariantFromNSObject:")) return nullptr;
  return cocoa::send<REALobject>(objc_getClass("NSDictionary"), Sel("ZVK_NewVariantFromNSObject:"),
                                 object);
}

// Where no part offers ZVK_GetVariantAsNSObject:, this part still knows the objects of its own
// wrapper classes: their handles.
id ObjectOfVariant(REALobject v) {
  if (!ClassAnswers("NSDictionary", "ZVK_GetVariantAsNSObject:")) return HandleOfOwnWrapper(v);
  return cocoa::send<id>(objc_getClass("NSDictionary"), Sel("ZVK_GetVariantAsNSObject:"), v);
}

// ---------------------------------------------------------------------------------------------
// Cocoa values made from text. Every maker answers an autoreleased object or nil.

// Core Foundation objects are Cocoa objects.
id AsObject(CFTypeRef cf) {
  return static_cast<id>(const_cast<void *>(cf));
}

id Autoreleased(CFTypeRef owned) {
  return owned ? objc_autorelease(AsObject(owned)) : nil;
}

id MakeString(std::string_view text) {
  return Autoreleased(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(text.data()),
                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

// A number of one type code, from its text in decimal (or, for f and d, any form strtod
// reads). Text that is no number of that type, or does not fit it, gives nil.
struct NumberCode {
  const char *code;
  enum Form { Signed, Unsigned, Float, Double } form;
  size_t size;
};
constexpr NumberCode kNumberCodes[] = {
    {"c", NumberCode::Signed, 1},   {"C", NumberCode::Unsigned, 1}, {"s", NumberCode::Signed, 2},
    {"S", NumberCode::Unsigned, 2}, {"i", NumberCode::Signed, 4},   {"I", NumberCode::Unsigned, 4},
    {"l", NumberCode::Signed, 4},   {"L", NumberCode::Unsigned, 4}, {"q", NumberCode::Signed, 8},
    {"Q", NumberCode::Unsigned, 8}, {"f", NumberCode::Float, 4},    {"d", NumberCode::Double, 8},
    {"B", NumberCode::Unsigned, 1},
};

template <class T>
bool ParseWhole(std::string_view text, T &out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseReal(const std::string &text, double &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

id MakeNumber(std::string_view code, const std::string &text) {
  for (const NumberCode &row : kNumberCodes) {
    if (code != row.code) continue;
    unsigned char bytes[8] = {};
    switch (row.form) {
      case NumberCode::Signed: {
        int64_t v;
        if (!ParseWhole(text, v)) return nil;
        if (row.size < 8) {
          const int64_t limit = int64_t{1} << (row.size * 8 - 1);
          if (v < -limit || v >= limit) return nil;
        }
        std::memcpy(bytes, &v, row.size);  // little-endian: the low bytes first
        break;
      }
      case NumberCode::Unsigned: {
        uint64_t v;
        if (!ParseWhole(text, v)) return nil;
        if (row.code[0] == 'B' ? v > 1 : row.size < 8 && v >> (row.size * 8) != 0) return nil;
        std::memcpy(bytes, &v, row.size);
        break;
      }
      case NumberCode::Float: {
        double v;
        if (!ParseReal(text, v)) return nil;
        float f = static_cast<float>(v);
        std::memcpy(bytes, &f, sizeof f);
        break;
      }
      case NumberCode::Double: {
        double v;
        if (!ParseReal(text, v)) return nil;
        std::memcpy(bytes, &v, sizeof v);
        break;
      }
    }
    return Autoreleased(cocoa::testing::new_number_of_type(row.code, bytes, row.size));
  }
  return nil;
}

template <class T>
id MakeValue(const T &record) {
  return cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithBytes:objCType:"),
                         static_cast<const void *>(&record), cocoa::type_encoding<T>::value);
}

// Edge insets have no string form on the platform: "{top, left, bottom, right}" here, the
// braces optional.
bool ParseInsets(const std::string &text, NSEdgeInsets &out) {
  char tail = 0;
  return std::sscanf(text.c_str(), " {%lf ,%lf ,%lf ,%lf } %c", &out.top, &out.left, &out.bottom,
                     &out.right, &tail) == 4 ||
         std::sscanf(text.c_str(), " %lf ,%lf ,%lf ,%lf %c", &out.top, &out.left, &out.bottom,
                     &out.right, &tail) == 4;
}

// The comma-separated parts of the text, as strings; no text, no parts.
id MakeArray(const std::string &text) {
  std::vector<id> parts;
  for (size_t start = 0; !text.empty() && start <= text.size();) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    parts.push_back(MakeString(std::string_view(text).substr(start, comma - start)));
    start = comma + 1;
  }
  return cocoa::send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"),
                         static_cast<const id *>(parts.data()),
                         static_cast<NSUInteger>(parts.size()));
}

id MakeValueOfKind(const std::string &kind, const std::string &text) {
  if (kind == "string") return MakeString(text);
  if (kind.rfind("number:", 0) == 0) return MakeNumber(std::string_view(kind).substr(7), text);
  if (kind == "true") return AsObject(kCFBooleanTrue);
  if (kind == "false") return AsObject(kCFBooleanFalse);
  if (kind == "null") return cocoa::send<id>(objc_getClass("NSNull"), Sel("null"));
  if (kind == "date") {
    double seconds;
    if (!ParseReal(text, seconds)) return nil;
    return cocoa::send<id>(objc_getClass("NSDate"), Sel("dateWithTimeIntervalSince1970:"), seconds);
  }
  if (kind == "url")
    return cocoa::send<id>(objc_getClass("NSURL"), Sel("URLWithString:"), MakeString(text));
  if (kind == "fileurl")
    return cocoa::send<id>(objc_getClass("NSURL"), Sel("fileURLWithPath:"), MakeString(text));
  if (kind == "data")
    return cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                           static_cast<const void *>(text.data()),
                           static_cast<NSUInteger>(text.size()));
  if (kind == "rect") return MakeValue(NSRectFromString(MakeString(text)));
  if (kind == "size") return MakeValue(NSSizeFromString(MakeString(text)));
  if (kind == "point") return MakeValue(NSPointFromString(MakeString(text)));
  if (kind == "range") return MakeValue(NSRangeFromString(MakeString(text)));
  if (kind == "insets") {
    NSEdgeInsets insets{};
    return ParseInsets(text, insets) ? MakeValue(insets) : nil;
  }
  if (kind == "array") return MakeArray(text);
  if (kind == "set")
    return cocoa::send<id>(objc_getClass("NSSet"), Sel("setWithArray:"), MakeArray(text));
  return nil;
}

// A new object of the Cocoa class of that name, or else of the Core Foundation type.
id MakeObjectNamed(const std::string &name) {
  if (name.empty()) return nil;
  if (Class cls = objc_getClass(name.c_str())) {
    id made = cocoa::send<id>(cocoa::send<id>(cls, Sel("alloc")), Sel("init"));
    return made ? objc_autorelease(made) : nil;
  }
  return Autoreleased(cocoa::testing::create_cf_object(name.c_str()));
}

// ---------------------------------------------------------------------------------------------
// The global functions.

REALobject ProbeNewObject(REALstring className) {
  return Guarded<REALobject>(
      [&]() -> REALobject { return NewVariant(MakeObjectNamed(Text(className))); });
}

REALobject ProbeNewValue(REALstring kind, REALstring text) {
  return Guarded<REALobject>(
      [&]() -> REALobject { return NewVariant(MakeValueOfKind(Text(kind), Text(text))); });
}

REALobject ProbeRoundTrip(REALobject v) {
  return Guarded<REALobject>([&]() -> REALobject { return NewVariant(ObjectOfVariant(v)); });
}

REALstring ProbeDescription(REALobject v) {
  return Guarded<REALstring>([&]() -> REALstring {
    id object = ObjectOfVariant(v);
    if (!object) return nullptr;
    id description = cocoa::send<id>(object, Sel("description"));
    const char *text = cocoa::send<const char *>(description, Sel("UTF8String"));
    return BuildString(std::string(object_getClassName(object)) + ": " + (text ? text : ""));
  });
}

// The seven class methods of NSDictionary(VariantZVK), in the order the family lists them.
const char *const kServices[] = {
    "ZVK_NSDictionaryRB:",           "ZVK_NewNSDictionary:",
    "ZVK_NewVariantFromNSObject:",   "ZVK_NSNumberToVariant:",
    "ZVK_GetVariantAsNSObject:",     "ZVK_CreateVariantArray:ReturnNilOnZeroCount:",
    "ZVK_FillVariantArray:toArray:",
};

REALstring ProbeServices() {
  std::string text;
  Class dictionary = objc_getClass("NSDictionary");
  for (const char *service : kServices) {
    if (!ClassAnswers("NSDictionary", service)) continue;
    Method m = class_getClassMethod(dictionary, Sel(service));
    const char *encoding = m ? method_getTypeEncoding(m) : nullptr;
    text += std::string(text.empty() ? "" : " ") + service + " " + (encoding ? encoding : "?");
  }
  return BuildString(text);
}

REALobject ProbeDictionaryRoundTrip(REALobject d) {
  return Guarded<REALobject>([&]() -> REALobject {
    if (!ClassAnswers("NSDictionary", "ZVK_NewNSDictionary:") ||
        !ClassAnswers("NSDictionary", "ZVK_NSDictionaryRB:"))
      return nullptr;
    Class dictionary = objc_getClass("NSDictionary");
    id cocoa = cocoa::send<id>(dictionary, Sel("ZVK_NewNSDictionary:"), d);
    return cocoa::send<REALobject>(dictionary, Sel("ZVK_NSDictionaryRB:"), cocoa);
  });
}

REALobject ProbeArrayRoundTrip(REALobject items) {
  return Guarded<REALobject>([&]() -> REALobject {
    if (!ClassAnswers("NSDictionary", "ZVK_CreateVariantArray:ReturnNilOnZeroCount:") ||
        !ClassAnswers("NSDictionary", "ZVK_FillVariantArray:toArray:"))
      return nullptr;
    auto create =
        entry<REALobject (*)(RBInteger, RBInteger)>("RuntimeArrayCreateSingleDimBoundedArray");
    REALobject result = create ? create(4, -1) : nullptr;
    if (!result) return nullptr;
    Class dictionary = objc_getClass("NSDictionary");
    id cocoa = cocoa::send<id>(dictionary, Sel("ZVK_CreateVariantArray:ReturnNilOnZeroCount:"),
                               items, static_cast<BOOL>(NO));
    cocoa::send<void>(dictionary, Sel("ZVK_FillVariantArray:toArray:"), result, cocoa);
    return result;
  });
}

REALobject ProbeNumberRoundTrip(REALobject v) {
  return Guarded<REALobject>([&]() -> REALobject {
    if (!ClassAnswers("NSDictionary", "ZVK_NSNumberToVariant:")) return nullptr;
    return cocoa::send<REALobject>(objc_getClass("NSDictionary"), Sel("ZVK_NSNumberToVariant:"),
                                   ObjectOfVariant(v));
  });
}

id Literal(const char *utf8) {
  return cocoa::send<id>(objc_getClass("NSString"), Sel("stringWithUTF8String:"), utf8);
}

REALobject ProbeRing(REALstring name) {
  return Guarded<REALobject>([&]() -> REALobject {
    id n = MakeString(Text(name));
    id ring = cocoa::send<id>(objc_getClass("NSMutableDictionary"), Sel("dictionary"));
    cocoa::send<void>(ring, Sel("setObject:forKey:"), n, Literal("name"));
    cocoa::send<void>(ring, Sel("setObject:forKey:"), ring, Literal("me"));
    REALobject converted = NewVariant(ring);
    cocoa::send<void>(ring, Sel("removeObjectForKey:"), Literal("me"));
    return converted;
  });
}

REALstring ProbeHoldsItself(REALobject d) {
  return Guarded<REALstring>([&]() -> REALstring {
    if (!ClassAnswers("NSDictionary", "ZVK_NewNSDictionary:")) return nullptr;
    id cocoa = cocoa::send<id>(objc_getClass("NSDictionary"), Sel("ZVK_NewNSDictionary:"), d);
    if (!cocoa) return nullptr;
    id keys = cocoa::send<id>(cocoa, Sel("allKeys"));
    std::vector<std::string> found;
    std::vector<id> cut;
    for (NSUInteger i = 0, n = cocoa::send<NSUInteger>(keys, Sel("count")); i < n; ++i) {
      id key = cocoa::send<id>(keys, Sel("objectAtIndex:"), i);
      if (cocoa::send<id>(cocoa, Sel("objectForKey:"), key) != cocoa) continue;
      id description = cocoa::send<id>(key, Sel("description"));
      found.emplace_back(cocoa::send<const char *>(description, Sel("UTF8String")));
      cut.push_back(key);
    }
    for (id key : cut) cocoa::send<void>(cocoa, Sel("removeObjectForKey:"), key);
    std::sort(found.begin(), found.end());
    std::string text;
    for (const std::string &k : found) text += (text.empty() ? "" : " ") + k;
    return BuildString(text);
  });
}

void ProbeGuarded(REALobject body) {
  Guarded<int>([&] {
    auto invokerOf = entry<void *(*)(REALobject)>("PluginGetDelegateInvoker");
    void *invoker = invokerOf ? invokerOf(body) : nullptr;
    if (invoker) reinterpret_cast<void (*)(REALobject)>(invoker)(body);
    return 0;
  });
}

#define PROBE_METHOD(fn, declaration) \
  { reinterpret_cast<void *>(&fn), nullptr, declaration, 4, 0, 0, nullptr }
REALmethodDefinition gModuleMethods[] = {
    PROBE_METHOD(ProbeNewObject, "ProbeNewObject(className as String) as Variant"),
    PROBE_METHOD(ProbeNewValue, "ProbeNewValue(kind as String, text as String) as Variant"),
    PROBE_METHOD(ProbeRoundTrip, "ProbeRoundTrip(v as Variant) as Variant"),
    PROBE_METHOD(ProbeDescription, "ProbeDescription(v as Variant) as String"),
    PROBE_METHOD(ProbeServices, "ProbeServices() as String"),
    PROBE_METHOD(ProbeDictionaryRoundTrip,
                 "ProbeDictionaryRoundTrip(d as Dictionary) as Dictionary"),
    PROBE_METHOD(ProbeArrayRoundTrip, "ProbeArrayRoundTrip(items() as Variant) as Variant()"),
    PROBE_METHOD(ProbeNumberRoundTrip, "ProbeNumberRoundTrip(v as Variant) as Variant"),
    PROBE_METHOD(ProbeRing, "ProbeRing(name as String) as Variant"),
    PROBE_METHOD(ProbeHoldsItself, "ProbeHoldsItself(d as Dictionary) as String"),
    PROBE_METHOD(ProbeGuarded, "ProbeGuarded(body as ProbeAction)"),
};
REALdelegate gModuleDelegates[] = {
    {"ProbeAction()", 4, 0, 0, nullptr},
};
#undef PROBE_METHOD

REALmoduleDefinition gModule{};

}  // namespace

void RegisterProbeModule() {
  auto registerModule = entry<void (*)(REALmoduleDefinition *)>("PluginRegisterModule");
  if (!registerModule) return;
  gModule.version = 13;
  gModule.name = "ProbeGlobals";
  gModule.flags = 4;
  gModule.methods = gModuleMethods;
  gModule.methodCount = std::size(gModuleMethods);
  gModule.delegates = gModuleDelegates;
  gModule.delegateCount = std::size(gModuleDelegates);
  registerModule(&gModule);
}

}  // namespace probe

extern "C" __attribute__((visibility("default"))) void REALPluginMain(REALresolver resolver) {
  probe::gResolve = resolver;
  if (auto version = probe::entry<RegisterPluginVersionFn>("RegisterPluginVersion")) version(13);
  probe::RegisterWrapperClasses();
  probe::RegisterProbeModule();
}
