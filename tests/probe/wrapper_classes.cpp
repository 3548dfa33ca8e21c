// wrapper_classes.cpp: the host classes of wrapper objects that other parts of the family
// define and libquill's factories instantiate by name.
//
// A wrapper's instance data begins with the handle, the Cocoa object it holds with one
// reference; a Core Foundation wrapper also carries the family's CF wrapper marker in its third
// field, written when the object is made, which tells the factories that the object has this
// layout. The destructor takes the wrapper's entry out of the shared registry (only its own
// entry: a newer wrapper of the same object keeps its one) and releases the handle.
//
// The classes derive from no host class, so their data lies where the host puts a plugin
// class's data then (kREALobjectDataOffset); subclasses share their superclass's data, its
// Handle property and its destructor.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "cocoa/cfdictionary.h"
#include "cocoa/corefoundation.h"
#include "cocoa/msgsend.h"
#include "probe.h"

namespace probe {
namespace {

// The CF wrapper marker, the same 64-bit value in every part of the family ("ZVKCFOBJ").
constexpr uint64_t kCFWrapperMarker = 0x5A564B43464F424AULL;

struct WrapperData {
  id handle;  // 0: Handle
};
struct CFWrapperData {
  CFTypeRef handle;  // 0: Handle
  void *reserved;    // 8: not used by the factories
  uint64_t marker;   // 16: kCFWrapperMarker
};
static_assert(offsetof(CFWrapperData, marker) == 16);

template <class Data>
Data *DataOf(REALobject self) {
  return reinterpret_cast<Data *>(reinterpret_cast<unsigned char *>(self) + kREALobjectDataOffset);
}

// The shared registry, as every part reaches it; nil when no part offers it.
CFMutableDictionaryRef SharedRegistry() {
  if (!ClassAnswers("NSException", "GetInstancesDictionaryZVK")) return nullptr;
  return cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                             Sel("GetInstancesDictionaryZVK"));
}

void Unregister(REALobject self, const void *handle) {
  CFMutableDictionaryRef registry = SharedRegistry();
  if (registry && CFDictionaryGetValue(registry, handle) == self)
    CFDictionaryRemoveValue(registry, handle);
}

void DestroyWrapper(REALobject self) {
  WrapperData *data = DataOf<WrapperData>(self);
  if (!data->handle) return;
  Unregister(self, data->handle);
  cocoa::send<void>(data->handle, Sel("release"));
  data->handle = nil;
}

void ConstructCFWrapper(REALobject self) {
  DataOf<CFWrapperData>(self)->marker = kCFWrapperMarker;
}

// The CF factories do not register their wrappers, but an entry another part made for the
// handle is taken out all the same if it names this wrapper.
void DestroyCFWrapper(REALobject self) {
  CFWrapperData *data = DataOf<CFWrapperData>(self);
  if (!data->handle) return;
  Unregister(self, data->handle);
  CFRelease(data->handle);
  data->handle = nullptr;
}

REALproperty gHandleProperty[] = {
    {"", "Handle", "Integer", 6, 0, kREALstandardAccessor, nullptr, 0, nullptr, 0, nullptr, 0,
     nullptr},
};

enum class Kind { Cocoa, CoreFoundation };

struct WrapperClass {
  const char *name;
  const char *superName;  // nil: a class of its own, with Handle and the destructor
  Kind kind;
};

// Superclasses come before their subclasses. NSWorkspaceZVK stands for a wrapper class of a
// Cocoa class that no list of the converter names. There is deliberately no NSObjectZVK: with
// it every NSObject would get a wrapper before the Core Foundation detection is reached.
constexpr WrapperClass kWrapperClasses[] = {
    {"NSColorZVK", nullptr, Kind::Cocoa},
    {"NSFontZVK", nullptr, Kind::Cocoa},
    {"NSImageZVK", nullptr, Kind::Cocoa},
    {"NSViewZVK", nullptr, Kind::Cocoa},
    {"NSTextFieldZVK", "NSViewZVK", Kind::Cocoa},
    {"NSTableViewZVK", "NSViewZVK", Kind::Cocoa},
    {"NSWindowZVK", nullptr, Kind::Cocoa},
    {"NSWorkspaceZVK", nullptr, Kind::Cocoa},
    {"CFObjectZVK", nullptr, Kind::CoreFoundation},
    {"CFArrayZVK", "CFObjectZVK", Kind::CoreFoundation},
    {"CFBinaryDataZVK", "CFObjectZVK", Kind::CoreFoundation},
    {"CFUUIDZVK", "CFObjectZVK", Kind::CoreFoundation},
    {"CTFontZVK", "CFObjectZVK", Kind::CoreFoundation},
};

// The host keeps pointers to the records: they live as long as the library.
REALclassDefinition gDefinitions[std::size(kWrapperClasses)];

}  // namespace

id HandleOfOwnWrapper(REALobject v) {
  auto classRef = entry<REALclassRef (*)(const char *)>("pluginObjectType");
  auto isA = entry<RBBoolean (*)(REALobject, REALclassRef)>("RuntimeObjectIsa");
  if (!v || !classRef || !isA) return nil;
  for (const WrapperClass &row : kWrapperClasses) {
    if (row.superName) continue;  // its superclass's row answers for it
    REALclassRef ref = classRef(row.name);
    if (!ref || !isA(v, ref)) continue;
    if (row.kind == Kind::CoreFoundation)
      return static_cast<id>(const_cast<void *>(DataOf<CFWrapperData>(v)->handle));
    return DataOf<WrapperData>(v)->handle;
  }
  return nil;
}

void RegisterWrapperClasses() {
  auto registerClass = entry<void (*)(REALclassDefinition *)>("PluginRegisterClass");
  if (!registerClass) return;
  for (size_t i = 0; i < std::size(kWrapperClasses); ++i) {
    const WrapperClass &row = kWrapperClasses[i];
    REALclassDefinition &d = gDefinitions[i];
    d.version = 13;
    d.name = row.name;
    d.superName = row.superName;
    d.mFlags = 4;
    if (!row.superName) {
      const bool cf = row.kind == Kind::CoreFoundation;
      d.dataSize = cf ? 32 : 16;  // the fields above, in whole multiples of 16
      d.constructor = cf ? &ConstructCFWrapper : nullptr;
      d.destructor = cf ? &DestroyCFWrapper : &DestroyWrapper;
      d.properties = gHandleProperty;
      d.propertyCount = std::size(gHandleProperty);
    }
    registerClass(&d);
  }
}

}  // namespace probe
