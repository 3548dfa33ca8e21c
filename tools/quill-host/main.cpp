// quill-host: loads the Quill plugin (and other plugin parts) into the simulated host.
//   quill-host inspect [--plugin PATH]... [--host-version V] [--debug] [--json] and the switches
//   of host_options.h that emulate a thinner host
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_options.h"
#include "inspect.h"
#include "script/run_command.h"

namespace {

constexpr const char *kUsage =
    "usage: quill-host inspect [switches] [--json]\n"
    "       quill-host run FILE|-e CODE [switches]\n"
    "switches:\n";

// The stream is a parameter because requested help goes to stdout, while help after a mistake goes
// to stderr.
void printUsage(FILE *to) {
  std::fputs(kUsage, to);
  std::fputs(qh::kHostOptionsUsage, to);
  std::fputs("  --json              print one JSON object instead of text\n", to);
}

// Returns the exit status, so a caller can report and leave in one statement; a null problem
// prints the usage alone.
int usage(const char *problem) {
  if (problem) std::fprintf(stderr, "quill-host: %s\n", problem);
  printUsage(stderr);
  return 2;
}

// argv starts after the command word here, hence the loop from 0.
int inspect(int argc, char **argv) {
  qh::InspectOptions opt;
  for (int i = 0; i < argc; ++i) {
    std::string problem;
    switch (qh::parseHostOption(argc, argv, i, opt.host, problem)) {
      case qh::OptionResult::Taken:
        // Continues the for loop; the break under NotMine leaves only the switch, so that the
        // argument reaches the --json test.
        continue;
      case qh::OptionResult::Bad:
        return usage(problem.c_str());
      case qh::OptionResult::NotMine:
        break;
    }
    if (std::strcmp(argv[i], "--json") == 0) {
      opt.json = true;
    } else {
      return usage((std::string("unknown argument: ") + argv[i]).c_str());
    }
  }
  try {
    qh::Report report = qh::loadForInspection(opt);
    // The text is complete before any of it is written, so a LoadError leaves no partial report on
    // stdout.
    std::fputs(qh::formatReport(report, opt.json).c_str(), stdout);
  } catch (const xhost::LoadError &e) {
    std::fprintf(stderr, "quill-host: %s\n", e.what());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage(nullptr);
  if (std::strcmp(argv[1], "inspect") == 0) return inspect(argc - 2, argv + 2);
  // Unlike inspect, runCommand gets the whole command line, with "run" still at argv[1].
  if (std::strcmp(argv[1], "run") == 0) return qh::script::runCommand(argc, argv);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    printUsage(stdout);
    return 0;
  }
  return usage((std::string("unknown command: ") + argv[1]).c_str());
}
