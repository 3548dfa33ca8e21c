// declaration.cpp: reading the declaration texts the plugin registers, and the binary types they
// imply.
//
// The grammar is the host language's: Name[(param, ...)] [As Type[()]], where a parameter is
// [ByRef|ByVal|Assigns|Optional|ParamArray|Extends]... name[()] As Type[()] [= default]. Keywords
// and type names are compared without regard to case.
#include <cctype>

#include "internal.h"

namespace xhost {

// The strings are labels for people. A value outside the listed cases falls through the switch to
// "?".
const char *abiName(Abi abi) {
  switch (abi) {
    case Abi::Void:
      return "void";
    case Abi::I8:
      return "int8_t";
    case Abi::I16:
      return "int16_t";
    case Abi::I32:
      return "int32_t";
    case Abi::I64:
      return "int64_t";
    case Abi::U8:
      return "RBBoolean / uint8_t";
    case Abi::U16:
      return "uint16_t";
    case Abi::U32:
      return "uint32_t";
    case Abi::U64:
      return "uint64_t";
    case Abi::F32:
      return "float";
    case Abi::F64:
      return "double";
    case Abi::Ptr:
      return "void *";
    case Abi::String:
      return "REALstring / xhost::String";
    case Abi::Object:
      return "REALobject / xhost::Object";
  }
  return "?";
}

// Sizes are in bytes. Void is 0 because it carries no value.
size_t abiSize(Abi abi) {
  switch (abi) {
    case Abi::Void:
      return 0;
    case Abi::I8:
    case Abi::U8:
      return 1;
    case Abi::I16:
    case Abi::U16:
      return 2;
    case Abi::I32:
    case Abi::U32:
    case Abi::F32:
      return 4;
    // The 64-bit integers, F64, Ptr, String and Object all land here, which takes pointers to be 8
    // bytes wide. A new narrower kind needs its own case above, or it will silently count as 8.
    default:
      return 8;
  }
}

namespace detail {
namespace {

// The result is a view into the same characters, so it lives no longer than the text it came from.
// The casts matter because std::isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The dot counts as part of a word, so a qualified type name is read in one piece.
bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Splits "a as b" style text into words and the "()" and "=" marks; a default value after "="
// is kept whole.
struct Cursor {
  std::string_view rest;
  // Returns an empty view when the next character after white space is no word character, such as
  // "(" or "="; callers use that to detect a missing name or type.
  std::string_view word() {
    rest = trim(rest);
    size_t n = 0;
    while (n < rest.size() && isWordChar(rest[n])) ++n;
    std::string_view w = rest.substr(0, n);
    rest.remove_prefix(n);
    return w;
  }
  bool take(std::string_view mark) {
    rest = trim(rest);
    if (rest.substr(0, mark.size()) != mark) return false;
    rest.remove_prefix(mark.size());
    return true;
  }
  bool takeEmptyParens() {
    // A "(" that is not followed by ")" has already been consumed by the first take, so the old
    // position is put back. White space between the two marks is accepted.
    std::string_view saved = rest;
    if (take("(") && take(")")) return true;
    rest = saved;
    return false;
  }
};

// Splits a parameter list at the commas outside quotes and brackets.
std::vector<std::string_view> splitParams(std::string_view list) {
  std::vector<std::string_view> parts;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c == '"') quoted = !quoted;
    // Commas and brackets inside a string default are passed over. In `sep As String = ", ", n As
    // Integer` the first comma is quoted, so the split falls at the second one and gives two
    // parts.
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part has no comma after it. An empty list would still yield one empty part, which is
  // why parseDeclaration tests for that first.
  parts.push_back(list.substr(start));
  return parts;
}

// Fills p from one part of the list; on false, error holds the reason and p may be half filled.
bool parseParam(std::string_view text, DeclParam &p, std::string &error) {
  Cursor c{text};
  std::string_view w = c.word();
  // Modifiers may come in any order and number. The first word that is none of them is taken as
  // the name, so a parameter cannot be named like a modifier.
  for (;;) {
    if (equalsNoCase(w, "ByRef")) {
      p.byRef = true;
    } else if (equalsNoCase(w, "Assigns")) {
      p.assigns = true;
    } else if (equalsNoCase(w, "ParamArray")) {
      p.paramArray = true;
    } else if (!equalsNoCase(w, "ByVal") && !equalsNoCase(w, "Optional") &&
               !equalsNoCase(w, "Extends")) {
      break;
    }
    w = c.word();
  }
  if (w.empty()) {
    error = "a parameter without name in \"" + std::string(text) + "\"";
    return false;
  }
  p.name = std::string(w);
  // The array mark is accepted after the name or after the type: "a() As Integer" and "a As
  // Integer()" give the same result.
  if (c.takeEmptyParens()) p.array = true;
  if (!equalsNoCase(c.word(), "as")) {
    error = "parameter " + p.name + " has no type";
    return false;
  }
  std::string_view type = c.word();
  if (type.empty()) {
    error = "parameter " + p.name + " has no type";
    return false;
  }
  p.type = std::string(type);
  if (c.takeEmptyParens()) p.array = true;
  if (c.take("=")) {
    p.hasDefault = true;
    // The default's text is dropped; the declaration keeps just the fact that there is one.
    c.rest = {};
  }
  if (!trim(c.rest).empty()) {
    error = "unexpected \"" + std::string(trim(c.rest)) + "\" after parameter " + p.name;
    return false;
  }
  return true;
}

}  // namespace

// Failure is reported through the error field, with the parts read so far left in place, so
// callers must check it first. For "Keys() As Variant()" the name is Keys, the parameter list is
// empty, and the rest gives resultType "Variant" with resultArray set.
Declaration parseDeclaration(std::string_view text) {
  Declaration d;
  Cursor c{text};
  d.name = std::string(c.word());
  if (d.name.empty()) {
    d.error = "no name in \"" + std::string(text) + "\"";
    return d;
  }
  c.rest = trim(c.rest);
  if (!c.rest.empty() && c.rest.front() == '(') {
    int depth = 0;
    bool quoted = false;
    size_t close = std::string_view::npos;
    for (size_t i = 0; i < c.rest.size(); ++i) {
      char ch = c.rest[i];
      if (ch == '"') quoted = !quoted;
      if (quoted) continue;
      if (ch == '(') ++depth;
      // Depth returns to 0 at the bracket matching the opening one, so in "(a() As Integer)" the
      // inner pair goes 1, 2, 1 and the last bracket closes the list.
      if (ch == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close == std::string_view::npos) {
      d.error = "unbalanced parentheses in \"" + std::string(text) + "\"";
      return d;
    }
    std::string_view list = trim(c.rest.substr(1, close - 1));
    c.rest.remove_prefix(close + 1);
    if (!list.empty()) {
      for (std::string_view part : splitParams(list)) {
        DeclParam p;
        if (!parseParam(part, p, d.error)) return d;
        d.params.push_back(std::move(p));
      }
    }
  }
  c.rest = trim(c.rest);
  if (!c.rest.empty()) {
    if (!equalsNoCase(c.word(), "as")) {
      d.error = "unexpected \"" + std::string(c.rest) + "\" in \"" + std::string(text) + "\"";
      return d;
    }
    d.resultType = std::string(c.word());
    if (d.resultType.empty()) {
      d.error = "no result type in \"" + std::string(text) + "\"";
      return d;
    }
    if (c.takeEmptyParens()) d.resultArray = true;
    if (!trim(c.rest).empty()) {
      d.error = "unexpected \"" + std::string(trim(c.rest)) + "\" in \"" + std::string(text) + "\"";
      return d;
    }
  }
  return d;
}

// Parameter names, modifiers other than ByRef, defaults and the result type play no part. Types
// are compared as written, so Integer and Int64 differ here although abiOfType gives both I64.
bool sameMember(const Declaration &a, const Declaration &b) {
  if (!equalsNoCase(a.name, b.name) || a.params.size() != b.params.size()) return false;
  for (size_t i = 0; i < a.params.size(); ++i) {
    const DeclParam &p = a.params[i], &q = b.params[i];
    if (!equalsNoCase(p.type, q.type) || p.array != q.array || p.byRef != q.byRef) return false;
  }
  return true;
}

Abi abiOfType(std::string_view type, bool array, bool byRef) {
  // The order of these two tests matters: a ByRef array is passed as a pointer, while a plain
  // array is an object whatever its element type.
  if (byRef) return Abi::Ptr;
  if (array) return Abi::Object;
  struct Row {
    const char *name;
    Abi abi;
  };
  static const Row rows[] = {
      {"Integer", Abi::I64},   {"Int64", Abi::I64},    {"Int32", Abi::I32},  {"Int16", Abi::I16},
      {"Int8", Abi::I8},       {"UInteger", Abi::U64}, {"UInt64", Abi::U64}, {"UInt32", Abi::U32},
      {"UInt16", Abi::U16},    {"UInt8", Abi::U8},     {"Byte", Abi::U8},    {"Double", Abi::F64},
      {"Single", Abi::F32},    {"Boolean", Abi::U8},   {"Color", Abi::U32},  {"Ptr", Abi::Ptr},
      {"String", Abi::String},
  };
  for (const Row &r : rows)
    if (equalsNoCase(type, r.name)) return r.abi;
  // Class names, Variant and also an empty type end up here. Void is never returned, so a caller
  // must recognise a member without result by its empty resultType.
  return Abi::Object;
}

// Rebuilds a readable form, not the source text: ParamArray and defaults are left out, and a name
// declared without brackets gains "()".
std::string describe(const Declaration &d) {
  std::string out = d.name + "(";
  for (size_t i = 0; i < d.params.size(); ++i) {
    const DeclParam &p = d.params[i];
    if (i) out += ", ";
    if (p.byRef) out += "ByRef ";
    if (p.assigns) out += "Assigns ";
    out += p.name + " as " + p.type + (p.array ? "()" : "");
  }
  out += ")";
  if (!d.resultType.empty()) out += " as " + d.resultType + (d.resultArray ? "()" : "");
  return out;
}

}  // namespace detail
}  // namespace xhost
