// quill-host run under hostile or careless input: every case ends with a host exception the
// script sees, or with status 2 and the position of the fault; never with a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_run.h"

namespace {

std::string repeat(const std::string &piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The script in a file of its own (a 30,000-term sum is longer than one argument may be).
std::string scriptFile(const std::string &name, const std::string &source) {
  std::string path =
      testing::TempDir() + "quill_bad_input_" + std::to_string(getpid()) + "_" + name + ".xs";
  std::ofstream(path, std::ios::binary) << source;
  return path;
}

struct DeepRow {
  const char *name;
  std::string source;
  int status;
  const char *output;  // in standard output or standard error
};

TEST(RunBadInput, DeepInputParsesAndRunsOrStopsWithItsPosition) {
  const DeepRow rows[] = {
      // Chains at one level run in a loop, however long.
      {"flat_sum", "Print 1" + repeat(" + 1", 29999) + "\n", 0, "30000\n"},
      {"and_chain", "Print 1 = 1" + repeat(" And True", 30000) + "\n", 0, "True\n"},
      {"union_chain",
       "Var r As New NSRectZVK(0, 0, 1, 1)\nPrint r" + repeat(".Union(r)", 10000) + ".Width\n", 0,
       "1\n"},
      {"member_chain", "Var s As String = \"a\"\nPrint s" + repeat(".Uppercase", 20000) + "\n", 0,
       "A\n"},
      {"index_chain", "Var a() As Integer = Array(7)\nPrint a(0)" + repeat("()", 20000) + "\n", 0,
       "7\n"},
      // Nesting is bounded, with the position where it passed the bound.
      {"parentheses", "Print " + repeat("(", 10000) + "1" + repeat(")", 10000) + "\n", 2,
       ":1:207: expressions nested too deeply (more than 200 levels)"},
      {"unary_minus", "Print " + repeat("- ", 10000) + "1\n", 2,
       ":1:405: expressions nested too deeply"},
      {"not", "Print " + repeat("Not ", 10000) + "True\n", 2,
       ":1:803: expressions nested too deeply"},
      {"calls", "Print " + repeat("Abs(", 10000) + "1" + repeat(")", 10000) + "\n", 2,
       ":1:807: expressions nested too deeply"},
      {"blocks", repeat("If True Then\n", 10000) + "Print 1\n" + repeat("End If\n", 10000), 2,
       ":202:1: blocks nested too deeply (more than 200 levels)"},
      // Just inside the bound, nesting runs.
      {"deep_enough", "Print " + repeat("(1 + ", 190) + "1" + repeat(")", 190) + "\n", 0, "191\n"},
  };
  for (const DeepRow &row : rows) {
    ToolRun r = runTool("run " + scriptFile(row.name, row.source));
    EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out.substr(0, 2000);
    EXPECT_TRUE(contains(r.out, row.output)) << row.name << "\n" << r.out.substr(0, 2000);
  }
}

// A string doubled until the memory runs out. The tool's memory is limited first, so that the
// failure comes early and the machine keeps its memory: the address space in the plain build,
// the largest allocation in the sanitizer build (whose shadow memory needs the address space).
TEST(RunBadInput, DoublingAStringEndsInACatchableOutOfMemoryException) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "ASAN_OPTIONS=max_allocation_size_mb=256 ";
#else
  const std::string limit = "ulimit -v 800000; ";
#endif
  const std::string script =
      "Var s As String = \"x\"\n"
      "Var doublings As Integer\n"
      "Try\n"
      "  While True\n"
      "    s = s + s\n"
      "    doublings = doublings + 1\n"
      "  Wend\n"
      "Catch e As OutOfMemoryException\n"
      "  Print \"caught: \" + e.Message\n"
      "End Try\n"
      "Print doublings > 20\n";
  ToolRun r = runTool("run " + scriptFile("doubling", script), nullptr, limit);
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(contains(r.out, "caught: Out of memory\nTrue\n")) << r.out.substr(0, 2000);
}

TEST(RunBadInput, ADirectoryIsNoScript) {
  std::string dir = testing::TempDir() + "quill_bad_input_dir_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  ToolRun r = runTool("run " + dir);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(contains(r.out, "quill-host: cannot run " + dir + ": it is a directory")) << r.out;
  std::filesystem::remove(dir);
}

}  // namespace
