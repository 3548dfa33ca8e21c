// containers_both_ways_bench.cpp: the container converters, sent as another part of the family
// sends them, against the sum of the per-element primitives each cannot do without, measured in
// the same run on the same values.
//
//   ContainersBothWays/dictionary
//       an NSDictionary of 10,000 mixed entries to a host Dictionary (+[NSDictionary
//       ZVK_NSDictionaryRB:]) and that back to an NSDictionary (ZVK_NewNSDictionary:).
//       Primitives, per entry: the key and the value through NewVariantFromNSObject, the host
//       Dictionary's setter; the key getter and the value getter, the key and the value through
//       GetVariantAsNSObject, setObject:forKey:; the releases. Per pass: the host
//       Dictionary and the NSMutableDictionary made.
//   ContainersBothWays/array
//       a host object array of 10,000 mixed Variants to an NSMutableArray
//       (ZVK_CreateVariantArray:ReturnNilOnZeroCount:) and that back into a new host object array
//       (ZVK_FillVariantArray:toArray:). Primitives, per element: the host's direct element read,
//       ZVK_GetVariantAsNSObject:, addObject:; nextObject, ZVK_NewVariantFromNSObject:, the
//       host's insert procedure; the releases. Per pass: the two arrays made.
//
// Keys: 6,000 strings, 4,000 integers. Values (a fixed shuffle, the same in every run): strings,
// integers, doubles, Booleans, dates and, in the dictionary, 32-byte data. Each pass runs in an
// autorelease pool of its own and releases what it made. Each benchmark times the passes of the
// benchmark loop through the services, then as many passes through the primitives
// (same_run.h), and reports subject_ns and baseline_ns per entry and "vs_primitives", their ratio
// (bench/goals.txt: at most 1.25).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_host.h"
#include "bridge/cocoa_to_variant.h"
#include "bridge/variants.h"
#include "cocoa/corefoundation.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "registry/registry.h"
#include "same_run.h"
#include "xhost/arrays.h"
#include "xhost/host.h"
#include "xhost/variant.h"

namespace {

constexpr int kEntries = 10000;

SEL Sel(const char *name) {
  return sel_registerName(name);
}

template <class F>
F Entry(const char *name) {
  return reinterpret_cast<F>(xhost::Host::resolve(name));
}

using Setter = void (*)(REALobject, REALobject, REALobject);
using KeyGetter = REALobject (*)(REALobject, RBInteger);
using Getter = REALobject (*)(REALobject, REALobject);

struct World {
  Class dictionaryClass = nullptr;
  Class mutableDictionary = nullptr;
  Class mutableArray = nullptr;
  SEL toHost = nullptr, toCocoa = nullptr, toDictionaryRB = nullptr, toNSDictionary = nullptr,
      toCocoaArray = nullptr, fillArray = nullptr;
  SEL setObjectForKey = nullptr, withCapacity = nullptr, arrayWithCapacity = nullptr,
      addObject = nullptr, objectEnumerator = nullptr, nextObject = nullptr;
  REALobject (*newInstance)(const char *) = nullptr;
  void (*unlock)(REALobject) = nullptr;
  REALobject (*createArray)(RBInteger, RBInteger) = nullptr;
  REALobject (*directRead)(REALobject, RBInteger) = nullptr;
  void *(*insertProcedure)(REALobject) = nullptr;
  Setter setter = nullptr;
  KeyGetter keyGetter = nullptr;
  Getter getter = nullptr;

  std::vector<std::pair<id, id>> pairs;  // held for the run
  id cocoaDictionary = nil;              // held for the run
  xhost::Array hostArray;                // 10,000 Variants, held for the run
};

id Str(const std::string &text) {
  return static_cast<id>(const_cast<void *>(static_cast<const void *>(
      CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8))));
}

// A held Cocoa value of kind i % 6 (the data kind only where withData).
id CocoaValue(int i, bool withData) {
  Class number = objc_getClass("NSNumber");
  switch (i % (withData ? 6 : 5)) {
    case 0:
      return Str("value " + std::to_string(i));
    case 1:
      return objc_retain(cocoa::send<id>(number, Sel("numberWithLongLong:"), int64_t{i} * 7919));
    case 2:
      return objc_retain(cocoa::send<id>(number, Sel("numberWithDouble:"), i * 0.125));
    case 3:
      return objc_retain(cocoa::send<id>(number, Sel("numberWithBool:"), BOOL(i % 4 == 3)));
    case 4:
      return objc_retain(cocoa::send<id>(
          objc_getClass("NSDate"), Sel("dateWithTimeIntervalSince1970:"), 1.0e9 + i * 3600.5));
    default: {
      unsigned char bytes[32];
      for (size_t b = 0; b < sizeof bytes; ++b) bytes[b] = static_cast<unsigned char>(i + b);
      return objc_retain(cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                                         static_cast<const void *>(bytes), NSUInteger{32}));
    }
  }
}

World &TheWorld() {
  static World *world = [] {
    auto *w = new World;
    bench_host::Start();
    CocoaInit();
    w->dictionaryClass = objc_getClass("NSDictionary");
    w->mutableDictionary = objc_getClass("NSMutableDictionary");
    w->mutableArray = objc_getClass("NSMutableArray");
    w->toHost = Sel("ZVK_NewVariantFromNSObject:");
    w->toCocoa = Sel("ZVK_GetVariantAsNSObject:");
    w->toDictionaryRB = Sel("ZVK_NSDictionaryRB:");
    w->toNSDictionary = Sel("ZVK_NewNSDictionary:");
    w->toCocoaArray = Sel("ZVK_CreateVariantArray:ReturnNilOnZeroCount:");
    w->fillArray = Sel("ZVK_FillVariantArray:toArray:");
    w->setObjectForKey = Sel("setObject:forKey:");
    w->withCapacity = Sel("dictionaryWithCapacity:");
    w->arrayWithCapacity = Sel("arrayWithCapacity:");
    w->addObject = Sel("addObject:");
    w->objectEnumerator = Sel("objectEnumerator");
    w->nextObject = Sel("nextObject");
    w->newInstance = Entry<REALobject (*)(const char *)>("PluginNewInstance");
    w->unlock = Entry<void (*)(REALobject)>("REALUnlockObject");
    w->createArray =
        Entry<REALobject (*)(RBInteger, RBInteger)>("RuntimeArrayCreateSingleDimBoundedArray");
    w->directRead = Entry<REALobject (*)(REALobject, RBInteger)>("RuntimeDirectReadObjectArray");
    w->insertProcedure = Entry<void *(*)(REALobject)>("PluginObjectArrayInsertProc");
    auto loadMethod = Entry<void *(*)(REALobject, const char *)>("REALLoadObjectMethod");
    REALobject probe = w->newInstance("Dictionary");
    w->setter = reinterpret_cast<Setter>(
        loadMethod(probe, "Value(key As Variant, Assigns _value As Variant)"));
    w->keyGetter =
        reinterpret_cast<KeyGetter>(loadMethod(probe, "Key(index As Integer) As Variant"));
    w->getter = reinterpret_cast<Getter>(loadMethod(probe, "Value(key As Variant) As Variant"));
    w->unlock(probe);

    void *pool = objc_autoreleasePoolPush();
    std::vector<int> order(kEntries);
    for (int i = 0; i < kEntries; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(20261224));
    id dictionary =
        objc_retain(cocoa::send<id>(w->mutableDictionary, w->withCapacity, NSUInteger{kEntries}));
    for (int i : order) {
      id key = i % 5 < 3 ? Str("key " + std::to_string(i))
                         : objc_retain(cocoa::send<id>(objc_getClass("NSNumber"),
                                                       Sel("numberWithLongLong:"), int64_t{i}));
      id value = CocoaValue(i, true);
      cocoa::send<void>(dictionary, w->setObjectForKey, value, key);
      w->pairs.emplace_back(key, value);
    }
    w->cocoaDictionary = dictionary;
    // The host array: each element the host's own Variant of a Cocoa value's kind.
    std::vector<xhost::Object> variants;
    for (int i : order)
      variants.push_back(xhost::Object::adopt(
          cocoa::send<REALobject>(w->dictionaryClass, w->toHost, CocoaValue(i, false))));
    w->hostArray = xhost::Array::objects(variants);
    objc_autoreleasePoolPop(pool);
    return w;
  }();
  return *world;
}

// ---------------------------------------------------------------------------------------------
// Dictionaries.

void DictionarySubject(const World &w) {
  void *pool = objc_autoreleasePoolPush();
  REALobject host = cocoa::send<REALobject>(w.dictionaryClass, w.toDictionaryRB, w.cocoaDictionary);
  id back = cocoa::send<id>(w.dictionaryClass, w.toNSDictionary, host);
  benchmark::DoNotOptimize(back);
  w.unlock(host);
  objc_autoreleasePoolPop(pool);
}

void DictionaryBaseline(const World &w) {
  void *pool = objc_autoreleasePoolPush();
  REALobject host = w.newInstance("Dictionary");
  for (const auto &[key, value] : w.pairs) {
    REALobject k = NewVariantFromNSObject(key);
    REALobject v = NewVariantFromNSObject(value);
    w.setter(host, k, v);
    w.unlock(k);
    w.unlock(v);
  }
  id back = cocoa::send<id>(w.mutableDictionary, w.withCapacity, NSUInteger{kEntries});
  for (RBInteger i = 0; i < kEntries; ++i) {
    REALobject k = w.keyGetter(host, i);
    REALobject v = w.getter(host, k);
    id key = GetVariantAsNSObject(k);
    id value = GetVariantAsNSObject(v);
    cocoa::send<void>(back, w.setObjectForKey, value, key);
    w.unlock(k);
    w.unlock(v);
  }
  benchmark::DoNotOptimize(back);
  w.unlock(host);
  objc_autoreleasePoolPop(pool);
}

// ---------------------------------------------------------------------------------------------
// Arrays.

void ArraySubject(const World &w) {
  void *pool = objc_autoreleasePoolPush();
  id cocoa = cocoa::send<id>(w.dictionaryClass, w.toCocoaArray, w.hostArray.get(), BOOL(NO));
  REALobject back = w.createArray(4, -1);
  cocoa::send<void>(w.dictionaryClass, w.fillArray, back, cocoa);
  benchmark::DoNotOptimize(back);
  w.unlock(back);
  objc_autoreleasePoolPop(pool);
}

void ArrayBaseline(const World &w) {
  void *pool = objc_autoreleasePoolPush();
  id cocoa = cocoa::send<id>(w.mutableArray, w.arrayWithCapacity, NSUInteger{kEntries});
  for (RBInteger i = 0; i < kEntries; ++i) {
    REALobject e = w.directRead(w.hostArray.get(), i);
    id object = GetVariantAsNSObject(e);
    if (object) cocoa::send<void>(cocoa, w.addObject, object);
    w.unlock(e);
  }
  REALobject back = w.createArray(4, -1);
  auto insert = reinterpret_cast<REALArrayInsertObjectProc>(w.insertProcedure(back));
  id enumerator = cocoa::send<id>(cocoa, w.objectEnumerator);
  RBInteger k = 0;
  for (id o = cocoa::send<id>(enumerator, w.nextObject); o;
       o = cocoa::send<id>(enumerator, w.nextObject)) {
    REALobject v = NewVariantFromNSObject(o);
    insert(back, k++, v);
    w.unlock(v);
  }
  benchmark::DoNotOptimize(back);
  w.unlock(back);
  objc_autoreleasePoolPop(pool);
}

// The passes of the benchmark loop through the services, then as many through the primitives.
void Run(benchmark::State &state, void (*subject)(const World &), void (*baseline)(const World &)) {
  const World &w = TheWorld();
  const auto start = same_run::StartSubject();
  for (auto _ : state) subject(w);
  const double perPass = kEntries;
  const double subjectNanos = same_run::SubjectNanos(start, state.iterations()) / perPass;
  const double baselineNanos =
      same_run::BaselineNanos(state.iterations(), [&] { baseline(w); }) / perPass;
  same_run::Report(state, "vs_primitives", subjectNanos, baselineNanos);
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Dictionary(benchmark::State &state) {
  Run(state, &DictionarySubject, &DictionaryBaseline);
}
BENCHMARK(BM_Dictionary)->Name("ContainersBothWays/dictionary")->Unit(benchmark::kMillisecond);

void BM_Array(benchmark::State &state) {
  Run(state, &ArraySubject, &ArrayBaseline);
}
BENCHMARK(BM_Array)->Name("ContainersBothWays/array")->Unit(benchmark::kMillisecond);

}  // namespace
