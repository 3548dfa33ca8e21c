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

IMP resolve(id self, Class start, SEL sel, const char *callerTypes) {
  if (self == nullptr) fatal("message %s looked up for nil", sel_getName(sel));
  check_alive(self, sel);
  Method m;
  {
    std::shared_lock guard(table_lock());
    m = find_method(start, sel);
  }
  if (m == nullptr) unrecognized_selector(self, sel);
#ifdef COCOA_CHECK_SEND_TYPES
  check_send_types(self, m, callerTypes);
#else
  (void)callerTypes;
#endif
  return m->imp.load(std::memory_order_acquire);
}

}  // namespace

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

// Thread: any. Walks the receiver's class chain (the metaclass chain for a class object).
IMP cocoa_msg_lookup(id self, SEL sel, const char *callerTypes) {
  return resolve(self, self == nullptr ? nullptr : self->isa, sel, callerTypes);
}

IMP cocoa_msg_lookup_super(id self, Class cls, SEL sel, const char *callerTypes) {
  if (self == nullptr || cls == nullptr)
    fatal("super message %s without a class", sel_getName(sel));
  Class impl = cls;
  if (is_class_object(self) != cls->meta) impl = cls->peer;  // match the receiver's side
  return resolve(self, impl->superclass, sel, callerTypes);
}

}  // extern "C"
