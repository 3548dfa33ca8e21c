// geometry.h: Foundation's geometry records and functions (points, sizes, rectangles, ranges,
// edge insets) under their own names and signatures.
//
// As on the real platform, the makers, the edge accessors (NSMinX ...), NSMaxRange,
// NSLocationInRange and NSEqualRanges are inline; everything else is exported by libcocoa.so.
// The rectangle functions work on the raw fields: a negative width or height is never
// standardised away, so NSMaxX may lie left of NSMinX. Range arithmetic wraps modulo 2^64.
// docs/geometry.md gives every rule, row by row.
#ifndef COCOA_GEOMETRY_H
#define COCOA_GEOMETRY_H

#include <cstddef>

#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"

extern "C" {

using CGFloat = double;  // 64-bit: every CGFloat is a double

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

struct _NSRange {
  NSUInteger location;
  NSUInteger length;
};
using NSRange = _NSRange;

struct NSEdgeInsets {
  CGFloat top;
  CGFloat left;
  CGFloat bottom;
  CGFloat right;
};

// "Not found" in every index and range the platform answers: NSIntegerMax.
constexpr NSInteger NSNotFound = 0x7fffffffffffffffL;

extern const NSPoint NSZeroPoint;
extern const NSSize NSZeroSize;
extern const NSRect NSZeroRect;
extern const NSEdgeInsets NSEdgeInsetsZero;

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
  return NSPoint{x, y};
}
inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
  return NSSize{w, h};
}
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  return NSRect{{x, y}, {w, h}};
}
inline NSRange NSMakeRange(NSUInteger loc, NSUInteger len) {
  return NSRange{loc, len};
}
inline NSEdgeInsets NSEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return NSEdgeInsets{top, left, bottom, right};
}

// Edges from the raw fields: Max = origin + size, Mid = origin + size * 0.5.
inline CGFloat NSMinX(NSRect aRect) {
  return aRect.origin.x;
}
inline CGFloat NSMidX(NSRect aRect) {
  return aRect.origin.x + aRect.size.width * 0.5;
}
inline CGFloat NSMaxX(NSRect aRect) {
  return aRect.origin.x + aRect.size.width;
}
inline CGFloat NSMinY(NSRect aRect) {
  return aRect.origin.y;
}
inline CGFloat NSMidY(NSRect aRect) {
  return aRect.origin.y + aRect.size.height * 0.5;
}
inline CGFloat NSMaxY(NSRect aRect) {
  return aRect.origin.y + aRect.size.height;
}
inline CGFloat NSWidth(NSRect aRect) {
  return aRect.size.width;
}
inline CGFloat NSHeight(NSRect aRect) {
  return aRect.size.height;
}

// Ranges: unsigned, wrapping, unchecked.
inline NSUInteger NSMaxRange(NSRange range) {
  return range.location + range.length;
}
inline BOOL NSLocationInRange(NSUInteger loc, NSRange range) {
  return (loc >= range.location && loc - range.location < range.length) ? YES : NO;
}
inline BOOL NSEqualRanges(NSRange range1, NSRange range2) {
  return (range1.location == range2.location && range1.length == range2.length) ? YES : NO;
}
NSRange NSUnionRange(NSRange range1, NSRange range2);
NSRange NSIntersectionRange(NSRange range1, NSRange range2);

// String forms. Each answers a new NSString, autoreleased into the calling thread's current
// pool: "{x, y}", "{w, h}", "{{x, y}, {w, h}}" with every number printed as %.17g (NaN always
// "nan", infinities "inf"/"-inf", negative zero "-0"), "{location, length}" in unsigned decimal.
id NSStringFromPoint(NSPoint aPoint);
id NSStringFromSize(NSSize aSize);
id NSStringFromRect(NSRect aRect);
id NSStringFromRange(NSRange range);

// Parsing: the numbers in the string, left to right, whatever stands between them; missing
// trailing fields are 0, extra numbers are ignored, nil gives the zero record. The string is
// borrowed. NSRangeFromString reads runs of decimal digits only ('-' is no sign there).
NSPoint NSPointFromString(id aString);
NSSize NSSizeFromString(id aString);
NSRect NSRectFromString(id aString);
NSRange NSRangeFromString(id aString);

// Comparisons field by field with ==: -0 equals 0, NaN equals nothing.
BOOL NSEqualPoints(NSPoint aPoint, NSPoint bPoint);
BOOL NSEqualSizes(NSSize aSize, NSSize bSize);
BOOL NSEqualRects(NSRect aRect, NSRect bRect);
BOOL NSEdgeInsetsEqual(NSEdgeInsets aInsets, NSEdgeInsets bInsets);

// Rectangles. Empty means width <= 0 or height <= 0.
BOOL NSIsEmptyRect(NSRect aRect);
NSRect NSIntegralRect(NSRect aRect);
NSRect NSInsetRect(NSRect aRect, CGFloat dX, CGFloat dY);
NSRect NSOffsetRect(NSRect aRect, CGFloat dX, CGFloat dY);
NSRect NSUnionRect(NSRect aRect, NSRect bRect);
NSRect NSIntersectionRect(NSRect aRect, NSRect bRect);
BOOL NSIntersectsRect(NSRect aRect, NSRect bRect);
BOOL NSContainsRect(NSRect aRect, NSRect bRect);
// minX <= x < maxX and minY <= y < maxY: the two edges through the origin are inside.
BOOL NSPointInRect(NSPoint aPoint, NSRect aRect);
// The cursor's hot spot: in a flipped view as NSPointInRect; unflipped, the bottom edge is
// outside and the top edge inside (minY < y <= maxY).
BOOL NSMouseInRect(NSPoint aPoint, NSRect aRect, BOOL flipped);

}  // extern "C"

// The layouts the host and every caller rely on (64-bit).
static_assert(sizeof(NSPoint) == 16 && offsetof(NSPoint, y) == 8);
static_assert(sizeof(NSSize) == 16 && offsetof(NSSize, height) == 8);
static_assert(sizeof(NSRect) == 32 && offsetof(NSRect, size) == 16);
static_assert(sizeof(NSRange) == 16 && offsetof(NSRange, length) == 8);
static_assert(sizeof(NSEdgeInsets) == 32 && offsetof(NSEdgeInsets, bottom) == 16 &&
              offsetof(NSEdgeInsets, right) == 24);

// The records' type encodings, as the compiler of the real platform spells them, for the typed
// send and for NSValue boxes.
namespace cocoa {
template <>
struct type_encoding<NSPoint> {
  static constexpr char value[] = "{CGPoint=dd}";
};
template <>
struct type_encoding<NSSize> {
  static constexpr char value[] = "{CGSize=dd}";
};
template <>
struct type_encoding<NSRect> {
  static constexpr char value[] = "{CGRect={CGPoint=dd}{CGSize=dd}}";
};
template <>
struct type_encoding<NSRange> {
  static constexpr char value[] = "{_NSRange=QQ}";
};
template <>
struct type_encoding<NSEdgeInsets> {
  static constexpr char value[] = "{NSEdgeInsets=dddd}";
};
}  // namespace cocoa

#endif  // COCOA_GEOMETRY_H
