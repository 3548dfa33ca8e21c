// dictionary_bench.cpp: NSMutableDictionary's setObject:forKey: and objectForKey: over 10,000
// mixed keys (strings, numbers, dates), against CFDictionarySetValue and CFDictionaryGetValue on
// a CF dictionary with the CF-type callbacks and the same keys, in the same run.
//
// Both sides hash and compare every key by value through its methods; the Foundation side adds
// the message sends of the methods themselves and the copy of each key on the way in. "vs_cf" is
// the Foundation time over the CF time, per entry, for filling and for finding.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"

namespace {

constexpr int kEntries = 10000;

// Autoreleased: a string, a number or a date, by i.
id Key(int i) {
  if (i % 3 == 0) {
    std::string text = "key " + std::to_string(i);
    return cocoa::send<id>(objc_getClass("NSString"), sel_registerName("stringWithUTF8String:"),
                           text.c_str());
  }
  if (i % 3 == 1) {
    return cocoa::send<id>(objc_getClass("NSNumber"), sel_registerName("numberWithLong:"),
                           static_cast<long>(i));
  }
  return cocoa::send<id>(objc_getClass("NSDate"),
                         sel_registerName("dateWithTimeIntervalSinceReferenceDate:"), i * 1.5);
}

template <class F>
double Seconds(F &&body) {
  auto start = std::chrono::steady_clock::now();
  body();
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count();
}

void BM_MutableDictionaryAgainstCF(benchmark::State &state) {
  void *pool = objc_autoreleasePoolPush();
  std::vector<id> keys;
  for (int i = 0; i < kEntries; ++i) keys.push_back(Key(i));
  id value = Key(0);
  SEL set = sel_registerName("setObject:forKey:");
  SEL get = sel_registerName("objectForKey:");
  SEL make = sel_registerName("dictionaryWithCapacity:");
  Class mutable_dictionary = objc_getClass("NSMutableDictionary");
  double ns_fill = 0, ns_find = 0, cf_fill = 0, cf_find = 0;
  for (auto _ : state) {
    void *inner = objc_autoreleasePoolPush();
    id d = cocoa::send<id>(mutable_dictionary, make, static_cast<NSUInteger>(kEntries));
    ns_fill += Seconds([&] {
      for (id k : keys) cocoa::send<void>(d, set, value, k);
    });
    ns_find += Seconds([&] {
      for (id k : keys) benchmark::DoNotOptimize(cocoa::send<id>(d, get, k));
    });
    CFMutableDictionaryRef cf = CFDictionaryCreateMutable(
        nullptr, kEntries, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    cf_fill += Seconds([&] {
      for (id k : keys) CFDictionarySetValue(cf, k, value);
    });
    cf_find += Seconds([&] {
      for (id k : keys) benchmark::DoNotOptimize(CFDictionaryGetValue(cf, k));
    });
    CFRelease(cf);
    objc_autoreleasePoolPop(inner);
  }
  double rounds = static_cast<double>(state.iterations()) * kEntries;
  state.counters["fill_ns_per_entry"] = ns_fill / rounds * 1e9;
  state.counters["fill_vs_cf"] = ns_fill / cf_fill;
  state.counters["find_ns_per_entry"] = ns_find / rounds * 1e9;
  state.counters["find_vs_cf"] = ns_find / cf_find;
  objc_autoreleasePoolPop(pool);
}
BENCHMARK(BM_MutableDictionaryAgainstCF)
    ->Name("NSDictionary/MixedKeys")
    ->Unit(benchmark::kMillisecond);

}  // namespace
