// host_options.cpp: the switches `inspect` and `run` share.
#include "host_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qh {

const char *const kHostOptionsUsage =
    "  --plugin PATH       a plugin library to load; given more than once, each is loaded into\n"
    "                      the same process in the order given (default: the built libquill.so)\n"
    "  --host-version V    the host version the simulated host reports (default: 2019.0)\n"
    "  --debug             load with the debug log on (ZVKDEBUG=1)\n"
    "  --withhold ENTRY    the resolver answers nil for this host entry point\n"
    "  --withhold-class NAME\n"
    "                      the host knows no class of this name (REALnewInstance, lookups)\n";

namespace {

// A host version is a finite decimal number such as 2013.04; nothing may follow it.
bool parseVersion(const char *text, double &out) {
  if (!text || !*text) return false;
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The word after a switch, or nil when the switch ends the command line.
const char *valueOf(int argc, char **argv, int &i) {
  if (i + 1 >= argc) return nullptr;
  return argv[++i];
}

}  // namespace

OptionResult parseHostOption(int argc, char **argv, int &i, HostOptions &options,
                             std::string &problem) {
  const char *a = argv[i];
  if (std::strcmp(a, "--debug") == 0) {
    setenv("ZVKDEBUG", "1", 1);
    return OptionResult::Taken;
  }
  if (std::strcmp(a, "--plugin") == 0) {
    const char *path = valueOf(argc, argv, i);
    if (!path || !*path) {
      problem = "--plugin needs a path";
      return OptionResult::Bad;
    }
    options.plugins.emplace_back(path);
    return OptionResult::Taken;
  }
  if (std::strcmp(a, "--host-version") == 0) {
    if (!parseVersion(valueOf(argc, argv, i), options.config.hostVersion)) {
      problem = "--host-version needs a number, such as 2013.04";
      return OptionResult::Bad;
    }
    return OptionResult::Taken;
  }
  if (std::strcmp(a, "--withhold") == 0) {
    const char *entry = valueOf(argc, argv, i);
    if (!entry || !*entry) {
      problem = "--withhold needs the name of a host entry point";
      return OptionResult::Bad;
    }
    options.config.withheldEntries.insert(entry);
    return OptionResult::Taken;
  }
  if (std::strcmp(a, "--withhold-class") == 0) {
    const char *name = valueOf(argc, argv, i);
    if (!name || !*name) {
      problem = "--withhold-class needs a class name";
      return OptionResult::Bad;
    }
    options.config.withheldClasses.insert(name);
    return OptionResult::Taken;
  }
  return OptionResult::NotMine;
}

std::vector<std::string> pluginsToLoad(const HostOptions &options) {
  if (options.plugins.empty()) return {QUILL_DEFAULT_PLUGIN};
  return options.plugins;
}

}  // namespace qh
