// switches.cpp: the run time's debug switches, one table, read once from the environment.
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

// The value of an environment switch: unset gives fallback; "NO", "0" or "" give 0, "YES"
// gives 1, a number gives that number.
size_t read_switch(const char *name, size_t fallback) {
  const char *value = getenv(name);
  if (value == nullptr) return fallback;
  if (strcmp(value, "YES") == 0) return 1;
  if (strcmp(value, "NO") == 0) return 0;
  return strtoul(value, nullptr, 10);
}

}  // namespace

// | switch                   | default | effect                                               |
// | NSZombieEnabled          | YES     | deallocated objects become zombies: a later message  |
// |                          |         | or release stops the process naming the class        |
// | COCOA_ZOMBIE_QUARANTINE  | 65536   | the newest zombies kept; older ones are freed        |
// | COCOA_CHECK_SEND_TYPES   | 1       | the typed-send check (only where compiled in)        |
const Switches &switches() {
  static const Switches s = {
      read_switch("NSZombieEnabled", 1) != 0,
      read_switch("COCOA_ZOMBIE_QUARANTINE", 65536),
      read_switch("COCOA_CHECK_SEND_TYPES", 1) != 0,
  };
  return s;
}

}  // namespace cocoa::rt
