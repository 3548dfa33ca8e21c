// inspect.h: what `quill-host inspect` loads and prints.
#ifndef QUILL_HOST_INSPECT_H
#define QUILL_HOST_INSPECT_H

#include <string>
#include <vector>

#include "host_options.h"
#include "xhost/host.h"

namespace qh {

struct InspectOptions {
  HostOptions host;
  bool json = false;
};

struct Report {
  double hostVersion = 0;
  std::vector<const xhost::LoadedPlugin *> plugins;  // in load order
  std::vector<std::string> log;  // the log lines written while the plugins loaded
};

// Starts the process's host and loads the plugins in order; throws xhost::LoadError.
Report loadForInspection(const InspectOptions &options);
std::string formatReport(const Report &report, bool json);

}  // namespace qh

#endif  // QUILL_HOST_INSPECT_H
