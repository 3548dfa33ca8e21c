// host_to_cocoa_support.h: what the tests of the host-to-Cocoa converters share: the converter
// selectors sent as another part of the family sends them, and one line of text per Cocoa
// result, so that tables compare what came out with what was expected.
#ifndef QUILL_TESTS_PLUGIN_HOST_TO_COCOA_SUPPORT_H
#define QUILL_TESTS_PLUGIN_HOST_TO_COCOA_SUPPORT_H

#include <cstring>
#include <string>

#include "conversion_fixture.h"
#include "xhost/arrays.h"

namespace hosttococoa {

using conversion::Sel;

inline Class Cls(const char *name) {
  return objc_getClass(name);
}
inline bool IsKind(id object, const char *className) {
  return cocoa::send<BOOL>(object, Sel("isKindOfClass:"), Cls(className)) != NO;
}
inline std::string Utf8(id string) {
  const char *p = cocoa::send<const char *>(string, Sel("UTF8String"));
  return p ? p : "<no text>";
}

// +[NSDictionary ZVK_GetVariantAsNSObject:] and the other services, as another part sends them.
inline id ToCocoa(REALobject value) {
  return cocoa::send<id>(Cls("NSDictionary"), Sel("ZVK_GetVariantAsNSObject:"), value);
}
inline id ToCocoa(const xhost::Object &value) {
  return ToCocoa(value.get());
}
inline id CreateVariantArray(const xhost::Array &array, bool returnNilOnZeroCount) {
  return cocoa::send<id>(Cls("NSDictionary"), Sel("ZVK_CreateVariantArray:ReturnNilOnZeroCount:"),
                         array.get(), static_cast<BOOL>(returnNilOnZeroCount ? YES : NO));
}
inline id NewNSDictionary(const xhost::Object &dictionary) {
  return cocoa::send<id>(Cls("NSDictionary"), Sel("ZVK_NewNSDictionary:"), dictionary.get());
}
inline xhost::Object NSDictionaryRB(id dictionary) {
  return xhost::Object::adopt(
      cocoa::send<REALobject>(Cls("NSDictionary"), Sel("ZVK_NSDictionaryRB:"), dictionary));
}

// "nil", "NSNumber q -5", "NSString "text"", "NSData 616263", "NSValue {CGPoint=dd} NSPoint:
// {1, 2}", "NSArray (2) [...]", or the class name for anything else.
inline std::string Show(id o) {
  if (!o) return "nil";
  if (IsKind(o, "NSNumber"))
    return std::string("NSNumber ") + cocoa::send<const char *>(o, Sel("objCType")) + " " +
           Utf8(cocoa::send<id>(o, Sel("stringValue")));
  if (IsKind(o, "NSString")) return "NSString \"" + Utf8(o) + "\"";
  if (IsKind(o, "NSValue"))
    return std::string("NSValue ") + cocoa::send<const char *>(o, Sel("objCType")) + " " +
           Utf8(cocoa::send<id>(o, Sel("description")));
  if (IsKind(o, "NSData")) {
    std::string hex = "NSData ";
    const auto *bytes = cocoa::send<const unsigned char *>(o, Sel("bytes"));
    NSUInteger n = cocoa::send<NSUInteger>(o, Sel("length"));
    for (NSUInteger i = 0; i < n; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", bytes[i]);
      hex += two;
    }
    return hex;
  }
  if (IsKind(o, "NSArray")) {
    NSUInteger n = cocoa::send<NSUInteger>(o, Sel("count"));
    std::string text = "NSArray (" + std::to_string(n) + ")";
    for (NSUInteger i = 0; i < n; ++i) {
      id element = cocoa::send<id>(o, Sel("objectAtIndex:"), i);
      text += i == 0 ? " " : ", ";
      text += element == o ? "<itself>" : Show(element);
    }
    return text;
  }
  return object_getClassName(o);
}

// A host object's instance data, where value objects keep their record and wrappers the handle.
template <class Record>
Record &DataOf(const xhost::Object &o) {
  return *reinterpret_cast<Record *>(reinterpret_cast<unsigned char *>(o.get()) + 48);
}

// A new value object of the host class holding the record.
template <class Record>
xhost::Object NewValueObject(const char *hostClass, const Record &record) {
  xhost::Object o = xhost::Host::get().newObject(hostClass);
  DataOf<Record>(o) = record;
  return o;
}

}  // namespace hosttococoa

#endif  // QUILL_TESTS_PLUGIN_HOST_TO_COCOA_SUPPORT_H
