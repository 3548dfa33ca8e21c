// plugin_fixture.cpp: see plugin_fixture.h.
#include "plugin_fixture.h"

#include "cocoa/objc.h"

// Brackets one test between the start of a host and a leak check. SetUp records the load log, the
// live Cocoa objects and the count of unpooled autoreleases, and TearDown compares the last two
// with the state it finds. The log queries join the saved load lines with what the capture holds
// at that moment.
void PluginTest::warmUp() {
  // A point's parameterless constructor runs the Cocoa start-up. (The value classes have no
  // class constructor: New alone runs nothing of the plugin.)
  try {
    host().newObject("NSPointZVK", "Constructor");
  } catch (const xhost::CallError &) {
    // A host without the class (withheld): nothing to warm up.
  }
}

void PluginTest::SetUp() {
  xhost::Config config;
  configure(config);
  host_ = &xhost::Host::start(config);
  // Capture begins before the load so that the load lines are caught; they are saved before
  // warmUp, whose own lines the second clear drops.
  cocoa::testing::capture_log(true);
  cocoa::testing::clear_captured_log();
  plugin_ = &host_->load(QUILL_PLUGIN_PATH);
  loadLines_ = cocoa::testing::captured_log();
  warmUp();
  cocoa::testing::clear_captured_log();
  cocoaBaseline_ = cocoa::testing::live_baseline();
  unpooledAtBaseline_ = cocoa::testing::autoreleased_without_pool();
  pool_ = objc_autoreleasePoolPush();
}

void PluginTest::TearDown() {
  // The pool is popped before the counts are taken, as objects still waiting in it would show up
  // as alive.
  if (pool_) objc_autoreleasePoolPop(pool_);
  pool_ = nullptr;
  std::vector<std::string> cocoaAlive = cocoa::testing::alive_beyond(cocoaBaseline_);
  EXPECT_TRUE(cocoaAlive.empty())
      << "Cocoa objects alive beyond the baseline (+N) or released once too often (-N): "
      << ::testing::PrintToString(cocoaAlive);
  EXPECT_EQ(cocoa::testing::autoreleased_without_pool(), unpooledAtBaseline_)
      << "objects were autoreleased with no pool in place";
  xhost::Balance balance = host_->balance();
  EXPECT_TRUE(balance.clean()) << "host objects and strings left alive: " << balance.text();
  cocoa::testing::capture_log(false);
}

const xhost::LoadedPlugin &PluginTest::loadTwin() {
  return host_->load(QUILL_TWIN_PLUGIN_PATH);
}

std::vector<std::string> PluginTest::logLines() const {
  std::vector<std::string> lines = loadLines_;
  for (std::string &line : cocoa::testing::captured_log()) lines.push_back(std::move(line));
  return lines;
}

void PluginTest::clearLog() {
  loadLines_.clear();
  cocoa::testing::clear_captured_log();
}

bool PluginTest::logged(const std::string &text) const {
  for (const std::string &line : logLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}
