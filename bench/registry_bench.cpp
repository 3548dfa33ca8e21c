// registry_bench.cpp: the instance registry against absl::flat_hash_map<void*, void*> holding
// the same keys, at 1e3, 1e5 and 1e6 entries, in the same run.
//
// Keys are addresses spaced as the run time's objects are (64 bytes apart, shuffled); a miss
// asks for an address between two registered ones. Each benchmark walks one shuffled sequence of
// keys for the subject, then for the baseline, and reports "vs_absl", the subject's time over
// the baseline's:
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
  size_t i = 0;
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    benchmark::DoNotOptimize(subject(f.asked[i]));
    i = (i + 1) & (kSequence - 1);
  }
  const double measured = same_run::SubjectNanos(start, state.iterations());
  bench_host::hostLocksObjects = true;
  i = 0;
  const double baseline = same_run::BaselineNanos(state.iterations(), [&] {
    auto found = f.baseline.find(f.asked[i]);
    benchmark::DoNotOptimize(found == f.baseline.end() ? nullptr : found->second);
    i = (i + 1) & (kSequence - 1);
  });
  Clear(f);
  same_run::Report(state, "vs_absl", measured, baseline);
}

void BM_FindInstance(benchmark::State &state, bool hits) {
  Lookups(state, hits, [](void *key) { return FindInstance(static_cast<id>(key)); });
}
void BM_GetValue(benchmark::State &state, bool hits) {
  Lookups(state, hits, [](void *key) { return CFDictionaryGetValue(instances, key); });
}

void BM_SetRemove(benchmark::State &state) {
  const Fill f = Make(static_cast<size_t>(state.range(0)), false);
  size_t i = 0;
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    void *key = f.asked[i];
    CFDictionarySetValue(instances, key, WrapperOf(key));
    CFDictionaryRemoveValue(instances, key);
    i = (i + 1) & (kSequence - 1);
  }
  const double measured = same_run::SubjectNanos(start, state.iterations());
  absl::flat_hash_map<void *, void *> baseline = f.baseline;
  i = 0;
  const double bare = same_run::BaselineNanos(state.iterations(), [&] {
    void *key = f.asked[i];
    baseline.emplace(key, WrapperOf(key));
    baseline.erase(key);
    i = (i + 1) & (kSequence - 1);
  });
  Clear(f);
  same_run::Report(state, "vs_absl", measured, bare);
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
