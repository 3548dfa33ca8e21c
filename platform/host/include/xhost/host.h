// host.h: the simulated host runtime, as seen from C++ test code and from quill-host.
//
// One host per process (the entry points a plugin resolves are plain C functions), made with
// xhost::Host::start(config). It loads plugin libraries with dlopen, hands each REALPluginMain
// the resolver, keeps what they registered, creates and counts host objects and strings, and
// raises pending exceptions when a plugin function returns.
#ifndef XHOST_HOST_H
#define XHOST_HOST_H

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rb_abi.h"

namespace xhost {

// What kind of host to emulate.
struct Config {
  double hostVersion = 2019.0;            // what "REALGetRBVersion" answers
  bool reportVersion = true;              // false: the resolver has no "REALGetRBVersion"
  bool inRuntime = false;                 // what REALinRuntime answers (false: the IDE loads)
  std::set<std::string> withheldEntries;  // entry names the resolver answers with null
  std::set<std::string> withheldClasses;  // host classes REALnewInstance and lookups refuse
};

// A plugin library could not be loaded: no file, not a shared library, no REALPluginMain.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one plugin library handed the host while REALPluginMain ran.
struct LoadedPlugin {
  std::string path;
  uint32_t interfaceVersion = 0;                // from RegisterPluginVersion; 0 if never called
  std::vector<REALclassDefinition *> classes;   // in registration order
  std::vector<REALmoduleDefinition *> modules;  // in registration order
  std::vector<REALmethodDefinition *> globalMethods;  // single registrations, in order
};

class Host {
 public:
  // Starts the process's host with this configuration; a second start is a fatal error.
  static Host &start(const Config &config);
  static Host &get();  // the started host; fatal if none

  const Config &config() const;

  // dlopen + REALPluginMain(resolver). Throws LoadError with one clear line.
  const LoadedPlugin &load(const std::string &path);
  const std::vector<LoadedPlugin> &plugins() const;

  // The resolver the plugin receives.
  static void *resolve(const char *entryName);

 private:
  Host() = default;
};

}  // namespace xhost

#endif  // XHOST_HOST_H
