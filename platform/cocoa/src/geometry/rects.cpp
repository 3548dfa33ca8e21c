// rects.cpp: the zero records and the point, size, rectangle and edge-insets functions.
// Every function reads the raw fields: a negative width or height is never standardised, it
// makes the rectangle empty and enters the edge formulas as it is.
#include <cmath>

#include "cocoa/geometry.h"

namespace {

BOOL yes_if(bool condition) {
  return condition ? YES : NO;
}

// The one test of emptiness every function below shares. Written as the comparisons, so a
// NaN width or height is not empty (the comparisons with NaN are false).
bool empty(const NSRect &r) {
  return r.size.width <= 0 || r.size.height <= 0;
}

// Foundation's MIN/MAX: the second operand unless the comparison holds.
double min_of(double a, double b) {
  return a < b ? a : b;
}
double max_of(double a, double b) {
  return a > b ? a : b;
}

}  // namespace

extern "C" {

const NSPoint NSZeroPoint = {0, 0};
const NSSize NSZeroSize = {0, 0};
const NSRect NSZeroRect = {{0, 0}, {0, 0}};
const NSEdgeInsets NSEdgeInsetsZero = {0, 0, 0, 0};

BOOL NSEqualPoints(NSPoint aPoint, NSPoint bPoint) {
  return yes_if(aPoint.x == bPoint.x && aPoint.y == bPoint.y);
}

BOOL NSEqualSizes(NSSize aSize, NSSize bSize) {
  return yes_if(aSize.width == bSize.width && aSize.height == bSize.height);
}

BOOL NSEqualRects(NSRect aRect, NSRect bRect) {
  return yes_if(aRect.origin.x == bRect.origin.x && aRect.origin.y == bRect.origin.y &&
                aRect.size.width == bRect.size.width && aRect.size.height == bRect.size.height);
}

BOOL NSEdgeInsetsEqual(NSEdgeInsets aInsets, NSEdgeInsets bInsets) {
  return yes_if(aInsets.top == bInsets.top && aInsets.left == bInsets.left &&
                aInsets.bottom == bInsets.bottom && aInsets.right == bInsets.right);
}

BOOL NSIsEmptyRect(NSRect aRect) {
  return yes_if(empty(aRect));
}

// The smallest rectangle with whole-number edges that holds aRect; an empty one gives
// NSZeroRect.
NSRect NSIntegralRect(NSRect aRect) {
  if (empty(aRect)) return NSZeroRect;
  const double x = std::floor(aRect.origin.x);
  const double y = std::floor(aRect.origin.y);
  return NSMakeRect(x, y, std::ceil(NSMaxX(aRect)) - x, std::ceil(NSMaxY(aRect)) - y);
}

// No clamping: insetting past the middle leaves a negative size.
NSRect NSInsetRect(NSRect aRect, CGFloat dX, CGFloat dY) {
  return NSMakeRect(aRect.origin.x + dX, aRect.origin.y + dY, aRect.size.width - 2 * dX,
                    aRect.size.height - 2 * dY);
}

NSRect NSOffsetRect(NSRect aRect, CGFloat dX, CGFloat dY) {
  aRect.origin.x += dX;
  aRect.origin.y += dY;
  return aRect;
}

// An empty operand does not count: the other comes back unchanged, origin and all.
NSRect NSUnionRect(NSRect aRect, NSRect bRect) {
  const bool aEmpty = empty(aRect), bEmpty = empty(bRect);
  if (aEmpty && bEmpty) return NSZeroRect;
  if (aEmpty) return bRect;
  if (bEmpty) return aRect;
  const double x = min_of(NSMinX(aRect), NSMinX(bRect));
  const double y = min_of(NSMinY(aRect), NSMinY(bRect));
  return NSMakeRect(x, y, max_of(NSMaxX(aRect), NSMaxX(bRect)) - x,
                    max_of(NSMaxY(aRect), NSMaxY(bRect)) - y);
}

// An overlap that is only a line or a point, or none, gives NSZeroRect; so does an empty
// operand, since its far edge lies at or before its near one.
NSRect NSIntersectionRect(NSRect aRect, NSRect bRect) {
  const double x = max_of(NSMinX(aRect), NSMinX(bRect));
  const double y = max_of(NSMinY(aRect), NSMinY(bRect));
  const NSRect r = NSMakeRect(x, y, min_of(NSMaxX(aRect), NSMaxX(bRect)) - x,
                              min_of(NSMaxY(aRect), NSMaxY(bRect)) - y);
  return empty(r) ? NSZeroRect : r;
}

// Strict overlap on both axes: rectangles that only share an edge do not intersect.
BOOL NSIntersectsRect(NSRect aRect, NSRect bRect) {
  if (empty(aRect) || empty(bRect)) return NO;
  return yes_if(NSMinX(aRect) < NSMaxX(bRect) && NSMinX(bRect) < NSMaxX(aRect) &&
                NSMinY(aRect) < NSMaxY(bRect) && NSMinY(bRect) < NSMaxY(aRect));
}

// Edges inclusive, so every non-empty rectangle contains itself.
BOOL NSContainsRect(NSRect aRect, NSRect bRect) {
  if (empty(bRect)) return NO;
  return yes_if(NSMinX(bRect) >= NSMinX(aRect) && NSMaxX(bRect) <= NSMaxX(aRect) &&
                NSMinY(bRect) >= NSMinY(aRect) && NSMaxY(bRect) <= NSMaxY(aRect));
}

BOOL NSPointInRect(NSPoint aPoint, NSRect aRect) {
  return yes_if(aPoint.x >= NSMinX(aRect) && aPoint.x < NSMaxX(aRect) &&
                aPoint.y >= NSMinY(aRect) && aPoint.y < NSMaxY(aRect));
}

BOOL NSMouseInRect(NSPoint aPoint, NSRect aRect, BOOL flipped) {
  if (flipped) return NSPointInRect(aPoint, aRect);
  return yes_if(aPoint.x >= NSMinX(aRect) && aPoint.x < NSMaxX(aRect) && aPoint.y > NSMinY(aRect) &&
                aPoint.y <= NSMaxY(aRect));
}

}  // extern "C"
