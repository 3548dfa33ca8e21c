// bench_host.h: the one simulated host of a benchmark process, with the plugin's units started
// in it behind two switches: the host's own CF strings (cf_switch.h) and the host's object lock,
// which the registry benchmark turns off to time the plugin's and Core Foundation's part of a
// registry hit alone.
#ifndef QUILL_BENCH_BENCH_HOST_H
#define QUILL_BENCH_BENCH_HOST_H

#include <cstdlib>
#include <cstring>

#include "cf_switch.h"
#include "xhost/host.h"

namespace bench_host {

// While false, REALLockObject does nothing (the registry benchmark's wrappers are not objects).
inline bool hostLocksObjects = true;

namespace detail {
using LockEntry = void (*)(REALobject);
inline REALresolver hostResolver = nullptr;
inline LockEntry hostLock = nullptr;

inline void SwitchableLock(REALobject object) {
  if (hostLocksObjects) hostLock(object);
}
inline void *Resolve(const char *entryName) {
  if (std::strcmp(entryName, "REALLockObject") == 0)
    return reinterpret_cast<void *>(&SwitchableLock);
  return hostResolver(entryName);
}
inline void PluginMain(REALresolver resolver) {
  hostResolver = resolver;
  hostLock = reinterpret_cast<LockEntry>(resolver("REALLockObject"));
  cf_switch::PluginMain(&Resolve);
}
}  // namespace detail

// Starts the host and the plugin's units once per process.
inline void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  xhost::Config config;
  config.hostVersion = 2019.0;
  config.recordDeathStacks = false;
  // The host's quarantine of dead objects and strings is the tests' check, as the run time's
  // zombies are: a program on the real host has none, so scripts/bench runs the rows measured as
  // a program runs with XHOST_QUARANTINE=0.
  if (const char *kept = std::getenv("XHOST_QUARANTINE"))
    config.quarantine = std::strtoull(kept, nullptr, 10);
  xhost::Host::start(config).loadStatic("quill_core", &detail::PluginMain);
}

}  // namespace bench_host

#endif  // QUILL_BENCH_BENCH_HOST_H
