// release_later.h: scope guards that give back what a conversion step holds, on every way out
// of the step: its end, an early return, or a Cocoa or language-level exception unwinding
// through it.
//
// Threads: a guard belongs to the scope that made it and is never shared.
#ifndef QUILL_BRIDGE_RELEASE_LATER_H
#define QUILL_BRIDGE_RELEASE_LATER_H

#include "cocoa/corefoundation.h"
#include "rb_abi.h"

// Holds one CF object (nil is fine) and releases it with CFRelease at scope exit. A step that
// hands the object on instead sets `object` to nil before it leaves.
struct fmCFReleaseLater {
  explicit fmCFReleaseLater(CFTypeRef cf) : object(cf) {}
  ~fmCFReleaseLater();
  fmCFReleaseLater(const fmCFReleaseLater &) = delete;
  fmCFReleaseLater &operator=(const fmCFReleaseLater &) = delete;

  CFTypeRef object;
};

// Watches a host-object variable and a host-string variable of the step (either address may be
// null). At scope exit it releases what each variable then holds (REALUnlockObject,
// REALUnlockString), sets the variable to nil and forgets its address. A step that hands the
// value to its caller copies it out and sets the variable to nil first.
struct rbFreeLater {
  rbFreeLater(REALobject *objectVariable, REALstring *stringVariable)
      : object(objectVariable), string(stringVariable) {}
  ~rbFreeLater();
  rbFreeLater(const rbFreeLater &) = delete;
  rbFreeLater &operator=(const rbFreeLater &) = delete;

  REALobject *object;
  REALstring *string;
};

#endif  // QUILL_BRIDGE_RELEASE_LATER_H
