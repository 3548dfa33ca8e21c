// dictionaries.cpp: NSDictionaryRB and the dictionary method cache.
#include "bridge/dictionaries.h"

#include "bridge/cocoa_to_variant.h"
#include "bridge/release_later.h"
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
  REALobject result = host::REALnewInstance("Dictionary");
  Trace("o", result);
  DebugLog(CFSTR("dic: %@"), dictionary);
  if (!result) {
    Trace("NSDictionaryRB done", nullptr);
    return nullptr;
  }
  rbFreeLater releaseResult(&result, nullptr);  // given back when a conversion throws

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
      auto setter =
          reinterpret_cast<Setter>(CachedDictionaryMethod(result, DictionaryMethod::Setter));
      if (!setter && DebuggingEnabled)
        LogMessageX("%s%s", kDebugPrefix, "Failed to find dictionary setter");
      if (setter)
        setter(result, key, value);
      else if (DebuggingEnabled)
        LogMessageX("%s%s", kDebugPrefix, "DictionarySetter is nil!");
    }
  }
  LastDictionary = nullptr;
  Trace("NSDictionaryRB done", result);
  REALobject made = result;
  result = nullptr;
  return made;
}
