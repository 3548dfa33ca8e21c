// errors.h: the ways a script stops, as C++ exceptions the interpreter throws and runCommand
// turns into messages and exit statuses.
#ifndef QUILL_HOST_SCRIPT_ERRORS_H
#define QUILL_HOST_SCRIPT_ERRORS_H

#include <stdexcept>
#include <string>

namespace qh::script {

// A position in the script: 1-based line and column.
struct Pos {
  int line = 0;
  int column = 0;
};

// A message as it may be printed: a NUL byte (from a name or a text of the script) is written
// as \x00, so that the message neither stops early nor carries the byte to the terminal.
inline std::string printableMessage(const std::string &message) {
  std::string out;
  out.reserve(message.size());
  for (char c : message) {
    if (c == '\0')
      out += "\\x00";
    else
      out += c;
  }
  return out;
}

// What the language rejects: a syntax error found by the parser, or a fault the compiler of the
// real host would have found (an unknown name, a type that does not fit, no matching overload),
// found here when the line runs. Printed as FILE:LINE:COLUMN: message; exit status 2.
struct SyntaxError : std::runtime_error {
  SyntaxError(Pos p, const std::string &message)
      : std::runtime_error(printableMessage(message)), pos(p) {}
  Pos pos;
};

// A failed Assert: its line and message; exit status 1.
struct AssertFailure : std::runtime_error {
  AssertFailure(Pos p, const std::string &message)
      : std::runtime_error(printableMessage(message)), pos(p) {}
  Pos pos;
};

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_ERRORS_H
