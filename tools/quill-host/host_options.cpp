// host_options.cpp: the switches `inspect` and `run` share.
#include "host_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace qh {

// Turns command-line words into the settings a simulated host starts with. parseHostOption matches
// one switch at a time: the ones with code of their own first, then two tables that tie a switch
// name to a field of xhost::Config, so a new switch of either kind needs only a row and its usage
// text. The index i is shared with the caller: valueOf moves it onto the word it consumes, and the
// caller's own step then passes that word. The number parsers write their result only on success,
// so a refused value leaves the earlier setting in place.
const char *const kHostOptionsUsage =
    "  --plugin PATH       a plugin library to load; given more than once, each is loaded into\n"
    "                      the same process in the order given (default: the built libquill.so)\n"
    "  --host-version V    the host version the simulated host reports (default: 2019.0)\n"
    "  --debug             load with the debug log on (ZVKDEBUG=1)\n"
    "  --withhold ENTRY    the resolver answers nil for this host entry point\n"
    "  --withhold-class NAME\n"
    "                      the host knows no class of this name (REALnewInstance, lookups)\n"
    "  --withhold-global NAME\n"
    "                      REALLoadFrameworkMethod offers no global method of this name\n"
    "  --withhold-method CLASS.DECLARATION\n"
    "                      REALLoadObjectMethod offers no such method of a host class\n"
    "                      (\"MemoryBlock.Constructor(bytes as Integer)\")\n"
    "  --unreachable PATH  the host can make no FolderItem for PATH or anything inside it\n"
    "  --memoryblock-limit N\n"
    "                      MemoryBlocks of more than N bytes raise OutOfMemoryException\n"
    "  --memoryblock-shortfall N\n"
    "                      MemoryBlocks come out N bytes smaller than asked\n";

namespace {

// A host version is a finite decimal number such as 2013.04; nothing may follow it.
bool parseVersion(const char *text, double &out) {
  if (!text || !*text) return false;
  // strtod leaves end at the first character it could not use: "2013.04" ends at the terminator,
  // "2013.04b" at the b, which is refused. It also reads "inf" and "nan", hence the isfinite test.
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A byte count: a whole decimal number from 0 on; nothing may follow it.
bool parseCount(const char *text, int64_t &out) {
  // An empty text has to be refused here: strtoll would convert nothing, leave end at the
  // terminator and pass it off as 0.
  if (!text || !*text || *text == '-') return false;
  char *end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  // Text with no digits fails here too, since end then still points at its first character.
  if (*end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

// The word after a switch, or nil when the switch ends the command line.
const char *valueOf(int argc, char **argv, int &i) {
  // At the end of the line i stays where it is; otherwise the next word is taken, even one that
  // begins with dashes.
  if (i + 1 >= argc) return nullptr;
  return argv[++i];
}

}  // namespace

// On NotMine, i, options and problem are untouched, so the caller can try the same word as its
// own. On Bad, i may already have moved to the refused value.
OptionResult parseHostOption(int argc, char **argv, int &i, HostOptions &options,
                             std::string &problem) {
  const char *a = argv[i];
  if (std::strcmp(a, "--debug") == 0) {
    // This goes into the process environment at once, not into options; the last argument replaces
    // a value already set.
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
  // The switches that name one thing the host then lacks.
  struct NameSwitch {
    const char *name;
    // A pointer to member, so that one loop can fill whichever set the row names.
    std::set<std::string> xhost::Config::*names;
    const char *problem;
  };
  static const NameSwitch kNameSwitches[] = {
      {"--withhold", &xhost::Config::withheldEntries,
       "--withhold needs the name of a host entry point"},
      {"--withhold-class", &xhost::Config::withheldClasses, "--withhold-class needs a class name"},
      {"--withhold-global", &xhost::Config::withheldGlobalMethods,
       "--withhold-global needs the name of a global method"},
      {"--withhold-method", &xhost::Config::withheldMethods,
       "--withhold-method needs a class and a declaration, such as "
       "\"MemoryBlock.Constructor(bytes as Integer)\""},
      {"--unreachable", &xhost::Config::unreachablePaths, "--unreachable needs a path"},
  };
  for (const NameSwitch &row : kNameSwitches) {
    // The whole word must match, so "--withhold" does not catch "--withhold-class" and the order
    // of rows is free.
    if (std::strcmp(a, row.name) != 0) continue;
    const char *value = valueOf(argc, argv, i);
    if (!value || !*value) {
      problem = row.problem;
      return OptionResult::Bad;
    }
    (options.config.*row.names).insert(value);
    return OptionResult::Taken;
  }
  struct CountSwitch {
    const char *name;
    int64_t xhost::Config::*count;
  };
  static const CountSwitch kCountSwitches[] = {
      {"--memoryblock-limit", &xhost::Config::memoryBlockLimit},
      {"--memoryblock-shortfall", &xhost::Config::memoryBlockShortfall},
  };
  for (const CountSwitch &row : kCountSwitches) {
    if (std::strcmp(a, row.name) != 0) continue;
    // With "--memoryblock-limit 4096" at i = 3, valueOf moves i to 4 and 4096 lands in
    // memoryBlockLimit. A missing value arrives as nil, which parseCount refuses.
    if (!parseCount(valueOf(argc, argv, i), options.config.*row.count)) {
      problem = std::string(row.name) + " needs a number of bytes";
      return OptionResult::Bad;
    }
    return OptionResult::Taken;
  }
  return OptionResult::NotMine;
}

std::vector<std::string> pluginsToLoad(const HostOptions &options) {
  if (options.plugins.empty()) return {QUILL_DEFAULT_PLUGIN};
  return options.plugins;
}

}  // namespace qh
