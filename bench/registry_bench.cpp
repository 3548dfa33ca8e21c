// registry_bench.cpp: the instance registry against absl::flat_hash_map<void*, void*> holding
// the same keys, at 1e3, 1e5 and 1e6 entries, in the same run.
//
// Keys are addresses spaced as the run time's objects are (64 bytes apart, shuffled); a miss
// asks for an address between two registered ones. Each benchmark walks one shuffled sequence of
// keys in the benchmark loop, then in pairs of passes of the subject and the baseline
// (same_run::Alternate, for a shared machine), and reports "vs_absl", the median over the pairs
// of the subject's time over the baseline's:
//   Registry/FindInstance/{hit,miss}: the plugin's FindInstance with the host's object lock
//       switched off (bench_host.h), that is the plugin's and Core Foundation's part alone;
//   Registry/CFDictionaryGetValue/{hit,miss}: the Core Foundation look-up under it, in the
//       registry's own dictionary (its callbacks are set, so each look-up calls its hash);
//   Registry/SetValue+RemoveValue: an entry added and removed again in the registry's
//       dictionary, against an insert and an erase.
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_host.h"
#include "registry/registry.h"
#include "same_run.h"

namespace {

constexpr size_t kSequence = size_t{1} << 16;  // keys asked per pass
constexpr int kPairs = 9;                      // pairs of passes after the benchmark loop

// The keys a pass asks for, in the order it asks.
void *Asked(const std::vector<void *> &asked, benchmark::IterationCount i) {
  return asked[static_cast<size_t>(i) & (kSequence - 1)];
}
// Steps per pass: a quarter of the benchmark loop's iterations.
benchmark::IterationCount PassSteps(const benchmark::State &state) {
  return std::max<benchmark::IterationCount>(state.iterations() / 4, 1);
}

struct Fill {
  std::vector<void *> keys;    // registered, shuffled
  std::vector<void *> absent;  // never registered
  std::vector<void *> asked;   // the sequence a pass asks for
  absl::flat_hash_map<void *, void *> baseline;
};

void *Address(size_t i, size_t offset) {
  return reinterpret_cast<void *>(uintptr_t{0x7f0000000000} + i * 64 + offset);
}
void *WrapperOf(void *key) {
  return static_cast<char *>(key) + 16;
}

// Fills the registry's dictionary and the baseline map with n keys; undone by Clear.
Fill Make(size_t n, bool hits) {
  bench_host::Start();
  CocoaInit();
  Fill f;
  std::mt19937_64 random(n);
  for (size_t i = 0; i < n; ++i) {
    f.keys.push_back(Address(i, 0));
    f.absent.push_back(Address(i, 32));
  }
  std::shuffle(f.keys.begin(), f.keys.end(), random);
  for (void *key : f.keys) {
    CFDictionarySetValue(instances, key, WrapperOf(key));
    f.baseline.emplace(key, WrapperOf(key));
  }
  const std::vector<void *> &from = hits ? f.keys : f.absent;
  std::uniform_int_distribution<size_t> pick(0, n - 1);
  for (size_t i = 0; i < kSequence; ++i) f.asked.push_back(from[pick(random)]);
  return f;
}

void Clear(const Fill &f) {
  for (void *key : f.keys) CFDictionaryRemoveValue(instances, key);
}

template <class Subject>
void Lookups(benchmark::State &state, bool hits, Subject subject) {
  const Fill f = Make(static_cast<size_t>(state.range(0)), hits);
  bench_host::hostLocksObjects = false;
  benchmark::IterationCount i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(subject(Asked(f.asked, i++)));
  const same_run::Passes passes = same_run::Alternate(
      PassSteps(state), kPairs,
      [&](benchmark::IterationCount n) { benchmark::DoNotOptimize(subject(Asked(f.asked, n))); },
      [&](benchmark::IterationCount n) {
        auto found = f.baseline.find(Asked(f.asked, n));
        benchmark::DoNotOptimize(found == f.baseline.end() ? nullptr : found->second);
      });
  bench_host::hostLocksObjects = true;
  Clear(f);
  same_run::Report(state, "vs_absl", passes);
}

void BM_FindInstance(benchmark::State &state, bool hits) {
  Lookups(state, hits, [](void *key) { return FindInstance(static_cast<id>(key)); });
}
void BM_GetValue(benchmark::State &state, bool hits) {
  Lookups(state, hits, [](void *key) { return CFDictionaryGetValue(instances, key); });
}

void BM_SetRemove(benchmark::State &state) {
  const Fill f = Make(static_cast<size_t>(state.range(0)), false);
  auto setRemove = [&](benchmark::IterationCount n) {
    void *key = Asked(f.asked, n);
    CFDictionarySetValue(instances, key, WrapperOf(key));
    CFDictionaryRemoveValue(instances, key);
  };
  benchmark::IterationCount i = 0;
  for (auto _ : state) setRemove(i++);
  absl::flat_hash_map<void *, void *> baseline = f.baseline;
  const same_run::Passes passes =
      same_run::Alternate(PassSteps(state), kPairs, setRemove, [&](benchmark::IterationCount n) {
        void *key = Asked(f.asked, n);
        baseline.emplace(key, WrapperOf(key));
        baseline.erase(key);
      });
  Clear(f);
  same_run::Report(state, "vs_absl", passes);
}

void Sizes(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(100000)->Arg(1000000);
}
BENCHMARK_CAPTURE(BM_FindInstance, hit, true)->Name("Registry/FindInstance/hit")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_FindInstance, miss, false)->Name("Registry/FindInstance/miss")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetValue, hit, true)->Name("Registry/CFDictionaryGetValue/hit")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetValue, miss, false)
    ->Name("Registry/CFDictionaryGetValue/miss")
    ->Apply(Sizes);
BENCHMARK(BM_SetRemove)->Name("Registry/SetValue+RemoveValue")->Apply(Sizes);

}  // namespace
