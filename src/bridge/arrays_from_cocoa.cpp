// arrays_from_cocoa.cpp: Cocoa arrays and sets to host object arrays.
#include "bridge/arrays.h"
#include "bridge/cocoa_to_variant.h"
#include "bridge/containers_in_conversion.h"
#include "bridge/release_later.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/seam.h"

namespace {

// The host array being built for source by a conversion that is running, with a new reference
// for the caller; nil when source is not being converted.
REALarray ArrayBeingBuilt(id source) {
  auto building = static_cast<REALarray>(ContainerInConversion::TargetOf(source));
  if (building) host::REALLockObject(building);
  return building;
}

// A new empty object array filled from the collection; the caller owns it. Source (the array,
// or the set whose objects the collection lists) converts to this array when an element holds
// it again.
REALarray ArrayFilledFrom(id source, id collection) {
  REALarray array = host::REALCreateArray(kREALarrayTypeObject, -1);
  if (!array) return nullptr;
  rbFreeLater releaseArray(&array, nullptr);  // given back when a conversion throws
  ContainerInConversion running(source, array);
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
  // A collection that holds itself, met again among its objects, is this array.
  ContainerInConversion running(collection, array);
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
  if (REALarray building = ArrayBeingBuilt(array)) return building;
  return ArrayFilledFrom(array, array);
}

REALarray NSSetToVariantArray(id set) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NSSetToVariantArray", set);
  if (REALarray building = ArrayBeingBuilt(set)) return building;
  static SEL allObjects = sel_registerName("allObjects");
  id objects = zvk::msg<id>(set, allObjects);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NSArrayToVariantArray", objects);
  return ArrayFilledFrom(set, objects);
}
