// quill-host inspect, run as a user runs it: a child process, its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output and standard error together
};

ToolRun runTool(const std::string &args, const char *zvkdebug = nullptr) {
  if (zvkdebug) {
    setenv("ZVKDEBUG", zvkdebug, 1);
  } else {
    unsetenv("ZVKDEBUG");
  }
  std::string cmd = std::string(QUILL_HOST_TOOL) + " " + args + " 2>&1";
  ToolRun r;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

bool contains(const std::string &hay, const std::string &needle) {
  return hay.find(needle) != std::string::npos;
}

struct VersionRow {
  const char *hostVersion;
  int interfaceVersion;
  bool module;
};

TEST(InspectTool, InterfaceVersionAndModuleFollowTheHostVersion) {
  const VersionRow rows[] = {
      {"0", 9, false},       {"2011.5", 9, false},  {"2012.0", 10, false}, {"2012.99", 10, false},
      {"2013.0", 11, true},  {"2013.03", 12, true}, {"2013.04", 13, true}, {"2019.0", 13, true},
      {"2020.02", 13, true}, {"2999.99", 13, true}, {"3000.0", 13, false},
  };
  for (const VersionRow &row : rows) {
    ToolRun r = runTool(std::string("inspect --json --host-version ") + row.hostVersion);
    ASSERT_EQ(r.status, 0) << row.hostVersion << "\n" << r.out;
    std::string iv = "\"interfaceVersion\":" + std::to_string(row.interfaceVersion) + ",";
    EXPECT_TRUE(contains(r.out, iv))
        << "host " << row.hostVersion << ": expected " << iv << "\nactual: " << r.out;
    bool hasModule = contains(r.out, "\"module\":{\"name\":\"QuillGlobalsZVK\"");
    bool noModule = contains(r.out, "\"module\":null");
    EXPECT_EQ(hasModule, row.module) << "host " << row.hostVersion << "\n" << r.out;
    EXPECT_EQ(noModule, !row.module) << "host " << row.hostVersion << "\n" << r.out;
  }
}

TEST(InspectTool, ModuleCarriesTheDebuggingProperty) {
  ToolRun r = runTool("inspect --json --host-version 2013.04");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "{\"name\":\"Debugging\",\"type\":\"Boolean\",\"flags\":38}"))
      << r.out;
}

struct DebugRow {
  const char *value;
  bool on;
};

TEST(InspectTool, ZvkDebugSwitchesTheLoadLine) {
  const DebugRow rows[] = {{"1", true},   {"true", true}, {"YES", true}, {"Yes", true},
                           {"on", false}, {"2", false},   {"", false}};
  const std::string loadLine = "Loading Quill in Xojo 2013.04 and plugin SDK version 13...";
  for (const DebugRow &row : rows) {
    ToolRun r = runTool("inspect --host-version 2013.04", row.value);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(contains(r.out, loadLine), row.on)
        << "ZVKDEBUG=\"" << row.value << "\" expected the load line " << (row.on ? "" : "not ")
        << "to appear\n"
        << r.out;
  }
  ToolRun r = runTool("inspect --debug --host-version 2013.04");
  EXPECT_TRUE(contains(r.out, loadLine)) << r.out;
}

TEST(InspectTool, BadInputGivesOneLineAndStatus2) {
  ToolRun missing = runTool("inspect --plugin /nonexistent/libnothing.so");
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_TRUE(contains(missing.out, "/nonexistent/libnothing.so")) << missing.out;
  EXPECT_EQ(std::count(missing.out.begin(), missing.out.end(), '\n'), 1) << missing.out;

  // A shared library without REALPluginMain: the run time itself.
  ToolRun noEntry = runTool(std::string("inspect --plugin ") + QUILL_COCOA_PATH);
  EXPECT_EQ(noEntry.status, 2) << noEntry.out;
  EXPECT_TRUE(contains(noEntry.out, "REALPluginMain")) << noEntry.out;
  EXPECT_EQ(std::count(noEntry.out.begin(), noEntry.out.end(), '\n'), 1) << noEntry.out;

  for (const char *bad : {"abc", "2013.0x", "", "nan"}) {
    ToolRun r = runTool(std::string("inspect --host-version '") + bad + "'");
    EXPECT_EQ(r.status, 2) << "version '" << bad << "'\n" << r.out;
    EXPECT_TRUE(contains(r.out, "usage: quill-host")) << r.out;
  }
}

}  // namespace
