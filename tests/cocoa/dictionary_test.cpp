// CF dictionaries with custom callbacks: what the callbacks see, when they are called, and the
// class chain a dictionary answers to.
#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using DictionaryTest = CocoaTest;

// Callbacks that record every call, so a test can tell what the dictionary did with a key or
// a value. Keys and values are plain integers cast to pointers: no object behind them.
std::vector<std::string> &calls() {
  static std::vector<std::string> c;
  return c;
}
std::string tag(const char *what, const void *p) {
  return std::string(what) + " " + std::to_string(reinterpret_cast<uintptr_t>(p));
}
const void *RecordRetain(CFAllocatorRef, const void *p) {
  calls().push_back(tag("retain", p));
  return p;
}
void RecordRelease(CFAllocatorRef, const void *p) {
  calls().push_back(tag("release", p));
}
// Keys are equal when they agree modulo 100, and hash alike then: shows that the key callbacks,
// not the addresses, decide.
Boolean ModuloEqual(const void *a, const void *b) {
  return reinterpret_cast<uintptr_t>(a) % 100 == reinterpret_cast<uintptr_t>(b) % 100;
}
CFHashCode ModuloHash(const void *p) {
  return reinterpret_cast<uintptr_t>(p) % 100;
}

const CFDictionaryKeyCallBacks kRecordingKeys = {0,       RecordRetain, RecordRelease,
                                                 nullptr, ModuloEqual,  ModuloHash};
const CFDictionaryValueCallBacks kRecordingValues = {0, RecordRetain, RecordRelease, nullptr,
                                                     nullptr};

const void *P(uintptr_t n) {
  return reinterpret_cast<const void *>(n);
}

TEST_F(DictionaryTest, CallbacksDecideEqualityAndOwnership) {
  calls().clear();
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 1024, &kRecordingKeys, &kRecordingValues);
  ASSERT_NE(d, nullptr);
  CFDictionarySetValue(d, P(7), P(1001));
  CFDictionarySetValue(d, P(107), P(1002));  // the same key by ModuloEqual: the value changes
  EXPECT_EQ(CFDictionaryGetCount(d), 1);
  EXPECT_EQ(CFDictionaryGetValue(d, P(207)), P(1002));
  EXPECT_EQ(CFDictionaryGetValue(d, P(8)), nullptr);
  EXPECT_TRUE(CFDictionaryContainsKey(d, P(7)));
  CFDictionaryRemoveValue(d, P(307));
  CFDictionaryRemoveValue(d, P(307));  // no entry any more: nothing happens
  EXPECT_EQ(CFDictionaryGetCount(d), 0);
  CFDictionarySetValue(d, P(9), P(1003));
  CFRelease(d);  // the last entry is released with the dictionary
  // The key of the first entry stays when its value is replaced; the new value is retained
  // before the old one goes.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "retain 7", "retain 1001", "retain 1002", "release 1001", "release 7",
                         "release 1002", "retain 9", "retain 1003", "release 9", "release 1003"}));
}

// Null callbacks: identity by address, nothing retained. The keys may be anything, even
// objects of a root class that answers no message at all.
TEST_F(DictionaryTest, NullCallbacksUseAddressesAndSendNoMessage) {
  Class mute = objc_allocateClassPair(nil, "DictionaryTestMuteRoot", 0);
  ASSERT_NE(mute, nil);
  objc_registerClassPair(mute);
  id a = class_createInstance(mute, 0);
  id b = class_createInstance(mute, 0);
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
  CFDictionarySetValue(d, a, P(1));
  CFDictionarySetValue(d, b, P(2));
  EXPECT_EQ(CFDictionaryGetCount(d), 2);
  EXPECT_EQ(CFDictionaryGetValue(d, a), P(1));
  EXPECT_EQ(CFDictionaryGetValue(d, b), P(2));
  CFDictionaryRemoveValue(d, a);
  EXPECT_EQ(CFDictionaryGetValue(d, a), nullptr);
  EXPECT_EQ(CFDictionaryGetValue(d, b), P(2));
  CFRelease(d);
  object_dispose(a);
  object_dispose(b);
}

// Many entries through growth and removals, with address keys spaced as objects are and with a
// hash callback that answers few distinct codes: every entry stays findable, every removed one
// is gone, and each entry's key and value are released exactly once.
CFHashCode CoarseHash(const void *p) {
  return reinterpret_cast<uintptr_t>(p) >> 12;
}
std::vector<const void *> &released() {
  static std::vector<const void *> r;
  return r;
}
void RecordReleasedValue(CFAllocatorRef, const void *p) {
  released().push_back(p);
}

TEST_F(DictionaryTest, ManyEntriesThroughGrowthAndRemovals) {
  const CFDictionaryKeyCallBacks coarseKeys = {0, nullptr, nullptr, nullptr, nullptr, CoarseHash};
  const CFDictionaryValueCallBacks countedValues = {0, nullptr, RecordReleasedValue, nullptr,
                                                    nullptr};
  for (const CFDictionaryKeyCallBacks *keys :
       {static_cast<const CFDictionaryKeyCallBacks *>(nullptr), &coarseKeys}) {
    SCOPED_TRACE(keys == nullptr ? "address hash" : "coarse hash callback");
    released().clear();
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, keys, &countedValues);
    constexpr uintptr_t kCount = 20000;
    auto key = [](uintptr_t i) { return P(0x100000 + i * 48); };
    for (uintptr_t i = 0; i < kCount; ++i) CFDictionarySetValue(d, key(i), P(i + 1));
    for (uintptr_t i = 0; i < kCount; i += 2) CFDictionaryRemoveValue(d, key(i));
    EXPECT_EQ(CFDictionaryGetCount(d), static_cast<CFIndex>(kCount / 2));
    size_t wrong = 0;
    for (uintptr_t i = 0; i < kCount; ++i) {
      const void *expected = i % 2 == 0 ? nullptr : P(i + 1);
      if (CFDictionaryGetValue(d, key(i)) != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(released().size(), kCount / 2);
    CFRelease(d);
    EXPECT_EQ(released().size(), kCount);
  }
}

// A long run of additions, replacements and removals, checked after every step against a
// model of what the dictionary holds and of its order (the order of addition, a removed entry's
// place taken by the last one). The hash callbacks force the cases a table of address keys
// rarely meets: every key in one probe sequence, or a few codes for many keys, so that entries
// lie past full groups and removals leave those groups holding removed slots; the dictionary
// also grows, is rebuilt at its size, shrinks, and empties. Keys include NULL.
CFHashCode OneHash(const void *) {
  return 42;
}
CFHashCode FewHashes(const void *p) {
  return reinterpret_cast<uintptr_t>(p) % 5;
}
std::map<const void *, int> &releasedKeys() {
  static std::map<const void *, int> r;
  return r;
}
void CountReleasedKey(CFAllocatorRef, const void *p) {
  ++releasedKeys()[p];
}

TEST_F(DictionaryTest, AgreesWithAModelThroughEveryStep) {
  struct Case {
    const char *name;
    CFDictionaryHashCallBack hash;
    CFIndex capacity;
    uintptr_t keys;  // distinct keys drawn from
    int steps;
  };
  const Case cases[] = {
      {"address hash", nullptr, 0, 3000, 20000},
      {"address hash, capacity 1024", nullptr, 1024, 3000, 20000},
      {"one hash for every key", OneHash, 0, 120, 4000},
      {"five hashes", FewHashes, 16, 600, 8000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    releasedKeys().clear();
    const CFDictionaryKeyCallBacks keyCallBacks = {0,       nullptr, CountReleasedKey,
                                                   nullptr, nullptr, c.hash};
    CFMutableDictionaryRef d =
        CFDictionaryCreateMutable(kCFAllocatorDefault, c.capacity, &keyCallBacks, nullptr);
    std::map<const void *, const void *> model;
    std::vector<const void *> order;
    std::mt19937 random(7);
    auto key = [](uintptr_t i) { return P(i * 64); };  // i == 0: the NULL key
    size_t wrong = 0;
    for (int step = 0; step < c.steps; ++step) {
      // Phases: mostly additions, then mostly removals down to empty, then mixed.
      const int phase = step * 3 / c.steps;
      const unsigned removeChance = phase == 0 ? 25 : phase == 1 ? 90 : 50;
      const void *k = key(random() % c.keys);
      if (random() % 100 < removeChance) {
        CFDictionaryRemoveValue(d, k);
        if (model.erase(k) != 0) {
          auto at = std::find(order.begin(), order.end(), k);
          *at = order.back();
          order.pop_back();
        }
      } else {
        const void *value = P(static_cast<uintptr_t>(step) + 1);
        CFDictionarySetValue(d, k, value);
        if (model.emplace(k, value).second)
          order.push_back(k);
        else
          model[k] = value;
      }
      const void *probe = key(random() % c.keys);
      auto found = model.find(probe);
      if (CFDictionaryGetValue(d, probe) != (found == model.end() ? nullptr : found->second))
        ++wrong;
      if (CFDictionaryContainsKey(d, probe) != (found != model.end() ? 1 : 0)) ++wrong;
      if (CFDictionaryGetCount(d) != static_cast<CFIndex>(model.size())) ++wrong;
      if (step % 500 == 0 || step == c.steps - 1) {
        std::vector<const void *> keys(model.size()), values(model.size());
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        EXPECT_EQ(keys, order) << "step " << step;
        for (size_t i = 0; i < keys.size(); ++i)
          if (values[i] != model[keys[i]]) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
    // Every key removed so far was released once; the dictionary releases the rest.
    size_t removed = 0;
    for (const auto &[k, n] : releasedKeys()) removed += static_cast<size_t>(n);
    CFRelease(d);
    size_t all = 0;
    bool once = true;
    for (const auto &[k, n] : releasedKeys()) all += static_cast<size_t>(n);
    for (const void *k : order) once = once && releasedKeys()[k] >= 1;
    EXPECT_TRUE(once);
    EXPECT_EQ(all - removed, model.size());
  }
}

// A key the dictionary holds is found by its own pointer without a call of the equal callback;
// another pointer equal to it is found through one.
int &equalCalls() {
  static int n = 0;
  return n;
}
Boolean CountedModuloEqual(const void *a, const void *b) {
  ++equalCalls();
  return ModuloEqual(a, b);
}

TEST_F(DictionaryTest, ItsOwnPointerFindsAKeyWithoutTheEqualCallback) {
  const CFDictionaryKeyCallBacks keys = {0,         nullptr, nullptr, nullptr, CountedModuloEqual,
                                         ModuloHash};
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &keys, nullptr);
  for (uintptr_t i = 0; i < 100; ++i) CFDictionarySetValue(d, P(1000 + i), P(i + 1));
  equalCalls() = 0;
  size_t wrong = 0;
  for (uintptr_t i = 0; i < 100; ++i)
    if (CFDictionaryGetValue(d, P(1000 + i)) != P(i + 1)) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(equalCalls(), 0);
  EXPECT_EQ(CFDictionaryGetValue(d, P(1207)), P(8));  // 1207 is 1007 by ModuloEqual
  EXPECT_GE(equalCalls(), 1);
  CFRelease(d);
}

// Keys coming and going in a nearly full dictionary leave removed slots behind; making room
// for them must not rebuild the table (a hash call per entry) every few steps. Counted over a
// range of sizes that crosses several growth points.
int &hashCalls() {
  static int n = 0;
  return n;
}
CFHashCode CountedHash(const void *p) {
  ++hashCalls();
  return reinterpret_cast<uintptr_t>(p);
}

TEST_F(DictionaryTest, ChurnNearFullDoesNotRebuildOverAndOver) {
  const CFDictionaryKeyCallBacks keys = {0, nullptr, nullptr, nullptr, nullptr, CountedHash};
  constexpr int kChurn = 3000;
  for (uintptr_t n = 1000; n <= 4000; n += 100) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &keys, nullptr);
    for (uintptr_t i = 0; i < n; ++i) CFDictionarySetValue(d, P((i + 1) * 64), P(1));
    hashCalls() = 0;
    for (uintptr_t i = 0; i < kChurn; ++i) {
      CFDictionarySetValue(d, P((n + i + 1) * 64), P(1));
      CFDictionaryRemoveValue(d, P((i + 1) * 64));
    }
    EXPECT_EQ(CFDictionaryGetCount(d), static_cast<CFIndex>(n));
    EXPECT_LT(hashCalls(), 8 * kChurn) << n << " entries";
    CFRelease(d);
  }
}

// The CF-type callbacks retain object keys and values and compare keys by isEqual:, so two
// strings with the same text are one key.
TEST_F(DictionaryTest, CFTypeCallbacksRetainAndCompareByValue) {
  id key = str("key");
  id sameText = str("key");
  id value = str("value");
  ASSERT_NE(key, sameText);
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFIndex before = CFGetRetainCount(value);
  CFDictionarySetValue(d, key, value);
  EXPECT_EQ(CFGetRetainCount(value), before + 1);
  EXPECT_EQ(CFDictionaryGetValue(d, sameText), value);
  CFDictionaryRemoveValue(d, sameText);
  EXPECT_EQ(CFGetRetainCount(value), before);
  CFRelease(d);
}

TEST_F(DictionaryTest, AllKeysListsEachKeyOnce) {
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(d, str("a"), str("1"));
  CFDictionarySetValue(d, str("b"), str("2"));
  CFDictionarySetValue(d, str("a"), str("3"));
  id keys = cocoa::send<id>(ns(d), sel("allKeys"));
  ASSERT_EQ(cocoa::send<NSUInteger>(keys, sel("count")), 2u);
  std::string joined;
  for (NSUInteger i = 0; i < 2; ++i)
    joined += utf8(cocoa::send<id>(keys, sel("objectAtIndex:"), i));
  EXPECT_TRUE(joined == "ab" || joined == "ba") << joined;
  CFRelease(d);
}

// The same keys added the same way come out in the same order, in every dictionary and every
// run: host code that lists a converted dictionary's keys sees one order, not a new one each time.
TEST_F(DictionaryTest, TheSameKeysAddedTheSameWayComeOutInTheSameOrder) {
  auto keysOf = [&](CFDictionaryRef d) {
    const CFIndex n = CFDictionaryGetCount(d);
    std::vector<const void *> keys(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(d, keys.data(), nullptr);
    std::string joined;
    for (const void *k : keys) joined += utf8(static_cast<id>(const_cast<void *>(k))) + " ";
    return joined;
  };
  const char *names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  std::vector<std::string> orders;
  for (int round = 0; round < 3; ++round) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (const char *name : names) CFDictionarySetValue(d, str(name), str("v"));
    CFDictionaryRemoveValue(d, str("gamma"));
    CFDictionarySetValue(d, str("iota"), str("v"));
    orders.push_back(keysOf(d));
    CFRelease(d);
  }
  EXPECT_EQ(orders[0], "alpha beta theta delta epsilon zeta eta iota ");
  EXPECT_EQ(orders[1], orders[0]);
  EXPECT_EQ(orders[2], orders[0]);
}

TEST_F(DictionaryTest, IsAMutableDictionaryOfTheCFType) {
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
  id obj = ns(d);
  EXPECT_STREQ(object_getClassName(obj), "__NSCFDictionary");
  EXPECT_TRUE(cocoa::send<BOOL>(obj, sel("isKindOfClass:"), cls("NSMutableDictionary")));
  EXPECT_TRUE(cocoa::send<BOOL>(obj, sel("isKindOfClass:"), cls("NSDictionary")));
  EXPECT_EQ(CFGetTypeID(d), CFDictionaryGetTypeID());
  CFDictionarySetValue(d, P(1), P(2));
  EXPECT_EQ(cocoa::send<NSUInteger>(obj, sel("count")), 1u);
  CFRelease(d);
}

TEST_F(DictionaryTest, NegativeCapacityStopsTheProcess) {
  EXPECT_DEATH(CFDictionaryCreateMutable(kCFAllocatorDefault, -1, nullptr, nullptr),
               "capacity \\(-1\\) cannot be less than zero");
}

}  // namespace
