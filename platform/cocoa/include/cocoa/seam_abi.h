// seam_abi.h: what the run time offers for the three things that have no C form on the real
// platform: the typed message send, the guarded region and comparator blocks. The plugin wraps
// these in its own small seam header; a build for the real platform replaces that header.
#ifndef COCOA_SEAM_ABI_H
#define COCOA_SEAM_ABI_H

#include "cocoa/objc.h"

extern "C" {

// Finds the implementation that answers sel for self (self not nil). callerTypes is the type
// encoding the caller's C++ signature implies (result type first, then self, _cmd, arguments,
// without offsets); in builds that run tests it is checked against the method's registered
// encoding once per (method, callerTypes) and a mismatch stops the process with a message that
// names both. An unknown selector raises NSInvalidArgumentException with Cocoa's
// "unrecognized selector" reason.
IMP cocoa_msg_lookup(id self, SEL sel, const char *callerTypes);

// The same for a message to super: the search starts at the superclass of cls, the class whose
// method is running (its metaclass side when self is a class object), and the check is the same.
IMP cocoa_msg_lookup_super(id self, Class cls, SEL sel, const char *callerTypes);

}  // extern "C"

// The C++ exception every raised NSException travels as. It holds one reference on the
// exception object for as long as it lives.
// Default visibility: every library of the process must catch the one type libcocoa throws.
struct __attribute__((visibility("default"))) objc_thrown_exception {
  id exception;
  explicit objc_thrown_exception(id e) : exception(objc_retain(e)) {}
  objc_thrown_exception(const objc_thrown_exception &o) : exception(objc_retain(o.exception)) {}
  objc_thrown_exception &operator=(const objc_thrown_exception &) = delete;
  ~objc_thrown_exception() { objc_release(exception); }
};

#endif  // COCOA_SEAM_ABI_H
