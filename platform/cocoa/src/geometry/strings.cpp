// strings.cpp: NSStringFromPoint/Size/Rect/Range and their parsing counterparts, over the
// Core Foundation string functions.
#include <string>
#include <string_view>

#include "cocoa/corefoundation.h"
#include "cocoa/geometry.h"
#include "geometry/geometry_text.h"

namespace {

using cocoa::geometry::format_float;
using cocoa::geometry::format_unsigned;
using cocoa::geometry::kNumberTextMax;

// Builds text out of literal pieces and numbers; big enough for the rectangle form.
class Text {
 public:
  Text &put(const char *piece) {
    while (*piece != '\0') buffer_[length_++] = *piece++;
    return *this;
  }
  Text &put(double value) {
    length_ += format_float(value, buffer_ + length_);
    return *this;
  }
  Text &put(unsigned long value) {
    length_ += format_unsigned(value, buffer_ + length_);
    return *this;
  }

  // A new NSString holding the text, autoreleased as Foundation's string functions answer it.
  id autoreleased() {
    buffer_[length_] = '\0';
    CFStringRef str =
        CFStringCreateWithCString(kCFAllocatorDefault, buffer_, kCFStringEncodingASCII);
    if (str == nullptr) return nil;
    return objc_autorelease(const_cast<id>(reinterpret_cast<const objc_object *>(str)));
  }

 private:
  char buffer_[4 * (kNumberTextMax + 1) + 16];  // four numbers, "{{", ", " x3, "}, {", "}}"
  std::size_t length_ = 0;
};

// The characters of a borrowed NSString, as UTF-8. nil answers "" (a message to nil answers
// zero). Only ASCII digits and signs make numbers, so the other characters only need to stay
// separators, which every UTF-8 byte of a non-ASCII character is.
std::string contents(id aString) {
  if (aString == nil) return {};
  auto str = reinterpret_cast<CFStringRef>(aString);
  const CFIndex units = CFStringGetLength(str);
  if (units <= 0) return {};
  // A UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair 4 for its 2 units).
  std::string bytes(static_cast<std::size_t>(units) * 3 + 1, '\0');
  if (!CFStringGetCString(str, bytes.data(), static_cast<CFIndex>(bytes.size()),
                          kCFStringEncodingUTF8)) {
    return {};
  }
  bytes.resize(std::char_traits<char>::length(bytes.data()));
  return bytes;
}

template <std::size_t N>
void scan_into(id aString, double (&fields)[N]) {
  const std::string text = contents(aString);
  const std::size_t found = cocoa::geometry::scan_floats(text, fields, N);
  for (std::size_t i = found; i < N; ++i) fields[i] = 0;
}

}  // namespace

extern "C" {

id NSStringFromPoint(NSPoint aPoint) {
  return Text().put("{").put(aPoint.x).put(", ").put(aPoint.y).put("}").autoreleased();
}

id NSStringFromSize(NSSize aSize) {
  return Text().put("{").put(aSize.width).put(", ").put(aSize.height).put("}").autoreleased();
}

id NSStringFromRect(NSRect aRect) {
  return Text()
      .put("{{")
      .put(aRect.origin.x)
      .put(", ")
      .put(aRect.origin.y)
      .put("}, {")
      .put(aRect.size.width)
      .put(", ")
      .put(aRect.size.height)
      .put("}}")
      .autoreleased();
}

id NSStringFromRange(NSRange range) {
  return Text().put("{").put(range.location).put(", ").put(range.length).put("}").autoreleased();
}

NSPoint NSPointFromString(id aString) {
  double f[2];
  scan_into(aString, f);
  return NSMakePoint(f[0], f[1]);
}

NSSize NSSizeFromString(id aString) {
  double f[2];
  scan_into(aString, f);
  return NSMakeSize(f[0], f[1]);
}

NSRect NSRectFromString(id aString) {
  double f[4];
  scan_into(aString, f);
  return NSMakeRect(f[0], f[1], f[2], f[3]);
}

NSRange NSRangeFromString(id aString) {
  const std::string text = contents(aString);
  unsigned long f[2] = {0, 0};
  cocoa::geometry::scan_unsigneds(text, f, 2);
  return NSMakeRange(f[0], f[1]);
}

}  // extern "C"
