// hex_text.h: bytes and UTF-16 units as text, so that a failed check prints what it compared.
#ifndef TESTS_SUPPORT_HEX_TEXT_H
#define TESTS_SUPPORT_HEX_TEXT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace test_text {

// "[61 62 E9]"
inline std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return "[" + out + "]";
}

// "u[0061 00E9]"
inline std::string hex(std::u16string_view units) {
  std::string out;
  char buf[8];
  for (char16_t u : units) {
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(u));
    out += buf;
  }
  return "u[" + out + "]";
}

}  // namespace test_text

#endif  // TESTS_SUPPORT_HEX_TEXT_H
