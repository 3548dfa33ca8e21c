// cf_switch.h: quill_core started in the simulated host behind a resolver whose
// "REALGetStringCFString" can be switched off, so that one process drives both of the plugin's
// ways to a CF string: the host's own CF string, or the plugin reading the host's bytes.
// Used by the string benchmark and the string fuzz target.
#ifndef TESTS_SUPPORT_CF_SWITCH_H
#define TESTS_SUPPORT_CF_SWITCH_H

#include <cstdint>
#include <cstring>

#include "plugin/startup.h"
#include "rb_abi.h"

namespace cf_switch {

// While false, the host answers no CF strings: the plugin then builds them from the bytes.
inline bool hostSuppliesCF = true;

namespace detail {
using CFStringEntry = const void *(*)(REALstring, uint32_t);
inline REALresolver hostResolver = nullptr;
inline CFStringEntry hostCFString = nullptr;

inline const void *SwitchableCFString(REALstring s, uint32_t x) {
  return hostSuppliesCF ? hostCFString(s, x) : nullptr;
}
inline void *Resolve(const char *entryName) {
  if (std::strcmp(entryName, "REALGetStringCFString") == 0)
    return reinterpret_cast<void *>(&SwitchableCFString);
  return hostResolver(entryName);
}
}  // namespace detail

// A REALPluginMain for xhost::Host::loadStatic: quill_core's start-up behind the switch.
inline void PluginMain(REALresolver resolver) {
  detail::hostResolver = resolver;
  detail::hostCFString = reinterpret_cast<detail::CFStringEntry>(resolver("REALGetStringCFString"));
  REALPluginMain(&detail::Resolve);
}

}  // namespace cf_switch

#endif  // TESTS_SUPPORT_CF_SWITCH_H
