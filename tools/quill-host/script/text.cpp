// text.cpp: members of Strings (the host language's String methods), of numbers and colours,
// and of TextEncoding values. Character positions count code points of the text; results of
// character functions are UTF-8 strings, except for strings without encoding, whose bytes
// count as characters and stay without encoding.
#include <unicode/unistr.h>

#include <cctype>
#include <cstdlib>

#include "script/encodings.h"
#include "script/interp.h"
#include "xhost/host.h"

namespace qh::script {
namespace {

// The byte offset of each character of UTF-8 text, and the end.
std::vector<size_t> characterStarts(const std::string &s) {
  // Bytes of the form 10xxxxxx continue a character and are skipped. For "aß" (61 C3 9F) the
  // result is 0, 1, 3, so character i spans starts[i] to starts[i + 1]. Empty text still yields
  // the single end entry 0.
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

// Each byte maps to one byte, so an offset found in the lowered copy is also valid in the
// original. The cast is needed because tolower is undefined for negative char values.
std::string lowerAscii(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Upper and lower case of UTF-8 text, by the Unicode rules (ß becomes SS).
std::string changeCase(const std::string &s, bool upper) {
  // The byte length may change here, so offsets into the input do not carry over to the result.
  // The calls without a locale argument use ICU's default locale.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  if (upper)
    u.toUpper();
  else
    u.toLower();
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Only single-byte ASCII characters are tested, and those bytes never occur inside a longer UTF-8
// character, so trimming byte by byte cannot split one.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Finds `what` in `text` at or after byte `from`, ignoring ASCII case.
size_t findNoCase(const std::string &text, const std::string &what, size_t from) {
  // Both strings are lowered anew on each call. An empty `what` is found at `from` itself, as long
  // as `from` is not past the end.
  return lowerAscii(text).find(lowerAscii(what), from);
}

}  // namespace

std::string Interpreter::textOf(const Value &v, Pos pos) {
  if (v.kind != Kind::String) throw SyntaxError(pos, "a String is needed, not " + kindName(v));
  return textAsUtf8(v.bytes(), v.str.encoding());
}

bool Interpreter::stringMember(const Value &s, const std::string &name, std::vector<Arg> *args,
                               Pos pos, Value &out) {
  // A null `args` is treated like an empty list, so the branches below need only check the size.
  std::vector<Arg> none;
  std::vector<Arg> &a = args ? *args : none;
  std::string n = lowerCase(name);
  uint32_t enc = s.str.encoding();
  bool raw = enc == xhost::kEncodingRawBytes;
  // Character functions see the text as UTF-8; bytes without encoding stay bytes.
  std::string text = raw ? s.bytes() : textOf(s, pos);
  std::vector<size_t> starts = raw ? std::vector<size_t>() : characterStarts(text);
  if (raw) {
    // One start per byte plus the end, the same layout characterStarts gives, lets the code below
    // treat bytes as characters.
    for (size_t i = 0; i <= text.size(); ++i) starts.push_back(i);
  }
  // The end entry is not a character; because it is present even for empty text, the count is
  // never negative.
  int64_t count = static_cast<int64_t>(starts.size()) - 1;
  auto result = [&](const std::string &bytes) {
    return makeString(bytes, raw ? xhost::kEncodingRawBytes : xhost::kEncodingUTF8);
  };
  // Characters [from, from + length) clipped to the text.
  auto slice = [&](int64_t from, int64_t length) {
    // The start is clamped first, so count - from cannot be negative. A negative length means "up
    // to the end". With 5 characters, slice(3, 10) becomes slice(3, 2).
    if (from < 0) from = 0;
    if (from > count) from = count;
    if (length < 0 || from + length > count) length = count - from;
    size_t b = starts[static_cast<size_t>(from)], e = starts[static_cast<size_t>(from + length)];
    return result(text.substr(b, e - b));
  };
  auto charIndex = [&](size_t byte) {
    // Turns a byte offset back into a character position, or -1 when no character starts at that
    // byte.
    for (size_t i = 0; i < starts.size(); ++i)
      if (starts[i] == byte) return static_cast<int64_t>(i);
    return int64_t{-1};
  };

  if (n == "length" || n == "len") {
    out = Value::integer(count);
  } else if (n == "bytes" || n == "lenb") {
    // Counts the stored bytes, not the UTF-8 copy: one ASCII letter held as UTF-16 has Length 1
    // but Bytes 2.
    out = Value::integer(static_cast<int64_t>(s.bytes().size()));
  } else if (n == "encoding") {
    out = raw ? Value::nil() : Value::encoding(enc);
  } else if (n == "defineencoding") {
    if (a.size() != 1) throw SyntaxError(pos, "DefineEncoding takes an encoding");
    const Value &e = a[0].value;
    if (e.kind != Kind::Encoding && !e.isNil())
      throw SyntaxError(pos, "DefineEncoding takes a TextEncoding, not " + kindName(e));
    // The bytes stay as they are and only the encoding code changes; Nil takes the encoding away.
    out = makeString(s.bytes(), e.isNil() ? xhost::kEncodingRawBytes : static_cast<uint32_t>(e.i));
  } else if (n == "convertencoding") {
    if (a.size() != 1 || a[0].value.kind != Kind::Encoding)
      throw SyntaxError(pos, "ConvertEncoding takes a TextEncoding");
    uint32_t to = static_cast<uint32_t>(a[0].value.i);
    // The host converts, as it does for the plugin; ICU where the host has no conversion.
    using ConvertFn = REALstring (*)(REALstring, uint32_t);
    // Looked up once, the first time this branch gets here. A null pointer sends later conversions
    // to convertBytes.
    static auto hostConvert =
        reinterpret_cast<ConvertFn>(xhost::Host::resolve("REALConvertString"));
    std::string converted;
    if (raw) {
      out = makeString(s.bytes(), to);  // without an encoding there is nothing to convert from
    } else if (hostConvert) {
      REALstring result = hostConvert(s.str.get(), to);
      // The host answers nil for the empty text too (a byte-order mark alone), which converts.
      std::optional<std::string> hostText =
          result ? std::nullopt : s.str.text(xhost::kEncodingUTF16);
      // A nil result is an error unless the source reads as UTF-16 text of length zero; text that
      // cannot be read at all fails too.
      if (!result && (!hostText || !hostText->empty()))
        raiseHost("RuntimeException", "ConvertEncoding: the text cannot be converted");
      out = Value::string(xhost::String::adopt(result));
    } else if (convertBytes(s.bytes(), enc, to, converted)) {
      out = makeString(converted, to);
    } else {
      raiseHost("RuntimeException", "ConvertEncoding: the text cannot be converted");
    }
  } else if (n == "left" || n == "right") {
    if (a.size() != 1) throw SyntaxError(pos, name + " takes a count");
    int64_t k = integerArg(a, 0, pos, name.c_str());
    // Without this a negative count would reach slice as "up to the end" and return the whole text
    // instead of nothing.
    if (k < 0) k = 0;
    // Right(2) of 5 characters is slice(3, 2). The min keeps the start at 0 when more characters
    // are asked for than exist.
    out = n == "left" ? slice(0, k) : slice(count - std::min(k, count), k);
  } else if (n == "mid" || n == "middle") {
    // Mid counts from 1, Middle from 0.
    if (a.empty() || a.size() > 2) throw SyntaxError(pos, name + " takes a start and a length");
    // Mid(2, 3) of "hello" starts at index 1 and gives "ell"; Middle(2, 3) gives "llo".
    int64_t from = integerArg(a, 0, pos, name.c_str()) - (n == "mid" ? 1 : 0);
    // A missing length becomes -1, which slice takes as the rest of the text.
    int64_t length = a.size() > 1 ? integerArg(a, 1, pos, name.c_str()) : -1;
    out = slice(from, length);
  } else if (n == "indexof" || n == "contains" || n == "beginswith" || n == "endswith") {
    // IndexOf([start,] find): 0-based, -1 when absent; all of them ignore case.
    if (a.empty() || a.size() > 2) throw SyntaxError(pos, name + " takes a string to find");
    size_t fi = a.size() == 2 ? 1 : 0;
    int64_t from = a.size() == 2 ? integerArg(a, 0, pos, name.c_str()) : 0;
    Value f = stringArg(a, fi, pos, name.c_str());
    // Brings the search string into the same form as `text`, bytes or UTF-8, so that the byte
    // search compares like with like.
    std::string what = raw ? f.bytes() : textOf(f, pos);
    if (n == "beginswith") {
      // Cutting the text to the length of `what` leaves 0 as the only possible match and spares a
      // search through the rest. An empty `what` gives True.
      out = Value::boolean(findNoCase(text.substr(0, what.size()), what, 0) == 0);
    } else if (n == "endswith") {
      // The size test must come first: the subtraction is unsigned and would wrap for a `what`
      // longer than the text.
      out = Value::boolean(what.size() <= text.size() &&
                           findNoCase(text.substr(text.size() - what.size()), what, 0) == 0);
    } else {
      if (from < 0) from = 0;
      // A start past the end finds nothing, and the test also keeps the index within `starts`. A
      // start equal to count uses the end entry.
      size_t at = from > count ? std::string::npos
                               : findNoCase(text, what, starts[static_cast<size_t>(from)]);
      // In "héllo" the first "l" is at byte 3, because é takes two bytes, and charIndex makes that
      // 2.
      int64_t index = at == std::string::npos ? -1 : charIndex(at);
      out = n == "contains" ? Value::boolean(index >= 0) : Value::integer(index);
    }
  } else if (n == "uppercase" || n == "lowercase") {
    out = result(raw ? (n == "uppercase" ? text : lowerAscii(text))
                     : changeCase(text, n == "uppercase"));
  } else if (n == "trim" || n == "trimleft" || n == "trimright") {
    size_t b = 0, e = text.size();
    if (n != "trimright")
      while (b < e && isSpace(text[b])) ++b;
    if (n != "trimleft")
      while (e > b && isSpace(text[e - 1])) --e;
    out = result(text.substr(b, e - b));
  } else if (n == "replace" || n == "replaceall") {
    if (a.size() != 2) throw SyntaxError(pos, name + " takes what to find and its replacement");
    std::string what = textOf(stringArg(a, 0, pos, name.c_str()), pos);
    std::string with = textOf(stringArg(a, 1, pos, name.c_str()), pos);
    std::string done = text;
    // An empty search string would match at every position, so the text is returned unchanged.
    if (!what.empty()) {
      size_t at = findNoCase(done, what, 0);
      while (at != std::string::npos) {
        done.replace(at, what.size(), with);
        if (n == "replace") break;
        // The search resumes behind the inserted text, so a replacement that contains `what` is
        // not replaced again and the loop ends. ReplaceAll of "a" by "aa" turns "aba" into
        // "aabaa".
        at = findNoCase(done, what, at + with.size());
      }
    }
    out = result(done);
  } else if (n == "split" || n == "tostringarray" || n == "nthfield" || n == "countfields") {
    std::string sep = a.empty() ? " " : textOf(stringArg(a, 0, pos, name.c_str()), pos);
    std::vector<std::string> parts;
    if (sep.empty()) {
      // An empty separator splits the text into its characters; empty text then gives no parts.
      for (size_t i = 0; i + 1 < starts.size(); ++i)
        parts.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    } else {
      size_t b = 0;
      for (size_t at = findNoCase(text, sep, 0); at != std::string::npos;
           at = findNoCase(text, sep, b)) {
        parts.push_back(text.substr(b, at - b));
        b = at + sep.size();
      }
      // The rest after the last separator is added even when empty, so "a,b," split at "," gives
      // "a", "b" and "".
      parts.push_back(text.substr(b));
    }
    if (n == "countfields") {
      // Splitting empty text at a separator leaves one empty part, yet it counts as 0 fields.
      out = Value::integer(text.empty() ? 0 : static_cast<int64_t>(parts.size()));
    } else if (n == "nthfield") {
      // Fields count from 1; a number outside the range gives an empty string rather than an
      // error.
      int64_t k = integerArg(a, 1, pos, "NthField");
      out = result(k >= 1 && k <= static_cast<int64_t>(parts.size())
                       ? parts[static_cast<size_t>(k - 1)]
                       : "");
    } else {
      out = Value::array(Type::of(Base::String));
      for (const std::string &p : parts) out.arr->items.push_back(result(p));
    }
  } else if (n == "asc") {
    if (text.empty()) {
      out = Value::integer(0);
    } else if (raw) {
      out = Value::integer(static_cast<unsigned char>(text[0]));
    } else {
      auto c = reinterpret_cast<const unsigned char *>(text.data());
      // The lead byte tells the length of the character, and 0x7F >> len keeps its payload bits.
      // For E2 82 AC the length is 3, E2 gives 2, and the two steps make 130 and then 8364
      // (U+20AC).
      int len = c[0] < 0x80 ? 1 : c[0] < 0xE0 ? 2 : c[0] < 0xF0 ? 3 : 4;
      uint32_t cp = len == 1 ? c[0] : c[0] & (0x7F >> len);
      // The bound on text.size() stops the loop when the text ends in the middle of a character.
      for (int i = 1; i < len && i < static_cast<int>(text.size()); ++i)
        cp = (cp << 6) | (c[i] & 0x3F);
      out = Value::integer(cp);
    }
  } else if (n == "tointeger" || n == "todouble" || n == "val") {
    char *end = nullptr;
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and text without
    // a leading number gives 0.
    if (n == "tointeger")
      out = Value::integer(std::strtoll(text.c_str(), &end, 10));
    else
      out = Value::number(std::strtod(text.c_str(), &end));
  } else if (n == "tostring") {
    out = s;
  } else {
    // False tells the caller that the name is no String member; `out` has not been touched.
    return false;
  }
  return true;
}

bool Interpreter::numberMember(const Value &v, const std::string &name, std::vector<Arg> *args,
                               Pos pos, Value &out) {
  std::string n = lowerCase(name);
  // Checked before the name is, so an unknown member called with arguments throws instead of
  // returning false.
  if (args && !args->empty()) throw SyntaxError(pos, name + " takes no arguments");
  if (n == "tostring" && v.kind != Kind::Color) {
    out = makeString(formatValue(v), xhost::kEncodingUTF8);
    return true;
  }
  if (v.kind == Kind::Color) {
    uint32_t c = static_cast<uint32_t>(v.i);
    // Each channel is one byte of the colour, alpha on top. Green of &h00FF8000 is (c >> 8) & 0xFF
    // = 128. -1 marks a name that is no channel.
    int shift = n == "red" ? 16 : n == "green" ? 8 : n == "blue" ? 0 : n == "alpha" ? 24 : -1;
    if (shift < 0) return false;
    out = Value::integer((c >> shift) & 0xFF);
    return true;
  }
  return false;
}

bool Interpreter::encodingMember(const Value &e, const std::string &name, Pos, Value &out) {
  // May be null for a code that is not in the table: InternetName is then empty, while Code still
  // answers from the value itself.
  const EncodingInfo *info = encodingByCode(static_cast<uint32_t>(e.i));
  std::string n = lowerCase(name);
  if (n == "internetname") {
    out = makeString(info ? info->internetName : "", xhost::kEncodingUTF8);
  } else if (n == "code") {
    out = Value::integer(e.i);
  } else {
    return false;
  }
  return true;
}

}  // namespace qh::script
