// ranges.cpp: NSUnionRange and NSIntersectionRange. NSUInteger arithmetic wraps modulo 2^64
// and nothing is checked, so a range whose end passes 2^64 takes part with its wrapped end.
#include "cocoa/geometry.h"

extern "C" {

NSRange NSUnionRange(NSRange range1, NSRange range2) {
  const NSUInteger location = range1.location < range2.location ? range1.location : range2.location;
  const NSUInteger end1 = NSMaxRange(range1), end2 = NSMaxRange(range2);
  const NSUInteger end = end1 > end2 ? end1 : end2;
  return NSMakeRange(location, end - location);
}

// The steps in this order: the overlap starts at whichever location lies inside the other
// range; with neither, {0, 0}. So an empty range inside the other answers {location, 0}, two
// equal empty ranges answer {0, 0}, and adjacent ranges answer {0, 0}.
NSRange NSIntersectionRange(NSRange range1, NSRange range2) {
  const NSUInteger end1 = NSMaxRange(range1), end2 = NSMaxRange(range2);
  const NSUInteger end = end1 < end2 ? end1 : end2;
  if (range2.location <= range1.location && range1.location < end2) {
    return NSMakeRange(range1.location, end - range1.location);
  }
  if (range2.location < end1 && range1.location <= range2.location) {
    return NSMakeRange(range2.location, end - range2.location);
  }
  return NSMakeRange(0, 0);
}

}  // extern "C"
