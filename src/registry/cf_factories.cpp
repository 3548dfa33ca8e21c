// cf_factories.cpp: the type table of NewCFObjectZVK and the one routine that makes every Core
// Foundation wrapper.
#include "registry/cf_factories.h"

#include <cstring>

#include "cocoa/cfdictionary.h"
#include "cocoa/coretext.h"
#include "plugin/host_api.h"
#include "registry/cf_wrapper.h"

namespace {

// Gives the bare identifier 1 the same form as the CF and CT type functions, so the last row is
// tested like the others.
CFTypeID TypeIDOne() {
  return 1;
}

// What a row of the type table makes.
enum class CFRowKind : uint8_t { Nil, Wrapper };

// The row keeps a function, not a number, because Core Foundation type identifiers are run-time
// values; each is asked for during the lookup.
struct CFTypeRow {
  CFTypeID (*typeID)();
  CFRowKind kind;
  // Null in Nil rows, which return before it is read.
  const char *hostClass;  // Wrapper rows
};

// Tested in this order; the first row whose identifier equals the object's decides. No row
// matched: "CFObjectZVK".
const CFTypeRow kCFTypeRows[] = {
    {&CFNullGetTypeID, CFRowKind::Nil, nullptr},
    {&CFURLGetTypeID, CFRowKind::Wrapper, "CFURLZVK"},
    {&CFDictionaryGetTypeID, CFRowKind::Wrapper, "CFDictionaryZVK"},
    {&CFStringGetTypeID, CFRowKind::Wrapper, "CFStringZVK"},
    {&CFNumberGetTypeID, CFRowKind::Wrapper, "CFNumberZVK"},
    {&CFArrayGetTypeID, CFRowKind::Wrapper, "CFArrayZVK"},
    {&CFBooleanGetTypeID, CFRowKind::Wrapper, "CFBooleanZVK"},
    {&CFDataGetTypeID, CFRowKind::Wrapper, "CFBinaryDataZVK"},
    {&CFCharacterSetGetTypeID, CFRowKind::Wrapper, "CFCharacterSetZVK"},
    {&CFBundleGetTypeID, CFRowKind::Wrapper, "CFBundleZVK"},
    {&CFSetGetTypeID, CFRowKind::Wrapper, "CFSetZVK"},
    {&CFBagGetTypeID, CFRowKind::Wrapper, "CFBagZVK"},
    {&CFUUIDGetTypeID, CFRowKind::Wrapper, "CFUUIDZVK"},
    {&CFTimeZoneGetTypeID, CFRowKind::Wrapper, "CFTimeZoneZVK"},
    {&CFDateGetTypeID, CFRowKind::Wrapper, "CFDateZVK"},
    {&CFAttributedStringGetTypeID, CFRowKind::Wrapper, "CFAttributedStringZVK"},
    {&CFErrorGetTypeID, CFRowKind::Wrapper, "CFErrorZVK"},
    {&CTFontGetTypeID, CFRowKind::Wrapper, "CTFontZVK"},
    {&CTFontCollectionGetTypeID, CFRowKind::Wrapper, "CTFontCollectionZVK"},
    {&CTFrameGetTypeID, CFRowKind::Wrapper, "CTFrameZVK"},
    {&CTFramesetterGetTypeID, CFRowKind::Wrapper, "CTFramesetterZVK"},
    {&CTGlyphInfoGetTypeID, CFRowKind::Wrapper, "CTGlyphInfoZVK"},
    {&CTLineGetTypeID, CFRowKind::Wrapper, "CTLineZVK"},
    {&CTParagraphStyleGetTypeID, CFRowKind::Wrapper, "CTParagraphStyleZVK"},
    {&CTRunGetTypeID, CFRowKind::Wrapper, "CTRunZVK"},
    {&CTTypesetterGetTypeID, CFRowKind::Wrapper, "CTTypesetterZVK"},
    {&CTRunDelegateGetTypeID, CFRowKind::Wrapper, "CTRunDelegateZVK"},
    {&TypeIDOne, CFRowKind::Nil, nullptr},
};
static_assert(sizeof kCFTypeRows / sizeof kCFTypeRows[0] == 28,
              "28 rows, and the 29th: any other identifier");

// The layout offsets count bytes, so they must be added to a byte pointer.
unsigned char *DataOf(REALobject wrapper) {
  return reinterpret_cast<unsigned char *>(wrapper);
}

}  // namespace

REALobject NewCFWrapperZVK(const char *hostClass, CFTypeRef object) {
  if (!object) return nullptr;
  REALobject wrapper = host::REALnewInstance(hostClass);
  // Only a missing class leads here. An object that was made but lacks the marker is not retried
  // with the base class.
  if (!wrapper) wrapper = host::REALnewInstance(kCFObjectClassName);
  if (!wrapper) return nullptr;
  uint64_t marker;
  // With instance data at byte 48, the marker is the eight bytes at 48 + 16 = 64.
  std::memcpy(&marker, DataOf(wrapper) + kCFWrapperMarkerOffset, sizeof marker);
  if (marker != kCFWrapperMarker) {
    // Not a Core Foundation wrapper class: its data is not ours to write.
    host::REALUnlockObject(wrapper);
    return nullptr;
  }
  // Retained only after the marker check, so every nil result leaves the object's retain count as
  // it was.
  CFTypeRef retained = CFRetain(object);
  // Fills bytes 48 to 55 only; the field at 56 and the marker stay as they were.
  std::memcpy(DataOf(wrapper) + kCFWrapperHandleOffset, &retained, sizeof retained);
  return wrapper;
}

// A CFData object passes seven rows, matches the eighth and becomes a "CFBinaryDataZVK".
REALobject NewCFObjectZVK(CFTypeRef object) {
  // CFGetTypeID needs a real object, so null has to leave first.
  if (!object) return nullptr;
  CFTypeID typeID = CFGetTypeID(object);
  for (const CFTypeRow &row : kCFTypeRows) {
    if (row.typeID() != typeID) continue;
    // The caller cannot tell this nil from a wrapper that could not be made.
    if (row.kind == CFRowKind::Nil) return nullptr;
    return NewCFWrapperZVK(row.hostClass, object);
  }
  // Reached only when no row matched; a matched row whose host class is missing falls back inside
  // NewCFWrapperZVK instead.
  return NewCFObjectWithClassNameZVK(object);
}
