// cfstring.cpp: the Core Foundation string functions over NSString's storage. Creation and
// extraction cover UTF-8 and ASCII; other encodings answer NULL / false until the encoding
// tables are wired in.
#include <cstring>

#include "foundation/foundation.h"

namespace {

using cocoa::fn::StringObject;

bool is_utf8(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUTF8;
}
bool is_ascii(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingASCII;
}

id as_object(CFStringRef str) {
  return const_cast<id>(reinterpret_cast<const objc_object *>(str));
}

}  // namespace

extern "C" {

CFStringRef __CFStringMakeConstantString(const char *cStr) {
  if (cStr == nullptr) return nullptr;
  return reinterpret_cast<CFStringRef>(cocoa::fn::constant_string(cStr));
}

// Creates a string the caller owns; NULL when the bytes are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char *cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  cocoa::rt::ensure_bootstrap();
  std::u16string units;
  if (is_utf8(encoding)) {
    if (!cocoa::fn::utf8_to_units(cStr, units)) return nullptr;
  } else if (is_ascii(encoding)) {
    for (const char *p = cStr; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) > 0x7F) return nullptr;
      units += static_cast<char16_t>(*p);
    }
  } else {
    return nullptr;
  }
  return reinterpret_cast<CFStringRef>(cocoa::fn::make_string(std::move(units)));
}

// Creates a string the caller owns from UTF-16 units taken as they are (lone surrogates too).
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar *chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && chars == nullptr)) return nullptr;
  cocoa::rt::ensure_bootstrap();
  std::u16string units(reinterpret_cast<const char16_t *>(chars), static_cast<size_t>(numChars));
  return reinterpret_cast<CFStringRef>(cocoa::fn::make_string(std::move(units)));
}

CFIndex CFStringGetLength(CFStringRef str) {
  return static_cast<CFIndex>(cocoa::fn::units_of(as_object(str)).size());
}

// Fills buffer with the string and a terminating NUL; false when it does not fit or a
// character has no form in the encoding (the buffer's contents are then unspecified).
Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (str == nullptr || buffer == nullptr || bufferSize <= 0) return false;
  std::u16string units = cocoa::fn::units_of(as_object(str));
  std::string bytes;
  if (is_utf8(encoding)) {
    bytes = cocoa::fn::units_to_utf8(units);
  } else if (is_ascii(encoding)) {
    for (char16_t u : units) {
      if (u > 0x7F) return false;
      bytes += static_cast<char>(u);
    }
  } else {
    return false;
  }
  if (static_cast<CFIndex>(bytes.size()) + 1 > bufferSize) return false;
  memcpy(buffer, bytes.c_str(), bytes.size() + 1);
  return true;
}

}  // extern "C"
