// selectors.cpp: the selector table. A SEL is the address of its interned name, so equal names
// give the same SEL in every library of the process and sel_getName is a cast.
#include <atomic>
#include <cstdint>
#include <cstring>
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

// Names asked for again and again are mostly literals at fixed addresses: a front table indexed
// by the address of the asked name remembers the selector last answered there. A hit is checked
// by content, so a name at a reused address (a buffer) is never answered with another selector.
constexpr int kFrontBits = 10;
constinit std::atomic<const char *> g_front[size_t{1} << kFrontBits] = {};

std::atomic<const char *> &front_slot(const char *name) {
  return g_front[(reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> (64 - kFrontBits)];
}

}  // namespace

extern "C" {

SEL sel_registerName(const char *name) {
  if (name == nullptr) return nullptr;
  std::atomic<const char *> &front = front_slot(name);
  const char *known = front.load(std::memory_order_acquire);
  if (known != nullptr && strcmp(known, name) == 0) return reinterpret_cast<SEL>(known);
  SelectorTable &t = selectors();
  std::lock_guard guard(t.lock);
  const char *interned = t.names.emplace(name).first->c_str();
  front.store(interned, std::memory_order_release);
  return reinterpret_cast<SEL>(interned);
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
