// lexer.h: the tokens of a script. Keywords and identifiers are case-insensitive: the lexer
// keeps the spelling and a lower-case form the parser compares against.
#ifndef QUILL_HOST_SCRIPT_LEXER_H
#define QUILL_HOST_SCRIPT_LEXER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/errors.h"

namespace qh::script {

enum class Tok : uint8_t {
  Name,     // identifiers and keywords; `lower` tells them apart
  Integer,  // 12, &hFF, &b101, &o17
  Double,   // 1.5, 2e3
  String,   // "text" with "" for a quote; `text` holds the contents
  Color,    // &cRRGGBB or &cRRGGBBAA
  Op,       // + - * / \ ^ = <> < > <= >= ( ) , . : ;
  Newline,  // end of a statement (a line end, not inside a continued line)
  End
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // as written (String: the contents)
  std::string lower;  // Name: lower-case form; Op: the operator
  int64_t integer = 0;
  double number = 0;
  uint32_t color = 0;
  Pos pos;
};

// Splits source into tokens; comments (' and //, and the word Rem) are dropped, and a line that
// ends with " _" continues on the next one. Throws SyntaxError with the position.
std::vector<Token> tokenize(std::string_view source);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_LEXER_H
