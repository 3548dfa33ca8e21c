// host_api.h: the host runtime as the plugin reaches it.
//
// The host hands REALPluginMain one resolver; every host operation is found through it by entry
// name. Each operation has one process-wide slot, `host::<operation>`, generated from
// RB_ENTRY_POINTS: the first call asks the resolver and keeps the answer. While the host has no
// such entry the slot stays empty, the call is skipped and answers zero or nil, and the next call
// asks again (a host may fill in entry points late, and asking costs one lookup).
//
// Threads: the slots are written without a lock, on whatever thread calls. Two threads racing
// for an empty slot both ask the resolver and store the same address.
#ifndef QUILL_PLUGIN_HOST_API_H
#define QUILL_PLUGIN_HOST_API_H

#include <cstdint>

#include "rb_abi.h"

// The resolver handed to REALPluginMain; null until then (and when the host passed none).
extern REALresolver gResolver;
// The host version as the host reports it ("REALGetRBVersion"), such as 2013.04; 0 until known.
extern double rbversion_rbversion;
// The plugin interface version the host was told at start-up, 9 to 13.
extern uint32_t CurrentREALControlVersion;
// The part name, set at start-up; class registration refuses to run without it.
extern const char *gpartname;

// The identifier the host wrote into an event record at registration, for REALGetEventInstance:
// the word itself, or for plugin interface version 9 the second word of the host record it
// points to. 0 while the class is not registered.
intptr_t EventIdentifierOf(const REALevent &event);

namespace host {

template <typename Signature>
class EntryPoint;

// One host operation: a lazily filled slot plus the call through it.
template <typename Result, typename... Args>
class EntryPoint<Result(Args...)> {
 public:
  using Function = Result (*)(Args...);

  explicit constexpr EntryPoint(const char *entryName) : entryName_(entryName) {}

  // The host's function, asking the resolver while the slot is empty; null if the host lacks it.
  Function function() {
    if (!function_ && gResolver) function_ = reinterpret_cast<Function>(gResolver(entryName_));
    return function_;
  }

  // Calls the host; a host without this entry makes the call a no-op answering zero or nil.
  Result operator()(Args... args) {
    Function f = function();
    if (!f) return Result();
    return f(args...);
  }

  const char *entryName() const { return entryName_; }

 private:
  const char *entryName_;
  Function function_ = nullptr;
};

#define QUILL_HOST_ENTRY_SLOT(operation, entry, result, params) \
  inline constinit EntryPoint<result params> operation{entry};
RB_ENTRY_POINTS(QUILL_HOST_ENTRY_SLOT)
#undef QUILL_HOST_ENTRY_SLOT

}  // namespace host

#endif  // QUILL_PLUGIN_HOST_API_H
