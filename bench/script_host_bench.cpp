// script_host_bench.cpp: `quill-host run`'s interpreter, in-process over the plugin's units, on
// small routines that repeat one statement.
//
//   ScriptHost/getter: `x = size.Width`, a plugin getter (NSSizeZVK's Width) read into a local
//     Double.
//   ScriptHost/function_making_object: `r = NSMakeRangeZVK(5, 10)`, a plugin function that makes
//     an object, into a local of the object's class.
// Baseline in the same run: the same routine with `x = 1.5` in place of the statement, so that
// the routine's call and its local's declaration are on both sides. Each routine repeats its
// statement kRepeats times; "vs_assign" is the subject's time over the baseline's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_host.h"
#include "same_run.h"
#include "script/catalog.h"
#include "script/interp.h"
#include "script/parser.h"
#include "xhost/host.h"
// Last: the run time's header defines nil as a macro.
#include "cocoa/objc.h"

namespace {

using namespace qh::script;

constexpr int kRepeats = 16;

std::string Routine(const std::string &name, const std::string &declaration,
                    const std::string &statement) {
  std::string text = "Sub " + name + "(size As NSSizeZVK)\n  " + declaration + "\n";
  for (int i = 0; i < kRepeats; ++i) text += "  " + statement + "\n";
  return text + "End Sub\n";
}

// The parsed routines and the interpreter over the plugin's catalog, made once per process.
struct ScriptFixture {
  Program program;
  Catalog catalog;
  std::unique_ptr<Interpreter> interp;
  std::vector<Arg> args;

  ScriptFixture() {
    bench_host::Start();
    program = parseProgram(
        Routine("Baseline", "Var x As Double", "x = 1.5") +
        Routine("Getter", "Var x As Double", "x = size.Width") +
        Routine("Maker", "Var r As NSRangeZVK", "r = NSMakeRangeZVK(5, 10)") +
        "Function MakeSize() As NSSizeZVK\n  Return New NSSizeZVK(300, 200)\nEnd Function\n");
    catalog.load(xhost::Host::get().plugins());
    interp = std::make_unique<Interpreter>(program, catalog);
    interp->run();
    std::vector<Arg> none;
    args.push_back({interp->callRoutine(routine("MakeSize"), Value(), nullptr, none, {}), nullptr});
  }
  const qh::script::Routine &routine(const std::string &name) const {
    for (const auto &r : program.routines)
      if (r->name == name) return *r;
    throw std::runtime_error("no routine " + name);
  }
  void call(const qh::script::Routine &r) { interp->callRoutine(r, Value(), nullptr, args, {}); }
};

ScriptFixture &Fixture() {
  static ScriptFixture *fixture = new ScriptFixture;  // lives as long as the host
  return *fixture;
}

void RunAgainstAssign(benchmark::State &state, const char *subject) {
  ScriptFixture &f = Fixture();
  const qh::script::Routine &work = f.routine(subject);
  const qh::script::Routine &baseline = f.routine("Baseline");
  void *pool = objc_autoreleasePoolPush();
  try {
    f.call(work);  // the first run resolves what the later ones reuse
    const auto start = same_run::StartSubject();
    for (auto _ : state) f.call(work);
    const double subjectNanos = same_run::SubjectNanos(start, state.iterations());
    f.call(baseline);
    const double baselineNanos =
        same_run::BaselineNanos(state.iterations(), [&] { f.call(baseline); });
    same_run::Report(state, "vs_assign", subjectNanos, baselineNanos);
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
  }
  objc_autoreleasePoolPop(pool);
}

void BM_Getter(benchmark::State &state) {
  RunAgainstAssign(state, "Getter");
}
void BM_Maker(benchmark::State &state) {
  RunAgainstAssign(state, "Maker");
}
BENCHMARK(BM_Getter)->Name("ScriptHost/getter");
BENCHMARK(BM_Maker)->Name("ScriptHost/function_making_object");

}  // namespace
