// host_objects_bench.cpp: the simulated host's objects and strings: what a reference costs, and
// whether a long run stays in bounded memory.
//
// A host is started once per process and its peak resident size belongs to the whole process,
// so each measurement runs in a child process of its own: this executable started again with
// QUILL_HOST_OBJECTS_BENCH set to the child's task and a filter that runs only the child's
// benchmark.
//
//   HostObjects/LockUnlock, HostStrings/LockUnlock: REALLockObject + REALUnlockObject (the
//     plugin's registry takes and drops one on every hit), and REALLockString +
//     REALUnlockString, each pair through the resolved entry points on a live value. Baseline
//     in the same child: an atomic increment and decrement of the header's count through
//     functions called by pointer, which is what the real host's pair costs. The child answers
//     both, in nanoseconds per pair; "vs_atomic" is their ratio.
//   HostChurn/N: the child makes and drops N host objects (a RuntimeException holding a new
//     string as its Message, the host's own managed field) with death stacks recorded, as
//     quill-host run does, and ends. "peak_MiB" is the child's peak resident size; "vs_1e5" is
//     that over the peak of the same child at 100,000, run right after it (1.0: memory stays
//     flat).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "rb_abi.h"
#include "xhost/host.h"

namespace {

constexpr const char *kTaskVariable = "QUILL_HOST_OBJECTS_BENCH";
constexpr const char *kChildBenchmark = "HostObjectsBenchChild";
constexpr int kReplyFd = 3;             // in the child: answers to the parent
constexpr int64_t kPairs = 20'000'000;  // per side; "objects:N" asks for N (callgrind)

using child_process::ReadAll;
using child_process::WriteAll;

// ---------------------------------------------------------------------------------------------
// The child's tasks.

// The real host's pair: the header's count, atomically, through calls by pointer.
__attribute__((noinline)) void AtomicRetain(void *value) {
  __atomic_fetch_add(&static_cast<REALobjectHeader *>(value)->refCount, 1, __ATOMIC_RELAXED);
}
__attribute__((noinline)) void AtomicRelease(void *value) {
  __atomic_fetch_sub(&static_cast<REALobjectHeader *>(value)->refCount, 1, __ATOMIC_ACQ_REL);
}

template <class P>
double NanosPerPair(P lock, P unlock, void *value, int64_t pairs) {
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < pairs; ++i) {
    lock(value);
    unlock(value);
    benchmark::ClobberMemory();
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(pairs);
}

void PairsChild(bool strings, int64_t pairs) {
  xhost::Config config;
  config.recordDeathStacks = false;
  xhost::Host &host = xhost::Host::start(config);
  xhost::Object object = host.newObject("RuntimeException");
  xhost::String string("some text");
  using Fn = void (*)(void *);
  auto lock =
      reinterpret_cast<Fn>(xhost::Host::resolve(strings ? "REALLockString" : "REALLockObject"));
  auto unlock =
      reinterpret_cast<Fn>(xhost::Host::resolve(strings ? "REALUnlockString" : "REALUnlockObject"));
  void *value = strings ? static_cast<void *>(string.get()) : static_cast<void *>(object.get());
  // The baseline counts in a header of its own: the host's strings keep theirs elsewhere.
  REALobjectHeader header{};
  header.refCount = 1;
  Fn volatile retain = &AtomicRetain;
  Fn volatile release = &AtomicRelease;
  double answer[2];
  answer[0] = NanosPerPair(lock, unlock, value, pairs);
  answer[1] = NanosPerPair<Fn>(retain, release, &header, pairs);
  WriteAll(kReplyFd, answer, sizeof answer);
}

void ChurnChild(int64_t count) {
  xhost::Config config;  // death stacks recorded, as quill-host run has them
  xhost::Host::start(config);
  using NewFn = REALobject (*)(const char *);
  using BuildFn = REALstring (*)(const char *, int);
  using SetFn = RBBoolean (*)(REALobject, const char *, REALstring);
  auto newInstance = reinterpret_cast<NewFn>(xhost::Host::resolve("PluginNewInstance"));
  auto build = reinterpret_cast<BuildFn>(xhost::Host::resolve("REALBuildString"));
  auto set = reinterpret_cast<SetFn>(xhost::Host::resolve("REALSetPropValueString"));
  auto unlockObject =
      reinterpret_cast<void (*)(REALobject)>(xhost::Host::resolve("REALUnlockObject"));
  auto unlockString =
      reinterpret_cast<void (*)(REALstring)>(xhost::Host::resolve("REALUnlockString"));
  char text[32];
  for (int64_t i = 0; i < count; ++i) {
    int n = std::snprintf(text, sizeof text, "message %lld", static_cast<long long>(i));
    REALobject o = newInstance("RuntimeException");
    REALstring s = build(text, n);
    set(o, "Message", s);
    unlockString(s);
    unlockObject(o);
  }
  int64_t done = count;
  WriteAll(kReplyFd, &done, sizeof done);
}

void ChildBenchmark(benchmark::State &state) {
  std::string task = std::getenv(kTaskVariable);
  const size_t colon = task.find(':');
  const std::string kind = task.substr(0, colon);
  const int64_t count = colon == std::string::npos ? kPairs : std::atoll(task.c_str() + colon + 1);
  if (kind == "objects" || kind == "strings")
    PairsChild(kind == "strings", count);
  else if (kind == "churn")
    ChurnChild(count);
  // The child's only work is its task; its own report would mean nothing.
  std::_Exit(0);
  for (auto _ : state) {
  }
}

// ---------------------------------------------------------------------------------------------
// The parent.

struct ChildResult {
  bool ok = false;
  std::vector<char> reply;
  long peakKiB = 0;
};

ChildResult RunChild(const std::string &task, size_t replySize) {
  ChildResult result;
  int fromChild[2];
  // Close-on-exec: the child keeps only the end the file actions give it.
  if (pipe2(fromChild, O_CLOEXEC) != 0) return result;
  pid_t pid =
      child_process::SpawnSelf(kChildBenchmark, kTaskVariable, task, {{fromChild[1], kReplyFd}});
  close(fromChild[1]);
  result.reply.resize(replySize);
  bool answered = pid > 0 && ReadAll(fromChild[0], result.reply.data(), replySize);
  close(fromChild[0]);
  if (pid <= 0) return result;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.ok = answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.peakKiB = usage.ru_maxrss;
  return result;
}

void PairBench(benchmark::State &state, const char *task) {
  double quill = 0, atomic = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    ChildResult r = RunChild(task, 2 * sizeof(double));
    if (!r.ok) {
      state.SkipWithError("the child process failed");
      return;
    }
    double answer[2];
    std::memcpy(answer, r.reply.data(), sizeof answer);
    state.SetIterationTime(answer[0] * 1e-9);
    quill += answer[0];
    atomic += answer[1];
    ++runs;
  }
  state.counters["subject_ns"] = quill / static_cast<double>(runs);
  state.counters["baseline_ns"] = atomic / static_cast<double>(runs);
  state.counters["vs_atomic"] = quill / atomic;
}

// The timed run makes and drops N; the same child at 100,000, run after it, is the baseline.
void ChurnBench(benchmark::State &state) {
  const int64_t count = state.range(0);
  long peak = 0, baselinePeak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ChildResult r = RunChild("churn:" + std::to_string(count), sizeof(int64_t));
    const auto end = std::chrono::steady_clock::now();
    ChildResult baseline = RunChild("churn:100000", sizeof(int64_t));
    if (!r.ok || !baseline.ok) {
      state.SkipWithError("the child process failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    peak = r.peakKiB;
    baselinePeak = baseline.peakKiB;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["baseline_MiB"] = static_cast<double>(baselinePeak) / 1024.0;
  state.counters["vs_1e5"] = static_cast<double>(peak) / static_cast<double>(baselinePeak);
}

const bool gRegistered = [] {
  if (std::getenv(kTaskVariable)) {
    benchmark::RegisterBenchmark(kChildBenchmark, &ChildBenchmark)->Iterations(1);
    return true;
  }
  benchmark::RegisterBenchmark("HostObjects/LockUnlock",
                               [](benchmark::State &s) { PairBench(s, "objects"); })
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("HostStrings/LockUnlock",
                               [](benchmark::State &s) { PairBench(s, "strings"); })
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("HostChurn", &ChurnBench)
      ->Arg(1'000'000)
      ->Arg(10'000'000)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
