// log_test.cpp: LogMessageX and the Debugging switch.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "plugin/diagnostics.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// The tests call LogMessageX directly and compare the captured lines. They cover printf-style
// formatting, the cut at the buffer's end and the switch, which LogMessageX itself does not
// consult.
class Log : public CoreTest {};

TEST_F(Log, FormatsOneLinePerCall) {
  LogMessageX("%s%s %p, %p", kDebugPrefix, "Pair", reinterpret_cast<void *>(0x10),
              reinterpret_cast<void *>(0x20));
  LogMessageX("%s%s %lld, %u, %f", kDebugPrefix, "Numbers", -5LL, 7u, 0.5);
  LogMessageX("no arguments");
  EXPECT_EQ(TakeLog(), (Lines{"ZVK Debug: Pair 0x10, 0x20", "ZVK Debug: Numbers -5, 7, 0.500000",
                              "no arguments"}));
}

TEST_F(Log, LongLinesAreCutToTheBuffer) {
  // Lengths on both sides of the limit: 4095 characters pass whole, and 4096 already loses one.
  // Longer text is cut to 4095 and still gives a single line.
  const struct {
    size_t length;
    size_t expected;
  } cases[] = {{4094, 4094}, {4095, 4095}, {4096, 4095}, {10000, 4095}};
  for (const auto &c : cases) {
    const std::string text(c.length, 'x');
    LogMessageX("%s", text.c_str());
    Lines lines = TakeLog();
    ASSERT_EQ(lines.size(), 1u) << "length " << c.length;
    EXPECT_EQ(lines[0], std::string(c.expected, 'x')) << "length " << c.length;
  }
}

// The log is written whatever the switch; the switch is for the callers of traces.
TEST_F(Log, DebuggingSwitchAndItsAccessors) {
  EXPECT_EQ(getDebugging(), 0);
  const struct {
    RBBoolean value;
    bool expected;
  } cases[] = {{1, true}, {0, false}, {2, true}, {0xFF, true}, {0, false}};
  // Any value but 0 counts as true, also 2 and 0xFF, where a look at the lowest bit or a
  // comparison with 1 would fail. The last case is 0, so the switch is off for the message below
  // the loop.
  for (const auto &c : cases) {
    setDebugging(c.value);
    EXPECT_EQ(DebuggingEnabled, c.expected) << "setDebugging(" << int{c.value} << ")";
    EXPECT_EQ(getDebugging() != 0, c.expected);
  }
  LogMessageX("written while off");
  EXPECT_EQ(TakeLog(), Lines{"written while off"});
}

}  // namespace
}  // namespace coretest
