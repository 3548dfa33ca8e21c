// The instance registry, CocoaInit and ZVKREALobjectWrapper, driven through quill_core linked
// into the test: the registry steps have no face of their own towards host code.
//
// The test program is itself a plugin part of the family (quill_core's load-time services run
// when it starts), so its categories on NSException are the ones the process answers with.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "classes/errors/cocoa_guard.h"
#include "classes/errors/exception_classes.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "core_fixture.h"
#include "plugin/checks.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"
#include "registry/registry.h"

namespace coretest {
namespace {

SEL Sel(const char *name) {
  return sel_registerName(name);
}
id Str(const char *text) {
  return cocoa::send<id>(objc_getClass("NSString"), Sel("stringWithUTF8String:"), text);
}
Class NSExceptionClass() {
  return objc_getClass("NSException");
}
CFMutableDictionaryRef SharedRegistry() {
  return cocoa::send<CFMutableDictionaryRef>(NSExceptionClass(), Sel("GetInstancesDictionaryZVK"));
}
int64_t RefCount(REALobject o) {
  return reinterpret_cast<REALobjectHeader *>(o)->refCount;
}

// A wrapper class as the wrapper classes of the family are made: the handle at byte 48, a
// destructor that unregisters inside its guarded region.
void TestWrapperDestructor(REALobject self) {
  GuardedCocoa<void>([&] { UnregisterInstance(self); });
}
REALclassDefinition MakeTestWrapperDefinition() {
  REALclassDefinition d{};
  d.version = 15;
  d.name = "RegistryTestWrapperZVK";
  d.dataSize = sizeof(id);
  d.destructor = &TestWrapperDestructor;
  d.mFlags = 0x4;
  return d;
}
REALclassDefinition TestWrapperDefinition = MakeTestWrapperDefinition();
id &HandleOf(const xhost::Object &wrapper) {
  return *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(wrapper.get()) +
                                 kREALobjectDataOffset);
}

// The library's start-up, then the test's wrapper class.
void StartUpWithTestWrapper(REALresolver resolver) {
  REALPluginMain(resolver);
  MyREALRegisterClass(&TestWrapperDefinition);
}

// The shared dictionary is made before the baseline: it lives as long as the process.
class Registry : public HostedCoreTest {
 protected:
  void SetUp() override {
    registry_ = SharedRegistry();
    HostedCoreTest::SetUp();
    Start(&StartUpWithTestWrapper);
    pool_ = objc_autoreleasePoolPush();
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    HostedCoreTest::TearDown();
  }

  // A new wrapper holding object (retained), as a factory makes it.
  xhost::Object Wrap(id object) {
    xhost::Object wrapper = xhost::Host::get().newObject("RegistryTestWrapperZVK");
    HandleOf(wrapper) = objc_retain(object);
    return wrapper;
  }

  CFMutableDictionaryRef registry_ = nullptr;
  void *pool_ = nullptr;
};

TEST_F(Registry, NothingIsRecordedBeforeCocoaInit) {
  ASSERT_EQ(instances, nullptr);
  id object = Str("not yet");
  xhost::Object wrapper = Wrap(object);
  RegisterInstance(object, wrapper.get());
  EXPECT_EQ(FindInstance(object), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(registry_), 0);
}

TEST_F(Registry, CocoaInitAttachesOnceAndPreparesTheHandler) {
  DebuggingEnabled = true;
  TakeLog();
  CocoaInit();
  EXPECT_EQ(instances, registry_);
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), &MyNSUncaughtExceptionHandler);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "ZVK Debug: CocoaInit Quill",
                           "ZVK Debug: GetInstancesDictionaryZVK found.",
                           "ZVK Debug: Initialize Exceptions...",
                           "ZVK Debug: Init",
                           "ZVK Debug: NSSetUncaughtExceptionHandler...",
                       }));
  NSSetUncaughtExceptionHandler(nullptr);
  CocoaInit();  // nothing again: no trace, no second installation
  EXPECT_EQ(TakeLog(), std::vector<std::string>{});
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
  DebuggingEnabled = false;
}

class AttachedRegistry : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    CocoaInit();
    NSSetUncaughtExceptionHandler(nullptr);
  }
};

TEST_F(AttachedRegistry, EachFindGivesTheSameWrapperWithOneMoreLock) {
  id object = Str("object");
  xhost::Object wrapper = Wrap(object);
  RegisterInstance(object, wrapper.get());
  REALobject first = FindInstance(object);
  REALobject second = FindInstance(object);
  EXPECT_EQ(first, wrapper.get());
  EXPECT_EQ(second, wrapper.get());
  EXPECT_EQ(RefCount(wrapper.get()), 3);
  host::REALUnlockObject(first);
  host::REALUnlockObject(second);
  EXPECT_EQ(FindInstance(Str("never registered")), nullptr);
}

TEST_F(AttachedRegistry, DestroyingAWrapperRemovesItsEntryAndReleasesItsHandleOnce) {
  id object = Str("object");
  CFIndex retains = CFGetRetainCount(object);
  {
    xhost::Object wrapper = Wrap(object);
    RegisterInstance(object, wrapper.get());
    EXPECT_EQ(CFGetRetainCount(object), retains + 1);  // the handle's retain; none by the registry
    EXPECT_EQ(CFDictionaryGetCount(registry_), 1);
  }
  EXPECT_EQ(CFDictionaryGetCount(registry_), 0);
  EXPECT_EQ(CFGetRetainCount(object), retains);
  EXPECT_EQ(FindInstance(object), nullptr);
}

TEST_F(AttachedRegistry, AReplacedWrapperLeavesTheNewerEntryWhenItDies) {
  id object = Str("object");
  xhost::Object newer = Wrap(object);
  {
    xhost::Object older = Wrap(object);
    RegisterInstance(object, older.get());
    RegisterInstance(object, newer.get());  // replaces: one entry per object
    EXPECT_EQ(CFDictionaryGetCount(registry_), 1);
  }
  REALobject found = FindInstance(object);
  EXPECT_EQ(found, newer.get());
  host::REALUnlockObject(found);
}

TEST_F(AttachedRegistry, AWrapperWithoutHandleChangesNothingWhenItDies) {
  id object = Str("object");
  xhost::Object wrapper = Wrap(object);
  RegisterInstance(object, wrapper.get());
  CFIndex retains = CFGetRetainCount(object);
  host::REALUnlockObject(host::REALnewInstance("RegistryTestWrapperZVK"));  // nil handle
  EXPECT_EQ(CFDictionaryGetCount(registry_), 1);
  EXPECT_EQ(CFGetRetainCount(object), retains);
}

// Keys compare by address: two strings of the same text are two entries.
TEST_F(AttachedRegistry, EqualObjectsAreSeparateEntries) {
  id a = Str("same text");
  id b = Str("same text");
  ASSERT_NE(a, b);
  ASSERT_TRUE(cocoa::send<BOOL>(a, Sel("isEqual:"), b));
  xhost::Object wa = Wrap(a);
  xhost::Object wb = Wrap(b);
  RegisterInstance(a, wa.get());
  RegisterInstance(b, wb.get());
  EXPECT_EQ(CFDictionaryGetCount(registry_), 2);
  REALobject found = FindInstance(b);
  EXPECT_EQ(found, wb.get());
  host::REALUnlockObject(found);
}

// A lookup hashes and compares addresses only: an object of a root class that answers no
// message at all (any message would raise "unrecognized selector") is a key like any other.
TEST_F(AttachedRegistry, RegistryStepsSendNoMessageToTheObject) {
  Class mute = objc_allocateClassPair(nil, "RegistryTestMuteRoot", 0);
  ASSERT_NE(mute, nil);
  objc_registerClassPair(mute);
  id object = class_createInstance(mute, 0);
  xhost::Object wrapper = xhost::Host::get().newObject("RegistryTestWrapperZVK");
  RegisterInstance(object, wrapper.get());
  REALobject found = FindInstance(object);
  EXPECT_EQ(found, wrapper.get());
  host::REALUnlockObject(found);
  CFDictionaryRemoveValue(instances, object);
  object_dispose(object);
}

TEST_F(AttachedRegistry, StepsAreTracedWhileDebugging) {
  DebuggingEnabled = true;
  id object = Str("object");
  char expected[3][128];
  {
    xhost::Object wrapper = Wrap(object);
    TakeLog();
    RegisterInstance(object, wrapper.get());
    REALobject found = FindInstance(object);
    host::REALUnlockObject(found);
    snprintf(expected[0], sizeof expected[0], "ZVK Debug: RegisterInstance %p, %p",
             static_cast<void *>(object), static_cast<void *>(wrapper.get()));
    snprintf(expected[1], sizeof expected[1], "ZVK Debug: FindInstance %p, %p",
             static_cast<void *>(object), static_cast<void *>(wrapper.get()));
  }
  snprintf(expected[2], sizeof expected[2], "ZVK Debug: UnregisterInstance %p",
           static_cast<void *>(object));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{expected[0], expected[1],
                                                 "ZVK Debug: found instance", expected[2]}));
  DebuggingEnabled = false;
}

// ---------------------------------------------------------------------------------------------
// The type encodings every part registers its methods with: other parts send these messages
// with exactly these signatures.
TEST_F(Registry, MethodsCarryTheirTypeEncodings) {
  struct Row {
    const char *cls;
    bool classMethod;
    const char *selector;
    const char *encoding;
  };
  const Row rows[] = {
      {"NSException", true, "GetInstancesDictionaryZVK", "^{__CFDictionary=}16@0:8"},
      {"NSException", true, "PrepareNSExceptionZVK", "v16@0:8"},
      {"NSException", true, "NewNSExceptionZVK:", "^{REALobjectStruct=}24@0:8@16"},
      {"ZVKREALobjectWrapper", true, "wrap:", "@24@0:8^{REALobjectStruct=}16"},
      {"ZVKREALobjectWrapper", false, "initWithTarget:", "@24@0:8^{REALobjectStruct=}16"},
      {"ZVKREALobjectWrapper", false, "get", "^{REALobjectStruct=}16@0:8"},
      {"ZVKREALobjectWrapper", false, "unwrap", "^{REALobjectStruct=}16@0:8"},
      {"ZVKREALobjectWrapper", false, "copyWithZone:", "@24@0:8^{_NSZone=}16"},
      {"ZVKREALobjectWrapper", false, "dealloc", "v16@0:8"},
  };
  for (const Row &row : rows) {
    Class cls = objc_getClass(row.cls);
    ASSERT_NE(cls, nil) << row.cls;
    Method m = row.classMethod ? class_getClassMethod(cls, Sel(row.selector))
                               : class_getInstanceMethod(cls, Sel(row.selector));
    ASSERT_NE(m, nullptr) << row.cls << " " << row.selector;
    EXPECT_STREQ(method_getTypeEncoding(m), row.encoding) << row.cls << " " << row.selector;
  }
  Class wrapper = objc_getClass("ZVKREALobjectWrapper");
  EXPECT_EQ(class_getSuperclass(wrapper), objc_getClass("NSObject"));
  Ivar o = class_getInstanceVariable(wrapper, "o");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(ivar_getOffset(o), static_cast<ptrdiff_t>(sizeof(id)));
}

TEST_F(Registry, GetInstancesDictionaryZVKMakesOneDictionary) {
  EXPECT_EQ(SharedRegistry(), registry_);
  EXPECT_STREQ(object_getClassName(reinterpret_cast<id>(registry_)), "__NSCFDictionary");
}

// ---------------------------------------------------------------------------------------------
// ZVKREALobjectWrapper: one host lock from initWithTarget: to dealloc.
class ObjectWrapper : public Registry {
 protected:
  Class cls() { return objc_getClass("ZVKREALobjectWrapper"); }
};

TEST_F(ObjectWrapper, HoldsOneLockOnItsTargetForItsLife) {
  xhost::Object target = xhost::Host::get().newObject("RegistryTestWrapperZVK");
  void *pool = objc_autoreleasePoolPush();
  id wrapper = cocoa::send<id>(cls(), Sel("wrap:"), target.get());
  ASSERT_NE(wrapper, nil);
  EXPECT_EQ(RefCount(target.get()), 2);
  EXPECT_EQ(cocoa::send<REALobject>(wrapper, Sel("get")), target.get());  // borrowed
  EXPECT_EQ(RefCount(target.get()), 2);
  REALobject owned = cocoa::send<REALobject>(wrapper, Sel("unwrap"));
  EXPECT_EQ(owned, target.get());
  EXPECT_EQ(RefCount(target.get()), 3);
  host::REALUnlockObject(owned);
  id copy = cocoa::send<id>(wrapper, Sel("copy"));  // copies share the wrapper
  EXPECT_EQ(copy, wrapper);
  objc_release(copy);
  objc_autoreleasePoolPop(pool);  // the autoreleased wrapper goes, and its lock with it
  EXPECT_EQ(RefCount(target.get()), 1);
}

TEST_F(ObjectWrapper, NilTargets) {
  EXPECT_EQ(cocoa::send<id>(cls(), Sel("wrap:"), REALobject{nullptr}), nil);
  id empty = cocoa::send<id>(cocoa::send<id>(cls(), Sel("alloc")), Sel("initWithTarget:"),
                             REALobject{nullptr});
  ASSERT_NE(empty, nil);
  EXPECT_EQ(cocoa::send<REALobject>(empty, Sel("unwrap")), nullptr);
  EXPECT_EQ(cocoa::send<REALobject>(empty, Sel("get")), nullptr);
  objc_release(empty);
}

// ---------------------------------------------------------------------------------------------
// Two parts in one process: this program's quill_core and the built libquill.so in one host.
// The program's services answer (they were added first); libquill attaches to their registry.
class TwoParts : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = SharedRegistry();
    cocoa::testing::capture_log(true);
    cocoaBaseline_ = cocoa::testing::live_baseline();
    xhost::Host &host = xhost::Host::start(xhost::Config{});
    plugin_ = &host.load(QUILL_PLUGIN_PATH);
    // This program's part runs without a start-up of its own: it reaches the same host.
    gResolver = &xhost::Host::resolve;
    gpartname = "Quill";
    pool_ = objc_autoreleasePoolPush();
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    xhost::Balance balance = xhost::Host::get().balance();
    EXPECT_TRUE(balance.clean()) << "host values left alive: " << balance.text();
    EXPECT_EQ(cocoa::testing::alive_beyond(cocoaBaseline_), std::vector<std::string>{});
    cocoa::testing::capture_log(false);
  }
  intptr_t ExceptionDataOffset() const {
    for (REALclassDefinition *d : plugin_->classes)
      if (std::string(d->name) == "NSExceptionZVK") return d->forSystemUse;
    return 0;
  }

  CFMutableDictionaryRef registry_ = nullptr;
  const xhost::LoadedPlugin *plugin_ = nullptr;
  cocoa::testing::Baseline cocoaBaseline_;
  void *pool_ = nullptr;
};

std::string ImageOf(const void *address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return "?";
  return info.dli_fname;
}

TEST_F(TwoParts, TheFirstPartsServicesAnswerForBoth) {
  const std::string program = ImageOf(reinterpret_cast<const void *>(&CocoaInit));
  ASSERT_EQ(program.find("libquill"), std::string::npos);
  for (const char *selector :
       {"GetInstancesDictionaryZVK", "PrepareNSExceptionZVK", "NewNSExceptionZVK:"}) {
    Method m = class_getClassMethod(NSExceptionClass(), Sel(selector));
    ASSERT_NE(m, nullptr) << selector;
    EXPECT_EQ(ImageOf(reinterpret_cast<const void *>(method_getImplementation(m))), program)
        << selector << ": the category added first answers for the process";
  }
  Method wrap = class_getClassMethod(objc_getClass("ZVKREALobjectWrapper"), Sel("wrap:"));
  EXPECT_EQ(ImageOf(reinterpret_cast<const void *>(method_getImplementation(wrap))), program)
      << "libquill found the wrapper class already there and made none of its own";
}

// A wrapper registered by this program's part is found and removed by libquill's own step
// (the destructor of its NSExceptionZVK) when the wrapper dies.
TEST_F(TwoParts, AWrapperRegisteredByOnePartIsFoundByTheOther) {
  CocoaInit();
  ASSERT_EQ(instances, registry_);
  id object = Str("shared");
  CFIndex retains = CFGetRetainCount(object);
  {
    // libquill's class answers for the name: its constructor attaches libquill to the registry.
    xhost::Object wrapper = xhost::Host::get().newObject("NSExceptionZVK");
    intptr_t offset = ExceptionDataOffset();
    ASSERT_EQ(offset, 80);
    *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(wrapper.get()) + offset) =
        objc_retain(object);
    RegisterInstance(object, wrapper.get());
    REALobject found = FindInstance(object);
    EXPECT_EQ(found, wrapper.get());
    host::REALUnlockObject(found);
  }
  EXPECT_EQ(CFDictionaryGetCount(registry_), 0) << "libquill removed the entry from the registry";
  EXPECT_EQ(FindInstance(object), nullptr);
  EXPECT_EQ(CFGetRetainCount(object), retains);
  NSSetUncaughtExceptionHandler(nullptr);
}

}  // namespace
}  // namespace coretest
