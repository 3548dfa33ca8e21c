// string_arrays.cpp: arrays of strings between the host and Cocoa.
#include "bridge/string_arrays.h"

#include <algorithm>

#include "bridge/arrays.h"
#include "bridge/strings.h"
#include "cocoa/foundation.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"

namespace {

Class MutableArrayClass() {
  static Class cls = objc_getClass("NSMutableArray");
  return cls;
}

// The array's insert procedure called with (array, index, string); the host copies what it keeps.
// Nothing happens when the host gives no procedure.
void InsertString(REALarray array, RBInteger index, REALstring string) {
  void *procedure = host::REALInsertArrayValueString(array);
  if (!procedure) return;
  reinterpret_cast<REALArrayInsertStringProc>(procedure)(array, index, string);
}

}  // namespace

id CreateNSStringArray(REALarray array) {
  static SEL arrayWithCapacity = sel_registerName("arrayWithCapacity:");
  static SEL addObject = sel_registerName("addObject:");
  // The count is fixed here: an array that shrinks meanwhile gives out-of-bounds reads.
  RBInteger count = ArrayUBound(array) + 1;
  id result = zvk::msg<id>(MutableArrayClass(), arrayWithCapacity,
                           static_cast<NSUInteger>(std::max<RBInteger>(count, 0)));
  if (!result) return nil;
  for (RBInteger i = 0; i < count; ++i) {
    REALstring element = ArrayElementStringDirectEntry(array, i);
    // Releases the element also when a Cocoa exception unwinds through the step.
    rbFreeLater release(nullptr, &element);
    if (!element) continue;
    CFStringRef text = RBString2CFString(element);
    if (!text) continue;
    id string = objc_autorelease(reinterpret_cast<id>(const_cast<__CFString *>(text)));
    // The host's empty string is nil, but a string of no bytes (REALBuildString of length 0) is
    // empty too: it is left out all the same.
    if (CFStringGetLength(text) > 0) zvk::msg<void>(result, addObject, string);
  }
  return result;
}

void FillStringArray(REALarray array, id strings) {
  static SEL objectEnumerator = sel_registerName("objectEnumerator");
  static SEL nextObject = sel_registerName("nextObject");
  if (!array || !strings) return;
  id enumerator = zvk::msg<id>(strings, objectEnumerator);
  RBInteger index = 0;
  for (id string = zvk::msg<id>(enumerator, nextObject); string;
       string = zvk::msg<id>(enumerator, nextObject), ++index) {
    REALstring text = CFString2RBString(reinterpret_cast<CFStringRef>(string));
    rbFreeLater release(nullptr, &text);
    InsertString(array, index, text);
  }
}
