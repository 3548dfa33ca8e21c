// The real plugin library loaded into the simulated host: what host code sees right after the
// start-up, before any class of the plugin is used.
#include <cstdlib>

#include "plugin_fixture.h"
#include "xhost/calls.h"

namespace {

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
