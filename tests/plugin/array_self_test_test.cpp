// The one-time array self-test: on a host whose array object has the documented layout it
// passes and string arrays are read from the element storage; on a host whose layout differs in
// one field, or whose array procedures are missing, it fails with the trace of the first check
// that failed, and every read goes through the host with the same results.
//
// Whether the storage is read directly shows when the host's direct-read entry for string
// arrays is withheld: the direct path still finds every element, the host path none.
#include <algorithm>

#include "plugin_fixture.h"
#include "xhost/arrays.h"

namespace {

constexpr const char *kSort =
    "NSStringArraySortZVK(texts() as string, options as integer) as string()";

// Every trace by which the self-test reports a failed check.
const char *const kFailureTraces[] = {
    "Failed to allocate array", "ubound failed",  "Index 0 failed",
    "Index 1 failed",           "Index 9 failed", "refCount wrong",
    "DimensionCount wrong",     "ubound wrong",   "data is nil",
};

struct HostCase {
  const char *name;
  xhost::ArrayLayout layout;
  double hostVersion;
  const char *withheld;  // an entry the host lacks, or nullptr
  const char *failure;   // the self-test's failure trace, or nullptr when it passes
};

const HostCase kHostCases[] = {
    {"Documented2019", xhost::ArrayLayout::Documented, 2019.0, nullptr, nullptr},
    {"Documented2020", xhost::ArrayLayout::Documented, 2020.99, nullptr, nullptr},
    {"Documented2021", xhost::ArrayLayout::Documented, 2021.0, nullptr, nullptr},
    {"ExtraReference", xhost::ArrayLayout::ExtraReference, 2019.0, nullptr,
     "ZVK Debug: refCount wrong 2"},
    {"DimensionsElsewhere2020", xhost::ArrayLayout::DimensionsElsewhere, 2020.0, nullptr,
     "ZVK Debug: DimensionCount wrong 0"},
    {"DimensionsElsewhere2021", xhost::ArrayLayout::DimensionsElsewhere, 2021.0, nullptr,
     "ZVK Debug: DimensionCount wrong 0"},
    // The other era's upper-bound field holds the element count there.
    {"OtherVersion2020", xhost::ArrayLayout::OtherVersion, 2020.99, nullptr,
     "ZVK Debug: ubound wrong 1235"},
    {"OtherVersion2021", xhost::ArrayLayout::OtherVersion, 2021.0, nullptr,
     "ZVK Debug: ubound wrong 1235"},
    {"NoIntegerReads", xhost::ArrayLayout::Documented, 2019.0, "PluginIntegerArrayGetProc",
     "ZVK Debug: Index 0 failed 0"},
    {"NoIntegerWrites", xhost::ArrayLayout::Documented, 2019.0, "PluginIntegerArraySetProc",
     "ZVK Debug: Index 0 failed 0"},
};

struct Param {
  HostCase host;
  bool directEntryWithheld;
};

void PrintTo(const Param &p, std::ostream *os) {
  *os << p.host.name << (p.directEntryWithheld ? " without RuntimeDirectReadStringArray" : "");
}

class ArraySelfTest : public PluginTest, public ::testing::WithParamInterface<Param> {
 protected:
  void configure(xhost::Config &config) override {
    const Param &p = GetParam();
    config.hostVersion = p.host.hostVersion;
    config.arrayLayout = p.host.layout;
    if (p.host.withheld) config.withheldEntries.insert(p.host.withheld);
    if (p.directEntryWithheld) config.withheldEntries.insert("RuntimeDirectReadStringArray");
  }
  void warmUp() override {
    host().newObject("NSPointZVK", "Constructor");
    host().setModuleProperty<RBBoolean>("Debugging", 1);
  }
  void TearDown() override {
    host().setModuleProperty<RBBoolean>("Debugging", 0);
    PluginTest::TearDown();
  }

  int linesContaining(const std::string &text) const {
    std::vector<std::string> lines = logLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

TEST_P(ArraySelfTest, RunsOnceAndDecidesThePath) {
  const Param &p = GetParam();
  bool passes = p.host.failure == nullptr;
  xhost::Array texts = xhost::Array::strings({"pear", "", "apple", "fig"});

  // Direct reads need no host entry; the host path without its entry finds no element.
  std::vector<std::string> expected{"apple", "fig", "pear"};
  if (!passes && p.directEntryWithheld) expected.clear();
  for (int round = 0; round < 2; ++round) {
    xhost::Array sorted = host().callGlobal<xhost::Array>(kSort, texts, int64_t{0});
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted.texts(), expected) << "round " << round;
  }

  // One self-test for the process, at the first element read, whatever its outcome.
  char testLine[64];
  std::snprintf(testLine, sizeof testLine, "ZVK Debug: TestArray %f", p.host.hostVersion);
  EXPECT_EQ(linesContaining("ZVK Debug: TestArray "), 1);
  EXPECT_EQ(linesContaining(testLine), 1) << testLine;
  for (const char *failure : kFailureTraces) {
    bool expectedHere =
        p.host.failure && std::string(p.host.failure).find(failure) != std::string::npos;
    EXPECT_EQ(linesContaining(std::string("ZVK Debug: ") + failure) > 0, expectedHere) << failure;
  }
  if (p.host.failure) {
    EXPECT_EQ(linesContaining(p.host.failure), 1) << p.host.failure;
  }
}

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (const HostCase &c : kHostCases) {
    params.push_back({c, false});
    params.push_back({c, true});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Hosts, ArraySelfTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param> &info) {
                           return std::string(info.param.host.name) +
                                  (info.param.directEntryWithheld ? "_NoDirectEntry" : "");
                         });

// Without the debug switch the self-test's outcome never reaches the log.
class QuietArraySelfTest : public PluginTest {
 protected:
  void configure(xhost::Config &config) override {
    config.arrayLayout = xhost::ArrayLayout::ExtraReference;
  }
};

TEST_F(QuietArraySelfTest, FailureIsNotLogged) {
  xhost::Array sorted =
      host().callGlobal<xhost::Array>(kSort, xhost::Array::strings({"b", "a"}), int64_t{0});
  EXPECT_EQ(sorted.texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(logged("TestArray"));
  EXPECT_FALSE(logged("refCount wrong"));
}

}  // namespace
