// plugin_fixture.h: the built plugin library loaded into a fresh simulated host, one per test
// process.
//
// SetUp starts the host with configure()'s settings, captures NSLog lines, loads the plugin,
// lets the plugin make its process-wide Cocoa state (warmUp), then takes the Cocoa baseline and
// pushes an autorelease pool. TearDown pops the pool and fails the test when a host object, a
// host string or a Cocoa object is still alive beyond what existed at the baseline, or a Cocoa
// object of the baseline was released once too often. Host objects or strings that the plugin
// releases once too often stop the run at once, naming the class.
//
// Keep handles (xhost::Object, xhost::String, HostException) in the test body: a handle that
// outlives TearDown, such as a fixture member, counts as a leak.
#ifndef TESTS_SUPPORT_PLUGIN_FIXTURE_H
#define TESTS_SUPPORT_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocoa/testing.h"
#include "xhost/host.h"

class PluginTest : public ::testing::Test {
 protected:
  // Change the host before it starts: its version, withheld entries or classes.
  virtual void configure(xhost::Config &config) { (void)config; }
  // Runs once after loading, before the baseline: makes the plugin's one-time Cocoa state
  // (CocoaInit's registry and handler) exist, so that it does not count as a leak. The default
  // makes and drops one NSPointZVK with its parameterless Constructor, which runs the start-up.
  // A test of that one-time start-up overrides this with nothing.
  virtual void warmUp();

  void SetUp() override;
  void TearDown() override;

  xhost::Host &host() { return *host_; }
  const xhost::LoadedPlugin &plugin() { return *plugin_; }
  // Loads the second copy of the plugin (another part of the family) into the same host.
  const xhost::LoadedPlugin &loadTwin();

  // The NSLog lines written since SetUp (those of loading included, those of warmUp not).
  std::vector<std::string> logLines() const;
  void clearLog();
  // Whether some captured line contains text.
  bool logged(const std::string &text) const;

 private:
  xhost::Host *host_ = nullptr;
  const xhost::LoadedPlugin *plugin_ = nullptr;
  std::vector<std::string> loadLines_;
  cocoa::testing::Baseline cocoaBaseline_;
  long unpooledAtBaseline_ = 0;
  void *pool_ = nullptr;
};

#endif  // TESTS_SUPPORT_PLUGIN_FIXTURE_H
