// cftype.cpp: the Core Foundation object functions. CF objects are Cocoa objects, so these
// count the same references as retain and release, and every object answers a type id: the
// nearest one in its class chain (CFString 7, CFArray 19; a plain NSObject answers 1), or the
// one a __NSCFType object carries (cftypes.cpp).
#include <climits>

#include "foundation/foundation.h"

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace {
id as_object(CFTypeRef cf) {
  return const_cast<id>(static_cast<const objc_object *>(cf));
}
}  // namespace

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf == nullptr) cocoa::rt::fatal("CFRetain() called with NULL");
  return objc_retain(as_object(cf));
}

void CFRelease(CFTypeRef cf) {
  if (cf == nullptr) cocoa::rt::fatal("CFRelease() called with NULL");
  objc_release(as_object(cf));
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  if (cf == nullptr) cocoa::rt::fatal("CFGetRetainCount() called with NULL");
  id obj = as_object(cf);
  if (cocoa::rt::is_immortal(obj)) return LONG_MAX;
  return cocoa::rt::header_of(obj)->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  if (cf == nullptr) cocoa::rt::fatal("CFGetTypeID() called with NULL");
  id obj = as_object(cf);
  for (Class c = obj->isa; c != nullptr; c = c->superclass) {
    if (c->typeID == cocoa::fn::kPerObjectTypeID)
      return static_cast<cocoa::fn::CFTypeObject *>(obj)->typeID;
    if (c->typeID != 0) return c->typeID;
  }
  return 1;
}

CFTypeID CFStringGetTypeID(void) {
  return cocoa::fn::kCFStringTypeID;
}

}  // extern "C"
