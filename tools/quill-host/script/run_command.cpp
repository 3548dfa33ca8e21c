// run_command.cpp: arguments, loading, running and the accounting at the end.
#include "script/run_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "host_options.h"
#include "script/catalog.h"
#include "script/interp.h"
#include "script/parser.h"
#include "xhost/host.h"
// Last: the run time's header defines nil as a macro.
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "cocoa/testing.h"

namespace qh::script {
namespace {

constexpr const char *kUsage =
    "usage: quill-host run FILE [switches]\n"
    "       quill-host run -e CODE [switches]\n";

int usage(const std::string &problem) {
  std::fprintf(stderr, "quill-host: %s\n%sswitches:\n%s", problem.c_str(), kUsage,
               kHostOptionsUsage);
  return 2;
}

struct Options {
  std::string file;  // the name in messages
  std::string source;
  HostOptions host;
};

std::string where(const std::string &file, Pos p) {
  return file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

// What the host's accounting found once the script let go of everything; empty when clean.
std::vector<std::string> accounting(const cocoa::testing::Baseline &cocoaBaseline) {
  std::vector<std::string> problems;
  for (const std::string &cls : overReleasedObjects())
    problems.push_back("host object released once too often: " + cls);
  xhost::Balance b = xhost::Host::get().balance();
  if (!b.clean()) problems.push_back("host objects or strings left alive: " + b.text());
  std::string leaked, overReleased;
  for (const std::string &line : cocoa::testing::alive_beyond(cocoaBaseline)) {
    std::string &list = line.find(": -") != std::string::npos ? overReleased : leaked;
    list += (list.empty() ? "" : ", ") + line;
  }
  if (!leaked.empty()) problems.push_back("Cocoa objects left alive: " + leaked);
  if (!overReleased.empty())
    problems.push_back("Cocoa objects released once too often: " + overReleased);
  return problems;
}

// The date converter's Gregorian calendar is made on the first date converted and kept for the
// life of the process too: one date through the converter every part of the family uses, when
// the plugins offer it, makes it before the count.
void convertOneDate() {
  Class dictionary = objc_getClass("NSDictionary");
  SEL convert = sel_registerName("ZVK_NewVariantFromNSObject:");
  if (!dictionary ||
      !cocoa::send<BOOL>(dictionary, sel_registerName("respondsToSelector:"), convert))
    return;
  id date = cocoa::send<id>(objc_getClass("NSDate"),
                            sel_registerName("dateWithTimeIntervalSince1970:"), 0.0);
  REALobject converted = cocoa::send<REALobject>(dictionary, convert, date);
  auto unlock = reinterpret_cast<void (*)(REALobject)>(xhost::Host::resolve("REALUnlockObject"));
  if (converted && unlock) unlock(converted);
}

// The plugin makes its process-wide Cocoa state (the instance registry, the exception handler)
// on the first construction of any of its classes, and keeps it for the life of the process.
// Making and dropping one object before the Cocoa count is taken keeps that state out of the
// leak report: the first class, in registration order, whose parameterless Constructor runs.
void warmUp(xhost::Host &host) {
  void *pool = objc_autoreleasePoolPush();
  bool done = false;
  for (const xhost::LoadedPlugin &plugin : host.plugins()) {
    for (const REALclassDefinition *def : plugin.classes) {
      if (done || !def || !def->name) continue;
      try {
        xhost::Object o = host.newObject(def->name);
        o.call<void>("Constructor()");
        done = true;
      } catch (const std::exception &) {
        // No such Constructor, a class the host cannot make, or one that raises: the next one.
      }
    }
  }
  convertOneDate();
  objc_autoreleasePoolPop(pool);
}

int runScript(const Options &opt) {
  // A UTF-8 byte-order mark that an editor put at the start is no part of the script.
  std::string_view source = opt.source;
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  Program program;
  try {
    program = parseProgram(source);
  } catch (const SyntaxError &e) {
    std::fprintf(stderr, "%s: %s\n", where(opt.file, e.pos).c_str(), e.what());
    return 2;
  }

  xhost::Config config = opt.host.config;
  config.inRuntime = true;  // a built application, not the IDE
  xhost::Host &host = xhost::Host::start(config);
  try {
    for (const std::string &path : pluginsToLoad(opt.host)) host.load(path);
  } catch (const xhost::LoadError &e) {
    std::fprintf(stderr, "quill-host: %s\n", e.what());
    return 2;
  } catch (const xhost::HostException &e) {
    std::fprintf(stderr, "quill-host: loading the plugin raised %s\n", e.what());
    return 2;
  }
  warmUp(host);
  cocoa::testing::Baseline cocoaBaseline = cocoa::testing::live_baseline();

  int status = 0;
  {
    Catalog catalog;
    try {
      catalog.load(host.plugins());
    } catch (const SyntaxError &e) {
      std::fprintf(stderr, "quill-host: %s\n", e.what());
      return 2;
    }
    void *pool = objc_autoreleasePoolPush();
    Interpreter interp(program, catalog);
    try {
      interp.run();
    } catch (const ScriptException &e) {
      xhost::HostException described{e.exception.obj->handle};
      std::fflush(stdout);
      std::fprintf(stderr, "UnhandledException: %s: %s\n", described.className().c_str(),
                   printableMessage(described.message()).c_str());
      status = 1;
    } catch (const SyntaxError &e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s: %s\n", where(opt.file, e.pos).c_str(), e.what());
      status = 2;
    } catch (const AssertFailure &e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%d: Assert failed%s%s\n", opt.file.c_str(), e.pos.line,
                   *e.what() ? ": " : "", e.what());
      status = 1;
    }
    std::fflush(stdout);
    interp.releaseValues();
    objc_autoreleasePoolPop(pool);
  }
  std::vector<std::string> problems = accounting(cocoaBaseline);
  for (const std::string &p : problems) std::fprintf(stderr, "quill-host: %s\n", p.c_str());
  if (!problems.empty() && status == 0) status = 3;
  return status;
}

}  // namespace

int runCommand(int argc, char **argv) {
  Options opt;
  bool haveSource = false;
  for (int i = 2; i < argc; ++i) {
    std::string problem;
    switch (parseHostOption(argc, argv, i, opt.host, problem)) {
      case OptionResult::Taken:
        continue;
      case OptionResult::Bad:
        return usage(problem);
      case OptionResult::NotMine:
        break;
    }
    const char *a = argv[i];
    if (std::strcmp(a, "-e") == 0) {
      if (i + 1 >= argc) return usage("-e needs the code to run");
      if (haveSource) return usage("run takes one script");
      opt.source = argv[++i];
      opt.file = "-e";
      haveSource = true;
    } else if (a[0] == '-' && a[1] != '\0') {
      return usage(std::string("unknown argument: ") + a);
    } else {
      if (haveSource) return usage("run takes one script");
      std::error_code ignored;
      if (std::filesystem::is_directory(a, ignored))
        return usage(std::string("cannot run ") + a + ": it is a directory");
      std::ifstream in(a, std::ios::binary);
      if (!in) return usage(std::string("cannot read ") + a);
      std::ostringstream text;
      text << in.rdbuf();
      opt.source = text.str();
      opt.file = a;
      haveSource = true;
    }
  }
  if (!haveSource) return usage("run needs a script file or -e CODE");
  return runScript(opt);
}

}  // namespace qh::script
