// factories.cpp: the fixed factories (one routine over the wrapper class table) and the generic
// factory in its two forms.
#include "registry/factories.h"

#include <cstdio>

#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "registry/registry.h"

const WrapperRow kWrapperRows[static_cast<size_t>(WrapperId::Count)] = {
#define QUILL_WRAPPER_ROW(name, kind)                                                     \
  {#name, #name "ZVK",                                                                    \
   WrapperKind::kind == WrapperKind::ErrorRow ? "NewNSErrorInternal" : "New" #name "ZVK", \
   WrapperKind::kind},
    QUILL_WRAPPER_CLASSES(QUILL_WRAPPER_ROW)
#undef QUILL_WRAPPER_ROW
};
static_assert(static_cast<size_t>(WrapperId::Count) == 99, "the wrapper class table has 99 rows");

namespace {

SEL RetainSel() {
  static SEL sel = sel_registerName("retain");
  return sel;
}

// Stores the retained object as the new wrapper's handle and registers the pair.
REALobject Adopt(id object, REALobject wrapper) {
  WrapperHandleOf(wrapper) = zvk::msg<id>(object, RetainSel());
  RegisterInstance(object, wrapper);
  return wrapper;
}

void FormatHostClassName(char (&name)[kHostClassNameBufferSize], const char *cocoaName) {
  std::snprintf(name, sizeof name, "%sZVK", cocoaName ? cocoaName : "");
}

// Walks from cls up the superclass chain and makes an object of the first host class named
// after one of them; nil when the host knows none. nameLabel traces each name tried.
REALobject NewOfNearestHostClass(Class cls, const char *nameLabel) {
  while (cls) {
    char name[kHostClassNameBufferSize];
    FormatHostClassName(name, class_getName(cls));
    if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, nameLabel, name);
    if (REALobject wrapper = host::REALnewInstance(name)) return wrapper;
    cls = class_getSuperclass(cls);
    if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "class", static_cast<void *>(cls));
  }
  return nullptr;
}

Class ClassOf(id object) {
  static SEL sel = sel_registerName("class");
  Class cls = zvk::msg<Class>(object, sel);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "class", static_cast<void *>(cls));
  return cls;
}

// Wraps object in a new object of the nearest host class named after its class chain and
// registers the pair; nil when the host knows none. nameLabel traces each name tried.
REALobject WrapInNearestHostClass(id object, const char *nameLabel) {
  Class cls = ClassOf(object);
  if (!cls) return nullptr;
  REALobject wrapper = NewOfNearestHostClass(cls, nameLabel);
  if (!wrapper) return nullptr;
  if (DebuggingEnabled)
    LogMessageX("%s%s %p, %p", kDebugPrefix, "RegisterInstance", wrapper, object);
  return Adopt(object, wrapper);
}

}  // namespace

REALobject NewFixedWrapperZVK(const WrapperRow &row, id object) {
  if (row.kind == WrapperKind::ErrorRow && DebuggingEnabled && object)
    NSLog(reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("NSError: %@\n"))), object);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, row.label, object);
  // Every row: the two rows of the table's differences say so, the others are never handed nil.
  if (!object) return nullptr;
  if (REALobject found = FindInstance(object)) return found;
  REALobject wrapper = host::REALnewInstance(row.hostClass);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "REALnewInstance", wrapper);
  if (!wrapper) return nullptr;
  return Adopt(object, wrapper);
}

REALobject NewNSObjectZVK(id object) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NewNSObjectZVK", object);
  if (!object) return nullptr;
  if (REALobject found = FindInstance(object)) return found;
  return WrapInNearestHostClass(object, "try class");
}

REALobject NewNSObjectZVK(id object, Class required) {
  if (!required) return NewNSObjectZVK(object);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NewNSObjectZVK", object);
  static SEL isKindOfClass = sel_registerName("isKindOfClass:");
  if (!zvk::msg<BOOL>(object, isKindOfClass, required)) return nullptr;

  REALobject found = nullptr;
  if (instances) {
    found = static_cast<REALobject>(const_cast<void *>(CFDictionaryGetValue(instances, object)));
    if (DebuggingEnabled) LogMessageX("%s%s %p, %p", kDebugPrefix, "FindInstance", object, found);
  }
  if (found) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "found instance");
    char requiredName[kHostClassNameBufferSize];
    FormatHostClassName(requiredName, class_getName(required));
    if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "RequiredClassName", requiredName);
    REALclassRef ref = host::REALGetClassRef(requiredName);
    bool isA = ref && host::REALObjectIsA.function() && host::REALObjectIsA(found, ref);
    if (DebuggingEnabled) LogMessageX("%s%s %d", kDebugPrefix, "REALObjectIsA", isA ? 1 : 0);
    if (isA) {
      host::REALLockObject(found);
      return found;
    }
    // Of another host class (or not known to be of this one): a new wrapper replaces it in the
    // registry; the old one keeps its handle for whoever holds it.
  }

  return WrapInNearestHostClass(object, "ClassName");
}

REALobject NewNSViewZVK(id view) {
  REALobject wrapper = NewNSObjectZVK(view, objc_getClass("NSView"));
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "NewNSViewZVK", wrapper);
  return wrapper;
}
