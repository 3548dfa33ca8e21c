// dictionaries.cpp: NSDictionaryRB and the dictionary method cache.
#include "bridge/dictionaries.h"

#include "bridge/cocoa_to_variant.h"
#include "bridge/containers_in_conversion.h"
#include "bridge/release_later.h"
#include "bridge/variants.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"

namespace {

enum class DictionaryMethod : uint8_t { Setter, Getter, KeyGetter, Count };

const char *const kDictionaryDeclarations[] = {
    "Value(key As Variant, Assigns _value As Variant)",
    "Value(key As Variant) As Variant",
    "Key(index As Integer) As Variant",
};

// From this host version on the entry count is the property "KeyCount", before it "Count".
constexpr double kKeyCountHost = 2020.0;

// The dictionary the methods were last looked up for, its two class words, and the methods.
REALobject LastDictionary = nullptr;
void *LastVTablePointer = nullptr;
void *LastClassDefinition = nullptr;
void *LastMethods[static_cast<size_t>(DictionaryMethod::Count)] = {};

// The method of dictionary d, through the cache; nil when the host has none (looked up again at
// the next use).
void *CachedDictionaryMethod(REALobject d, DictionaryMethod which) {
  const auto *header = reinterpret_cast<const REALobjectHeader *>(d);
  if (d != LastDictionary &&
      (header->vtable != LastVTablePointer || header->classWord != LastClassDefinition)) {
    LastDictionary = d;
    LastVTablePointer = header->vtable;
    LastClassDefinition = header->classWord;
    for (void *&method : LastMethods) method = nullptr;
  }
  void *&method = LastMethods[static_cast<size_t>(which)];
  if (!method)
    method = host::REALLoadObjectMethod(d, kDictionaryDeclarations[static_cast<size_t>(which)]);
  return method;
}

// The method through the cache, cast to its C signature; traces the failed lookup and, when the
// method is missing, that it is nil (the caller then goes on without it).
const char *const kLookupFailures[] = {
    "Failed to find dictionary setter",
    "Failed to find dictionary getter",
    "Failed to find dictionary key getter",
};
const char *const kMissingMethods[] = {
    "DictionarySetter is nil!",
    "DictionaryGetter is nil!",
    "DictionaryKeyGetter is nil!",
};
template <class Function>
Function DictionaryMethodOf(REALobject d, DictionaryMethod which) {
  auto method = reinterpret_cast<Function>(CachedDictionaryMethod(d, which));
  if (!method && DebuggingEnabled) {
    LogMessageX("%s%s", kDebugPrefix, kLookupFailures[static_cast<size_t>(which)]);
    LogMessageX("%s%s", kDebugPrefix, kMissingMethods[static_cast<size_t>(which)]);
  }
  return method;
}

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

void Trace(const char *label, const void *pointer) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, label, pointer);
}

void DebugLog(CFStringRef format, id value) {
  if (DebuggingEnabled) NSLog(NSStr(format), value);
}

}  // namespace

REALobject NSDictionaryRB(id dictionary) {
  Trace("NSDictionaryRB", dictionary);
  if (!dictionary) return nullptr;
  // A dictionary met again inside its own conversion is the host Dictionary being built.
  if (auto building = static_cast<REALobject>(ContainerInConversion::TargetOf(dictionary))) {
    host::REALLockObject(building);
    return building;
  }
  REALobject result = host::REALnewInstance("Dictionary");
  Trace("o", result);
  DebugLog(CFSTR("dic: %@"), dictionary);
  if (!result) {
    Trace("NSDictionaryRB done", nullptr);
    return nullptr;
  }
  rbFreeLater releaseResult(&result, nullptr);  // given back when a conversion throws
  ContainerInConversion running(dictionary, result);

  static SEL allKeys = sel_registerName("allKeys");
  static SEL count = sel_registerName("count");
  static SEL objectAtIndex = sel_registerName("objectAtIndex:");
  static SEL objectForKey = sel_registerName("objectForKey:");
  id keys = zvk::msg<id>(dictionary, allKeys);
  Trace("keys", keys);
  if (keys) {
    NSUInteger n = zvk::msg<NSUInteger>(keys, count);
    if (DebuggingEnabled) LogMessageX("%s%s %lu", kDebugPrefix, "count keys in NSDic", n);
    using Setter = void (*)(REALobject, REALobject, REALobject);
    for (NSUInteger i = 0; i < n; ++i) {
      id k = zvk::msg<id>(keys, objectAtIndex, i);
      Trace("k", k);
      DebugLog(CFSTR("k: %@"), k);
      id v = zvk::msg<id>(dictionary, objectForKey, k);
      Trace("v", v);
      DebugLog(CFSTR("v: %@"), v);
      REALobject key = NewVariantFromNSObject(k);
      rbFreeLater releaseKey(&key, nullptr);
      Trace("key", key);
      REALobject value = NewVariantFromNSObject(v);
      rbFreeLater releaseValue(&value, nullptr);
      Trace("value", value);
      if (auto setter = DictionaryMethodOf<Setter>(result, DictionaryMethod::Setter))
        setter(result, key, value);
    }
  }
  LastDictionary = nullptr;
  Trace("NSDictionaryRB done", result);
  REALobject made = result;
  result = nullptr;
  return made;
}

id NewNSDictionary(REALobject dictionary) {
  Trace("NewNSDictionary", dictionary);
  if (!dictionary) return nil;
  // A Dictionary met again inside its own conversion is the NSMutableDictionary being built.
  if (void *building = ContainerInConversion::TargetOf(dictionary))
    return static_cast<id>(building);

  const bool keyCount = rbversion_rbversion >= kKeyCountHost;
  RBInteger count = 0;
  if (!host::REALGetPropValueInteger(dictionary, keyCount ? "KeyCount" : "Count", &count)) {
    if (DebuggingEnabled)
      LogMessageX(
          "%s%s", kDebugPrefix,
          keyCount ? "failed to query KeyCount property." : "failed to query Count property.");
    count = 0;
  } else if (DebuggingEnabled) {
    LogMessageX("%s%s %lld", kDebugPrefix, keyCount ? "KeyCount" : "count",
                static_cast<long long>(count));
  }
  if (count <= 0)
    return zvk::msg<id>(objc_getClass("NSDictionary"), sel_registerName("dictionary"));

  static SEL dictionaryWithCapacity = sel_registerName("dictionaryWithCapacity:");
  static SEL setObjectForKey = sel_registerName("setObject:forKey:");
  id result = zvk::msg<id>(objc_getClass("NSMutableDictionary"), dictionaryWithCapacity,
                           static_cast<NSUInteger>(count));
  if (!result) return nil;
  ContainerInConversion running(dictionary, result);
  id null = zvk::msg<id>(objc_getClass("NSNull"), sel_registerName("null"));
  using KeyGetter = REALobject (*)(REALobject, RBInteger);
  using Getter = REALobject (*)(REALobject, REALobject);
  for (RBInteger i = 0; i < count; ++i) {
    // Both are released on every way out of the round, the key first.
    REALobject value = nullptr;
    rbFreeLater releaseValue(&value, nullptr);
    auto keyGetter = DictionaryMethodOf<KeyGetter>(dictionary, DictionaryMethod::KeyGetter);
    REALobject key = keyGetter ? keyGetter(dictionary, i) : nullptr;
    rbFreeLater releaseKey(&key, nullptr);
    // The value is asked for even under a nil key; the pair is dropped below.
    auto getter = DictionaryMethodOf<Getter>(dictionary, DictionaryMethod::Getter);
    value = getter ? getter(dictionary, key) : nullptr;
    if (!key) continue;

    id nkey = GetVariantAsNSObject(key);
    id nvalue = GetVariantAsNSObject(value);
    DebugLog(CFSTR("nkey: %@"), nkey);
    DebugLog(CFSTR("nvalue: %@"), nvalue);
    zvk::msg<void>(result, setObjectForKey, nvalue ? nvalue : null, nkey ? nkey : null);
  }
  LastDictionary = nullptr;
  DebugLog(CFSTR("dic: %@"), result);
  return result;
}
