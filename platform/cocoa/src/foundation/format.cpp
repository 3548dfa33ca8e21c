// format.cpp: the format engine behind stringWithFormat:, initWithFormat:, raise:format: and
// NSLog. The format is UTF-16; literal text is copied unit for unit.
//
// Conversions: %@ (the object's description, "(null)" for nil), %% and the printf ones with
// flags, width, precision (also '*') and the length modifiers hh h l ll q z t j L:
// d i u o x X c s p e E f F g G a A, plus %C (a unichar) and %S (a NUL-terminated unichar
// array). %s reads UTF-8 (ill-formed bytes are taken as Latin-1); %s and %S with NULL print
// "(null)"; %p prints 0x followed by lowercase hex, "0x0" for NULL. %n writes nothing.
// Positional arguments (%1$@) are not supported: such a conversion is copied as text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

std::u16string description_of(id obj) {
  if (obj == nullptr) return u"(null)";
  // description answers an autoreleased string: keep it in a pool of our own, so that
  // formatting leaves nothing behind in the caller's pool (or leaks when it has none).
  void *pool = objc_autoreleasePoolPush();
  std::u16string units = units_of(cocoa::send<id>(obj, sel("description")));
  objc_autoreleasePoolPop(pool);
  return units;
}

namespace {

void append_latin1(std::u16string &out, const char *bytes) {
  for (const char *p = bytes; *p != '\0'; ++p)
    out += static_cast<char16_t>(static_cast<unsigned char>(*p));
}

void append_utf8(std::u16string &out, const std::string &bytes) {
  std::u16string units;
  if (utf8_to_units(bytes, units)) {
    out += units;
  } else {
    append_latin1(out, bytes.c_str());
  }
}

// Runs snprintf with one argument into a string of any length.
template <class T>
std::string print_one(const std::string &directive, T value) {
  char small[128];
  int n = snprintf(small, sizeof small, directive.c_str(), value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  snprintf(big.data(), big.size(), directive.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Pads text to width with spaces (left-justified with '-').
void append_padded(std::u16string &out, const std::u16string &text, int width, bool left) {
  size_t pad = width > 0 && static_cast<size_t>(width) > text.size()
                   ? static_cast<size_t>(width) - text.size()
                   : 0;
  if (!left) out.append(pad, u' ');
  out += text;
  if (left) out.append(pad, u' ');
}

bool is_ascii_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

std::u16string format_units(std::u16string_view fmt, va_list args) {
  va_list ap;
  va_copy(ap, args);
  std::u16string out;
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    if (fmt[i] != u'%') {
      out += fmt[i++];
      continue;
    }
    const size_t directiveStart = i++;
    std::string flags;
    while (i < n && (fmt[i] == u'-' || fmt[i] == u'+' || fmt[i] == u' ' || fmt[i] == u'#' ||
                     fmt[i] == u'0' || fmt[i] == u'\'')) {
      flags += static_cast<char>(fmt[i++]);
    }
    int width = -1;
    if (i < n && fmt[i] == u'*') {
      width = va_arg(ap, int);
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++i;
    } else if (i < n && is_ascii_digit(fmt[i])) {
      width = 0;
      while (i < n && is_ascii_digit(fmt[i])) width = width * 10 + (fmt[i++] - u'0');
    }
    int precision = -1;
    if (i < n && fmt[i] == u'.') {
      ++i;
      precision = 0;
      if (i < n && fmt[i] == u'*') {
        precision = va_arg(ap, int);
        ++i;
      } else {
        while (i < n && is_ascii_digit(fmt[i])) precision = precision * 10 + (fmt[i++] - u'0');
      }
    }
    std::string length;
    while (i < n && (fmt[i] == u'h' || fmt[i] == u'l' || fmt[i] == u'q' || fmt[i] == u'z' ||
                     fmt[i] == u't' || fmt[i] == u'j' || fmt[i] == u'L')) {
      length += static_cast<char>(fmt[i++]);
    }
    if (i >= n) {  // a lone '%' at the end: copied as text
      out.append(fmt.substr(directiveStart));
      break;
    }
    const char16_t conv = fmt[i++];
    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) {
      directive += '.';
      directive += std::to_string(precision);
    }
    const bool left = flags.find('-') != std::string::npos;

    switch (conv) {
      case u'%':
        out += u'%';
        break;
      case u'@':
        append_padded(out, description_of(va_arg(ap, id)), width, left);
        break;
      case u'd':
      case u'i': {
        long long v;
        if (length == "hh") {
          v = static_cast<signed char>(va_arg(ap, int));
        } else if (length == "h") {
          v = static_cast<short>(va_arg(ap, int));
        } else if (length == "l" || length == "z" || length == "t") {
          v = va_arg(ap, long);
        } else if (length == "ll" || length == "q" || length == "j") {
          v = va_arg(ap, long long);
        } else {
          v = va_arg(ap, int);
        }
        append_latin1(out, print_one(directive + "lld", v).c_str());
        break;
      }
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        unsigned long long v;
        if (length == "hh") {
          v = static_cast<unsigned char>(va_arg(ap, unsigned));
        } else if (length == "h") {
          v = static_cast<unsigned short>(va_arg(ap, unsigned));
        } else if (length == "l" || length == "z" || length == "t") {
          v = va_arg(ap, unsigned long);
        } else if (length == "ll" || length == "q" || length == "j") {
          v = va_arg(ap, unsigned long long);
        } else {
          v = va_arg(ap, unsigned);
        }
        append_latin1(out, print_one(directive + "ll" + static_cast<char>(conv), v).c_str());
        break;
      }
      case u'c':
        append_latin1(out, print_one(directive + "c", va_arg(ap, int)).c_str());
        break;
      case u'C':
        append_padded(out, std::u16string(1, static_cast<char16_t>(va_arg(ap, unsigned))), width,
                      left);
        break;
      case u's': {
        if (length == "l") {
          const wchar_t *w = va_arg(ap, const wchar_t *);
          std::u16string text;
          if (w == nullptr) {
            text = u"(null)";
          } else {
            for (; *w != 0 && (precision < 0 || static_cast<int>(text.size()) < precision); ++w) {
              char32_t c = static_cast<char32_t>(*w);
              if (c < 0x10000) {
                text += static_cast<char16_t>(c);
              } else {
                c -= 0x10000;
                text += static_cast<char16_t>(0xD800 + (c >> 10));
                text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
              }
            }
          }
          append_padded(out, text, width, left);
          break;
        }
        const char *s = va_arg(ap, const char *);
        append_utf8(out, print_one(directive + "s", s == nullptr ? "(null)" : s));
        break;
      }
      case u'S': {
        const char16_t *s = va_arg(ap, const char16_t *);
        std::u16string text;
        if (s == nullptr) {
          text = u"(null)";
        } else {
          for (; *s != 0 && (precision < 0 || static_cast<int>(text.size()) < precision); ++s) {
            text += *s;
          }
        }
        append_padded(out, text, width, left);
        break;
      }
      case u'p': {
        char hex[32];
        snprintf(hex, sizeof hex, "0x%lx", reinterpret_cast<uintptr_t>(va_arg(ap, void *)));
        std::u16string text;
        append_latin1(text, hex);
        append_padded(out, text, width, left);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        if (length == "L") {
          append_latin1(
              out, print_one(directive + "L" + static_cast<char>(conv), va_arg(ap, long double))
                       .c_str());
        } else {
          append_latin1(out,
                        print_one(directive + static_cast<char>(conv), va_arg(ap, double)).c_str());
        }
        break;
      case u'n':
        (void)va_arg(ap, void *);
        break;
      default:  // not a conversion this engine knows: the text stays as it was
        out.append(fmt.substr(directiveStart, i - directiveStart));
        break;
    }
  }
  va_end(ap);
  return out;
}

std::u16string format_units(id format, va_list args) {
  if (format == nullptr) return {};
  std::u16string fmt = units_of(format);
  return format_units(std::u16string_view(fmt), args);
}

}  // namespace cocoa::fn
