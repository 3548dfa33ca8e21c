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

// The whole look-up, for what the fast path below leaves to it: dead objects and pointers that
// are no objects, cache misses, selectors the class does not answer and call-site signatures
// not yet checked against the method.
IMP resolve_checked(id self, Class start, SEL sel, const char *callerTypes) {
  check_alive(self, sel);
  if (start == nullptr) unrecognized_selector(self, sel);  // super of a root class
  Method m = lookup_method(start, sel);
  IMP imp = m->imp.load(std::memory_order_acquire);
  if (imp == nullptr) unrecognized_selector(self, sel);
#ifdef COCOA_CHECK_SEND_TYPES
  if (callerTypes != nullptr) check_send_types(self, m, callerTypes);
#else
  (void)callerTypes;
#endif
  return imp;
}

[[gnu::noinline]] IMP resolve_slow(id self, SEL sel, const char *callerTypes) {
  if (self == nullptr) fatal("message %s looked up for nil", sel_getName(sel));
  check_alive(self, sel);
  return resolve_checked(self, self->isa, sel, callerTypes);
}

// The hot path: the receiver's header mark, one slot of the class's cache, and the type check's
// memo of this method and call-site signature; no lock, no call. A "no such method" record never
// carries a checked signature, so with the check compiled in the memo compare also sends it to
// the whole look-up.
inline IMP resolve_cached(id self, Class start, SEL sel, const char *callerTypes) {
  MethodCache *cache = start->cache.load(std::memory_order_acquire);
  Method m = cache->slots()[cache_index(sel, cache->mask)].load(std::memory_order_acquire);
  if (m->name != sel) [[unlikely]]
    return resolve_checked(self, start, sel, callerTypes);
#ifdef COCOA_CHECK_SEND_TYPES
  if (m->checkedInPlace[0].load(std::memory_order_acquire) != callerTypes) [[unlikely]]
    return resolve_checked(self, start, sel, callerTypes);
  return m->imp.load(std::memory_order_acquire);
#else
  IMP imp = m->imp.load(std::memory_order_acquire);
  if (imp == nullptr) [[unlikely]]
    return resolve_checked(self, start, sel, callerTypes);
  return imp;
#endif
}

}  // namespace

}  // namespace cocoa::rt

using namespace cocoa::rt;

extern "C" {

// Thread: any. Walks the receiver's class chain (the metaclass chain for a class object).
IMP cocoa_msg_lookup(id self, SEL sel, const char *callerTypes) {
  if (self == nullptr || !is_live_object(self)) [[unlikely]]
    return resolve_slow(self, sel, callerTypes);
  return resolve_cached(self, self->isa, sel, callerTypes);
}

IMP cocoa_msg_lookup_super(id self, Class cls, SEL sel, const char *callerTypes) {
  if (self == nullptr || cls == nullptr)
    fatal("super message %s without a class", sel_getName(sel));
  Class impl = cls;
  if (is_class_object(self) != cls->meta) impl = cls->peer;  // match the receiver's side
  if (impl->superclass == nullptr || !is_live_object(self)) [[unlikely]]
    return resolve_checked(self, impl->superclass, sel, callerTypes);
  return resolve_cached(self, impl->superclass, sel, callerTypes);
}

}  // extern "C"
