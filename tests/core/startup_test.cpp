// startup_test.cpp: REALPluginMain in the simulated host, one start-up per test: what the host
// is told and given for each kind of host, the debug switch and the load line, the module and
// the one-by-one way.
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "classes/geometry/global_module.h"
#include "core_fixture.h"
#include "plugin/class_list.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// The class table ends with a null entry, so the expected count follows the library's own table
// and needs no change here when a class is added.
size_t ClassCount() {
  size_t n = 0;
  while (classDefinitions[n]) ++n;
  return n;
}

// One row of the host table: the host version goes in, and the interface version and the way of
// registering global functions are what the start-up must make of it.
struct HostKind {
  const char *name;
  double hostVersion;
  uint32_t interfaceVersion;
  bool module;  // the global functions as one module
};

// GoogleTest finds this overload by argument type and prints the version in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const HostKind &kind, std::ostream *out) {
  *out << "host version " << kind.hostVersion;
}

class StartupPerHost : public HostedCoreTest, public ::testing::WithParamInterface<HostKind> {};

TEST_P(StartupPerHost, InterfaceVersionAndRegistrationWay) {
  const HostKind &kind = GetParam();
  unsetenv("ZVKDEBUG");
  // The version has to be in the config before StartPlugin, because the start-up chooses its
  // interface version and registration way from it.
  config.hostVersion = kind.hostVersion;
  const xhost::LoadedPlugin &plugin = StartPlugin();

  EXPECT_EQ(rbversion_rbversion, kind.hostVersion);
  EXPECT_EQ(CurrentREALControlVersion, kind.interfaceVersion);
  EXPECT_EQ(plugin.interfaceVersion, kind.interfaceVersion);
  EXPECT_STREQ(gpartname, "Quill");
  EXPECT_EQ(plugin.classes.size(), ClassCount());
  if (kind.module) {
    ASSERT_EQ(plugin.modules.size(), 1u);
    // Compares addresses: the host holds the library's own module record, so the checks on
    // NewModule below describe what the host was given.
    EXPECT_EQ(plugin.modules[0], NewModule);
    EXPECT_EQ(NewModule->version, kind.interfaceVersion);
    EXPECT_EQ(NewModule->methodCount, globalMethods.size());
    EXPECT_TRUE(plugin.globalMethods.empty());
  } else {
    EXPECT_TRUE(plugin.modules.empty());
    EXPECT_EQ(NewModule, nullptr);
    EXPECT_EQ(plugin.globalMethods.size(), globalMethods.size());
  }
  // With ZVKDEBUG unset, a start-up leaves no line in the log, whichever way it registered.
  EXPECT_EQ(TakeLog(), Lines{});
}

// The rows sit on both sides of each switch. Host 2012.99 still registers functions one by one and
// 2013.0 is the first with a module; 2999.99 still has the module, while 3000.0 goes back to one
// by one though its interface version stays 13.
INSTANTIATE_TEST_SUITE_P(
    Hosts, StartupPerHost,
    ::testing::Values(
        HostKind{"Host0", 0, 9, false}, HostKind{"Host2011_5", 2011.5, 9, false},
        HostKind{"Host2012_0", 2012.0, 10, false}, HostKind{"Host2012_99", 2012.99, 10, false},
        HostKind{"Host2013_0", 2013.0, 11, true}, HostKind{"Host2013_03", 2013.03, 12, true},
        HostKind{"Host2013_04", 2013.04, 13, true}, HostKind{"Host2019_0", 2019.0, 13, true},
        HostKind{"Host2020_02", 2020.02, 13, true}, HostKind{"Host2999_99", 2999.99, 13, true},
        HostKind{"Host3000_0", 3000.0, 13, false}),
    [](const ::testing::TestParamInfo<HostKind> &info) { return std::string(info.param.name); });

class Startup : public HostedCoreTest {};

// The property is the host's view of DebuggingEnabled: the test writes it through the host and
// reads the C++ flag, so getter and setter are both exercised.
TEST_F(Startup, ModuleCarriesTheHiddenDebuggingProperty) {
  unsetenv("ZVKDEBUG");
  config.hostVersion = 2019.0;
  const xhost::LoadedPlugin &plugin = StartPlugin();
  ASSERT_EQ(plugin.modules.size(), 1u);
  const REALmoduleDefinition *m = plugin.modules[0];
  EXPECT_STREQ(m->name, "QuillGlobalsZVK");
  EXPECT_EQ(m->flags, 4u);
  EXPECT_EQ(m->version, 13u);
  ASSERT_EQ(m->propertyCount, 1u);
  const REALproperty &debugging = m->properties[0];
  EXPECT_STREQ(debugging.name, "Debugging");
  EXPECT_STREQ(debugging.type, "Boolean");
  EXPECT_EQ(debugging.flags, 0x26u);
  ASSERT_EQ(debugging.attributeCount, 1);
  EXPECT_STREQ(debugging.attributes[0].name, "Hidden");
  EXPECT_STREQ(debugging.attributes[0].value, "");

  // Host code switches the debug log through the property.
  xhost::Host &host = xhost::Host::get();
  EXPECT_EQ(host.moduleProperty<RBBoolean>("Debugging"), 0);
  host.setModuleProperty<RBBoolean>("Debugging", 1);
  EXPECT_TRUE(DebuggingEnabled);
  // True is checked as nonzero rather than as 1, so the getter may return another nonzero value.
  EXPECT_NE(host.moduleProperty<RBBoolean>("Debugging"), 0);
  host.setModuleProperty<RBBoolean>("Debugging", 0);
  EXPECT_FALSE(DebuggingEnabled);
}

// One start-up with its environment value, the kind of host, and the exact log lines it must
// leave.
struct DebugCase {
  const char *name;
  const char *zvkdebug;  // nullptr: not set
  bool inRuntime;
  // Takes REALinRuntime away from the host, so the library cannot ask whether it runs in a built
  // application.
  bool withholdInRuntime;
  Lines expected;
};

void PrintTo(const DebugCase &c, std::ostream *out) {
  *out << "ZVKDEBUG " << (c.zvkdebug ? c.zvkdebug : "unset") << (c.inRuntime ? ", built" : ", IDE")
       << (c.withholdInRuntime ? ", no REALinRuntime" : "");
}

class StartupDebugSwitch : public HostedCoreTest,
                           public ::testing::WithParamInterface<DebugCase> {};

TEST_P(StartupDebugSwitch, LoadLineInTheIDE) {
  const DebugCase &c = GetParam();
  // The environment belongs to the whole process, so the unset case removes the variable
  // explicitly; otherwise a value from an earlier test would still be there.
  if (c.zvkdebug)
    setenv("ZVKDEBUG", c.zvkdebug, 1);
  else
    unsetenv("ZVKDEBUG");
  config.hostVersion = 2013.03;
  config.inRuntime = c.inRuntime;
  if (c.withholdInRuntime) config.withheldEntries.insert("REALinRuntime");
  StartPlugin();
  EXPECT_EQ(TakeLog(), c.expected);
  // Comparing with "yes" alone is enough because the table uses only "yes", "on" and unset, and
  // "on" does not switch the log on.
  EXPECT_EQ(DebuggingEnabled, c.zvkdebug != nullptr && std::string(c.zvkdebug) == "yes");
}

// Host version 2013.03 maps to interface version 12, which is why these two numbers appear
// together in the line.
const char kLoadLine[] = "Loading Quill in Xojo 2013.03 and plugin SDK version 12...";

// The load line needs the switch on and no answer that this is a built application. The third row
// sets inRuntime but withholds the entry, and the line still appears, so a missing entry counts as
// the IDE.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupDebugSwitch,
    ::testing::Values(DebugCase{"OnInTheIDE", "yes", false, false, {kLoadLine}},
                      DebugCase{"OnInABuiltApplication", "yes", true, false, {}},
                      DebugCase{"OnWithoutInRuntimeEntry", "yes", true, true, {kLoadLine}},
                      DebugCase{"OffInTheIDE", "on", false, false, {}},
                      DebugCase{"UnsetInTheIDE", nullptr, false, false, {}}),
    [](const ::testing::TestParamInfo<DebugCase> &info) { return std::string(info.param.name); });

TEST_F(Startup, DebugSwitchReadsTrueRightAfterStartUp) {
  setenv("ZVKDEBUG", "YES", 1);
  config.hostVersion = 2019.0;
  StartPlugin();
  EXPECT_NE(xhost::Host::get().moduleProperty<RBBoolean>("Debugging"), 0);
}

// The lambda drops the host's resolver and passes null. The version then stays 0, which still maps
// to interface version 9, but the host's own record stays 0 because it was never told.
TEST_F(Startup, NullResolverRegistersNothing) {
  unsetenv("ZVKDEBUG");
  const xhost::LoadedPlugin &plugin = Start([](REALresolver) { REALPluginMain(nullptr); });
  EXPECT_EQ(gResolver, nullptr);
  EXPECT_EQ(rbversion_rbversion, 0);
  EXPECT_EQ(CurrentREALControlVersion, 9u);
  EXPECT_EQ(gpartname, nullptr);
  EXPECT_EQ(NewModule, nullptr);
  EXPECT_EQ(plugin.interfaceVersion, 0u);
  EXPECT_TRUE(plugin.classes.empty());
  EXPECT_TRUE(plugin.modules.empty());
  EXPECT_TRUE(plugin.globalMethods.empty());
  EXPECT_EQ(TakeLog(), Lines{});
}

// A host that gives no version leaves rbversion_rbversion at 0, so it ends like the Host0 row:
// interface version 9, the classes registered, and global functions one by one.
TEST_F(Startup, HostWithoutVersionIsTreatedAsTheOldest) {
  unsetenv("ZVKDEBUG");
  config.reportVersion = false;
  const xhost::LoadedPlugin &plugin = StartPlugin();
  EXPECT_EQ(rbversion_rbversion, 0);
  EXPECT_EQ(plugin.interfaceVersion, 9u);
  EXPECT_EQ(plugin.classes.size(), ClassCount());
  EXPECT_TRUE(plugin.modules.empty());
  EXPECT_EQ(plugin.globalMethods.size(), globalMethods.size());
}

// The library still works out version 13 and builds its module; only the handing over drops out,
// so the host's record shows version 0 and no modules.
TEST_F(Startup, HostWithoutModuleRegistrationIsSkipped) {
  unsetenv("ZVKDEBUG");
  config.hostVersion = 2019.0;
  config.withheldEntries = {"PluginRegisterModule", "RegisterPluginVersion"};
  const xhost::LoadedPlugin &plugin = StartPlugin();
  EXPECT_EQ(CurrentREALControlVersion, 13u);
  EXPECT_EQ(plugin.interfaceVersion, 0u);
  EXPECT_TRUE(plugin.modules.empty());
  ASSERT_NE(NewModule, nullptr);
  EXPECT_STREQ(NewModule->name, "QuillGlobalsZVK");
}

// The module and the one-by-one way hand the host records it can call through.
int64_t Twice(int64_t x) {
  return 2 * x;
}
double Half(double x) {
  return x / 2;
}
// The function pointers are stored as void *, so nothing checks them against the declaration text;
// each text must agree with its C++ signature. The tests below look the functions up by the same
// text.
REALmethodDefinition gTestFunctions[2] = {
    {reinterpret_cast<void *>(&Twice), nullptr, "Twice(x as Integer) as Integer", 4, 0, 0, nullptr},
    {reinterpret_cast<void *>(&Half), nullptr, "Half(x as Double) as Double", 4, 0, 0, nullptr},
};

// Sets by hand the state the registration calls rely on, without running REALPluginMain, so that
// only the test's functions get registered. Version 2019.0 gives interface version 13.
void StartAt2019(REALresolver resolver) {
  gResolver = resolver;
  rbversion_rbversion = 2019.0;
  CurrentREALControlVersion = InterfaceVersionFor(rbversion_rbversion);
  gpartname = "Quill";
}

TEST_F(Startup, HostCallsGlobalFunctionsOfTheModule) {
  const xhost::LoadedPlugin &plugin = Start([](REALresolver resolver) {
    StartAt2019(resolver);
    RegisterGlobalModule(gTestFunctions);
  });
  ASSERT_EQ(plugin.modules.size(), 1u);
  xhost::Host &host = xhost::Host::get();
  // The braces make the argument a 64-bit integer, as Twice takes; a bare 21 would be an int.
  EXPECT_EQ(host.callGlobal<int64_t>("Twice(x as Integer) as Integer", int64_t{21}), 42);
  EXPECT_EQ(host.callGlobal<double>("Half(x as Double) as Double", 3.0), 1.5);
  EXPECT_EQ(TakeLog(), Lines{});
}

// Calls the one-by-one registration directly, although a 2019 host would normally get the module,
// so this way is tested apart from the version choice.
TEST_F(Startup, HostCallsGlobalFunctionsRegisteredOneByOne) {
  const xhost::LoadedPlugin &plugin = Start([](REALresolver resolver) {
    StartAt2019(resolver);
    RegisterGlobalMethods(gTestFunctions);
  });
  ASSERT_EQ(plugin.globalMethods.size(), 2u);
  EXPECT_TRUE(plugin.modules.empty());
  xhost::Host &host = xhost::Host::get();
  EXPECT_EQ(host.callGlobal<int64_t>("Twice(x as Integer) as Integer", int64_t{-4}), -8);
  EXPECT_EQ(host.callGlobal<double>("Half(x as Double) as Double", 1.0), 0.5);
}

}  // namespace
}  // namespace coretest
