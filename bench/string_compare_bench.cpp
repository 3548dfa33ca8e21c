// string_compare_bench.cpp: NSString's compare:options: over a long run of combining marks,
// against the literal comparison of the same strings in the same run.
//
// The text is "a" followed by N marks: U+0301 (combining class 230) repeated, or alternating
// with U+0316 (class 220), whose canonical order moves every U+0316 before every U+0301, the
// input on which a reordering by insertion takes time in the square of N. The compared string
// differs in its last mark only, so the whole text is read. "vs_literal" is the time of options 0
// (canonical equivalence) over the time of NSLiteralSearch, which only walks the units; it should
// stay about the same as N grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "cocoa/corefoundation.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"

namespace {

id Marks(int n, bool alternating, char16_t last) {
  std::u16string s = u"a";
  for (int i = 0; i < n; ++i) s += (alternating && i % 2 == 1) ? u'\u0316' : u'\u0301';
  s.back() = last;
  CFStringRef made = CFStringCreateWithCharacters(
      nullptr, reinterpret_cast<const UniChar *>(s.data()), static_cast<CFIndex>(s.size()));
  return static_cast<id>(const_cast<void *>(static_cast<const void *>(made)));
}

double SecondsPerCompare(id a, id b, NSUInteger options, int64_t iterations) {
  SEL compare = sel_registerName("compare:options:");
  auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < iterations; ++i)
    benchmark::DoNotOptimize(cocoa::send<NSComparisonResult>(a, compare, b, options));
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(iterations);
}

void BM_CompareCombiningRun(benchmark::State &state) {
  void *pool = objc_autoreleasePoolPush();
  int n = static_cast<int>(state.range(0));
  bool alternating = state.range(1) != 0;
  id a = Marks(n, alternating, u'\u0301'), b = Marks(n, alternating, u'\u0300');
  SEL compare = sel_registerName("compare:options:");
  for (auto _ : state)
    benchmark::DoNotOptimize(cocoa::send<NSComparisonResult>(a, compare, b, NSUInteger{0}));
  double canonical = SecondsPerCompare(a, b, NSUInteger{0}, 3);
  double literal = SecondsPerCompare(a, b, NSLiteralSearch, 3);
  state.counters["canonical_s"] = canonical;
  state.counters["literal_s"] = literal;
  state.counters["vs_literal"] = canonical / literal;
  CFRelease(a);
  CFRelease(b);
  objc_autoreleasePoolPop(pool);
}
BENCHMARK(BM_CompareCombiningRun)
    ->ArgsProduct({{1024, 8192, 65536}, {0, 1}})
    ->ArgNames({"marks", "alternating"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
