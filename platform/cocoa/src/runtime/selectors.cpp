// selectors.cpp: the selector table. A SEL is the address of its interned name, so equal names
// give the same SEL in every library of the process and sel_getName is a cast.
#include <mutex>
#include <string>
#include <unordered_set>

#include "runtime/runtime.h"

namespace {

struct SelectorTable {
  std::mutex lock;
  std::unordered_set<std::string> names;  // node-based: element addresses never move
};

SelectorTable &selectors() {
  static SelectorTable *table = new SelectorTable;  // lives until the process ends
  return *table;
}

}  // namespace

extern "C" {

SEL sel_registerName(const char *name) {
  if (name == nullptr) return nullptr;
  SelectorTable &t = selectors();
  std::lock_guard guard(t.lock);
  const std::string &interned = *t.names.emplace(name).first;
  return reinterpret_cast<SEL>(interned.c_str());
}

SEL sel_getUid(const char *name) {
  return sel_registerName(name);
}

const char *sel_getName(SEL sel) {
  return sel == nullptr ? "<null selector>" : reinterpret_cast<const char *>(sel);
}

BOOL sel_isEqual(SEL a, SEL b) {
  return a == b ? YES : NO;
}

}  // extern "C"
