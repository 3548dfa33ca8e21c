// corefoundation.h: the Core Foundation interface under its own C names. CF objects are Cocoa
// objects (toll-free): a CFStringRef is an NSString, CFRetain and CFRelease count the same
// references as retain and release.
#ifndef COCOA_COREFOUNDATION_H
#define COCOA_COREFOUNDATION_H

#include <cstdint>

#include "cocoa/objc.h"

extern "C" {

using CFTypeRef = const void *;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using Boolean = unsigned char;
using CFStringEncoding = uint32_t;
using UniChar = uint16_t;
using UInt8 = uint8_t;
struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  return CFRange{location, length};
}
enum : CFIndex { kCFNotFound = -1 };
struct __CFString;
struct __CFAllocator;
using CFStringRef = const __CFString *;
using CFMutableStringRef = __CFString *;
using CFAllocatorRef = const __CFAllocator *;

extern const CFAllocatorRef kCFAllocatorDefault;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeID CFStringGetTypeID(void);

// Booleans: the two constants are NSNumbers (objCType "c") distinct from every other number;
// numberWithBool: answers them.
struct __CFBoolean;
using CFBooleanRef = const __CFBoolean *;
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef boolean);
CFTypeID CFBooleanGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);

// The null object: NSNull's shared instance.
struct __CFNull;
using CFNullRef = const __CFNull *;
extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID(void);

// Data: an NSData holding its own copy of the bytes. CFDataCreate answers NULL for a negative
// length or NULL bytes with a positive length; CFDataGetBytePtr answers NULL when empty.
struct __CFData;
using CFDataRef = const __CFData *;
CFTypeID CFDataGetTypeID(void);
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8 *bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8 *CFDataGetBytePtr(CFDataRef data);

// Dates: seconds since 2001-01-01 00:00:00 UTC. A CFDate is an NSDate.
using CFAbsoluteTime = double;
struct __CFDate;
using CFDateRef = const __CFDate *;
CFTypeID CFDateGetTypeID(void);
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
CFTypeID CFTimeZoneGetTypeID(void);  // NSTimeZone
CFTypeID CFCalendarGetTypeID(void);  // NSCalendar

// URLs: a CFURL is an NSURL. Made from a string (NULL for text the platform refuses: control
// characters, space, " < > \ ^ ` { | }, characters above 0x7F, a bad % escape, a second '#')
// or from a POSIX path (escaped; a relative path gives a URL relative to the current
// directory; NULL for an empty path). Only the POSIX path style is known here.
struct __CFURL;
using CFURLRef = const __CFURL *;
using CFURLPathStyle = CFIndex;
enum : CFURLPathStyle {
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
  kCFURLWindowsPathStyle = 2
};
CFTypeID CFURLGetTypeID(void);
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);
CFStringRef CFURLGetString(CFURLRef anURL);  // borrowed: the URL's own (relative) text
CFURLRef CFURLGetBaseURL(CFURLRef anURL);    // borrowed; NULL for an absolute URL
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);

// The type ids of the other Core Foundation types. Objects of CFBag, CFUUID and CFBundle are
// instances of the internal class __NSCFType; CFArray, CFSet, CFCharacterSet,
// CFAttributedString and CFError are the Foundation classes of the same names.
CFTypeID CFArrayGetTypeID(void);
CFTypeID CFSetGetTypeID(void);
CFTypeID CFBagGetTypeID(void);
CFTypeID CFUUIDGetTypeID(void);
CFTypeID CFCharacterSetGetTypeID(void);
CFTypeID CFBundleGetTypeID(void);
CFTypeID CFAttributedStringGetTypeID(void);
CFTypeID CFErrorGetTypeID(void);

// A constant string that is never freed; what CFSTR("...") expands to.
CFStringRef __CFStringMakeConstantString(const char *cStr);
#define CFSTR(s) __CFStringMakeConstantString("" s "")

enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100,
  kCFStringEncodingNextStepLatin = 0x0b01,
  kCFStringEncodingNonLossyASCII = 0x0bff,
  kCFStringEncodingUTF7 = 0x04000100,
  kCFStringEncodingInvalidId = 0xffffffffU,
};

// Strings the caller owns (+1), in any encoding of the stand-in's table; NULL when the bytes
// are not valid in the encoding or the encoding cannot be converted here.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar *chars,
                                         CFIndex numChars);

// Length and contents in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef str);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar *buffer);

// The contents in an encoding.
Boolean CFStringGetCString(CFStringRef str, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8 *buffer, CFIndex maxBufLen,
                         CFIndex *usedBufLen);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
const char *CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);

}  // extern "C"

#endif  // COCOA_COREFOUNDATION_H
