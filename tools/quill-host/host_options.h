// host_options.h: the command-line switches `inspect` and `run` share: which plugin libraries
// to load, and what kind of host to emulate.
#ifndef QUILL_HOST_HOST_OPTIONS_H
#define QUILL_HOST_HOST_OPTIONS_H

#include <string>
#include <vector>

#include "xhost/host.h"

namespace qh {

struct HostOptions {
  // The plugin libraries, loaded into the one process in this order, as the host loads a
  // project's plugins. None given: the built libquill.so alone.
  std::vector<std::string> plugins;
  xhost::Config config;
};

// The usage lines of the shared switches, for each command's usage text.
extern const char *const kHostOptionsUsage;

enum class OptionResult {
  Taken,    // argv[i] was one of the shared switches; i now points at its last word
  NotMine,  // argv[i] is for the command itself
  Bad,      // a shared switch without its value, or with a value that is no good: see problem
};

// Reads the switch at argv[i] into options.
OptionResult parseHostOption(int argc, char **argv, int &i, HostOptions &options,
                             std::string &problem);

// The libraries to load: the ones given, or the default plugin.
std::vector<std::string> pluginsToLoad(const HostOptions &options);

}  // namespace qh

#endif  // QUILL_HOST_HOST_OPTIONS_H
