// msg_lookup.cpp: finding the implementation that answers a message.
#include <cstdio>
#include <mutex>

#include "cocoa/seam_abi.h"
#include "foundation/foundation.h"
#include "runtime/runtime.h"

namespace cocoa::rt {

// Raises NSInvalidArgumentException with Cocoa's reason, after logging the same text as the
// real platform does just before it raises.
void unrecognized_selector(id self, SEL sel) {
  bool isClass = is_class_object(self);
  char reason[512];
  snprintf(reason, sizeof reason, "%s[%s %s]: unrecognized selector sent to %s %p",
           isClass ? "+" : "-", object_getClassName(self), sel_getName(sel),
           isClass ? "class" : "instance", static_cast<void *>(self));
  cocoa::fn::log_utf8(reason);
  cocoa::fn::raise(NSInvalidArgumentException, reason);
}

namespace {

// The hot path: the receiver's header, one probe of the class's cache, and the type check's
// memo of this method and call-site signature; no lock unless the cache misses.
inline IMP resolve(id self, Class start, SEL sel, const char *callerTypes) {
  check_alive(self, sel);
  if (start == nullptr) [[unlikely]]
    unrecognized_selector(self, sel);  // super of a root class
  Method m = lookup_method(start, sel);
  IMP imp = m->imp.load(std::memory_order_acquire);
  if (imp == nullptr) [[unlikely]]
    unrecognized_selector(self, sel);
#ifdef COCOA_CHECK_SEND_TYPES
  if (callerTypes != nullptr) check_send_types(self, m, callerTypes);
#else
  (void)callerTypes;
#endif
  return imp;
}

}  // namespace

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

// Thread: any. Walks the receiver's class chain (the metaclass chain for a class object).
IMP cocoa_msg_lookup(id self, SEL sel, const char *callerTypes) {
  if (self == nullptr) [[unlikely]]
    fatal("message %s looked up for nil", sel_getName(sel));
  return resolve(self, self->isa, sel, callerTypes);
}

IMP cocoa_msg_lookup_super(id self, Class cls, SEL sel, const char *callerTypes) {
  if (self == nullptr || cls == nullptr)
    fatal("super message %s without a class", sel_getName(sel));
  Class impl = cls;
  if (is_class_object(self) != cls->meta) impl = cls->peer;  // match the receiver's side
  return resolve(self, impl->superclass, sel, callerTypes);
}

}  // extern "C"
