// quill-host: loads the Quill plugin into the simulated host.
//   quill-host inspect [--plugin PATH] [--host-version V] [--debug] [--json]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inspect.h"
#include "script/run_command.h"

namespace {

constexpr const char *kUsage =
    "usage: quill-host inspect [--plugin PATH] [--host-version V] [--debug] [--json]\n"
    "  --plugin PATH       the plugin library to load (default: the built libquill.so)\n"
    "  --host-version V    the host version the simulated host reports (default: 2019.0)\n"
    "  --debug             load with the debug log on (ZVKDEBUG=1)\n"
    "  --json              print one JSON object instead of text\n";

int usage(const char *problem) {
  if (problem) std::fprintf(stderr, "quill-host: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// A host version is a finite decimal number such as 2013.04; nothing may follow it.
bool parseVersion(const char *text, double &out) {
  if (!text || !*text) return false;
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

int inspect(int argc, char **argv) {
  qh::InspectOptions opt;
  opt.pluginPath = QUILL_DEFAULT_PLUGIN;
  for (int i = 0; i < argc; ++i) {
    const char *a = argv[i];
    if (std::strcmp(a, "--json") == 0) {
      opt.json = true;
    } else if (std::strcmp(a, "--debug") == 0) {
      setenv("ZVKDEBUG", "1", 1);
    } else if (std::strcmp(a, "--plugin") == 0) {
      if (i + 1 >= argc) return usage("--plugin needs a path");
      opt.pluginPath = argv[++i];
    } else if (std::strcmp(a, "--host-version") == 0) {
      if (i + 1 >= argc || !parseVersion(argv[i + 1], opt.hostVersion))
        return usage("--host-version needs a number, such as 2013.04");
      ++i;
    } else {
      return usage((std::string("unknown argument: ") + a).c_str());
    }
  }
  try {
    qh::Report report = qh::loadForInspection(opt);
    std::fputs(qh::formatReport(report, opt.json).c_str(), stdout);
  } catch (const xhost::LoadError &e) {
    std::fprintf(stderr, "quill-host: %s\n", e.what());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage(nullptr);
  if (std::strcmp(argv[1], "inspect") == 0) return inspect(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "run") == 0) return qh::script::runCommand(argc, argv);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return usage((std::string("unknown command: ") + argv[1]).c_str());
}
