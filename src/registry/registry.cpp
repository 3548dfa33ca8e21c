// registry.cpp: CocoaInit, the three registry steps, and the load-time installation of the
// class methods this part offers to the other parts of the family (services.h).
#include "registry/registry.h"

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "registry/services.h"
#include "plugin/selectors.h"

CFMutableDictionaryRef instances = nullptr;
bool CocoaInited = false;
bool ExceptionsInitialized = false;

namespace {

Class NSExceptionClass() {
  return objc_getClass("NSException");
}

bool ClassAnswers(Class cls, const char *selector) {
  return zvk::msg<BOOL>(cls, Sel("respondsToSelector:"), Sel(selector)) != NO;
}

// The categories InstancesZVK, InitZVK and NewNSExceptionZVK on NSException, VariantZVK on
// NSDictionary, and the wrapper class, added when the library is loaded. class_addMethod keeps an
// implementation a part loaded earlier added, which is what makes the whole family share one.
__attribute__((constructor)) void AddCrossPartServices() {
  Class meta = objc_getMetaClass("NSException");
  if (meta) {
    class_addMethod(meta, Sel("GetInstancesDictionaryZVK"),
                    reinterpret_cast<IMP>(&GetInstancesDictionaryZVK), "^{__CFDictionary=}16@0:8");
    class_addMethod(meta, Sel("PrepareNSExceptionZVK"),
                    reinterpret_cast<IMP>(&PrepareNSExceptionZVK), "v16@0:8");
    class_addMethod(meta, Sel("NewNSExceptionZVK:"), reinterpret_cast<IMP>(&NewNSExceptionZVK),
                    "^{REALobjectStruct=}24@0:8@16");
  }
  if (Class dictionaryMeta = objc_getMetaClass("NSDictionary")) {
    class_addMethod(dictionaryMeta, Sel("ZVK_NSDictionaryRB:"),
                    reinterpret_cast<IMP>(&ZVK_NSDictionaryRB), "^{_REALdictionary=}24@0:8@16");
    class_addMethod(dictionaryMeta, Sel("ZVK_NewNSDictionary:"),
                    reinterpret_cast<IMP>(&ZVK_NewNSDictionary), "@24@0:8^{_REALdictionary=}16");
    class_addMethod(dictionaryMeta, Sel("ZVK_NewVariantFromNSObject:"),
                    reinterpret_cast<IMP>(&ZVK_NewVariantFromNSObject),
                    "^{REALobjectStruct=}24@0:8@16");
    class_addMethod(dictionaryMeta, Sel("ZVK_NSNumberToVariant:"),
                    reinterpret_cast<IMP>(&ZVK_NSNumberToVariant), "^{REALobjectStruct=}24@0:8@16");
    class_addMethod(dictionaryMeta, Sel("ZVK_GetVariantAsNSObject:"),
                    reinterpret_cast<IMP>(&ZVK_GetVariantAsNSObject),
                    "@24@0:8^{REALobjectStruct=}16");
    class_addMethod(dictionaryMeta, Sel("ZVK_CreateVariantArray:ReturnNilOnZeroCount:"),
                    reinterpret_cast<IMP>(&ZVK_CreateVariantArray),
                    "@28@0:8^{_REALarrayObject=}16c24");
    class_addMethod(dictionaryMeta, Sel("ZVK_FillVariantArray:toArray:"),
                    reinterpret_cast<IMP>(&ZVK_FillVariantArray),
                    "v32@0:8^{_REALarrayObject=}16@24");
  }
  MakeObjectWrapperClass();
}

}  // namespace

void CocoaInit() {
  if (CocoaInited) return;
  CocoaInited = true;  // at once: a step that fails now is not tried again
  if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "CocoaInit", gpartname);

  Class nsexception = NSExceptionClass();
  if (!instances) {
    if (ClassAnswers(nsexception, "GetInstancesDictionaryZVK")) {
      instances = zvk::msg<CFMutableDictionaryRef>(nsexception, Sel("GetInstancesDictionaryZVK"));
      if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "GetInstancesDictionaryZVK found.");
    } else if (DebuggingEnabled) {
      LogMessageX("%s%s", kDebugPrefix, "GetInstancesDictionaryZVK is missing!");
    }
  }

  if (!ExceptionsInitialized) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Initialize Exceptions...");
    if (ClassAnswers(nsexception, "PrepareNSExceptionZVK")) {
      zvk::msg<void>(nsexception, Sel("PrepareNSExceptionZVK"));
      ExceptionsInitialized = true;
    } else if (DebuggingEnabled) {
      LogMessageX("%s%s", kDebugPrefix, "PrepareNSExceptionZVK not found");
    }
  }
}

namespace {

// FindInstance's traces, out of its line so that the look-up itself stays short.
[[gnu::noinline]] void TraceFindInstance(id object, REALobject wrapper) {
  LogMessageX("%s%s %p, %p", kDebugPrefix, "FindInstance", object, wrapper);
  if (wrapper) LogMessageX("%s%s", kDebugPrefix, "found instance");
}

}  // namespace

REALobject FindInstance(id object) {
  if (!instances) return nullptr;
  REALobject wrapper =
      static_cast<REALobject>(const_cast<void *>(CFDictionaryGetValue(instances, object)));
  if (DebuggingEnabled) [[unlikely]]
    TraceFindInstance(object, wrapper);
  if (!wrapper) return nullptr;
  host::REALLockObject(wrapper);  // the caller's own reference
  return wrapper;
}

void RegisterInstance(id object, REALobject wrapper) {
  if (!instances) return;
  CFDictionarySetValue(instances, object, wrapper);
  if (DebuggingEnabled)
    LogMessageX("%s%s %p, %p", kDebugPrefix, "RegisterInstance", object, wrapper);
}

void UnregisterInstance(REALobject wrapper) {
  UnregisterInstanceAt(wrapper, static_cast<intptr_t>(kREALobjectDataOffset));
}

void UnregisterInstanceAt(REALobject wrapper, intptr_t handleOffset) {
  if (!wrapper) return;
  id &handle = *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(wrapper) + handleOffset);
  id object = handle;
  if (!object) return;
  // Only this wrapper's own entry: a newer wrapper registered over it for the same object
  // keeps its entry.
  if (instances && CFDictionaryGetValue(instances, object) == wrapper)
    CFDictionaryRemoveValue(instances, object);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "UnregisterInstance", object);
  zvk::msg<void>(object, Sel("release"));
  handle = nullptr;
}
