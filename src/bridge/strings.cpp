// strings.cpp: host strings to Core Foundation strings and back, and host strings from bytes.
#include "bridge/strings.h"

#include <cstdlib>
#include <memory>

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

namespace {

// From this host version on the host builds strings with their encoding, converts them and
// hands out its own CF strings (REALCopyStringCFString).
constexpr double kEncodedStringsHost = 2012.0;

// The host takes byte counts as 32-bit integers.
constexpr int64_t kHostCountLimit = int64_t{1} << 31;

// CF strings of up to this many UTF-16 units are converted in a stack buffer: three UTF-8 bytes
// per unit at most, so 99 units always fit in 600 bytes.
constexpr CFIndex kStackUnits = 99;
constexpr CFIndex kStackCapacity = 600;
// Longer strings get a heap buffer of this many bytes per unit.
constexpr CFIndex kHeapBytesPerUnit = 6;

bool HasHighByte(const char *bytes, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    if (static_cast<unsigned char>(bytes[i]) & 0x80) return true;
  return false;
}

// The whole string as UTF-8 into buffer, at most capacity bytes; *used is the exact byte count,
// so that U+0000 characters survive. False when a character has no UTF-8 form (a lone
// surrogate) or the text does not fit.
bool GetUTF8Bytes(CFStringRef string, CFIndex length, char *buffer, CFIndex capacity,
                  CFIndex *used) {
  *used = 0;
  CFIndex converted = CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0,
                                       false, reinterpret_cast<UInt8 *>(buffer), capacity, used);
  return converted == length;
}

struct FreeBuffer {
  void operator()(char *buffer) const { std::free(buffer); }
};

// UTF-16 in host order to a host string in UTF-8: the host builds the UTF-16 string and converts
// it. The UTF-16 string is released on every way out, an exception included.
REALstring BuildFromUTF16(const char *data, int count) {
  REALstring utf16 = nullptr;
  rbFreeLater releaseUTF16(nullptr, &utf16);
  if (rbversion_rbversion >= kEncodedStringsHost) {
    utf16 = host::REALBuildStringWithEncoding(data, count, kCFStringEncodingUTF16);
    if (!utf16) return nullptr;
  } else {
    utf16 = host::REALBuildString(data, count);
    if (!utf16) {
      if (DebuggingEnabled)
        LogMessageX("%s%s", kDebugPrefix, "Out of memory in REALBuildUnicodeStringUTF16.");
      return nullptr;
    }
    host::REALSetStringEncoding(utf16, kCFStringEncodingUTF16);
  }
  return host::REALConvertString(utf16, kCFStringEncodingUTF8);
}

REALstring BuildString(const void *data, int64_t count, uint32_t encoding) {
  if (!data || count <= 0) return nullptr;
  if (count >= kHostCountLimit) {
    if (DebuggingEnabled)
      LogMessageX("%s%s", kDebugPrefix, "Count too big for REALBuildUnicodeString.");
    return nullptr;
  }
  const char *bytes = static_cast<const char *>(data);
  const int length = static_cast<int>(count);

  switch (encoding) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
    case kRBStringEncodingRawBytes:
      // 7-bit bytes read the same in all of them: tagged ASCII, later conversions take the
      // ASCII path.
      if (!HasHighByte(bytes, count)) encoding = kCFStringEncodingASCII;
      break;
    case kCFStringEncodingASCII:
    case kCFStringEncodingUTF8:
      break;
    case kCFStringEncodingUTF16:
      return BuildFromUTF16(bytes, length);
    default:
      if (DebuggingEnabled)
        LogMessageX("%s%s %u", kDebugPrefix, "Unknown encoding in REALBuildUnicodeString",
                    encoding);
      break;
  }

  if (rbversion_rbversion >= kEncodedStringsHost)
    return host::REALBuildStringWithEncoding(bytes, length, encoding);

  REALstring built = host::REALBuildString(bytes, length);
  if (!built) return nullptr;
  rbFreeLater releaseOnUnwind(nullptr, &built);
  host::REALSetStringEncoding(built, encoding);
  REALstring result = built;
  built = nullptr;  // handed to the caller
  return result;
}

}  // namespace

REALstring REALBuildUnicodeString(const void *data, int64_t count, uint32_t encoding) {
  return GuardLanguageExceptions([&] { return BuildString(data, count, encoding); });
}

CFStringRef RBString2CFString(REALstring string) {
  if (!string) return nullptr;
  const uint32_t encoding = host::REALGetStringEncoding(string);

  if (encoding == kRBStringEncodingRawBytes) {
    rbData bytes(string);
    return CFStringCreateWithBytes(kCFAllocatorDefault, static_cast<const UInt8 *>(bytes.data),
                                   bytes.size, kCFStringEncodingMacRoman, true);
  }

  if (rbversion_rbversion >= kEncodedStringsHost) {
    if (const void *copy = host::REALCopyStringCFString(string, 0))
      return static_cast<CFStringRef>(copy);
  }
  if (const void *copy = host::REALGetStringCFString(string, 0))
    return static_cast<CFStringRef>(copy);

  rbData bytes(string);
  if (encoding == kCFStringEncodingUTF16)
    return CFStringCreateWithCharacters(kCFAllocatorDefault,
                                        static_cast<const UniChar *>(bytes.data), bytes.size / 2);
  switch (encoding) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingUTF8:
    case kCFStringEncodingUTF32:
      break;
    default:
      if (DebuggingEnabled) LogMessageX("%s%s %u", kDebugPrefix, "other encoding", encoding);
      break;
  }
  return CFStringCreateWithBytes(kCFAllocatorDefault, static_cast<const UInt8 *>(bytes.data),
                                 bytes.size, encoding, true);
}

REALstring CFString2RBString(CFStringRef string) {
  if (!string) return nullptr;
  const CFIndex length = CFStringGetLength(string);
  if (length <= 0) return nullptr;

  CFIndex used = 0;
  if (length <= kStackUnits) {
    char buffer[kStackCapacity + 1];  // only the bytes the conversion writes are read
    if (!GetUTF8Bytes(string, length, buffer, kStackCapacity, &used)) return nullptr;
    return REALBuildUnicodeString(buffer, used, kCFStringEncodingUTF8);
  }

  if (length > PTRDIFF_MAX / kHeapBytesPerUnit) return nullptr;
  const CFIndex capacity = length * kHeapBytesPerUnit;
  std::unique_ptr<char, FreeBuffer> buffer(
      static_cast<char *>(std::calloc(static_cast<size_t>(capacity), 1)));
  if (!buffer) return nullptr;
  if (!GetUTF8Bytes(string, length, buffer.get(), capacity, &used)) return nullptr;
  return REALBuildUnicodeString(buffer.get(), used, kCFStringEncodingUTF8);
}
