// arrays_from_cocoa.cpp: Cocoa arrays and sets to host object arrays.
#include "bridge/arrays.h"
#include "bridge/cocoa_to_variant.h"
#include "bridge/release_later.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/seam.h"

namespace {

// A new empty object array filled from the collection; the caller owns it.
REALarray ArrayFilledFrom(id collection) {
  REALarray array = host::REALCreateArray(kREALarrayTypeObject, -1);
  if (!array) return nullptr;
  rbFreeLater releaseArray(&array, nullptr);  // given back when a conversion throws
  FillVariantArray(array, collection);
  REALarray filled = array;
  array = nullptr;
  return filled;
}

}  // namespace

void FillVariantArray(REALarray array, id collection) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p, %p", kDebugPrefix, "FillVariantArray", array, collection);
  if (!array) return;
  static SEL objectEnumerator = sel_registerName("objectEnumerator");
  static SEL nextObject = sel_registerName("nextObject");
  id enumerator = zvk::msg<id>(collection, objectEnumerator);
  RBInteger k = 0;
  while (id object = zvk::msg<id>(enumerator, nextObject)) {
    if (DebuggingEnabled)
      NSLog(reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("value: %@\n"))), object);
    REALobject value = NewVariantFromNSObject(object);
    rbFreeLater releaseValue(&value, nullptr);
    if (auto insert =
            reinterpret_cast<REALArrayInsertObjectProc>(host::REALInsertArrayValueObject(array)))
      insert(array, k, value);
    ++k;
  }
}

REALarray NSArrayToVariantArray(id array) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NSArrayToVariantArray", array);
  return ArrayFilledFrom(array);
}

REALarray NSSetToVariantArray(id set) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NSSetToVariantArray", set);
  static SEL allObjects = sel_registerName("allObjects");
  id objects = zvk::msg<id>(set, allObjects);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NSArrayToVariantArray", objects);
  return ArrayFilledFrom(objects);
}
