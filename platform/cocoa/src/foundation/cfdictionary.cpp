// cfdictionary.cpp: Core Foundation dictionaries with custom key and value callbacks, and the
// class chain they answer to: NSDictionary > NSMutableDictionary > __NSCFDictionary. Every
// dictionary, CF-made or Foundation-made (nsdictionary.cpp), is a DictionaryObject over one
// table, so the CF functions and the NSDictionary methods reach the same entries.
//
// The table is open addressing in groups of 16 slots. Each slot has a control byte (free,
// removed, or a tag of eight bits of its key's hash), kept apart from the slots so that the bytes
// of a group are one aligned 16-byte read that a look-up compares at once; a look-up reads a slot
// (key and value, 16 bytes) only where its byte matches, and a miss usually reads no slot at
// all. The hash and equality are the key callbacks, called only where they are set: a null hash
// hashes the address, a null equality compares addresses, and an entry's own pointer is equal
// without a call. The callback's code is mixed once, so that addresses a cache line apart, or
// small codes, still spread over the groups. The callback records are copied at creation.
//
// The entries also have an order, kept where a look-up never reads: a list of their slots and,
// for each slot, its place in that list. It is the order they were added in, an entry removed
// taking the place of the last one. As on the platform, that order is the same in every run for
// the same keys added the same way.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cocoa/cfdictionary.h"
#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

constexpr CFTypeID kCFDictionaryTypeID = 18;

constexpr size_t kGroup = 16;  // slots per group
// Control bytes: a used slot holds its tag, below kRemoved.
constexpr uint8_t kFree = 0xFF;
constexpr uint8_t kRemoved = 0xFE;  // a probe may have passed this group: keep probing past it
constexpr size_t kTags = kRemoved;

// At most 2^28 groups, so that every slot index fits 32 bits.
constexpr size_t kMostGroups = size_t{1} << 28;

// The entries a table of n groups holds: seven eighths of its slots.
constexpr size_t LimitFor(size_t groups) {
  return groups * kGroup * 7 / 8;
}
// The fewest groups (a power of two) that hold count entries.
size_t GroupsFor(size_t count) {
  size_t groups = 1;
  while (LimitFor(groups) < count) {
    if (groups == kMostGroups) cocoa::rt::fatal("CFDictionary: too many entries (%zu)", count);
    groups <<= 1;
  }
  return groups;
}

#if defined(__SSE2__)
// Each tag repeated over 16 bytes, read in one load where building it takes four instructions.
struct Repeated {
  alignas(16) uint8_t bytes[kTags][kGroup];
};
constexpr Repeated kRepeated = [] {
  Repeated r{};
  for (size_t tag = 0; tag < kTags; ++tag)
    for (size_t i = 0; i < kGroup; ++i) r.bytes[tag][i] = static_cast<uint8_t>(tag);
  return r;
}();
#endif

// One group's control bytes as bit masks, bit i for slot i.
struct Controls {
  explicit Controls(const uint8_t *group) : bytes(group) {}
#if defined(__SSE2__)
  __m128i load() const {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes));
  }
  static uint64_t mask(__m128i m) {
    return static_cast<uint32_t>(_mm_movemask_epi8(m));
  }
  uint64_t matching(uint8_t tag) const {
    return mask(_mm_cmpeq_epi8(
        load(), _mm_load_si128(reinterpret_cast<const __m128i *>(kRepeated.bytes[tag]))));
  }
  uint64_t free() const {
    return mask(_mm_cmpeq_epi8(load(), _mm_set1_epi8(static_cast<char>(kFree))));
  }
  // Free or removed: kRemoved or above.
  uint64_t unused() const {
    const __m128i c = load();
    return mask(_mm_cmpeq_epi8(_mm_max_epu8(c, _mm_set1_epi8(static_cast<char>(kRemoved))), c));
  }
#else
  template <class Test>
  uint64_t where(Test test) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < kGroup; ++i) bits |= uint64_t{test(bytes[i])} << i;
    return bits;
  }
  uint64_t matching(uint8_t tag) const {
    return where([tag](uint8_t b) { return b == tag; });
  }
  uint64_t free() const {
    return where([](uint8_t b) { return b == kFree; });
  }
  uint64_t unused() const {
    return where([](uint8_t b) { return b >= kRemoved; });
  }
#endif
  const uint8_t *bytes;
};

// The lowest bit set in bits, which are not 0.
inline size_t first_of(uint64_t bits) {
  return static_cast<size_t>(std::countr_zero(bits));
}

// Where a table has never had room for an entry: one group of free bytes, read-only, so that a
// look-up in it needs no test of its own; the first addition replaces it.
alignas(kGroup) const uint8_t kNoControls[kGroup] = {
    kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree,
    kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree,
};

struct Slot {
  const void *key;
  const void *value;
};

// The hash of a dictionary without a hash callback.
CFHashCode address_hash(const void *key) {
  return reinterpret_cast<uintptr_t>(key);
}

struct Table {
  Table(size_t capacity, const CFDictionaryKeyCallBacks &k, const CFDictionaryValueCallBacks &v)
      : hash(k.hash != nullptr ? k.hash : &address_hash), equal(k.equal), keys(k), values(v) {
    if (capacity > 0) {
      least = GroupsFor(capacity);
      rebuild(least);
    }
  }
  ~Table() { std::free(allocation); }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  // What a look-up reads besides its group and slot comes first, in one cache line.
  const uint8_t *controls = kNoControls;
  Slot *slots = nullptr;
  size_t firstMask = 0;           // of the first slots of the groups: (group count - 1) * kGroup
  size_t groupMask = 0;           // group count - 1
  CFDictionaryHashCallBack hash;  // the callback, or address_hash: one call either way
  CFDictionaryEqualCallBack equal;
  uint32_t *positions = nullptr;  // each used slot's index in `order`
  size_t spare = 0;               // free slots an addition may still take before a rebuild
  size_t least = 1;  // the group count the creation capacity asked for: never shrunk below
  void *allocation = nullptr;
  CFDictionaryKeyCallBacks keys;
  CFDictionaryValueCallBacks values;
  std::vector<uint32_t> order;  // the used slots, in the dictionary's order

  size_t groups() const { return groupMask + 1; }
  uint8_t *writable_controls() { return const_cast<uint8_t *>(controls); }

  // The key's hash code (the callback's, or the address), mixed: the high half of a 128-bit
  // product folded onto the low one, so that every bit of the code reaches the low bits the
  // group and the tag are taken from.
  uint64_t mix(const void *key) const {
    const uint64_t code = hash(key);
    const unsigned __int128 product =
        static_cast<unsigned __int128>(code) * uint64_t{0x9E3779B97F4A7C15};
    return static_cast<uint64_t>(product >> 64) ^ static_cast<uint64_t>(product);
  }
  // The low byte, the two values that mark unused slots taken as the highest tag.
  static uint8_t tag_of(uint64_t mixed) {
    return static_cast<uint8_t>(std::min<uint64_t>(mixed & 0xFF, kTags - 1));
  }
  // The first slot of the key's home group (from the bits above the tag), and of the group a
  // probe step further.
  size_t first_slot_of(uint64_t mixed) const { return (mixed >> 4) & firstMask; }
  size_t next_group(size_t first, size_t step) const { return (first + step * kGroup) & firstMask; }

  // The slot of the entry whose key is key (the same pointer, or equal by the callback among
  // the slots whose tag matches), from the key's mixed hash; null when there is none. Groups
  // are probed at triangular steps, which visit every group once; a group with a free slot ends
  // the search, since no addition ever passed such a group. This search compares pointers and
  // calls nothing, so that it keeps everything in registers: a key held by its own pointer is
  // found without a call of the equal callback. Only when it finds no such pointer but passed
  // a matching tag does search_calling_equal search again, asking the callback.
  Slot *find(const void *key, uint64_t mixed) const {
    const uint8_t tag = tag_of(mixed);
    size_t first = first_slot_of(mixed);
    bool passed = false;  // a slot with the tag and another pointer
    for (size_t step = 1;; ++step) {
      const Controls c(controls + first);
      for (uint64_t bits = c.matching(tag); bits != 0; bits &= bits - 1) {
        Slot *slot = &slots[first + first_of(bits)];
        if (slot->key == key) return slot;
        passed = true;
      }
      if (c.free() != 0 || step > groupMask) [[likely]]
        return passed && equal != nullptr ? search_calling_equal(key, mixed) : nullptr;
      first = next_group(first, step);
    }
  }

  // find's search, with the equal callback called for every other pointer whose tag matches.
  [[gnu::noinline]] Slot *search_calling_equal(const void *key, uint64_t mixed) const {
    const uint8_t tag = tag_of(mixed);
    size_t first = first_slot_of(mixed);
    for (size_t step = 1;; ++step) {
      const Controls c(controls + first);
      for (uint64_t bits = c.matching(tag); bits != 0; bits &= bits - 1) {
        Slot *slot = &slots[first + first_of(bits)];
        if (slot->key == key || equal(slot->key, key)) return slot;
      }
      if (c.free() != 0 || step > groupMask) return nullptr;
      first = next_group(first, step);
    }
  }

  // Adds an entry known to be absent, last in the order, in the first unused slot of its probe
  // sequence. Calls no callback. The table has a spare slot.
  void place(uint64_t mixed, const void *key, const void *value) {
    size_t first = first_slot_of(mixed);
    uint64_t bits;
    for (size_t step = 1; (bits = Controls(controls + first).unused()) == 0; ++step)
      first = next_group(first, step);
    const size_t slot = first + first_of(bits);
    if (controls[slot] == kFree) --spare;
    writable_controls()[slot] = tag_of(mixed);
    slots[slot] = {key, value};
    positions[slot] = static_cast<uint32_t>(order.size());
    order.push_back(static_cast<uint32_t>(slot));
  }

  // Takes the entry in slot out of the table and the order; the last entry of the order takes
  // its place there. Its slot becomes free again when its group still has a free slot (no
  // addition can have passed the group then), removed otherwise. Calls no callback.
  void take(const Slot *found) {
    const auto slot = static_cast<uint32_t>(found - slots);
    if (Controls(controls + (slot / kGroup) * kGroup).free() != 0) {
      writable_controls()[slot] = kFree;
      ++spare;
    } else {
      writable_controls()[slot] = kRemoved;
    }
    const uint32_t position = positions[slot];
    const uint32_t last = order.back();
    order.pop_back();
    if (position != order.size()) {
      order[position] = last;
      positions[last] = position;
    }
  }

  // Makes room for one more entry. Without a spare slot the table is rebuilt: twice as large
  // when the entries fill more than 25/32 of it, else at its size, which clears the removed
  // slots. A table that removals left with less than an eighth of what it holds shrinks to
  // twice what its entries need, never below what the creation capacity asked for. Rebuilding
  // calls the hash callback once for every entry.
  void make_room() {
    const size_t count = order.size() + 1;
    const size_t have = groups();
    if (spare == 0) {
      // At its size, the rebuild frees at least the 3/32 of the slots between 25/32 and 7/8.
      size_t n = have;
      if (controls == kNoControls)
        n = GroupsFor(count);
      else if (count * 32 > have * kGroup * 25)
        n = have * 2;
      rebuild(std::max(n, least));
    } else if (have > least && count <= LimitFor(have) / 8) {
      const size_t wanted = std::max(GroupsFor(count * 2), least);
      if (wanted < have) rebuild(wanted);
    }
  }

  // Moves every entry, in order, into a table of n groups. The new table is built beside the
  // old one and taken only when complete, so a hash callback that raises leaves the dictionary
  // as it was.
  void rebuild(size_t n) {
    if (n > kMostGroups) cocoa::rt::fatal("CFDictionary: too many entries (%zu)", order.size());
    // The codes first: the callbacks run before anything changes.
    std::vector<uint64_t> codes;
    codes.reserve(order.size());
    for (uint32_t slot : order) codes.push_back(mix(slots[slot].key));
    // One block: the slots, then the control bytes, then the places in the order.
    const size_t capacity = n * kGroup;
    const size_t bytes = capacity * (sizeof(Slot) + 1 + sizeof(uint32_t));
    void *block = std::aligned_alloc(64, (bytes + 63) & ~size_t{63});
    if (block == nullptr) cocoa::rt::fatal("CFDictionary: no memory for %zu slots", capacity);
    std::unique_ptr<void, decltype(&std::free)> owned(block, &std::free);
    Slot *fresh_slots = static_cast<Slot *>(block);
    uint8_t *fresh_controls = reinterpret_cast<uint8_t *>(fresh_slots + capacity);
    std::fill_n(fresh_controls, capacity, kFree);
    std::vector<uint32_t> old_order;
    old_order.reserve(order.size());
    old_order.swap(order);  // order is now empty, with room for every entry
    const Slot *old_slots = slots;
    controls = fresh_controls;
    slots = fresh_slots;
    positions = reinterpret_cast<uint32_t *>(fresh_controls + capacity);
    groupMask = n - 1;
    firstMask = capacity - kGroup;
    spare = LimitFor(n);
    for (size_t p = 0; p < old_order.size(); ++p) {
      const Slot &from = old_slots[old_order[p]];
      place(codes[p], from.key, from.value);
    }
    std::free(allocation);
    allocation = owned.release();
  }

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
};

struct DictionaryObject : objc_object {
  Table *table;  // owned
};

[[noreturn, gnu::cold, gnu::noinline]] void bad_dictionary(const char *function, bool null) {
  if (null) cocoa::rt::fatal("%s() called with a NULL dictionary", function);
  cocoa::rt::fatal("%s() called with an uninitialized dictionary", function);
}

Table &table_of(CFDictionaryRef dict, const char *function) {
  if (dict == nullptr) [[unlikely]]
    bad_dictionary(function, true);
  id obj = const_cast<id>(reinterpret_cast<const objc_object *>(dict));
  Table *table = static_cast<DictionaryObject *>(obj)->table;
  if (table == nullptr) [[unlikely]]
    bad_dictionary(function, false);
  return *table;
}

// ---- Instance side of every dictionary, CF-made or Foundation-made.

NSUInteger count(id self, SEL) {
  return static_cast<DictionaryObject *>(self)->table->order.size();
}

id object_for_key(id self, SEL, id key) {
  return static_cast<id>(
      const_cast<void *>(CFDictionaryGetValue(reinterpret_cast<CFDictionaryRef>(self), key)));
}

// The keys as an autoreleased array, in the table's order (the platform promises none).
id all_keys(id self, SEL) {
  const Table &table = *static_cast<DictionaryObject *>(self)->table;
  std::vector<id> keys;
  keys.reserve(table.order.size());
  for (uint32_t slot : table.order)
    keys.push_back(static_cast<id>(const_cast<void *>(table.slots[slot].key)));
  return autorelease(make_array(keys));
}

void dealloc(id self, SEL) {
  DictionaryObject *d = static_cast<DictionaryObject *>(self);
  if (Table *table = d->table) {
    d->table = nullptr;
    for (uint32_t slot : table->order) {
      table->releaseKey(table->slots[slot].key);
      table->releaseValue(table->slots[slot].value);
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
  return static_cast<CFIndex>(cocoa::fn::table_of(dict, "CFDictionaryGetCount").order.size());
}

const void *CFDictionaryGetValue(CFDictionaryRef dict, const void *key) {
  const cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionaryGetValue");
  const cocoa::fn::Slot *found = table.find(key, table.mix(key));
  return found != nullptr ? found->value : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void *key) {
  const cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionaryContainsKey");
  return table.find(key, table.mix(key)) != nullptr ? 1 : 0;
}

// A new entry is made once the look-up missed: room first (which may rebuild the table), then
// the retained key and value go into the first free slot, without another look-up.
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void *key, const void *value) {
  cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionarySetValue");
  const uint64_t mixed = table.mix(key);
  if (cocoa::fn::Slot *found = table.find(key, mixed)) {
    const void *&stored = found->value;
    const void *old = stored;
    stored = table.retainValue(value);
    table.releaseValue(old);
    return;
  }
  table.make_room();
  const void *k = table.retainKey(key);
  const void *v = table.retainValue(value);
  table.place(mixed, k, v);
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void **keys, const void **values) {
  const cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionaryGetKeysAndValues");
  size_t i = 0;
  for (uint32_t slot : table.order) {
    if (keys != nullptr) keys[i] = table.slots[slot].key;
    if (values != nullptr) values[i] = table.slots[slot].value;
    ++i;
  }
}

// The entry leaves the table before its key and value are released. A table left empty goes
// back to the size its creation capacity asked for (no callback is needed for that).
void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void *key) {
  cocoa::fn::Table &table = cocoa::fn::table_of(dict, "CFDictionaryRemoveValue");
  const cocoa::fn::Slot *found = table.find(key, table.mix(key));
  if (found == nullptr) return;
  const void *k = found->key;
  const void *v = found->value;
  table.take(found);
  if (table.order.empty() && table.groups() > table.least) table.rebuild(table.least);
  table.releaseKey(k);
  table.releaseValue(v);
}

}  // extern "C"
