// text.cpp: number rendering and number scanning for the geometry string functions.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <locale.h>

#include "geometry/geometry_text.h"

namespace cocoa::geometry {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

// strtod in the C locale: the decimal point is '.' even when the host process switched
// LC_NUMERIC to a locale with a decimal comma.
double c_strtod(const char *text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, nullptr, c_locale);
}

}  // namespace

std::size_t format_float(double value, char *out) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 4);
    return 3;
  }
  // to_chars with a precision is printf's %.17g in the C locale ("inf", "-inf", "-0" included).
  auto [end, ec] = std::to_chars(out, out + kNumberTextMax, value, std::chars_format::general, 17);
  if (ec != std::errc()) end = out;  // cannot happen: kNumberTextMax fits every double
  *end = '\0';
  return static_cast<std::size_t>(end - out);
}

std::size_t format_unsigned(unsigned long value, char *out) {
  auto [end, ec] = std::to_chars(out, out + kNumberTextMax, value);
  if (ec != std::errc()) end = out;  // cannot happen: 20 digits at most
  *end = '\0';
  return static_cast<std::size_t>(end - out);
}

std::size_t scan_floats(std::string_view text, double *out, std::size_t count) {
  std::size_t found = 0;
  std::size_t i = 0;
  while (i < text.size() && found < count) {
    const std::size_t start = i;
    std::size_t j = i;
    if (text[j] == '-' && j + 1 < text.size() && is_digit(text[j + 1])) ++j;
    if (!is_digit(text[j])) {
      ++i;  // a separator
      continue;
    }
    j = skip_digits(text, j);
    if (j < text.size() && text[j] == '.') j = skip_digits(text, j + 1);
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
      // An 'e' without exponent digits is a separator after the number, as strtod stops there.
      if (k < text.size() && is_digit(text[k])) j = skip_digits(text, k);
    }
    // strtod reads exactly the collected characters: copy them out, so that it cannot run on
    // into what follows ("0x1" is "0", a separator and "1", never hexadecimal).
    char token[512];
    std::string_view number = text.substr(start, j - start);
    if (number.size() < sizeof token) {
      std::memcpy(token, number.data(), number.size());
      token[number.size()] = '\0';
      out[found++] = c_strtod(token);
    } else {
      std::string copy(number);
      out[found++] = c_strtod(copy.c_str());
    }
    i = j;
  }
  return found;
}

std::size_t scan_unsigneds(std::string_view text, unsigned long *out, std::size_t count) {
  constexpr unsigned long kMax = std::numeric_limits<unsigned long>::max();
  std::size_t found = 0;
  std::size_t i = 0;
  while (i < text.size() && found < count) {
    if (!is_digit(text[i])) {
      ++i;
      continue;
    }
    unsigned long value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      const unsigned long digit = static_cast<unsigned long>(text[i] - '0');
      value = (value > (kMax - digit) / 10) ? kMax : value * 10 + digit;
    }
    out[found++] = value;
  }
  return found;
}

}  // namespace cocoa::geometry
