// string_array_bench.cpp: CreateNSStringArray over a 100,000-element host string array, with
// the direct element read (the array self-test passed) against the host's read entry (the
// self-test failed on a host whose array layout is broken), in the same run.
//
// The self-test runs once per process and a host is started once per process, so each side
// runs in a child process of its own: this executable started again with the environment
// variable QUILL_STRING_ARRAY_BENCH_LAYOUT set ("documented" or "broken") and a filter that runs
// only the child's serving benchmark. The child starts its host with that array layout, loads
// the plugin's units, makes the array and answers each request on its pipe with the
// nanoseconds of one CreateNSStringArray (inside an autorelease pool of its own, popped after the
// clock stops). The parent reports them as manual times.
//
// Two arrays: "texts", 100,000 distinct short UTF-8 strings (the whole conversion: each element
// read, made a CF string and appended), and "nils", 100,000 nil elements (the element read
// alone: bounds check and read, nothing converted). The benchmarks of the host-read side report
// "vs_direct": their time over the direct side's time for the same array in this run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bridge/arrays.h"
#include "bridge/string_arrays.h"
#include "child_process.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "plugin/startup.h"
#include "xhost/arrays.h"
#include "xhost/host.h"

namespace {

constexpr const char *kLayoutVariable = "QUILL_STRING_ARRAY_BENCH_LAYOUT";
constexpr const char *kChildBenchmark = "StringArrayBenchChild";
constexpr int kRequestFd = 3;  // in the child: requests from the parent
constexpr int kReplyFd = 4;    // in the child: replies to the parent
constexpr int64_t kElements = 100000;

using child_process::ReadAll;
using child_process::WriteAll;

// ---------------------------------------------------------------------------------------------
// The child: one host, one array layout, requests until the parent closes the pipe.

xhost::Array MakeArray(char kind) {
  if (kind == 'n') return xhost::Array::make(xhost::ElementType::String, kElements - 1);
  std::vector<xhost::String> texts;
  texts.reserve(kElements);
  char buf[32];
  for (int64_t i = 0; i < kElements; ++i) {
    std::snprintf(buf, sizeof buf, "element %06lld", static_cast<long long>(i));
    texts.emplace_back(buf);
  }
  return xhost::Array::strings(texts);
}

// A reply: nanoseconds of one conversion, or a negative code for a child that cannot measure.
constexpr int64_t kWrongSelfTest = -1;
constexpr int64_t kWrongResult = -2;

void ServeRequests(bool documented) {
  xhost::Config config;
  config.hostVersion = 2019.0;
  config.recordDeathStacks = false;
  config.arrayLayout =
      documented ? xhost::ArrayLayout::Documented : xhost::ArrayLayout::ExtraReference;
  xhost::Host::start(config).loadStatic("quill_core", &REALPluginMain);
  std::map<char, xhost::Array> arrays;
  char kind;
  while (ReadAll(kRequestFd, &kind, 1)) {
    xhost::Array &array = arrays[kind];
    if (!array) array = MakeArray(kind);
    void *pool = objc_autoreleasePoolPush();
    auto start = std::chrono::steady_clock::now();
    id strings = CreateNSStringArray(array.get());
    auto stop = std::chrono::steady_clock::now();
    int64_t reply = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
    NSUInteger count = cocoa::send<NSUInteger>(strings, sel_registerName("count"));
    if (count != static_cast<NSUInteger>(kind == 'n' ? 0 : kElements)) reply = kWrongResult;
    if (ArrayAccessSuccess != documented) reply = kWrongSelfTest;
    objc_autoreleasePoolPop(pool);
    if (!WriteAll(kReplyFd, &reply, sizeof reply)) break;
  }
}

void ChildBenchmark(benchmark::State &state) {
  const char *layout = std::getenv(kLayoutVariable);
  ServeRequests(layout && std::strcmp(layout, "documented") == 0);
  // The child's only work is serving; its own report would mean nothing.
  std::_Exit(0);
  for (auto _ : state) {
  }
}

// ---------------------------------------------------------------------------------------------
// The parent.

struct Child {
  pid_t pid = -1;
  int request = -1, reply = -1;
};

Child SpawnChild(const char *layout) {
  int toChild[2], fromChild[2];
  // Close-on-exec: the child keeps only the two ends the file actions give it, so that it sees
  // the end of its requests when the parent closes them.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return {};
  Child child;
  child.pid = child_process::SpawnSelf(kChildBenchmark, kLayoutVariable, layout,
                                       {{toChild[0], kRequestFd}, {fromChild[1], kReplyFd}});
  close(toChild[0]);
  close(fromChild[1]);
  child.request = toChild[1];
  child.reply = fromChild[0];
  return child;
}

void EndChild(Child &child) {
  close(child.request);
  close(child.reply);
  if (child.pid > 0) waitpid(child.pid, nullptr, 0);
}

// Mean nanoseconds of the direct side per array, for the host side's ratio.
std::map<char, double> gDirectMean;

void StringArrayBench(benchmark::State &state, const char *layout, char kind) {
  Child child = SpawnChild(layout);
  if (child.pid <= 0) {
    state.SkipWithError("cannot start the child process");
    return;
  }
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    int64_t nanos = 0;
    if (!WriteAll(child.request, &kind, 1) || !ReadAll(child.reply, &nanos, sizeof nanos)) {
      state.SkipWithError("the child process stopped");
      break;
    }
    if (nanos < 0) {
      state.SkipWithError(nanos == kWrongSelfTest ? "the self-test did not decide as expected"
                                                  : "CreateNSStringArray gave a wrong count");
      break;
    }
    state.SetIterationTime(static_cast<double>(nanos) * 1e-9);
    total += static_cast<double>(nanos);
    ++runs;
  }
  EndChild(child);
  if (runs == 0) return;
  double mean = total / static_cast<double>(runs);
  state.counters["ns_per_element"] = mean / static_cast<double>(kElements);
  if (std::strcmp(layout, "documented") == 0) {
    gDirectMean[kind] = mean;
  } else if (gDirectMean.count(kind)) {
    state.counters["vs_direct"] = mean / gDirectMean[kind];
  }
}

// Registered in this order: each array's direct side runs before its host side.
const bool gRegistered = [] {
  if (std::getenv(kLayoutVariable)) {
    benchmark::RegisterBenchmark(kChildBenchmark, &ChildBenchmark)->Iterations(1);
    return true;
  }
  for (char kind : {'t', 'n'}) {
    const char *data = kind == 't' ? "texts" : "nils";
    for (const char *layout : {"documented", "broken"}) {
      std::string name = std::string("CreateNSStringArray/") + data + "/" +
                         (std::strcmp(layout, "documented") == 0 ? "direct_read" : "host_read");
      benchmark::RegisterBenchmark(
          name.c_str(),
          [layout, kind](benchmark::State &state) { StringArrayBench(state, layout, kind); })
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
