// parser.h: tokens to the program tree.
#ifndef QUILL_HOST_SCRIPT_PARSER_H
#define QUILL_HOST_SCRIPT_PARSER_H

#include <string_view>

#include "script/ast.h"

namespace qh::script {

// Parses a whole script; throws SyntaxError at the first fault, with its position.
Program parseProgram(std::string_view source);

// A member as the plugin declares it: "Inset(dx as Double, dy as Double) as NSRectZVK",
// "Constructor(x as Double = 0)", "Name(Assigns value as String)".
struct Signature {
  std::string text;
  std::string name;
  std::vector<Param> params;
  TypeName result;
  bool hasResult = false;
};
// Throws SyntaxError when the text is no declaration.
Signature parseSignature(std::string_view text);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_PARSER_H
