// host.cpp: the process's one host: start-up and the loading of plugin libraries.
#include <dlfcn.h>

#include "internal.h"

namespace xhost::detail {
namespace {

State *gState = nullptr;
Host *gHost = nullptr;

// Plugins are kept in a vector whose references load() hands out; it never grows past this, so
// those references stay valid for the process.
constexpr size_t kMaxPlugins = 64;

}  // namespace

State &state() {
  if (!gState) fatal("the host was used before xhost::Host::start");
  return *gState;
}

State *stateIfStarted() {
  return gState;
}

}  // namespace xhost::detail

namespace xhost {

Host &Host::start(const Config &config) {
  using namespace detail;
  if (gState) fatal("xhost::Host::start called a second time; one host per process");
  gState = new State;
  gState->config = config;
  gState->plugins.reserve(kMaxPlugins);
  installBuiltinClasses(*gState);
  gHost = new Host;
  return *gHost;
}

Host &Host::get() {
  if (!detail::gHost) detail::fatal("xhost::Host::get before xhost::Host::start");
  return *detail::gHost;
}

const Config &Host::config() const {
  return detail::state().config;
}

const std::vector<LoadedPlugin> &Host::plugins() const {
  return detail::state().plugins;
}

namespace {

// Runs one plugin's REALPluginMain with the resolver, inside a call scope: an exception the
// plugin raises while loading reaches the caller as HostException.
const LoadedPlugin &runMain(const std::string &path, REALPluginMainFn main) {
  using namespace detail;
  State &s = state();
  size_t index;
  {
    std::lock_guard guard(s.lock);
    if (s.loadingPlugin >= 0) fatal("%s loaded while another REALPluginMain runs", path.c_str());
    for (const LoadedPlugin &p : s.plugins)
      if (p.path == path) throw LoadError(path + ": already loaded");
    if (s.plugins.size() == kMaxPlugins) throw LoadError(path + ": too many plugins");
    s.plugins.emplace_back();
    s.plugins.back().path = path;
    index = s.plugins.size() - 1;
    s.loadingPlugin = static_cast<long>(index);
  }
  struct EndLoad {
    State &s;
    ~EndLoad() {
      std::lock_guard guard(s.lock);
      s.loadingPlugin = -1;
    }
  } endLoad{s};
  CallScope scope;
  main(&Host::resolve);
  scope.raisePending();
  return s.plugins[index];
}

}  // namespace

const LoadedPlugin &Host::load(const std::string &path) {
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *why = dlerror();
    throw LoadError(path + ": cannot load: " + (why ? why : "unknown reason"));
  }
  void *entry = dlsym(library, "REALPluginMain");
  if (!entry) {
    dlclose(library);
    throw LoadError(path + ": no REALPluginMain");
  }
  return runMain(path, reinterpret_cast<REALPluginMainFn>(entry));
}

const LoadedPlugin &Host::loadStatic(const std::string &name, REALPluginMainFn main) {
  if (!main) throw LoadError(name + ": no REALPluginMain");
  return runMain(name, main);
}

}  // namespace xhost
