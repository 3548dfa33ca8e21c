// nonlossy_ascii.cpp: kCFStringEncodingNonLossyASCII, CF's own 7-bit form that writes every
// other character as a backslash escape, so that any string survives a trip through it.
#include "encoding/encoding_internal.h"

namespace cocoa::enc::detail {
namespace {

int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isOctal(uint8_t c) {
  return c >= '0' && c <= '7';
}

// What one unit becomes: itself, "\\\\", "\\ddd" (octal, below 256) or "\\uxxxx".
size_t escape(char16_t c, uint8_t *b) {
  if (c == '\\') {
    b[0] = b[1] = '\\';
    return 2;
  }
  if ((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\r' || c == '\t') {
    b[0] = static_cast<uint8_t>(c);
    return 1;
  }
  b[0] = '\\';
  if (c < 0x100) {
    b[1] = static_cast<uint8_t>('0' + (c >> 6));
    b[2] = static_cast<uint8_t>('0' + (c >> 3 & 7));
    b[3] = static_cast<uint8_t>('0' + (c & 7));
    return 4;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  b[1] = 'u';
  for (int k = 0; k < 4; ++k) b[2 + k] = static_cast<uint8_t>(kHex[c >> (12 - 4 * k) & 0xF]);
  return 6;
}

}  // namespace

bool decodeNonLossy(const uint8_t *p, size_t n, std::u16string &out) {
  out.clear();
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    uint8_t b = p[i];
    if (b >= 0x80) return false;
    if (b != '\\') {
      out.push_back(b);
      ++i;
      continue;
    }
    if (i + 1 >= n) return false;  // a backslash at the end starts no escape
    uint8_t c = p[i + 1];
    if (c == '\\') {
      out.push_back(u'\\');
      i += 2;
    } else if (c == 'u' || c == 'U') {  // exactly four hex digits, either case
      if (n - i < 6) return false;
      unsigned v = 0;
      for (size_t k = 2; k < 6; ++k) {
        int h = hexValue(p[i + k]);
        if (h < 0) return false;
        v = v << 4 | static_cast<unsigned>(h);
      }
      out.push_back(static_cast<char16_t>(v));
      i += 6;
    } else if (isOctal(c)) {  // exactly three octal digits
      if (n - i < 4 || !isOctal(p[i + 2]) || !isOctal(p[i + 3])) return false;
      out.push_back(
          static_cast<char16_t>((c - '0') << 6 | (p[i + 2] - '0') << 3 | (p[i + 3] - '0')));
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Every unit has a form, so this only ever stops for room; a surrogate pair goes out whole or
// not at all.
EncodeResult encodeNonLossy(std::u16string_view s, uint8_t *out, size_t cap) {
  const size_t n = s.size();
  size_t i = 0, o = 0;
  while (i < n) {
    uint8_t bytes[12];
    size_t len = charLength(s, i);
    size_t need = escape(s[i], bytes);
    if (len == 2) need += escape(s[i + 1], bytes + need);
    if (out) {
      if (cap - o < need) return {i, o, EncodeStop::BufferFull};
      for (size_t k = 0; k < need; ++k) out[o + k] = bytes[k];
    }
    o += need;
    i += len;
  }
  return {i, o, EncodeStop::Complete};
}

}  // namespace cocoa::enc::detail
