// object_wrapper.cpp: ZVKREALobjectWrapper, the Cocoa object that carries a host object through
// Cocoa collections and interfaces. It holds one host lock on its target from initWithTarget:
// until dealloc.
//
// The class is made at run time, once per process: the first part loaded makes it, every later
// part finds it by name and uses it as it is, so all wrappers of the process run the first
// part's methods.
#include "cocoa/foundation.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "registry/services.h"
#include "plugin/selectors.h"

namespace {

constexpr const char *kClassName = "ZVKREALobjectWrapper";

// Set only in the part that made the class: only its methods ever run.
Class gWrapperClass = nullptr;
ptrdiff_t gTargetOffset = 0;

REALobject &TargetOf(id self) {
  return *reinterpret_cast<REALobject *>(reinterpret_cast<unsigned char *>(self) + gTargetOffset);
}

// +wrap: an autoreleased wrapper of o; nil for nil.
id Wrap(id self, SEL, REALobject o) {
  if (!o) return nil;
  id wrapper = zvk::msg<id>(zvk::msg<id>(self, Sel("alloc")), Sel("initWithTarget:"), o);
  return zvk::msg<id>(wrapper, Sel("autorelease"));
}

id InitWithTarget(id self, SEL, REALobject o) {
  self = zvk::msg_super<id>(self, gWrapperClass, Sel("init"));
  if (!self) return nil;
  TargetOf(self) = o;
  if (o) host::REALLockObject(o);
  return self;
}

// The target, borrowed.
REALobject Get(id self, SEL) {
  return TargetOf(self);
}

// The target with a new host lock the caller owns.
REALobject Unwrap(id self, SEL) {
  REALobject o = TargetOf(self);
  if (!o) return nullptr;
  host::REALLockObject(o);
  return o;
}

// Copies share the wrapper, so that it can serve as a dictionary key.
id CopyWithZone(id self, SEL, NSZone *) {
  return zvk::msg<id>(self, Sel("retain"));
}

// Thread: whatever thread drops the last reference; the host lock is released there.
void Dealloc(id self, SEL) {
  REALobject &o = TargetOf(self);
  if (o) {
    host::REALUnlockObject(o);
    o = nullptr;
  }
  zvk::msg_super<void>(self, gWrapperClass, Sel("dealloc"));
}

template <class F>
IMP Imp(F function) {
  return reinterpret_cast<IMP>(function);
}

}  // namespace

void MakeObjectWrapperClass() {
  if (objc_getClass(kClassName)) return;  // made by a part loaded earlier
  Class cls = objc_allocateClassPair(objc_getClass("NSObject"), kClassName, 0);
  if (!cls) return;
  class_addIvar(cls, "o", sizeof(REALobject), 3, "^{REALobjectStruct=}");
  class_addMethod(cls, Sel("initWithTarget:"), Imp(&InitWithTarget),
                  "@24@0:8^{REALobjectStruct=}16");
  class_addMethod(cls, Sel("get"), Imp(&Get), "^{REALobjectStruct=}16@0:8");
  class_addMethod(cls, Sel("unwrap"), Imp(&Unwrap), "^{REALobjectStruct=}16@0:8");
  class_addMethod(cls, Sel("copyWithZone:"), Imp(&CopyWithZone), "@24@0:8^{_NSZone=}16");
  class_addMethod(cls, Sel("dealloc"), Imp(&Dealloc), "v16@0:8");
  class_addMethod(object_getClass(reinterpret_cast<id>(cls)), Sel("wrap:"), Imp(&Wrap),
                  "@24@0:8^{REALobjectStruct=}16");
  objc_registerClassPair(cls);
  gTargetOffset = ivar_getOffset(class_getInstanceVariable(cls, "o"));
  gWrapperClass = cls;
}
