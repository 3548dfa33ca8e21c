// containers_in_conversion.h: the containers whose conversion is running on this thread.
//
// Host code and Cocoa both allow a Dictionary or an array that holds itself, directly or deeper
// down. The container converters would follow such a cycle until the stack overflows, so each
// one records the container it converts, together with the container it is building, for as
// long as its loop runs. A container met again inside its own conversion converts to the
// container under construction: the cycle is rebuilt on the other side instead of being
// followed, and the round trip keeps it.
//
//   REALobject hostDictionary = ...new host Dictionary...;
//   ContainerInConversion running(cocoaDictionary, hostDictionary);
//   ...convert the entries; a value that is cocoaDictionary again finds hostDictionary...
//
// Threads: one record per thread (the comparators of sort descriptors convert on Cocoa's sort
// threads); a record belongs to the scope that made it and leaves on every way out of it.
#ifndef QUILL_BRIDGE_CONTAINERS_IN_CONVERSION_H
#define QUILL_BRIDGE_CONTAINERS_IN_CONVERSION_H

#include <vector>

class ContainerInConversion {
 public:
  // Records that source (a host container or a Cocoa container) is being converted into target,
  // until this object leaves its scope. A nil source or target records nothing.
  ContainerInConversion(const void *source, void *target) {
    if (!source || !target) return;
    Running().push_back({source, target});
    recorded_ = true;
  }
  ~ContainerInConversion() {
    if (recorded_) Running().pop_back();
  }
  ContainerInConversion(const ContainerInConversion &) = delete;
  ContainerInConversion &operator=(const ContainerInConversion &) = delete;

  // The container being built for source by a conversion running on this thread (the innermost
  // one), borrowed; null when source is not being converted.
  static void *TargetOf(const void *source) {
    if (!source) return nullptr;
    const std::vector<Entry> &running = Running();
    for (auto entry = running.rbegin(); entry != running.rend(); ++entry)
      if (entry->source == source) return entry->target;
    return nullptr;
  }

 private:
  struct Entry {
    const void *source;
    void *target;
  };
  static std::vector<Entry> &Running() {
    static thread_local std::vector<Entry> running;
    return running;
  }
  bool recorded_ = false;
};

#endif  // QUILL_BRIDGE_CONTAINERS_IN_CONVERSION_H
