// run_command.h: `quill-host run`: runs a script against the plugin loaded as a built
// application loads it.
#ifndef QUILL_HOST_SCRIPT_RUN_COMMAND_H
#define QUILL_HOST_SCRIPT_RUN_COMMAND_H

namespace qh::script {

// argv as main received it: argv[1] is "run". Exit status: 0 the script ran, 1 an uncaught
// exception or a failed Assert, 2 a syntax error (or bad arguments, or a plugin that does not
// load), 3 the host's accounting found leaked or over-released objects or strings.
int runCommand(int argc, char **argv);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_RUN_COMMAND_H
