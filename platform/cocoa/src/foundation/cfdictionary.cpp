// cfdictionary.cpp: Core Foundation dictionaries with custom key and value callbacks, and the
// class chain they answer to: NSDictionary > NSMutableDictionary > __NSCFDictionary. Every
// dictionary, CF-made or Foundation-made (nsdictionary.cpp), is a DictionaryObject over one
// table, so the CF functions and the NSDictionary methods reach the same entries.
//
// A dictionary keeps its entries in an open-addressing table (absl's flat hash map) whose hash
// and equality are the key callbacks, called only where they are set: a null hash hashes the
// address, a null equality compares addresses, and identical pointers are equal without a call.
// So a look-up with pointer keys costs a pointer hash and one probe. The callback records are
// copied at creation.
//
// The hash table's own order varies from run to run (it salts its probes with addresses), so
// the entries are also kept in a list that gives the dictionary its order: the order they were
// added in, an entry removed taking the place of the last one. As on the platform, that order is
// the same in every run for the same keys added the same way.
#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

constexpr CFTypeID kCFDictionaryTypeID = 18;

struct Table {
  // The callback's hash (or the address) mixed as the table needs: its probes read both the
  // high and the low bits, which an address or a small hash code leaves mostly alike.
  // The functors hold the callbacks themselves, next to the table's own fields.
  struct Hash {
    CFDictionaryHashCallBack hash;
    size_t operator()(const void *key) const {
      const uintptr_t code = hash != nullptr ? hash(key) : reinterpret_cast<uintptr_t>(key);
      return absl::Hash<uintptr_t>{}(code);
    }
  };
  struct Equal {
    CFDictionaryEqualCallBack equal;
    bool operator()(const void *a, const void *b) const {
      return a == b || (equal != nullptr && equal(a, b) != 0);
    }
  };

  Table(size_t capacity, const CFDictionaryKeyCallBacks &k, const CFDictionaryValueCallBacks &v)
      : keys(k), values(v), index(capacity, Hash{k.hash}, Equal{k.equal}) {
    entries.reserve(capacity);
  }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  const void *retainKey(const void *key) const {
    return keys.retain != nullptr ? keys.retain(kCFAllocatorDefault, key) : key;
  }
  const void *retainValue(const void *value) const {
    return values.retain != nullptr ? values.retain(kCFAllocatorDefault, value) : value;
  }
  void releaseKey(const void *key) const {
    if (keys.release != nullptr) keys.release(kCFAllocatorDefault, key);
  }
  void releaseValue(const void *value) const {
    if (values.release != nullptr) values.release(kCFAllocatorDefault, value);
  }

  CFDictionaryKeyCallBacks keys;
  CFDictionaryValueCallBacks values;
  // The value and the entry's place in `entries`, by key.
  struct Slot {
    const void *value;
    size_t position;
  };
  absl::flat_hash_map<const void *, Slot, Hash, Equal> index;
  std::vector<std::pair<const void *, const void *>> entries;  // (key, value), in order
};

struct DictionaryObject : objc_object {
  Table *table;  // owned
};

Table &table_of(CFDictionaryRef dict, const char *function) {
  if (dict == nullptr) cocoa::rt::fatal("%s() called with a NULL dictionary", function);
  id obj = const_cast<id>(reinterpret_cast<const objc_object *>(dict));
  Table *table = static_cast<DictionaryObject *>(obj)->table;
  if (table == nullptr) cocoa::rt::fatal("%s() called with an uninitialized dictionary", function);
  return *table;
}

// ---- Instance side of every dictionary, CF-made or Foundation-made.

NSUInteger count(id self, SEL) {
  return static_cast<DictionaryObject *>(self)->table->entries.size();
}

id object_for_key(id self, SEL, id key) {
  return static_cast<id>(
      const_cast<void *>(CFDictionaryGetValue(reinterpret_cast<CFDictionaryRef>(self), key)));
}

// The keys as an autoreleased array, in the table's order (the platform promises none).
id all_keys(id self, SEL) {
  std::vector<id> keys;
  for (const auto &[key, value] : static_cast<DictionaryObject *>(self)->table->entries)
    keys.push_back(static_cast<id>(const_cast<void *>(key)));
  return autorelease(make_array(keys));
}

void dealloc(id self, SEL) {
  DictionaryObject *d = static_cast<DictionaryObject *>(self);
  if (Table *table = d->table) {
    d->table = nullptr;
    for (const auto &[key, value] : table->entries) {
      table->releaseKey(key);
      table->releaseValue(value);
    }
    delete table;
  }
  static const Class dictionaryClass = cls("NSDictionary");
  static const SEL deallocSel = sel("dealloc");
  cocoa::send_super<void>(self, dictionaryClass, deallocSel);
}

std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"count", imp(count), "Q16@0:8"},
      {"objectForKey:", imp(object_for_key), "@24@0:8@16"},
      {"allKeys", imp(all_keys), "@16@0:8"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}

// ---- The CF-type callbacks: CF objects as keys and values.

const void *retain_object(CFAllocatorRef, const void *value) {
  return objc_retain(const_cast<id>(static_cast<const objc_object *>(value)));
}
void release_object(CFAllocatorRef, const void *value) {
  objc_release(const_cast<id>(static_cast<const objc_object *>(value)));
}
CFStringRef describe_object(const void *value) {
  id text =
      cocoa::send<id>(const_cast<id>(static_cast<const objc_object *>(value)), sel("description"));
  return reinterpret_cast<CFStringRef>(objc_retain(text));
}
Boolean objects_equal(const void *a, const void *b) {
  return cocoa::send<BOOL>(const_cast<id>(static_cast<const objc_object *>(a)), sel("isEqual:"),
                           const_cast<id>(static_cast<const objc_object *>(b))) != NO;
}
CFHashCode object_hash(const void *value) {
  return cocoa::send<NSUInteger>(const_cast<id>(static_cast<const objc_object *>(value)),
                                 sel("hash"));
}

}  // namespace

id make_dictionary_of(Class c, size_t capacity, const CFDictionaryKeyCallBacks *keyCallBacks,
                      const CFDictionaryValueCallBacks *valueCallBacks) {
  static const CFDictionaryKeyCallBacks kNoKeyCallBacks{};
  static const CFDictionaryValueCallBacks kNoValueCallBacks{};
  id made = class_createInstance(c, 0);
  static_cast<DictionaryObject *>(made)->table =
      new Table(capacity, keyCallBacks != nullptr ? *keyCallBacks : kNoKeyCallBacks,
                valueCallBacks != nullptr ? *valueCallBacks : kNoValueCallBacks);
  return made;
}

void register_dictionaries() {
  register_class({"NSDictionary",
                  "NSObject",
                  "Foundation",
                  sizeof(DictionaryObject),
                  kCFDictionaryTypeID,
                  kInstanceMethods(),
                  {}});
  register_class({"NSMutableDictionary", "NSDictionary", "Foundation", 0, 0, {}, {}});
  register_class({"__NSCFDictionary", "NSMutableDictionary", "CoreFoundation", 0, 0, {}, {}});
}

}  // namespace cocoa::fn

extern "C" {

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0,
    cocoa::fn::retain_object,
    cocoa::fn::release_object,
    cocoa::fn::describe_object,
    cocoa::fn::objects_equal,
    cocoa::fn::object_hash,
};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0,
    cocoa::fn::retain_object,
    cocoa::fn::release_object,
    cocoa::fn::describe_object,
    cocoa::fn::objects_equal,
};

CFTypeID CFDictionaryGetTypeID(void) {
  return cocoa::fn::kCFDictionaryTypeID;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks) {
  if (capacity < 0)
    cocoa::rt::fatal("CFDictionaryCreateMutable(): capacity (%ld) cannot be less than zero",
                     capacity);
  cocoa::rt::ensure_bootstrap();
  return reinterpret_cast<CFMutableDictionaryRef>(
      cocoa::fn::make_dictionary_of(cocoa::fn::cls("__NSCFDictionary"),
                                    static_cast<size_t>(capacity), keyCallBacks, valueCallBacks));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
  return static_cast<CFIndex>(cocoa::fn::table_of(dict, "CFDictionaryGetCount").entries.size());
}

const void *CFDictionaryGetValue(CFDictionaryRef dict, const void *key) {
  const auto &index = cocoa::fn::table_of(dict, "CFDictionaryGetValue").index;
  auto found = index.find(key);
  return found == index.end() ? nullptr : found->second.value;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void *key) {
  return cocoa::fn::table_of(dict, "CFDictionaryContainsKey").index.count(key) != 0;
}

// One probe: a new entry is built in the slot the probe found, with the retained key and value.
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void *key, const void *value) {
  cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionarySetValue");
  bool added = false;
  auto entry = table.index.lazy_emplace(key, [&](const auto &construct) {
    added = true;
    const void *k = table.retainKey(key);
    const void *v = table.retainValue(value);
    table.entries.emplace_back(k, v);
    construct(k, cocoa::fn::Table::Slot{v, table.entries.size() - 1});
  });
  if (added) return;
  const void *old = entry->second.value;
  entry->second.value = table.retainValue(value);
  table.entries[entry->second.position].second = entry->second.value;
  table.releaseValue(old);
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void **keys, const void **values) {
  const auto &entries = cocoa::fn::table_of(dict, "CFDictionaryGetKeysAndValues").entries;
  size_t i = 0;
  for (const auto &[key, value] : entries) {
    if (keys != nullptr) keys[i] = key;
    if (values != nullptr) values[i] = value;
    ++i;
  }
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void *key) {
  cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionaryRemoveValue");
  auto found = table.index.find(key);
  if (found == table.index.end()) return;
  const size_t position = found->second.position;
  const void *k = table.entries[position].first;
  const void *v = found->second.value;
  table.index.erase(found);
  if (position + 1 != table.entries.size()) {
    table.entries[position] = table.entries.back();
    table.index.find(table.entries[position].first)->second.position = position;
  }
  table.entries.pop_back();
  table.releaseKey(k);
  table.releaseValue(v);
}

}  // extern "C"
