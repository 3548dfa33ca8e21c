// dictionaries.cpp: the host class "Dictionary": pairs of Variants in the order they were added.
//
// The plugin reaches a Dictionary only through members found by declaration (REALLoadObjectMethod)
// and the Integer property "KeyCount" (or "Count" on hosts before 2020.0); host code and scripts
// use the same members. The pairs are kept beside the object, keyed by it; the Dictionary holds
// one reference on every key and value it stores and drops them when it dies.
//
// Keys match as the host language's Dictionary matches them: text without regard to case,
// integers by their 64 bits (whatever their width), Double and Single by value, Booleans by
// value, objects by identity, and nil only nil. Kinds never match each other: the key 1 and
// the key "1" are two entries.
#include <unordered_map>

#include "internal.h"
#include "xhost/variant.h"

namespace xhost::detail {
namespace {

constexpr const char *kDictionaryClass = "Dictionary";
constexpr const char *kKeyNotFound = "KeyNotFoundException";

struct Pair {
  REALobject key;
  REALobject value;
};

HostClass *gDictionary = nullptr;

std::unordered_map<const void *, std::vector<Pair>> &allPairs() {
  static auto *pairs = new std::unordered_map<const void *, std::vector<Pair>>;
  return *pairs;
}

// The pairs of a live Dictionary; fatal for an object that is no Dictionary. Under the lock.
std::vector<Pair> &pairsOf(REALobject d, const char *what) {
  ObjRec &r = liveRecord(d, what);
  if (!gDictionary || !r.cls->isKindOf(gDictionary))
    fatal("%s of a %s, which is no Dictionary", what, r.cls->name.c_str());
  return allPairs()[d];
}

// What a key is compared by: its kind and its value in that kind's terms.
struct KeyIdentity {
  int group = 0;  // 0 nil, 1 object, 2 text, 3 integer, 5 real, 6 Boolean, 7 Color, 8 Ptr
  std::string text;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  const void *object = nullptr;
};

KeyIdentity identityOf(REALobject key) {
  KeyIdentity k;
  int64_t code = variantTypeCode(key);
  switch (code) {
    case kVariantTypeNil:
      k.group = 0;
      break;
    case kVariantTypeString:
    case kVariantTypeText: {
      k.group = 2;
      REALstring s = impl_REALGetVariantString(key);
      if (s) {
        k.text = lowerCase(liveString(s, "Dictionary key").bytes);
        unlockString(s);
      }
      break;
    }
    case kVariantTypeInt32:
    case kVariantTypeInt64:
      k.group = 3;
      // By the 64 bits: an Int32 box and an Int64 box of one value match, and so do an
      // unsigned box and the signed box of the same bits.
      k.u = impl_REALGetVariantUInt64(key);
      break;
    case kVariantTypeSingle:
    case kVariantTypeDouble:
    case kVariantTypeCurrency:
      k.group = 5;
      k.d = impl_REALGetVariantDouble(key);
      break;
    case kVariantTypeBoolean:
      k.group = 6;
      k.i = impl_REALGetVariantBoolean(key);
      break;
    case kVariantTypeColor:
    case kVariantTypePtr:
      k.group = code == kVariantTypeColor ? 7 : 8;
      k.u = impl_REALGetVariantUInt64(key);
      break;
    default:
      k.group = 1;
      k.object = key;
  }
  return k;
}

bool sameKey(const KeyIdentity &a, const KeyIdentity &b) {
  if (a.group != b.group) return false;
  switch (a.group) {
    case 0:
      return true;
    case 1:
      return a.object == b.object;
    case 2:
      return a.text == b.text;
    case 3:
    case 7:
    case 8:
      return a.u == b.u;
    case 5:
      return a.d == b.d;
    default:
      return a.i == b.i;
  }
}

// A hash that equal keys share (sameKey): of the group and the value that group compares.
uint64_t hashOf(const KeyIdentity &k) {
  uint64_t h = static_cast<uint64_t>(k.group) * 0x9E3779B97F4A7C15ull;
  switch (k.group) {
    case 0:
      return h;
    case 1:
      return h ^ std::hash<const void *>()(k.object);
    case 2:
      return h ^ std::hash<std::string>()(k.text);
    case 5:
      return h ^ std::hash<double>()(k.d == 0 ? 0.0 : k.d);  // -0.0 matches 0.0
    case 6:
      return h ^ static_cast<uint64_t>(k.i);
    default:
      return h ^ std::hash<uint64_t>()(k.u);
  }
}

// Each Dictionary's index from key hashes to pair positions, so that a look-up compares only the
// keys of one hash. Appending keeps it; removing pairs marks it stale, and the next look-up
// rebuilds it.
struct KeyIndex {
  std::unordered_multimap<uint64_t, size_t> positions;
  bool valid = false;
};

std::unordered_map<const void *, KeyIndex> &allIndexes() {
  static auto *indexes = new std::unordered_map<const void *, KeyIndex>;
  return *indexes;
}

KeyIndex &indexOf(REALobject d, const std::vector<Pair> &pairs) {
  KeyIndex &index = allIndexes()[d];
  if (!index.valid) {
    index.positions.clear();
    for (size_t i = 0; i < pairs.size(); ++i)
      index.positions.emplace(hashOf(identityOf(pairs[i].key)), i);
    index.valid = true;
  }
  return index;
}

void staleIndex(REALobject d) {
  allIndexes()[d].valid = false;
}

// The index of the pair of d whose key matches; -1 when none does. Under the lock.
int64_t find(REALobject d, const std::vector<Pair> &pairs, REALobject key) {
  KeyIdentity wanted = identityOf(key);
  auto [first, last] = indexOf(d, pairs).positions.equal_range(hashOf(wanted));
  for (auto it = first; it != last; ++it)
    if (sameKey(identityOf(pairs[it->second].key), wanted)) return static_cast<int64_t>(it->second);
  return -1;
}

void raise(State &s, const char *className, const std::string &message) {
  HostClass *cls = findClass(s, className);
  if (!cls) return;
  REALobject e = newInstance(s, cls);
  REALstring text = textString(message.data(), message.size(), kEncodingUTF8);
  impl_REALSetPropValueString(e, "Message", text);
  unlockString(text);
  raiseFromHostCode(e);
}

void raiseKeyNotFound(State &s, REALobject key) {
  std::string text;
  if (REALstring str = impl_REALGetVariantString(key)) {
    text = liveString(str, "Dictionary key").bytes;
    unlockString(str);
  }
  raise(s, kKeyNotFound, "the Dictionary has no key " + text);
}

// ---------------------------------------------------------------------------------------------
// The members. Values and keys given are lent for the call; a Variant answered is a reference
// the caller owns.

// "Value(key As Variant, Assigns _value As Variant)": replaces the value of a matching key (the
// key first stored stays), or appends a pair.
void setValue(REALobject d, REALobject key, REALobject value) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> &pairs = pairsOf(d, "Dictionary.Value");
  int64_t at = find(d, pairs, key);
  lockObject(value);
  if (at >= 0) {
    REALobject old = pairs[static_cast<size_t>(at)].value;
    pairs[static_cast<size_t>(at)].value = value;
    unlockObject(old);
    return;
  }
  lockObject(key);
  KeyIndex &index = indexOf(d, pairs);  // current: find just made it so
  pairs.push_back({key, value});
  index.positions.emplace(hashOf(identityOf(key)), pairs.size() - 1);
}

// "Value(key As Variant) As Variant": KeyNotFoundException for a key it lacks.
REALobject value(REALobject d, REALobject key) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> &pairs = pairsOf(d, "Dictionary.Value");
  int64_t at = find(d, pairs, key);
  if (at < 0) {
    raiseKeyNotFound(s, key);
    return nullptr;
  }
  REALobject v = pairs[static_cast<size_t>(at)].value;
  lockObject(v);
  return v;
}

// "Lookup(key As Variant, defaultValue As Variant) As Variant"
REALobject lookup(REALobject d, REALobject key, REALobject defaultValue) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> &pairs = pairsOf(d, "Dictionary.Lookup");
  int64_t at = find(d, pairs, key);
  REALobject v = at < 0 ? defaultValue : pairs[static_cast<size_t>(at)].value;
  lockObject(v);
  return v;
}

// "Key(index As Integer) As Variant": OutOfBoundsException for an index it lacks.
REALobject keyAt(REALobject d, RBInteger index) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> &pairs = pairsOf(d, "Dictionary.Key");
  if (index < 0 || index >= static_cast<RBInteger>(pairs.size())) {
    raise(s, "OutOfBoundsException",
          "Dictionary.Key: index " + std::to_string(index) +
              " is out of bounds (the Dictionary has " + std::to_string(pairs.size()) +
              (pairs.size() == 1 ? " entry)" : " entries)"));
    return nullptr;
  }
  REALobject k = pairs[static_cast<size_t>(index)].key;
  lockObject(k);
  return k;
}

// "HasKey(key As Variant) As Boolean"
RBBoolean hasKey(REALobject d, REALobject key) {
  State &s = state();
  std::lock_guard guard(s.lock);
  return find(d, pairsOf(d, "Dictionary.HasKey"), key) >= 0 ? 1 : 0;
}

// "Remove(key As Variant)": KeyNotFoundException for a key it lacks.
void remove(REALobject d, REALobject key) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> &pairs = pairsOf(d, "Dictionary.Remove");
  int64_t at = find(d, pairs, key);
  if (at < 0) return raiseKeyNotFound(s, key);
  Pair p = pairs[static_cast<size_t>(at)];
  pairs.erase(pairs.begin() + at);
  staleIndex(d);
  unlockObject(p.key);
  unlockObject(p.value);
}

// "RemoveAll()"
void removeAll(REALobject d) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> pairs;
  pairs.swap(pairsOf(d, "Dictionary.RemoveAll"));
  staleIndex(d);
  for (const Pair &p : pairs) {
    unlockObject(p.key);
    unlockObject(p.value);
  }
}

// "Keys() As Variant()" and "Values() As Variant()": new object arrays in the order of the pairs.
REALobject listOf(REALobject d, bool keys, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::vector<Pair> pairs = pairsOf(d, what);
  REALarray array = impl_REALCreateArray(4, -1);
  auto insert = reinterpret_cast<REALArrayInsertObjectProc>(impl_REALInsertArrayValueObject(array));
  for (size_t i = 0; i < pairs.size(); ++i)
    insert(array, static_cast<RBInteger>(i), keys ? pairs[i].key : pairs[i].value);
  return array;
}
REALobject keys(REALobject d) {
  return listOf(d, true, "Dictionary.Keys");
}
REALobject values(REALobject d) {
  return listOf(d, false, "Dictionary.Values");
}

RBInteger count(REALobject d, intptr_t) {
  State &s = state();
  std::lock_guard guard(s.lock);
  return static_cast<RBInteger>(pairsOf(d, "Dictionary.KeyCount").size());
}

void finalizeDictionary(REALobject d) {
  auto it = allPairs().find(d);
  if (it == allPairs().end()) return;
  std::vector<Pair> pairs = std::move(it->second);
  allPairs().erase(it);
  allIndexes().erase(d);
  for (const Pair &p : pairs) {
    unlockObject(p.key);
    unlockObject(p.value);
  }
}

void valuesOfDictionary(REALobject d, std::vector<REALobject> &objects, std::vector<REALstring> &) {
  auto it = allPairs().find(d);
  if (it == allPairs().end()) return;
  for (const Pair &p : it->second) {
    if (p.key) objects.push_back(p.key);
    if (p.value) objects.push_back(p.value);
  }
}

REALmethodDefinition member(void *function, const char *declaration) {
  REALmethodDefinition m{};
  m.function = function;
  m.declaration = declaration;
  return m;
}

REALproperty countProperty(const char *name) {
  REALproperty p{};
  p.name = name;
  p.type = "Integer";
  p.getter = reinterpret_cast<void *>(&count);
  return p;
}

}  // namespace

void installDictionaryClass(State &s) {
  auto cls = std::make_unique<HostClass>();
  cls->name = kDictionaryClass;
  cls->kind = ClassKind::Builtin;
  cls->ownDataSize = 16;
  cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  cls->finalize = &finalizeDictionary;
  cls->heldValues = &valuesOfDictionary;
  cls->builtinProperties = {countProperty("KeyCount"), countProperty("Count")};
  cls->builtinMethods = {
      member(reinterpret_cast<void *>(&setValue),
             "Value(key As Variant, Assigns _value As Variant)"),
      member(reinterpret_cast<void *>(&value), "Value(key As Variant) As Variant"),
      member(reinterpret_cast<void *>(&lookup),
             "Lookup(key As Variant, defaultValue As Variant) As Variant"),
      member(reinterpret_cast<void *>(&keyAt), "Key(index As Integer) As Variant"),
      member(reinterpret_cast<void *>(&hasKey), "HasKey(key As Variant) As Boolean"),
      member(reinterpret_cast<void *>(&remove), "Remove(key As Variant)"),
      member(reinterpret_cast<void *>(&removeAll), "RemoveAll()"),
      member(reinterpret_cast<void *>(&keys), "Keys() As Variant()"),
      member(reinterpret_cast<void *>(&values), "Values() As Variant()"),
  };
  gDictionary = cls.get();
  s.byName.emplace(lowerCase(cls->name), cls.get());
  s.classes.push_back(std::move(cls));

  auto keyNotFound = std::make_unique<HostClass>();
  keyNotFound->name = kKeyNotFound;
  keyNotFound->superName = "RuntimeException";
  keyNotFound->super = findClass(s, "RuntimeException");
  keyNotFound->kind = ClassKind::Builtin;
  keyNotFound->dataOffset = keyNotFound->super->instanceSize();
  s.byName.emplace(lowerCase(keyNotFound->name), keyNotFound.get());
  s.classes.push_back(std::move(keyNotFound));
}

}  // namespace xhost::detail
