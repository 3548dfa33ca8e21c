// core_fixture.cpp: the fake host and the two fixtures.
#include "core_fixture.h"

#include <cstring>

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"

namespace coretest {

// SetUp points gResolver at FakeResolve, which hands out the Record functions below, and these
// append the definitions they are given to this one static record. Tests read it after the call
// under test, and CoreTest::SetUp empties it, so nothing carries over from one test to the next.
// It holds plain pointers, so a definition has to stay alive until the test has looked at it.
Registrations &registered() {
  static Registrations r;
  return r;
}

namespace {

void RecordClass(REALclassDefinition *d) {
  registered().classes.push_back(d);
}
void RecordModule(REALmoduleDefinition *m) {
  registered().modules.push_back(m);
}
void RecordMethod(REALmethodDefinition *m) {
  registered().methods.push_back(m);
}

}  // namespace

void *FakeResolve(const char *entryName) {
  if (std::strcmp(entryName, "PluginRegisterClass") == 0)
    return reinterpret_cast<void *>(&RecordClass);
  if (std::strcmp(entryName, "PluginRegisterModule") == 0)
    return reinterpret_cast<void *>(&RecordModule);
  if (std::strcmp(entryName, "PluginRegisterMethod") == 0)
    return reinterpret_cast<void *>(&RecordMethod);
  return nullptr;
}

std::vector<std::string> TakeLog() {
  // The lines are copied out before the capture is cleared, so a loop over cases can call this
  // once per case and see only that case's lines.
  std::vector<std::string> lines = cocoa::testing::captured_log();
  cocoa::testing::clear_captured_log();
  return lines;
}

void CoreTest::SetUp() {
  cocoa::testing::capture_log(true);
  cocoa::testing::clear_captured_log();
  registered() = {};
  gResolver = &FakeResolve;
  rbversion_rbversion = 2019.0;
  // Derived from the host version set just above, so the two agree. A test that needs another
  // interface version overwrites this after SetUp.
  CurrentREALControlVersion = InterfaceVersionFor(rbversion_rbversion);
  gpartname = "Quill";
  // Tests switch this on and TearDown leaves it as it is, so it is reset here.
  DebuggingEnabled = false;
}

void CoreTest::TearDown() {
  cocoa::testing::capture_log(false);
}

void HostedCoreTest::SetUp() {
  cocoa::testing::capture_log(true);
  cocoa::testing::clear_captured_log();
  // Taken before any host is started, so that TearDown reports Cocoa objects beyond those that
  // already lived.
  cocoaBaseline_ = cocoa::testing::live_baseline();
}

const xhost::LoadedPlugin &HostedCoreTest::Start(REALPluginMainFn main) {
  started_ = true;
  // config is handed over here, so a test has to change it before this call.
  return xhost::Host::start(config).loadStatic("quill_core", main);
}

const xhost::LoadedPlugin &HostedCoreTest::StartPlugin() {
  return Start(&REALPluginMain);
}

void HostedCoreTest::TearDown() {
  // A test that never called Start has no host whose balance could be asked for.
  if (started_) {
    xhost::Balance balance = xhost::Host::get().balance();
    EXPECT_TRUE(balance.clean()) << "host values left alive: " << balance.text();
  }
  std::vector<std::string> cocoaAlive = cocoa::testing::alive_beyond(cocoaBaseline_);
  EXPECT_TRUE(cocoaAlive.empty()) << "Cocoa objects left alive: "
                                  << ::testing::PrintToString(cocoaAlive);
  cocoa::testing::capture_log(false);
}

}  // namespace coretest
