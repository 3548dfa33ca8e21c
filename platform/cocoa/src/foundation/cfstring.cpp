// cfstring.cpp: the Core Foundation string functions over NSString's storage. Creation from
// bytes and extraction in every encoding are in cfstring_encodings.cpp.
#include "foundation/foundation.h"

extern "C" {

CFStringRef __CFStringMakeConstantString(const char *cStr) {
  if (cStr == nullptr) return nullptr;
  return reinterpret_cast<CFStringRef>(cocoa::fn::constant_string(cStr));
}

// Creates a string the caller owns from UTF-16 units taken as they are (lone surrogates too).
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar *chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && chars == nullptr)) return nullptr;
  cocoa::rt::ensure_bootstrap();
  return reinterpret_cast<CFStringRef>(cocoa::fn::make_string(std::u16string_view(
      reinterpret_cast<const char16_t *>(chars), static_cast<size_t>(numChars))));
}

}  // extern "C"
