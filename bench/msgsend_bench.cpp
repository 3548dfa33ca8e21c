// msgsend_bench.cpp: the typed message send against a direct call through the method's IMP,
// and a repeated respondsToSelector: (answering YES and NO) against the send, in the same run.
//
// The method is a getter of a class made at run time (one ivar read): the smallest body, so
// the ratio shows what the send itself costs. "vs_direct" is the send's time over the direct
// call's; "vs_send" is respondsToSelector:'s time over the getter's send.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "same_run.h"

namespace {

intptr_t probe_value(id self, SEL) {
  return reinterpret_cast<const intptr_t *>(self)[1];
}

struct Probe {
  Class cls;
  id object;
  SEL value = sel_registerName("benchValue");
  SEL responds = sel_registerName("respondsToSelector:");
  SEL absent = sel_registerName("benchAbsentSelector");
  IMP imp;
  Probe() {
    cls = objc_allocateClassPair(objc_getClass("NSObject"), "BenchSendProbe", 0);
    class_addIvar(cls, "value", sizeof(intptr_t), 3, "q");
    class_addMethod(cls, value, reinterpret_cast<IMP>(&probe_value), "q16@0:8");
    objc_registerClassPair(cls);
    object = cocoa::send<id>(cls, sel_registerName("new"));
    reinterpret_cast<intptr_t *>(object)[1] = 7;
    imp = method_getImplementation(class_getInstanceMethod(cls, value));
  }
};

Probe &probe() {
  static Probe *p = new Probe;
  return *p;
}

// The baseline: the same method called through its IMP, which the compiler cannot see through.
double DirectCallNanos(benchmark::IterationCount iterations) {
  Probe &p = probe();
  auto function = reinterpret_cast<intptr_t (*)(id, SEL)>(p.imp);
  return same_run::BaselineNanos(iterations, [&] {
    benchmark::DoNotOptimize(function);
    benchmark::DoNotOptimize(function(p.object, p.value));
  });
}

double SendNanos(benchmark::IterationCount iterations) {
  Probe &p = probe();
  return same_run::BaselineNanos(iterations, [&] {
    benchmark::DoNotOptimize(p.object);
    benchmark::DoNotOptimize(cocoa::send<intptr_t>(p.object, p.value));
  });
}

void BM_Send(benchmark::State &state) {
  Probe &p = probe();
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.object);
    benchmark::DoNotOptimize(cocoa::send<intptr_t>(p.object, p.value));
  }
  const double send = same_run::SubjectNanos(start, state.iterations());
  same_run::Report(state, "vs_direct", send, DirectCallNanos(state.iterations()));
}
BENCHMARK(BM_Send)->Name("Send/getter");

void BM_RespondsToSelector(benchmark::State &state, bool yes) {
  Probe &p = probe();
  const SEL query = yes ? p.value : p.absent;
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.object);
    benchmark::DoNotOptimize(cocoa::send<BOOL>(p.object, p.responds, query));
  }
  const double responds = same_run::SubjectNanos(start, state.iterations());
  same_run::Report(state, "vs_send", responds, SendNanos(state.iterations()));
}
BENCHMARK_CAPTURE(BM_RespondsToSelector, yes, true)->Name("Send/respondsToSelector/YES");
BENCHMARK_CAPTURE(BM_RespondsToSelector, no, false)->Name("Send/respondsToSelector/NO");

}  // namespace
