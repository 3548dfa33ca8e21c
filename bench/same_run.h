// same_run.h: timing a baseline for as many iterations as the benchmark loop ran, in the same
// process and on the same data, so that each benchmark reports a ratio measured in one run.
#ifndef QUILL_BENCH_SAME_RUN_H
#define QUILL_BENCH_SAME_RUN_H

#include <benchmark/benchmark.h>

#include <chrono>

namespace same_run {

using Clock = std::chrono::steady_clock;

inline double NanosSince(Clock::time_point start, benchmark::IterationCount iterations) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(iterations);
}

// Runs body iterations times and answers the nanoseconds per run.
template <class Body>
double NanosPerIteration(benchmark::IterationCount iterations, Body &&body) {
  const auto start = Clock::now();
  for (benchmark::IterationCount i = 0; i < iterations; ++i) body();
  return NanosSince(start, iterations);
}

// The counters every ratio benchmark reports: both times and their ratio under ratioName.
inline void Report(benchmark::State &state, const char *ratioName, double subjectNanos,
                   double baselineNanos) {
  state.counters["subject_ns"] = subjectNanos;
  state.counters["baseline_ns"] = baselineNanos;
  state.counters[ratioName] = subjectNanos / baselineNanos;
}

}  // namespace same_run

#endif  // QUILL_BENCH_SAME_RUN_H
