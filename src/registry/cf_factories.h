// cf_factories.h: Core Foundation and Core Text objects to Core Foundation wrappers.
//
// NewCFObjectZVK picks the host class by the object's CF type identifier, from one ordered
// table: CFArray -> "CFArrayZVK", CTFont -> "CTFontZVK", CFData -> "CFBinaryDataZVK", ...; CFNull
// and the identifier 1 give nil, any other type "CFObjectZVK". Every row falls back to
// "CFObjectZVK" when the host has no class of its own name. The wrapper must carry the family's
// marker (cf_wrapper.h) before its handle is stored; one without it is released at once.
//
// These factories never use the instance registry: every conversion makes a new wrapper, holding
// its own CFRetain. Owner: the caller owns the result (one host reference). No messages, no
// traces. Threads: the host's calling thread.
#ifndef QUILL_REGISTRY_CF_FACTORIES_H
#define QUILL_REGISTRY_CF_FACTORIES_H

#include "cocoa/corefoundation.h"
#include "rb_abi.h"

// The base class of every Core Foundation wrapper.
inline constexpr const char kCFObjectClassName[] = "CFObjectZVK";

// A new wrapper of hostClass (or "CFObjectZVK" when the host has none) holding object; nil when
// the host has neither or its object lacks the marker. The one routine of every factory below.
REALobject NewCFWrapperZVK(const char *hostClass, CFTypeRef object);

// The wrapper of the class the object's type identifier names; nil for CFNull and identifier 1.
REALobject NewCFObjectZVK(CFTypeRef object);

// A new "CFObjectZVK" wrapper.
inline REALobject NewCFObjectWithClassNameZVK(CFTypeRef object) {
  return NewCFWrapperZVK(kCFObjectClassName, object);
}

// The small factories of the type table, X(factory, host class).
// clang-format off
#define QUILL_CF_FACTORIES(X)                                                            \
  X(NewCFArrayZVK, "CFArrayZVK")                                                         \
  X(NewCFBooleanZVK, "CFBooleanZVK") X(NewCFBinaryZVK, "CFBinaryDataZVK")                \
  X(NewCFCharacterSetZVK, "CFCharacterSetZVK") X(NewCFBundleZVK, "CFBundleZVK")          \
  X(NewCFSetZVK, "CFSetZVK") X(NewCFBagZVK, "CFBagZVK") X(NewCFUUIDZVK, "CFUUIDZVK")     \
  X(NewCFTimeZoneZVK, "CFTimeZoneZVK") X(NewCFDateZVK, "CFDateZVK")                      \
  X(NewCFAttributedStringZVK, "CFAttributedStringZVK") X(NewCFErrorZVK, "CFErrorZVK")    \
  X(NewCTFontZVK, "CTFontZVK") X(NewCTFontCollectionZVK, "CTFontCollectionZVK")          \
  X(NewCTFrameZVK, "CTFrameZVK") X(NewCTFramesetterZVK, "CTFramesetterZVK")              \
  X(NewCTGlyphInfoZVK, "CTGlyphInfoZVK") X(NewCTLineZVK, "CTLineZVK")                    \
  X(NewCTParagraphStyleZVK, "CTParagraphStyleZVK") X(NewCTRunZVK, "CTRunZVK")            \
  X(NewCTTypesetterZVK, "CTTypesetterZVK") X(NewCTRunDelegateZVK, "CTRunDelegateZVK")
// clang-format on

#define QUILL_CF_FACTORY(factory, hostClass)    \
  inline REALobject factory(CFTypeRef object) { \
    return NewCFWrapperZVK(hostClass, object);  \
  }
QUILL_CF_FACTORIES(QUILL_CF_FACTORY)
#undef QUILL_CF_FACTORY

#endif  // QUILL_REGISTRY_CF_FACTORIES_H
