// core_fixture.h: the two small fixtures of the plugin-core tests.
//
// CoreTest drives the definition checks against a fake host: a resolver that answers only the
// registration entries and records what they were handed. HostedCoreTest starts the simulated
// host and runs quill_core's start-up (or a test's own start-up function) through it, and checks
// at the end that no host object, host string or Cocoa object was left alive.
//
// Both capture the log: every NSLog line, without its banner.
#ifndef QUILL_TESTS_CORE_FIXTURE_H
#define QUILL_TESTS_CORE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocoa/testing.h"
#include "rb_abi.h"
#include "xhost/host.h"

namespace coretest {

// What the fake host was handed, in order.
struct Registrations {
  std::vector<REALclassDefinition *> classes;
  std::vector<REALmoduleDefinition *> modules;
  std::vector<REALmethodDefinition *> methods;
};
Registrations &registered();

// Answers "PluginRegisterClass", "PluginRegisterModule" and "PluginRegisterMethod"; null for
// every other entry.
void *FakeResolve(const char *entryName);

// The log lines written since the last call (or since the fixture started).
std::vector<std::string> TakeLog();

class CoreTest : public ::testing::Test {
 protected:
  // The fake host at version 2019.0 (interface version 13), part name set, log captured.
  void SetUp() override;
  void TearDown() override;
};

class HostedCoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulated host with `config` and runs main as the plugin's REALPluginMain.
  const xhost::LoadedPlugin &Start(REALPluginMainFn main);
  const xhost::LoadedPlugin &StartPlugin();  // quill_core's REALPluginMain

  xhost::Config config;

 private:
  bool started_ = false;
  cocoa::testing::Baseline cocoaBaseline_;
};

}  // namespace coretest

#endif  // QUILL_TESTS_CORE_FIXTURE_H
