// cfstring_encodings.cpp: Core Foundation strings from bytes and back, in every encoding of the
// stand-in's table (cocoa::enc), over NSString's UTF-16 storage.
//
// Creation answers NULL for bytes that are not valid in their encoding, as Core Foundation does.
// Extraction never substitutes unless the caller gives a loss byte. A NULL string is a fatal
// error (the real functions crash on it); an object that is no string gets the message the
// function stands for, so it raises NSInvalidArgumentException for an unrecognized selector.
#include <unicode/ucnv.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "cocoa/encodings.h"
#include "foundation/foundation.h"

namespace {

using cocoa::fn::StringObject;

id as_object(CFStringRef str) {
  return const_cast<id>(reinterpret_cast<const objc_object *>(str));
}

// The units of a string argument, borrowed from its storage.
std::u16string_view units_of_arg(CFStringRef str, const char *function, const char *selector) {
  if (str == nullptr) cocoa::rt::fatal("%s() called with NULL", function);
  id obj = as_object(str);
  if (!cocoa::fn::is_string(obj)) cocoa::rt::unrecognized_selector(obj, cocoa::fn::sel(selector));
  return static_cast<StringObject *>(obj)->units();
}

[[noreturn]] __attribute__((noinline, cold)) void out_of_range(id obj, CFRange range, size_t length,
                                                               const char *selector) {
  cocoa::fn::raise(NSRangeException, std::string("*** -[") + object_getClassName(obj) + " " +
                                         selector + "]: Range {" + std::to_string(range.location) +
                                         ", " + std::to_string(range.length) +
                                         "} out of bounds; string length " +
                                         std::to_string(length));
}

// A range of a string of `length` units, as Core Foundation checks it.
inline void check_range(id obj, CFRange range, size_t length, const char *selector) {
  if (range.location < 0 || range.length < 0 || static_cast<size_t>(range.location) > length ||
      static_cast<size_t>(range.length) > length - static_cast<size_t>(range.location)) [[unlikely]]
    out_of_range(obj, range, length, selector);
}

CFStringRef make(std::u16string_view units) {
  return reinterpret_cast<CFStringRef>(cocoa::fn::make_string(units));
}

// The most bytes one UTF-16 unit can take in an encoding through ICU; 0 when there is no
// converter. Asked of ICU once per encoding.
CFIndex icu_max_bytes_per_unit(CFStringEncoding encoding) {
  static std::mutex lock;
  static std::map<CFStringEncoding, CFIndex> known;
  std::lock_guard guard(lock);
  auto it = known.find(encoding);
  if (it != known.end()) return it->second;
  CFIndex most = 0;
  if (const char *name = cocoa::enc::openedConverterName(encoding)) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &status);
    if (U_SUCCESS(status)) most = ucnv_getMaxCharSize(cnv);
    if (cnv) ucnv_close(cnv);
  }
  known.emplace(encoding, most);
  return most;
}

}  // namespace

extern "C" {

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8 *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  if (numBytes < 0 || (numBytes > 0 && bytes == nullptr)) return nullptr;
  cocoa::rt::ensure_bootstrap();
  const size_t n = static_cast<size_t>(numBytes);
  const bool ext = isExternalRepresentation != 0;
  // The encodings of the stand-in's own tables decode straight into the new string.
  if (std::optional<size_t> capacity = cocoa::enc::decodedCapacity(encoding, n)) {
    return reinterpret_cast<CFStringRef>(cocoa::fn::make_string_filled(
        *capacity,
        [&](char16_t *out) { return cocoa::enc::decodeInto(bytes, n, encoding, ext, out); }));
  }
  std::optional<std::u16string> units = cocoa::enc::decode(bytes, n, encoding, ext);
  if (!units) return nullptr;
  return make(*units);
}

// The bytes up to the first NUL, as CFStringCreateWithBytes without the external-representation
// flag reads them.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                      CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8 *>(cStr),
                                 static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFIndex CFStringGetLength(CFStringRef str) {
  return static_cast<CFIndex>(units_of_arg(str, "CFStringGetLength", "length").size());
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar *buffer) {
  const std::u16string_view units =
      units_of_arg(str, "CFStringGetCharacters", "getCharacters:range:");
  check_range(as_object(str), range, units.size(), "getCharacters:range:");
  if (range.length == 0) return;
  std::memcpy(buffer, units.data() + range.location,
              static_cast<size_t>(range.length) * sizeof(UniChar));
}

// The string and one NUL byte; false when that does not fit in bufferSize, or a character has no
// form in the encoding. On failure the first byte is 0 (nothing is written for a bufferSize
// below 1).
Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  const std::u16string_view units =
      units_of_arg(str, "CFStringGetCString", "getCString:maxLength:encoding:");
  if (buffer == nullptr || bufferSize < 1) return false;
  const size_t room = static_cast<size_t>(bufferSize) - 1;
  cocoa::enc::EncodeResult r = cocoa::enc::encodeInto(units, encoding, 0, false, buffer, room);
  if (r.stop != cocoa::enc::EncodeStop::Complete) {
    buffer[0] = '\0';
    return false;
  }
  buffer[r.bytesUsed] = '\0';
  return true;
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8 *buffer, CFIndex maxBufLen,
                         CFIndex *usedBufLen) {
  const std::u16string_view units =
      units_of_arg(str, "CFStringGetBytes",
                   "getBytes:maxLength:usedLength:encoding:options:range:remainingRange:");
  check_range(as_object(str), range, units.size(),
              "getBytes:maxLength:usedLength:encoding:options:range:remainingRange:");
  const std::u16string_view part =
      units.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
  const size_t cap = buffer != nullptr && maxBufLen > 0 ? static_cast<size_t>(maxBufLen) : 0;
  cocoa::enc::EncodeResult r =
      cocoa::enc::encodeInto(part, encoding, lossByte, isExternalRepresentation != 0, buffer, cap);
  if (usedBufLen != nullptr) *usedBufLen = static_cast<CFIndex>(r.bytesUsed);
  return static_cast<CFIndex>(r.unitsConverted);
}

// The most bytes `length` UTF-16 units can need in the encoding, without a byte-order mark;
// kCFNotFound when that exceeds LONG_MAX, and for an encoding that cannot be converted here.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  CFIndex perUnit = 0;
  switch (encoding) {
    case kCFStringEncodingUTF8:
      perUnit = 3;
      break;
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
      perUnit = 2;
      break;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      perUnit = 4;
      break;
    case kCFStringEncodingNonLossyASCII:
      perUnit = 6;  // \uxxxx
      break;
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingASCII:
      perUnit = 1;
      break;
    default:
      if (!cocoa::enc::isAvailable(encoding)) return kCFNotFound;
      perUnit = icu_max_bytes_per_unit(encoding);
      if (perUnit == 0) perUnit = 1;  // the stand-in's own single-byte tables
      break;
  }
  if (length > LONG_MAX / perUnit) return kCFNotFound;
  return length * perUnit;
}

// Only a constant string answers a pointer: its own C string, in UTF-8 and, when it is pure
// ASCII, in the encodings that share ASCII's bytes. Every other string answers NULL, which
// callers must expect.
const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
  units_of_arg(str, "CFStringGetCStringPtr", "cStringUsingEncoding:");
  const char *utf8 = static_cast<StringObject *>(as_object(str))->utf8;
  if (utf8 == nullptr) return nullptr;
  if (encoding == kCFStringEncodingUTF8) return utf8;
  if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingMacRoman &&
      encoding != kCFStringEncodingISOLatin1 && encoding != kCFStringEncodingWindowsLatin1)
    return nullptr;
  for (const char *p = utf8; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return nullptr;
  return utf8;
}

}  // extern "C"
