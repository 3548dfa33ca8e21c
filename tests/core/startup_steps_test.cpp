// startup_steps_test.cpp: the steps of the start-up that decide something on their own: the
// interface version per host version, the debug switch from ZVKDEBUG, the part-name warning,
// the delegate stripping for older hosts.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "plugin/diagnostics.h"
#include "plugin/startup.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

class StartupSteps : public CoreTest {};

TEST_F(StartupSteps, InterfaceVersionPerHostVersion) {
  const struct {
    double hostVersion;
    uint32_t expected;
  } cases[] = {
      {0, 9},
      {2011.5, 9},
      {std::nextafter(2012.0, 0.0), 9},
      {2012.0, 10},
      {2012.99, 10},
      {std::nextafter(2013.0, 0.0), 10},
      {2013.0, 11},
      {std::nextafter(2013.03, 0.0), 11},
      {2013.03, 12},
      {std::nextafter(2013.04, 0.0), 12},
      {2013.04, 13},
      {2019.0, 13},
      {2020.02, 13},
      {3000.0, 13},
  };
  for (const auto &c : cases)
    EXPECT_EQ(InterfaceVersionFor(c.hostVersion), c.expected)
        << "host version " << std::to_string(c.hostVersion);
}

TEST_F(StartupSteps, DebugSwitchFromTheEnvironment) {
  const struct {
    const char *value;  // nullptr: not set
    bool expected;
  } cases[] = {
      {"1", true},     {"true", true}, {"TRUE", true}, {"tRuE", true},   {"yes", true},
      {"YES", true},   {"Yes", true},  {"on", false},  {"2", false},     {"", false},
      {"yes ", false}, {"10", false},  {"no", false},  {nullptr, false},
  };
  for (const auto &c : cases) {
    if (c.value)
      setenv("ZVKDEBUG", c.value, 1);
    else
      unsetenv("ZVKDEBUG");
    DebuggingEnabled = false;
    ReadDebugSwitch();
    EXPECT_EQ(DebuggingEnabled, c.expected)
        << "ZVKDEBUG=\"" << (c.value ? c.value : "(unset)") << "\"";
  }
  // A value that does not switch the log on leaves it as it was.
  setenv("ZVKDEBUG", "off", 1);
  DebuggingEnabled = true;
  ReadDebugSwitch();
  EXPECT_TRUE(DebuggingEnabled);
  EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(StartupSteps, EveryBlankInThePartNameIsReported) {
  WarnAboutBlanks("Quill");
  EXPECT_EQ(TakeLog(), Lines{});
  WarnAboutBlanks("Quill  Two");
  const std::string line = "ZVK Debug: Warning: plugin name containts space character Quill  Two";
  EXPECT_EQ(TakeLog(), (Lines{line, line}));
}

TEST_F(StartupSteps, OlderHostsLoseTheDelegateTakingSharedMethod) {
  REALmethodDefinition shared[7] = {};
  REALdelegate delegates[1] = {
      {"NSComparatorDelegateZVK(a as Variant) as Integer", 4, 0, 0, nullptr}};
  REALclassDefinition d = {};
  d.name = "SortZVK";
  d.sharedMethods = shared;
  d.sharedMethodCount = 7;
  d.delegates = delegates;
  d.delegateCount = 1;
  StripDelegateSupport(&d);
  EXPECT_EQ(d.sharedMethods, shared);
  EXPECT_EQ(d.sharedMethodCount, 6);
  EXPECT_EQ(d.delegates, nullptr);
  EXPECT_EQ(d.delegateCount, 0);
  StripDelegateSupport(nullptr);  // no such class in the library: nothing to strip
}

}  // namespace
}  // namespace coretest
