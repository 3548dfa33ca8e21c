// The real plugin library loaded into the simulated host: what host code sees right after the
// start-up, before any class of the plugin is used, and what the first use of a class does.
#include <dlfcn.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "cocoa/cfdictionary.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "plugin_fixture.h"
#include "xhost/calls.h"

namespace {

// The file name of the library the installed uncaught-exception handler lies in; empty for none.
std::string InstalledHandlerImage() {
  Dl_info info{};
  const void *handler = reinterpret_cast<const void *>(NSGetUncaughtExceptionHandler());
  if (!handler || dladdr(handler, &info) == 0 || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  return path.substr(path.rfind('/') + 1);
}

// The fixture's default warm-up makes the plugin's Cocoa start-up run before the test.
using DefaultWarmUp = PluginTest;

TEST_F(DefaultWarmUp, RunsTheCocoaStartUp) {
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so");
}

// The first use of the library through a string constructor: the Cocoa start-up runs there as
// in the parameterless one, so the registry is attached and the uncaught-exception handler
// installed before the string is parsed.
struct FirstUse {
  const char *className;
  const char *text;  // handed to "Constructor(s as string)"; the same comes back from String
};

void PrintTo(const FirstUse &use, std::ostream *os) {
  *os << use.className << " \"" << use.text << '"';
}

class FirstUseByString : public PluginTest, public ::testing::WithParamInterface<FirstUse> {
 protected:
  void configure(xhost::Config &) override { setenv("ZVKDEBUG", "1", 1); }
  // Nothing of the plugin runs before the test; only the process's registry dictionary, which
  // lives as long as the process, is made here, by the class method every part offers.
  void warmUp() override {
    cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                        sel_registerName("GetInstancesDictionaryZVK"));
  }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    NSSetUncaughtExceptionHandler(nullptr);
    PluginTest::TearDown();
  }
};

TEST_P(FirstUseByString, RunsTheCocoaStartUp) {
  const FirstUse &use = GetParam();
  ASSERT_EQ(InstalledHandlerImage(), "");
  xhost::Object o =
      host().newObject(use.className, "Constructor(s as string)", xhost::String(use.text));
  EXPECT_EQ(InstalledHandlerImage(), "libquill.so");
  EXPECT_TRUE(logged("ZVK Debug: CocoaInit Quill"));
  EXPECT_TRUE(logged("ZVK Debug: GetInstancesDictionaryZVK found."))
      << ::testing::PrintToString(logLines());
  xhost::String text = o.call<xhost::String>("String as String");
  EXPECT_EQ(text.bytes(), use.text);
}

INSTANTIATE_TEST_SUITE_P(ValueClasses, FirstUseByString,
                         ::testing::Values(FirstUse{"NSPointZVK", "{1, 2}"},
                                           FirstUse{"NSSizeZVK", "{3, 4}"},
                                           FirstUse{"NSRectZVK", "{{1, 2}, {3, 4}}"},
                                           FirstUse{"NSRangeZVK", "{5, 6}"}),
                         [](const ::testing::TestParamInfo<FirstUse> &info) {
                           return std::string(info.param.className);
                         });

// A host that gets the global module: Debugging is the module's hidden property.
class ModuleHost : public PluginTest {
 protected:
  void configure(xhost::Config &config) override { config.hostVersion = 2013.04; }
};

TEST_F(ModuleHost, DebuggingPropertyFollowsHostCode) {
  EXPECT_EQ(host().moduleProperty<RBBoolean>("Debugging"), 0);
  host().setModuleProperty<RBBoolean>("Debugging", 1);
  EXPECT_NE(host().moduleProperty<RBBoolean>("Debugging"), 0);
  // Any non-zero byte switches it on; only 0 switches it off.
  host().setModuleProperty<RBBoolean>("Debugging", 0x80);
  EXPECT_NE(host().moduleProperty<RBBoolean>("Debugging"), 0);
  host().setModuleProperty<RBBoolean>("Debugging", 0);
  EXPECT_EQ(host().moduleProperty<RBBoolean>("Debugging"), 0);
}

class ModuleHostWithDebugEnv : public ModuleHost {
 protected:
  void configure(xhost::Config &config) override {
    ModuleHost::configure(config);
    setenv("ZVKDEBUG", "yes", 1);
  }
  void TearDown() override {
    unsetenv("ZVKDEBUG");
    ModuleHost::TearDown();
  }
};

TEST_F(ModuleHostWithDebugEnv, DebuggingReadsTrueRightAfterStartUp) {
  EXPECT_NE(host().moduleProperty<RBBoolean>("Debugging"), 0);
  EXPECT_TRUE(logged("Loading Quill in Xojo 2013.04 and plugin SDK version 13..."));
}

// Hosts from 3000.0 on get the global functions one by one: there is no module, so the module
// property is not there for host code.
class NoModuleHost : public PluginTest {
 protected:
  void configure(xhost::Config &config) override { config.hostVersion = 3000.0; }
};

TEST_F(NoModuleHost, NoModulePropertyWithoutAModule) {
  EXPECT_TRUE(plugin().modules.empty());
  EXPECT_EQ(plugin().interfaceVersion, 13u);
  EXPECT_THROW(host().moduleProperty<RBBoolean>("Debugging"), xhost::CallError);
}

}  // namespace
