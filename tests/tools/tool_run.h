// tool_run.h: quill-host run as a user runs it, a child process whose output and exit status
// the tool tests read.
#ifndef QUILL_TESTS_TOOLS_TOOL_RUN_H
#define QUILL_TESTS_TOOLS_TOOL_RUN_H

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool ended by a signal
  std::string out;  // standard output and standard error together
};

// Runs `quill-host ARGS` through the shell; `prefix` goes before the command (an environment
// setting, a ulimit).
inline ToolRun runTool(const std::string &args, const char *zvkdebug = nullptr,
                       const std::string &prefix = "") {
  if (zvkdebug) {
    setenv("ZVKDEBUG", zvkdebug, 1);
  } else {
    unsetenv("ZVKDEBUG");
  }
  std::string cmd = prefix + std::string(QUILL_HOST_TOOL) + " " + args + " 2>&1";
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

inline bool contains(const std::string &hay, const std::string &needle) {
  return hay.find(needle) != std::string::npos;
}

#endif  // QUILL_TESTS_TOOLS_TOOL_RUN_H
