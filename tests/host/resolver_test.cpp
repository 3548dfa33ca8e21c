// The resolver: which entries it answers, as the configuration says.
#include <cstring>

#include "host_fixture.h"

namespace hosttest {
namespace {

class ResolverTest : public HostTest {};

// Every row the plugin may ask for has an implementation.
TEST_F(ResolverTest, AnswersEveryEntryPointRow) {
  std::vector<std::string> missing;
#define CHECK_ROW(op, entry, result, params) \
  if (!xhost::Host::resolve(entry)) missing.push_back(entry);
  RB_ENTRY_POINTS(CHECK_ROW)
#undef CHECK_ROW
  EXPECT_TRUE(missing.empty()) << "unanswered: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(host().unknownEntries().empty());
}

TEST_F(ResolverTest, UnknownEntryIsNullAndRecordedOnce) {
  EXPECT_EQ(xhost::Host::resolve("REALNoSuchEntry"), nullptr);
  EXPECT_EQ(xhost::Host::resolve("REALNoSuchEntry"), nullptr);
  EXPECT_EQ(host().unknownEntries(), std::vector<std::string>{"REALNoSuchEntry"});
}

TEST_F(ResolverTest, ReportsConfiguredVersionAndRuntimeFlag) {
  auto version = reinterpret_cast<REALGetRBVersionFn>(xhost::Host::resolve("REALGetRBVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 2019.0);
  EXPECT_EQ(api.REALinRuntime(), 0);
}

class OlderHostTest : public HostTest {
  void configure(xhost::Config &c) override {
    c.hostVersion = 2012.5;
    c.reportVersion = false;
    c.inRuntime = true;
    c.withheldEntries = {"PluginNewInstance", "RegisterPluginVersion"};
  }
};

// A withheld entry answers null and is not "unknown": the plugin asked for something the host
// deliberately lacks.
TEST_F(OlderHostTest, WithholdsVersionAndConfiguredEntries) {
  EXPECT_EQ(xhost::Host::resolve("REALGetRBVersion"), nullptr);
  EXPECT_EQ(xhost::Host::resolve("PluginNewInstance"), nullptr);
  EXPECT_EQ(xhost::Host::resolve("RegisterPluginVersion"), nullptr);
  EXPECT_NE(xhost::Host::resolve("REALLockObject"), nullptr);
  EXPECT_EQ(api.REALinRuntime(), 1);
  EXPECT_TRUE(host().unknownEntries().empty());
  // A plugin that cannot tell its version is recorded with version 0.
  EXPECT_EQ(loadCrafted().interfaceVersion, 0u);
}

// Each plugin's interface version is its own.
TEST_F(ResolverTest, RecordsInterfaceVersionPerPlugin) {
  gInterfaceVersion = 9;
  loadCrafted("first");
  gInterfaceVersion = 13;
  loadCrafted("second");
  ASSERT_EQ(host().plugins().size(), 2u);
  EXPECT_EQ(host().plugins()[0].path, "first");
  EXPECT_EQ(host().plugins()[0].interfaceVersion, 9u);
  EXPECT_EQ(host().plugins()[1].interfaceVersion, 13u);
  EXPECT_THROW(loadCrafted("first"), xhost::LoadError);
}

TEST_F(ResolverTest, RegistrationOutsidePluginMainStopsTheRun) {
  REALclassDefinition late = classDef("Late", nullptr, 0);
  EXPECT_DEATH(api.REALRegisterClass(&late), "PluginRegisterClass called outside REALPluginMain");
}

}  // namespace
}  // namespace hosttest
