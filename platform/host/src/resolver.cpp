// resolver.cpp: entry names to functions, as the configuration allows.
//
// Every RB_ENTRY_POINTS row has one implementation with exactly the row's C signature (checked
// below). "REALGetRBVersion" and "RegisterPluginVersion" are asked for directly by the plugin.
// A withheld entry, or "REALGetRBVersion" when the host reports no version, answers null, as an
// older host that lacks it would.
#include <cstring>
#include <type_traits>

#include "internal.h"

namespace xhost::detail {
namespace {

#define XHOST_CHECK_ENTRY(op, entry, result, params)                    \
  static_assert(std::is_same_v<decltype(&impl_##op), result(*) params>, \
                "the host's " #op " must have the signature of its RB_ENTRY_POINTS row");
RB_ENTRY_POINTS(XHOST_CHECK_ENTRY)
#undef XHOST_CHECK_ENTRY
static_assert(std::is_same_v<decltype(&impl_REALGetRBVersion), REALGetRBVersionFn>);
static_assert(std::is_same_v<decltype(&impl_RegisterPluginVersion), RegisterPluginVersionFn>);

struct EntryRow {
  const char *entryName;
  void *function;
};

#define XHOST_ENTRY_ROW(op, entry, result, params) {entry, reinterpret_cast<void *>(&impl_##op)},
const EntryRow kEntries[] = {
    RB_ENTRY_POINTS(XHOST_ENTRY_ROW){"REALGetRBVersion",
                                     reinterpret_cast<void *>(&impl_REALGetRBVersion)},
    {"RegisterPluginVersion", reinterpret_cast<void *>(&impl_RegisterPluginVersion)},
};
#undef XHOST_ENTRY_ROW

}  // namespace

double impl_REALGetRBVersion() {
  return state().config.hostVersion;
}

// Records the interface version of the plugin whose REALPluginMain is running; the version
// decides how event identifiers are handed out to it.
void impl_RegisterPluginVersion(uint32_t version) {
  State &s = state();
  std::lock_guard guard(s.lock);
  if (s.loadingPlugin < 0)
    fatal("RegisterPluginVersion(%u) called outside REALPluginMain", version);
  s.plugins[static_cast<size_t>(s.loadingPlugin)].interfaceVersion = version;
}

RBBoolean impl_REALinRuntime() {
  return state().config.inRuntime ? 1 : 0;
}

}  // namespace xhost::detail

namespace xhost {

void *Host::resolve(const char *entryName) {
  using namespace detail;
  State &s = state();
  if (!entryName) return nullptr;
  std::lock_guard guard(s.lock);
  if (s.config.withheldEntries.count(entryName)) return nullptr;
  if (!s.config.reportVersion && std::strcmp(entryName, "REALGetRBVersion") == 0) return nullptr;
  for (const EntryRow &row : kEntries)
    if (std::strcmp(row.entryName, entryName) == 0) return row.function;
  bool known = false;
  for (const std::string &name : s.unknownEntries) known = known || name == entryName;
  if (!known) s.unknownEntries.emplace_back(entryName);
  return nullptr;
}

std::vector<std::string> Host::unknownEntries() const {
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  return s.unknownEntries;
}

}  // namespace xhost
