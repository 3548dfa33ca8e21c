/*
 * Holds the two longer pieces of JsonWriter, turning a double into a JSON number and a string into
 * a quoted literal. The former places its own comma; the latter leaves that to key() and string().
 */
#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qh {

void JsonWriter::number(double v) {
  comma();
  // JSON has no spelling for infinity or NaN.
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  // The shortest text that reads back as the same double keeps 2013.04 readable.
  for (int precision = 1; precision <= 17; ++precision) {
    char shorter[64];
    // 0.5 stops at precision 1, 2013.04 at 6.
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
    if (std::strtod(shorter, nullptr) == v) {
      out_ += shorter;
      return;
    }
  }
  out_ += buf;
}

void JsonWriter::quoted(std::string_view s) {
  out_ += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        // c is unsigned, so UTF-8 bytes from 0x80 up pass through unchanged.
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_ += buf;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += '"';
}

}  // namespace qh
