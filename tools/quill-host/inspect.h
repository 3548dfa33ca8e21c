// inspect.h: what `quill-host inspect` loads and prints.
#ifndef QUILL_HOST_INSPECT_H
#define QUILL_HOST_INSPECT_H

#include <string>
#include <vector>

#include "xhost/host.h"

namespace qh {

struct InspectOptions {
  std::string pluginPath;
  double hostVersion = 2019.0;
  bool json = false;
};

struct Report {
  double hostVersion = 0;
  const xhost::LoadedPlugin *plugin = nullptr;
  std::vector<std::string> log;  // the log lines written while the plugin loaded
};

// Starts the process's host and loads the plugin; throws xhost::LoadError.
Report loadForInspection(const InspectOptions &options);
std::string formatReport(const Report &report, bool json);

}  // namespace qh

#endif  // QUILL_HOST_INSPECT_H
