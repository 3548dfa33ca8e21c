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

#include <algorithm>
#include <chrono>
#include <vector>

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

// Runs step(i) for i from 0 to steps - 1 as the part named (for callgrind) and answers the
// nanoseconds per step.
template <class Step>
double PassNanos(benchmark::IterationCount steps, const char *part, Step &step) {
  CALLGRIND_ZERO_STATS;
  const auto start = Clock::now();
  for (benchmark::IterationCount i = 0; i < steps; ++i) step(i);
  const double nanos = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                       static_cast<double>(steps);
  CALLGRIND_DUMP_STATS_AT(part);
  return nanos;
}

// Runs body iterations times as the baseline and answers the nanoseconds per run.
template <class Body>
double BaselineNanos(benchmark::IterationCount iterations, Body &&body) {
  auto step = [&](benchmark::IterationCount) { body(); };
  return PassNanos(iterations, "baseline", step);
}

// The counters every ratio benchmark reports: both times and their ratio under ratioName.
inline void Report(benchmark::State &state, const char *ratioName, double subjectNanos,
                   double baselineNanos) {
  state.counters["subject_ns"] = subjectNanos;
  state.counters["baseline_ns"] = baselineNanos;
  state.counters[ratioName] = subjectNanos / baselineNanos;
}

// Subject and baseline timed in alternating passes, for a machine too busy for one pass of each:
// pairs of passes run back to back (the baseline first in every other pair), so that both sides
// of a pair meet the same load, and the ratio is the median of the pairs' ratios. Each pass is
// marked for callgrind as StartSubject and BaselineNanos mark theirs.
struct Passes {
  double subjectNanos;   // median over the passes
  double baselineNanos;  // median over the passes
  double ratio;          // median of subject over baseline, pair by pair
};

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs pairs pairs of passes of steps calls each of subject(i) and baseline(i), i counting the
// pass's steps from 0.
template <class Subject, class Baseline>
Passes Alternate(benchmark::IterationCount steps, int pairs, Subject &&subject,
                 Baseline &&baseline) {
  std::vector<double> subjects, baselines, ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    double s, b;
    if (pair % 2 == 0) {
      b = PassNanos(steps, "baseline", baseline);
      s = PassNanos(steps, "subject", subject);
    } else {
      s = PassNanos(steps, "subject", subject);
      b = PassNanos(steps, "baseline", baseline);
    }
    subjects.push_back(s);
    baselines.push_back(b);
    ratios.push_back(s / b);
  }
  return {Median(subjects), Median(baselines), Median(ratios)};
}

// The counters of Report, from alternating passes.
inline void Report(benchmark::State &state, const char *ratioName, const Passes &passes) {
  Report(state, ratioName, passes.subjectNanos, passes.baselineNanos);
  state.counters[ratioName] = passes.ratio;  // the pairs' median, not the medians' ratio
}

}  // namespace same_run

#endif  // QUILL_BENCH_SAME_RUN_H
