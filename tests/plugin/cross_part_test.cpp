// Two parts of the family in one process: the plugin and its second copy (loadTwin) share one
// registry, one ZVKREALobjectWrapper class and one installation of the uncaught-exception
// handler, because each asks the class NSException for them and the run time answers with the
// implementation added first.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "exception_support.h"

namespace exceptiontest {
namespace {

std::string ImageOf(IMP imp) {
  Dl_info info{};
  if (!imp || dladdr(reinterpret_cast<const void *>(imp), &info) == 0 || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  return path.substr(path.rfind('/') + 1);
}
void ForeignHandler(id) {}

class CrossPart : public ExceptionTest {
 protected:
  void configure(xhost::Config &) override { setenv("ZVKDEBUG", "1", 1); }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    ExceptionTest::TearDown();
  }
  // Runs a class constructor or destructor of the second copy on o, as the host runs them.
  void RunTwins(void (*REALclassDefinition::*which)(REALobject), const xhost::Object &o) {
    REALclassDefinition *d = ClassRecord(*twin_, "NSExceptionZVK");
    ASSERT_NE(d, nullptr);
    xhost::detail::CallScope scope;
    (d->*which)(o.get());
    scope.raisePending();
  }
  CFMutableDictionaryRef Registry() {
    return cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                               Sel("GetInstancesDictionaryZVK"));
  }
  // An NSExceptionZVK whose handle is object (retained), entered in the registry directly, as
  // a factory of any part would enter its wrapper.
  xhost::Object RegisteredWrapper(id object) {
    xhost::Object w = host().newObject("NSExceptionZVK");
    *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(w.get()) + 80) = objc_retain(object);
    CFDictionarySetValue(Registry(), object, w.get());
    return w;
  }
  const xhost::LoadedPlugin *twin_ = nullptr;
};

TEST_F(CrossPart, TheFirstPartsServicesAnswerForTheProcess) {
  twin_ = &loadTwin();
  EXPECT_EQ(twin_->duplicateClasses.size(), plugin().classes.size());
  Class nsexception = objc_getClass("NSException");
  for (const char *selector :
       {"GetInstancesDictionaryZVK", "PrepareNSExceptionZVK", "NewNSExceptionZVK:"})
    EXPECT_EQ(ImageOf(method_getImplementation(class_getClassMethod(nsexception, Sel(selector)))),
              "libquill.so")
        << selector;
  Class wrapper = objc_getClass("ZVKREALobjectWrapper");
  EXPECT_EQ(ImageOf(method_getImplementation(class_getClassMethod(wrapper, Sel("wrap:")))),
            "libquill.so");
  EXPECT_EQ(ImageOf(method_getImplementation(class_getInstanceMethod(wrapper, Sel("dealloc")))),
            "libquill.so");
}

// The second part's start-up attaches to the registry and asks for the handler, which the
// process already has: it is not installed a second time.
TEST_F(CrossPart, TheSecondPartsStartUpAttachesAndInstallsNoSecondHandler) {
  twin_ = &loadTwin();
  NSSetUncaughtExceptionHandler(&ForeignHandler);
  clearLog();
  xhost::Object any = host().newObject("NSExceptionZVK");
  clearLog();
  RunTwins(&REALclassDefinition::constructor, any);
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "ZVK Debug: NSExceptionConstructor",
                            "ZVK Debug: CocoaInit Quill",
                            "ZVK Debug: GetInstancesDictionaryZVK found.",
                            "ZVK Debug: Initialize Exceptions...",
                            "ZVK Debug: Init",
                        }));
  EXPECT_EQ(NSGetUncaughtExceptionHandler(), &ForeignHandler);
  NSSetUncaughtExceptionHandler(nullptr);
}

// A wrapper entered in the registry is found by either part's unregistering step: both parts
// hold the one dictionary. Each removes the entry that names its wrapper and releases the
// handle once.
TEST_F(CrossPart, BothPartsFindAWrapperInTheOneRegistry) {
  twin_ = &loadTwin();
  xhost::Object any = host().newObject("NSExceptionZVK");
  RunTwins(&REALclassDefinition::constructor, any);  // the second part attaches
  id object = Str("shared");
  CFIndex retains = CFGetRetainCount(object);
  {
    xhost::Object w = RegisteredWrapper(object);
    EXPECT_EQ(CFDictionaryGetValue(Registry(), object), w.get());
  }  // the first part's destructor
  EXPECT_EQ(CFDictionaryGetValue(Registry(), object), nullptr);
  EXPECT_EQ(CFGetRetainCount(object), retains);
  {
    xhost::Object w = RegisteredWrapper(object);
    RunTwins(&REALclassDefinition::destructor, w);  // the second part's step
    EXPECT_EQ(CFDictionaryGetValue(Registry(), object), nullptr);
    EXPECT_EQ(CFGetRetainCount(object), retains);
  }  // the handle is nil now: the first part's destructor releases nothing more
  EXPECT_EQ(CFGetRetainCount(object), retains);
  EXPECT_EQ(CFDictionaryGetCount(Registry()), 0);
}

}  // namespace
}  // namespace exceptiontest
