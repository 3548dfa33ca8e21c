// wrapper_part.h: another part of the family, as far as the conversions need one: a crafted
// plugin, loaded into the same host, that registers wrapper classes by name, the way the parts
// that own NSTextFieldZVK, CFArrayZVK and the rest register them.
//
// Cocoa wrapper classes keep the handle at byte 48; their destructor removes the registry entry
// when it names the wrapper (through the registry NSException hands out) and releases the handle.
// Core Foundation wrapper classes keep the handle at byte 48 and write the family's marker at
// byte 64 when an object is created; their destructor CFReleases the handle. A class made
// without the marker stands for a host class of that name that is no CF wrapper.
//
// Conversion: Convert sends +[NSDictionary ZVK_NewVariantFromNSObject:], as another part does.
#ifndef TESTS_PLUGIN_WRAPPER_PART_H
#define TESTS_PLUGIN_WRAPPER_PART_H

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/msgsend.h"
#include "plugin_fixture.h"
#include "xhost/host.h"

namespace wrapperpart {

inline SEL Sel(const char *name) {
  return sel_registerName(name);
}

// The family's CF wrapper marker, "ZVKCFOBJ".
inline constexpr uint64_t kMarker = 0x5A564B43464F424AULL;

enum class Kind : uint8_t { Cocoa, CF, CFWithoutMarker };

struct ClassSpec {
  ClassSpec(std::string n, Kind k = Kind::Cocoa, std::string s = {})
      : name(std::move(n)), kind(k), superName(std::move(s)) {}
  std::string name;
  Kind kind;
  std::string superName;  // a wrapper class of the same part, or none
};

inline id &HandleOf(REALobject o) {
  return *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(o) + 48);
}
inline uint64_t &MarkerOf(REALobject o) {
  return *reinterpret_cast<uint64_t *>(reinterpret_cast<unsigned char *>(o) + 64);
}

inline void CocoaWrapperDestructor(REALobject self) {
  id handle = HandleOf(self);
  if (!handle) return;
  auto registry = cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                                      Sel("GetInstancesDictionaryZVK"));
  if (registry && CFDictionaryGetValue(registry, handle) == self)
    CFDictionaryRemoveValue(registry, handle);
  objc_release(handle);
  HandleOf(self) = nullptr;
}
inline void CFWrapperConstructor(REALobject self) {
  MarkerOf(self) = kMarker;
}
inline void CFWrapperDestructor(REALobject self) {
  if (HandleOf(self)) CFRelease(HandleOf(self));
  HandleOf(self) = nullptr;
}

// "Handle as Integer": the handle's address.
inline int64_t HandleGetter(REALobject self, intptr_t) {
  return reinterpret_cast<int64_t>(HandleOf(self));
}

inline std::deque<REALclassDefinition> &Definitions() {
  static std::deque<REALclassDefinition> definitions;
  return definitions;
}
inline std::deque<std::string> &Names() {  // names and superclass names of the records
  static std::deque<std::string> names;
  return names;
}
inline REALproperty *HandleProperty() {
  static REALproperty property = [] {
    REALproperty p{};
    p.name = "Handle";
    p.type = "Integer";
    p.flags = 6;
    p.getter = reinterpret_cast<void *>(&HandleGetter);
    return p;
  }();
  return &property;
}
inline std::vector<ClassSpec> &Pending() {
  static std::vector<ClassSpec> pending;
  return pending;
}

inline void PartMain(REALresolver resolver) {
  auto registerVersion =
      reinterpret_cast<RegisterPluginVersionFn>(resolver("RegisterPluginVersion"));
  registerVersion(13);
  auto registerClass =
      reinterpret_cast<void (*)(REALclassDefinition *)>(resolver("PluginRegisterClass"));
  for (const ClassSpec &spec : Pending()) {
    REALclassDefinition &d = Definitions().emplace_back();
    d.version = 15;
    d.name = Names().emplace_back(spec.name).c_str();
    if (!spec.superName.empty()) d.superName = Names().emplace_back(spec.superName).c_str();
    d.dataSize = 24;  // handle, a field of the class's own, the CF marker
    d.properties = HandleProperty();
    d.propertyCount = 1;
    if (spec.kind == Kind::Cocoa) {
      d.destructor = &CocoaWrapperDestructor;
    } else {
      d.destructor = &CFWrapperDestructor;
      if (spec.kind == Kind::CF) d.constructor = &CFWrapperConstructor;
    }
    registerClass(&d);
  }
}

// Loads a part registering these classes into the running host.
inline void Load(xhost::Host &host, std::vector<ClassSpec> classes) {
  Pending() = std::move(classes);
  host.loadStatic("wrapper part", &PartMain);
}

// The classes the conversion tests use.
inline std::vector<ClassSpec> StandardClasses() {
  std::vector<ClassSpec> classes;
  for (const char *name : {"NSColorZVK", "NSFontZVK", "NSImageZVK", "NSViewZVK", "NSWindowZVK",
                           "NSEnumeratorZVK", "NSPredicateZVK"})
    classes.push_back({name, Kind::Cocoa});
  // Views derive from NSViewZVK, as the part that owns them declares them.
  for (const char *name : {"NSTextFieldZVK", "NSTableViewZVK"})
    classes.push_back({name, Kind::Cocoa, "NSViewZVK"});
  for (const char *name : {"CFObjectZVK", "CFArrayZVK", "CFBinaryDataZVK", "CFUUIDZVK", "CTFontZVK",
                           "CFURLZVK", "CFStringZVK"})
    classes.push_back({name, Kind::CF});
  classes.push_back({"CFBagZVK", Kind::CFWithoutMarker});
  return classes;
}

// +[NSDictionary ZVK_NewVariantFromNSObject:] of object, the result adopted.
inline xhost::Object Convert(id object) {
  return xhost::Object::adopt(cocoa::send<REALobject>(objc_getClass("NSDictionary"),
                                                      Sel("ZVK_NewVariantFromNSObject:"), object));
}

}  // namespace wrapperpart

#endif  // TESTS_PLUGIN_WRAPPER_PART_H
