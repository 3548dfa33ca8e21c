// arrays_to_cocoa.cpp: host object arrays to Cocoa arrays.
#include "bridge/arrays.h"
#include "bridge/containers_in_conversion.h"
#include "bridge/release_later.h"
#include "bridge/variants.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/seam.h"

// Walks a host object array by index, reading each element as a held reference, converting it and
// appending it to a new Cocoa array.
id CreateVariantArray(REALarray array, bool returnNilOnZeroCount) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "CreateVariantArray", array);
  if (!array) return nil;
  RBInteger upperBound = host::REALGetArrayUBound(array);
  if (returnNilOnZeroCount && upperBound == -1) return nil;
  static SEL arrayWithCapacity = sel_registerName("arrayWithCapacity:");
  static SEL addObject = sel_registerName("addObject:");
  // An upper bound of 9 gives capacity 10; a negative bound must not reach the unsigned cast.
  NSUInteger capacity = upperBound < 0 ? 0 : static_cast<NSUInteger>(upperBound) + 1;
  id result = zvk::msg<id>(objc_getClass("NSMutableArray"), arrayWithCapacity, capacity);
  if (!result) return nil;
  // The array met again among its own elements (or deeper) converts to this result.
  ContainerInConversion running(array, result);
  for (RBInteger i = 0; i <= upperBound; ++i) {
    REALobject element = ArrayElementObjectDirectEntry(array, i);
    if (!element) continue;
    rbFreeLater release(&element, nullptr);
    // addObject: throws on nil. Skipped elements close the gap, so with element 1 nil, host
    // element 2 lands at index 1.
    if (id converted = GetVariantAsNSObject(element)) zvk::msg<void>(result, addObject, converted);
  }
  return result;
}
