// same_run.h: timing a baseline for as many iterations as the benchmark loop ran, in the same
// process and on the same data, so that each benchmark reports a ratio measured in one run.
//
// Under valgrind's callgrind (scripts/bench --callgrind) each timed part also dumps its
// instruction counts: "subject" for the benchmark loop, "baseline" for the baseline, so that the
// ratio can be read as instructions where wall time is too noisy. Outside valgrind the marks
// cost a few instructions outside the timed loops.
#ifndef QUILL_BENCH_SAME_RUN_H
#define QUILL_BENCH_SAME_RUN_H

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <chrono>

namespace same_run {

using Clock = std::chrono::steady_clock;

// Starts the subject's part: the benchmark loop follows at once.
inline Clock::time_point StartSubject() {
  CALLGRIND_ZERO_STATS;
  return Clock::now();
}

// Ends the subject's part started at start.
inline double SubjectNanos(Clock::time_point start, benchmark::IterationCount iterations) {
  const double nanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(iterations);
  CALLGRIND_DUMP_STATS_AT("subject");
  return nanos;
}

// Runs body iterations times as the baseline and answers the nanoseconds per run.
template <class Body>
double BaselineNanos(benchmark::IterationCount iterations, Body &&body) {
  CALLGRIND_ZERO_STATS;
  const auto start = Clock::now();
  for (benchmark::IterationCount i = 0; i < iterations; ++i) body();
  const double nanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(iterations);
  CALLGRIND_DUMP_STATS_AT("baseline");
  return nanos;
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
