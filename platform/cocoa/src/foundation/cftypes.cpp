// cftypes.cpp: the Core Foundation and Core Text type identifiers, the objects of the types that
// have no Foundation class of their own, and which classes answer _cfTypeID.
//
// As on the real platform, a CF object of a type without a bridged Foundation class (CFBag,
// CFUUID, CFBundle, the Core Text types other than CTFont) is an instance of the internal class
// __NSCFType, which carries the type id in the object. The bridged types are instances of their
// Foundation class or of its internal CF subclass (__NSCFCharacterSet, __NSCFAttributedString,
// __NSCFError, NSCTFont for CTFont, which is bridged with NSFont). Only the bridged classes and
// __NSCFType answer _cfTypeID; a plain NSObject does not.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/coretext.h"
#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Type ids. CF's own are small numbers; Core Text's are registered later on the real platform,
// so they lie above CF's here too. One id (kOtherTypeID) belongs to no type the plugin names.
constexpr CFTypeID kCFBagTypeID = 4;
constexpr CFTypeID kCFCharacterSetTypeID = 25;
constexpr CFTypeID kCFBundleTypeID = 31;
constexpr CFTypeID kCFUUIDTypeID = 34;
constexpr CFTypeID kOtherTypeID = 47;
constexpr CFTypeID kCFAttributedStringTypeID = 62;
constexpr CFTypeID kCFErrorTypeID = 89;
constexpr CFTypeID kCTFontTypeID = 281;
constexpr CFTypeID kCTFontCollectionTypeID = 282;
constexpr CFTypeID kCTFrameTypeID = 283;
constexpr CFTypeID kCTFramesetterTypeID = 284;
constexpr CFTypeID kCTGlyphInfoTypeID = 285;
constexpr CFTypeID kCTLineTypeID = 286;
constexpr CFTypeID kCTParagraphStyleTypeID = 287;
constexpr CFTypeID kCTRunTypeID = 288;
constexpr CFTypeID kCTTypesetterTypeID = 289;
constexpr CFTypeID kCTRunDelegateTypeID = 290;

// The types whose objects are __NSCFType instances, by name (for tests and descriptions).
struct OpaqueType {
  const char *name;
  CFTypeID typeID;
};
constexpr OpaqueType kOpaqueTypes[] = {
    {"CFBag", kCFBagTypeID},
    {"CFUUID", kCFUUIDTypeID},
    {"CFBundle", kCFBundleTypeID},
    {"CTFontCollection", kCTFontCollectionTypeID},
    {"CTFrame", kCTFrameTypeID},
    {"CTFramesetter", kCTFramesetterTypeID},
    {"CTGlyphInfo", kCTGlyphInfoTypeID},
    {"CTLine", kCTLineTypeID},
    {"CTParagraphStyle", kCTParagraphStyleTypeID},
    {"CTRun", kCTRunTypeID},
    {"CTTypesetter", kCTTypesetterTypeID},
    {"CTRunDelegate", kCTRunDelegateTypeID},
    {"CFTypeID1", 1},
    {"CFOtherType", kOtherTypeID},
};

id make_opaque(CFTypeID typeID) {
  static Class opaque_class = cls("__NSCFType");
  id made = class_createInstance(opaque_class, 0);
  static_cast<CFTypeObject *>(made)->typeID = typeID;
  return made;
}

CFTypeID cf_type_id(id self, SEL) {
  return CFGetTypeID(self);
}

// "<CFUUID 0x…>", the type's name as the platform's CFCopyDescription gives it.
id opaque_description(id self, SEL) {
  CFTypeID typeID = static_cast<CFTypeObject *>(self)->typeID;
  const char *name = "CFType";
  for (const OpaqueType &t : kOpaqueTypes) {
    if (t.typeID == typeID) name = t.name;
  }
  char text[96];
  snprintf(text, sizeof text, "<%s %p>", name, static_cast<void *>(self));
  return autorelease(make_string_utf8(text));
}

std::span<const MethodRecord> kOpaqueMethods() {
  static const MethodRecord table[] = {
      {"description", imp(opaque_description), "@16@0:8"},
  };
  return table;
}

// ---- Which classes are CF types: the toll-free bridged classes, the internal CF subclasses
// and __NSCFType. Each answers _cfTypeID; a class listed with an id also carries it.
struct Bridged {
  const char *className;
  CFTypeID typeID;  // 0: the class has its id already (or inherits it)
};
constexpr Bridged kBridged[] = {
    {"NSString", 0},
    {"NSArray", 0},
    {"NSDictionary", 0},
    {"NSNumber", 0},
    {"NSNull", 0},
    {"NSData", 0},
    {"NSDate", 0},
    {"NSURL", 0},
    {"NSTimeZone", 0},
    {"NSCalendar", 0},
    {"NSSet", 0},
    {"__NSCFType", 0},
    {"NSCharacterSet", kCFCharacterSetTypeID},
    {"NSAttributedString", kCFAttributedStringTypeID},
    {"NSError", kCFErrorTypeID},
    {"NSFont", kCTFontTypeID},
};

std::span<const MethodRecord> kCFTypeIDMethod() {
  static const MethodRecord table[] = {
      {"_cfTypeID", imp(cf_type_id), "Q16@0:8"},
  };
  return table;
}

id as_object(CFTypeRef cf) {
  return const_cast<id>(static_cast<const objc_object *>(cf));
}

// +1 objects of the types that have a Foundation class.
id make_bridged(const std::string &name) {
  if (name == "CFArray") {
    std::vector<id> one{constant_string("element")};
    return make_array(one);
  }
  if (name == "CFDictionary") {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, constant_string("key"), constant_string("value"));
    return as_object(d);
  }
  if (name == "CFString") return make_string_utf8("text");
  if (name == "CFNumber") {
    long value = 42;
    return make_number("q", &value, sizeof value);
  }
  if (name == "CFBoolean") return cf_boolean(true);
  if (name == "CFData") return make_data("data", 4);
  if (name == "CFSet") {
    return make_set({constant_string("element")});
  }
  if (name == "CFDate") return make_date(0);
  if (name == "CFURL") {
    return as_object(CFURLCreateWithString(
        kCFAllocatorDefault, reinterpret_cast<CFStringRef>(constant_string("https://example.com/")),
        nullptr));
  }
  if (name == "CFNull") return cf_null();
  if (name == "CFTimeZone") return make_zone_for_seconds(3600);
  if (name == "CFCharacterSet") return class_createInstance(cls("__NSCFCharacterSet"), 0);
  if (name == "CFAttributedString") return class_createInstance(cls("__NSCFAttributedString"), 0);
  if (name == "CFError") return class_createInstance(cls("__NSCFError"), 0);
  if (name == "CTFont") return class_createInstance(cls("NSCTFont"), 0);
  return nullptr;
}

}  // namespace

id create_cf_object(const char *typeName) {
  if (typeName == nullptr) return nullptr;
  for (const OpaqueType &t : kOpaqueTypes) {
    if (strcmp(t.name, typeName) == 0) return make_opaque(t.typeID);
  }
  return make_bridged(typeName);
}

void register_cf_types() {
  register_class({"__NSCFType",
                  "NSObject",
                  "CoreFoundation",
                  sizeof(CFTypeObject),
                  kPerObjectTypeID,
                  kOpaqueMethods(),
                  {}});
  register_class({"__NSCFCharacterSet", "NSMutableCharacterSet", "CoreFoundation", 0, 0, {}, {}});
  register_class(
      {"__NSCFAttributedString", "NSMutableAttributedString", "CoreFoundation", 0, 0, {}, {}});
  register_class({"__NSCFError", "NSError", "CoreFoundation", 0, 0, {}, {}});
  // Fonts are toll-free bridged: a CTFont is an NSFont (of this internal subclass), so Cocoa
  // code sees it as a font and CF code as a CTFont.
  register_class({"NSCTFont", "NSFont", "CoreText", 0, 0, {}, {}});
  for (const Bridged &b : kBridged) {
    Class c = cls(b.className);
    if (c == nullptr) cocoa::rt::fatal("the bridged class %s is not registered", b.className);
    if (b.typeID != 0) c->typeID = b.typeID;
    add_methods(c, kCFTypeIDMethod());
  }
}

}  // namespace cocoa::fn

extern "C" {

CFTypeID CFArrayGetTypeID(void) {
  return cocoa::fn::kCFArrayTypeID;
}
CFTypeID CFSetGetTypeID(void) {
  return cocoa::fn::kCFSetTypeID;
}
CFTypeID CFBagGetTypeID(void) {
  return cocoa::fn::kCFBagTypeID;
}
CFTypeID CFUUIDGetTypeID(void) {
  return cocoa::fn::kCFUUIDTypeID;
}
CFTypeID CFCharacterSetGetTypeID(void) {
  return cocoa::fn::kCFCharacterSetTypeID;
}
CFTypeID CFBundleGetTypeID(void) {
  return cocoa::fn::kCFBundleTypeID;
}
CFTypeID CFAttributedStringGetTypeID(void) {
  return cocoa::fn::kCFAttributedStringTypeID;
}
CFTypeID CFErrorGetTypeID(void) {
  return cocoa::fn::kCFErrorTypeID;
}
CFTypeID CTFontGetTypeID(void) {
  return cocoa::fn::kCTFontTypeID;
}
CFTypeID CTFontCollectionGetTypeID(void) {
  return cocoa::fn::kCTFontCollectionTypeID;
}
CFTypeID CTFrameGetTypeID(void) {
  return cocoa::fn::kCTFrameTypeID;
}
CFTypeID CTFramesetterGetTypeID(void) {
  return cocoa::fn::kCTFramesetterTypeID;
}
CFTypeID CTGlyphInfoGetTypeID(void) {
  return cocoa::fn::kCTGlyphInfoTypeID;
}
CFTypeID CTLineGetTypeID(void) {
  return cocoa::fn::kCTLineTypeID;
}
CFTypeID CTParagraphStyleGetTypeID(void) {
  return cocoa::fn::kCTParagraphStyleTypeID;
}
CFTypeID CTRunGetTypeID(void) {
  return cocoa::fn::kCTRunTypeID;
}
CFTypeID CTTypesetterGetTypeID(void) {
  return cocoa::fn::kCTTypesetterTypeID;
}
CFTypeID CTRunDelegateGetTypeID(void) {
  return cocoa::fn::kCTRunDelegateTypeID;
}

}  // extern "C"
