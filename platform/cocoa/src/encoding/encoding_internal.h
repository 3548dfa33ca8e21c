// encoding_internal.h: what the files of the encoding layer share, never seen outside it.
//
// Every encoder follows one contract: it converts from the start of `s`, writes into `out` (or
// only counts when `out` is null, ignoring `cap`), never past `cap` bytes, and stops before the
// first character that does not fit or, with lossByte 0, that the encoding cannot represent.
#ifndef COCOA_ENCODING_INTERNAL_H
#define COCOA_ENCODING_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cocoa/encodings.h"

namespace cocoa::enc::detail {

// How one encoding is converted here.
enum class Impl : uint8_t {
  MacRoman,
  WindowsLatin1,
  Latin1,
  ASCII,
  UTF8,
  UTF16,  // the byte order comes from the mark, the flag and the host
  UTF16BE,
  UTF16LE,
  UTF32,
  UTF32BE,
  UTF32LE,
  NonLossyASCII,
  ICU,   // through the row's converter
  None,  // known to CF, but no table and no converter here
};

// The implementation of a code outside the stand-in's own tables: its ICU converter, or None
// (for unknown codes as well).
Impl implForOther(uint32_t code);
// The implementation behind a known code (None for unknown codes as well). The codes of the
// stand-in's own tables are told apart here, inline, on every conversion's path.
inline Impl implFor(uint32_t code) {
  switch (code) {
    case 0x00000000:
      return Impl::MacRoman;
    case 0x00000500:
      return Impl::WindowsLatin1;
    case 0x00000201:
      return Impl::Latin1;
    case 0x00000600:
      return Impl::ASCII;
    case 0x08000100:
      return Impl::UTF8;
    case 0x00000100:
      return Impl::UTF16;
    case 0x10000100:
      return Impl::UTF16BE;
    case 0x14000100:
      return Impl::UTF16LE;
    case 0x0C000100:
      return Impl::UTF32;
    case 0x18000100:
      return Impl::UTF32BE;
    case 0x1C000100:
      return Impl::UTF32LE;
    case 0x00000BFF:
      return Impl::NonLossyASCII;
    default:
      return implForOther(code);
  }
}
// Index of the code's row in encodingTable(); -1 when unknown.
int rowIndex(uint32_t code);

inline bool isLead(char16_t c) {
  return (c & 0xFC00) == 0xD800;
}
inline bool isTrail(char16_t c) {
  return (c & 0xFC00) == 0xDC00;
}
// Units of the character starting at s[i]: 2 for a well-formed surrogate pair, else 1.
inline size_t charLength(std::u16string_view s, size_t i) {
  return isLead(s[i]) && i + 1 < s.size() && isTrail(s[i + 1]) ? 2 : 1;
}

// Bulk moves for the hot paths, written with the compiler's vector types so that they run 16
// units at a time on any target without depending on the optimiser's vectoriser.
using V16u8 = uint8_t __attribute__((vector_size(16)));
using V16u16 = uint16_t __attribute__((vector_size(32)));
using V8u16 = uint16_t __attribute__((vector_size(16)));
using V2u64 = uint64_t __attribute__((vector_size(16)));

// Bytes to units, each byte its own unit (Latin-1).
inline void widenBytes(const uint8_t *p, size_t n, char16_t *d) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    V16u8 b;
    std::memcpy(&b, p + i, 16);
    V16u16 w = __builtin_convertvector(b, V16u16);
    std::memcpy(d + i, &w, 32);
  }
  for (; i < n; ++i) d[i] = p[i];
}

// The leading bytes below 0x80, widened into d; answers how many.
inline size_t widenAsciiRun(const uint8_t *p, size_t n, char16_t *d) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t q[2];
    std::memcpy(q, p + i, 16);
    if (((q[0] | q[1]) & 0x8080808080808080u) != 0) break;
    V16u8 b;
    std::memcpy(&b, p + i, 16);
    V16u16 w = __builtin_convertvector(b, V16u16);
    std::memcpy(d + i, &w, 32);
  }
  for (; i < n && p[i] < 0x80; ++i) d[i] = p[i];
  return i;
}

// The leading units with no bit of `mask` set (0xFF80: ASCII, 0xFF00: Latin-1) narrowed to
// bytes into out (nothing written when out is null); answers how many.
inline size_t narrowRun(const char16_t *s, size_t n, uint8_t *out, uint16_t mask) {
  const uint64_t mask4 = uint64_t(mask) * 0x0001000100010001u;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t q[4];
    std::memcpy(q, s + i, 32);
    if (((q[0] | q[1] | q[2] | q[3]) & mask4) != 0) break;
    if (out) {
      V16u16 w;
      std::memcpy(&w, s + i, 32);
      V16u8 b = __builtin_convertvector(w, V16u8);
      std::memcpy(out + i, &b, 16);
    }
  }
  for (; i < n && (s[i] & mask) == 0; ++i) {
    if (out) out[i] = static_cast<uint8_t>(s[i]);
  }
  return i;
}

// Units copied with their two bytes swapped; src and dst may be unaligned.
inline void swapUnits(const void *src, size_t units, void *dst) {
  const auto *p = static_cast<const uint8_t *>(src);
  auto *d = static_cast<uint8_t *>(dst);
  size_t i = 0;
  for (; i + 8 <= units; i += 8) {
    V8u16 v;
    std::memcpy(&v, p + 2 * i, 16);
    v = (v << 8) | (v >> 8);
    std::memcpy(d + 2 * i, &v, 16);
  }
  for (; i < units; ++i) {
    d[2 * i] = p[2 * i + 1];
    d[2 * i + 1] = p[2 * i];
  }
}

// The decoders of the stand-in's own tables write into `out`, which has room for as many units
// as decodedCapacity() gives for the input.
// Single-byte encodings with the stand-in's own tables: n units.
bool decodeSingleByte(Impl impl, const uint8_t *p, size_t n, char16_t *out);
EncodeResult encodeSingleByte(Impl impl, std::u16string_view s, uint8_t lossByte, uint8_t *out,
                              size_t cap);
std::u16string singleByteRepertoire(Impl impl);

// UTF-8, UTF-16 and UTF-32 in their forms; *units is how many were written.
bool decodeUnicode(Impl impl, const uint8_t *p, size_t n, bool ext, char16_t *out, size_t *units);
EncodeResult encodeUnicode(Impl impl, std::u16string_view s, uint8_t lossByte, bool ext,
                           uint8_t *out, size_t cap);

// NonLossyASCII: 7-bit ASCII with backslash escapes.
bool decodeNonLossy(const uint8_t *p, size_t n, std::u16string &out);
EncodeResult encodeNonLossy(std::u16string_view s, uint8_t *out, size_t cap);

// Through ICU converters, kept one per thread and row.
bool decodeICU(int row, const uint8_t *p, size_t n, std::u16string &out);
EncodeResult encodeICU(int row, std::u16string_view s, uint8_t lossByte, uint8_t *out, size_t cap);
// The whole string with no byte limit; the result's bytes go to `out`.
EncodeResult encodeICUString(int row, std::u16string_view s, uint8_t lossByte, std::string &out);
bool icuRepertoire(int row, std::u16string &out);

// Every code point that is printable in the sense of printableRepertoire().
bool isPrintable(uint32_t c);
void appendCodePoint(std::u16string &out, uint32_t c);

}  // namespace cocoa::enc::detail

#endif  // COCOA_ENCODING_INTERNAL_H
