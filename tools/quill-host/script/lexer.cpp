// lexer.cpp: source text to tokens.
#include "script/lexer.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qh::script {
namespace {

// Turns source text into tokens in one pass from left to right. run calls step until the text is
// used up; step looks at the next character or two and hands over to the scanner for that kind of
// token, which moves i_ past what it read and appends to out_. Line ends become tokens because
// they end statements, so skipping a comment stops in front of the line end. The line number and
// line start move together, since positions in errors are computed from them.
bool isNameStart(char c) {
  // Bytes from 0x80 up count as letters, so UTF-8 names pass through byte by byte. The cast is
  // needed because isalpha is undefined for negative char values.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool isNameChar(char c) {
  return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string lowerOf(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Good for one run, which moves the token list out. The source is held as a view, so its text must
// outlive the lexer.
class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  // The last statement is closed even when the text lacks a final line end: "a" gives Name,
  // Newline, End. Empty text gives End alone.
  std::vector<Token> run() {
    while (i_ < src_.size()) step();
    newline();
    Token end;
    end.kind = Tok::End;
    end.pos = here();
    out_.push_back(end);
    return std::move(out_);
  }

 private:
  // Lines and columns start at 1, and columns count bytes, not characters.
  Pos here() const { return {line_, static_cast<int>(i_ - lineStart_) + 1}; }
  // Past the end this gives a zero byte, which matches no token, so the scanners can look ahead
  // without a bounds check.
  char peek(size_t ahead = 0) const { return i_ + ahead < src_.size() ? src_[i_ + ahead] : '\0'; }

  // Adds nothing at the start or after another Newline, so blank lines and comment lines leave no
  // empty statements behind.
  void newline() {
    if (!out_.empty() && out_.back().kind != Tok::Newline) {
      Token t;
      t.kind = Tok::Newline;
      t.pos = here();
      out_.push_back(t);
    }
  }
  // Must be called with i_ on the line end itself, as it steps over exactly one character.
  void nextLine() {
    ++i_;
    ++line_;
    lineStart_ = i_;
  }
  void skipToLineEnd() {
    while (i_ < src_.size() && src_[i_] != '\n') ++i_;
  }

  void step() {
    char c = peek();
    if (c == '\n') {
      newline();
      nextLine();
      return;
    }
    // The carriage return counts as a blank, so files with CR LF line ends read the same as those
    // with LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i_;
      return;
    }
    // Tested before op, which would otherwise take the first slash as a division.
    if (c == '\'' || (c == '/' && peek(1) == '/')) {
      skipToLineEnd();
      return;
    }
    if (c == '"') return string();
    if (c == '&') return prefixed();
    // A dot starts a number only before a digit: .5 is a number, while a dot before a name goes to
    // op.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))))
      return number();
    if (isNameStart(c)) return name();
    op();
  }

  void string() {
    Token t;
    t.kind = Tok::String;
    t.pos = here();
    ++i_;
    for (;;) {
      // A string cannot span lines. The error points at the opening quote, not at where the text
      // ran out.
      if (i_ >= src_.size() || src_[i_] == '\n') throw SyntaxError(t.pos, "unterminated string");
      if (src_[i_] == '"') {
        // A doubled quote stands for one: "a""b" holds a"b.
        if (peek(1) == '"') {
          t.text += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      t.text += src_[i_++];
    }
    out_.push_back(std::move(t));
  }

  // &h hex, &b binary, &o octal integers and &c colours.
  void prefixed() {
    Token t;
    t.pos = here();
    char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(peek(1))));
    int base = kind == 'h' || kind == 'c' ? 16 : kind == 'b' ? 2 : kind == 'o' ? 8 : 0;
    if (!base) throw SyntaxError(t.pos, "unexpected character '&'");
    i_ += 2;
    size_t start = i_;
    while (i_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
    std::string digits(src_.substr(start, i_ - start));
    if (digits.empty()) throw SyntaxError(t.pos, std::string("no digits after &") + kind);
    for (char d : digits) {
      int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10;
      if (v >= base) throw SyntaxError(t.pos, std::string("bad digit in &") + kind + digits);
    }
    uint64_t value = std::strtoull(digits.c_str(), nullptr, base);
    if (kind == 'c') {
      if (digits.size() != 6 && digits.size() != 8)
        throw SyntaxError(t.pos, "a colour is &cRRGGBB or &cRRGGBBAA");
      t.kind = Tok::Color;
      // The host's Color keeps alpha in the top byte, then red, green, blue.
      uint32_t rgb =
          digits.size() == 6 ? static_cast<uint32_t>(value) : static_cast<uint32_t>(value >> 8);
      uint32_t alpha = digits.size() == 6 ? 0 : static_cast<uint32_t>(value & 0xFF);
      // &c11223344 has red 11, green 22, blue 33 and alpha 44, and is stored as 44112233 in hex.
      // Six digits leave alpha at 0.
      t.color = (alpha << 24) | (rgb & 0xFFFFFF);
    } else {
      size_t maxDigits = base == 16 ? 16 : base == 8 ? 22 : 64;
      // 16 hex or 64 binary digits fill 64 bits exactly. 22 octal digits would be 66 bits, so the
      // first of them may be at most 1. Leading zeros count as digits.
      if (digits.size() > maxDigits || (base == 8 && digits.size() == 22 && digits[0] > '1'))
        throw SyntaxError(t.pos, "integer literal too large");
      t.kind = Tok::Integer;
      // All 64 bits are allowed, so &hFFFFFFFFFFFFFFFF is -1, unlike decimal literals, which stop
      // at the largest signed value.
      t.integer = static_cast<int64_t>(value);
    }
    t.text = {'&', kind};
    t.text += digits;
    out_.push_back(std::move(t));
  }

  void number() {
    Token t;
    t.pos = here();
    size_t start = i_;
    bool isDouble = false;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++i_;
    // The dot belongs to the number only with a digit behind it, so in 1.x it is left for op.
    if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
      isDouble = true;
      ++i_;
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++i_;
    }
    if (std::tolower(static_cast<unsigned char>(peek())) == 'e') {
      size_t save = i_;
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (std::isdigit(static_cast<unsigned char>(peek()))) {
        isDouble = true;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++i_;
      } else {
        // An e without digits is not an exponent. Stepping back leaves it to the check below,
        // which reports 2e at the e.
        i_ = save;
      }
    }
    t.text = std::string(src_.substr(start, i_ - start));
    if (isDouble) {
      t.kind = Tok::Double;
      t.number = std::strtod(t.text.c_str(), nullptr);
    } else {
      t.kind = Tok::Integer;
      // strtoull sets errno on overflow but does not clear it on success, so an old value must be
      // wiped first.
      errno = 0;
      unsigned long long v = std::strtoull(t.text.c_str(), nullptr, 10);
      if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX))
        throw SyntaxError(t.pos, "integer literal too large: " + t.text);
      t.integer = static_cast<int64_t>(v);
    }
    if (isNameStart(peek())) throw SyntaxError(here(), "unexpected character after a number");
    out_.push_back(std::move(t));
  }

  void name() {
    Token t;
    t.kind = Tok::Name;
    t.pos = here();
    size_t start = i_;
    while (isNameChar(peek())) ++i_;
    t.text = std::string(src_.substr(start, i_ - start));
    t.lower = lowerOf(t.text);
    // " _" at the end of a line continues the statement on the next line.
    if (t.lower == "_") {
      size_t j = i_;
      while (j < src_.size() && (src_[j] == ' ' || src_[j] == '\t' || src_[j] == '\r')) ++j;
      if (j < src_.size() && src_[j] == '\'') {
        while (j < src_.size() && src_[j] != '\n') ++j;
      }
      // Only a lone underscore with nothing but blanks or a ' comment behind it continues the
      // line. Otherwise it is an ordinary name.
      if (j >= src_.size() || src_[j] == '\n') {
        i_ = j;
        // Moves to the next line without calling newline, so the parser sees one unbroken
        // statement.
        if (i_ < src_.size()) nextLine();
        return;
      }
    }
    // The whole word must be Rem, so a name such as remark is unaffected.
    if (t.lower == "rem") {
      skipToLineEnd();
      return;
    }
    out_.push_back(std::move(t));
  }

  void op() {
    Token t;
    t.kind = Tok::Op;
    t.pos = here();
    // Tried before single characters, or <= would come out as < and =.
    static const std::string_view twoChar[] = {"<>", "<=", ">="};
    for (std::string_view two : twoChar) {
      if (peek() == two[0] && peek(1) == two[1]) {
        t.lower = two;
        t.text = two;
        i_ += 2;
        out_.push_back(std::move(t));
        return;
      }
    }
    char c = peek();
    if (std::string_view("+-*/\\^=<>(),.;:").find(c) == std::string_view::npos)
      throw SyntaxError(t.pos, std::string("unexpected character '") + c + "'");
    t.lower = std::string(1, c);
    t.text = t.lower;
    ++i_;
    out_.push_back(std::move(t));
  }

  std::string_view src_;
  size_t i_ = 0;
  int line_ = 1;
  // Index in src_ of the current line's first byte, from which here computes the column.
  size_t lineStart_ = 0;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) {
  return Lexer(source).run();
}

}  // namespace qh::script
