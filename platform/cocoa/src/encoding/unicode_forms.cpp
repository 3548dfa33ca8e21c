// unicode_forms.cpp: UTF-8, UTF-16 and UTF-32 with CF's rules for byte-order marks, odd
// trailing bytes and ill-formed input. CF converts these itself, not through ICU converters.
// UTF-8 decoding rejects what CF (and ICU's u_strFromUTF8) rejects: overlong forms, encoded
// surrogates, values above U+10FFFF, truncated sequences and the bytes C0, C1 and F5..FF.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "encoding/encoding_internal.h"

namespace cocoa::enc::detail {
namespace {

constexpr bool kHostBig = std::endian::native == std::endian::big;

inline uint16_t load16(const uint8_t *p, bool big) {
  return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

inline uint32_t load32(const uint8_t *p, bool big) {
  return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
             : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline void store16(uint8_t *p, uint16_t v, bool big) {
  p[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
  p[big ? 1 : 0] = static_cast<uint8_t>(v);
}

inline void store32(uint8_t *p, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// The byte order a UTF-16 or UTF-32 form reads in, and how many mark bytes to skip. The mark is
// read in host order: FEFF keeps host order, its swapped form (FFFE, FFFE0000) swaps it; with no
// mark the bytes are big-endian.
struct Order {
  bool big;
  size_t skip;
};

Order utf16Order(Impl impl, const uint8_t *p, size_t n, bool ext) {
  if (impl == Impl::UTF16BE) return {true, 0};
  if (impl == Impl::UTF16LE) return {false, 0};
  if (!ext) return {kHostBig, 0};  // host order, a mark stays as U+FEFF
  if (n >= 2) {
    uint16_t first = load16(p, kHostBig);
    if (first == 0xFEFF) return {kHostBig, 2};
    if (first == 0xFFFE) return {!kHostBig, 2};
  }
  return {true, 0};
}

Order utf32Order(Impl impl, const uint8_t *p, size_t n) {
  if (impl == Impl::UTF32BE) return {true, 0};
  if (impl == Impl::UTF32LE) return {false, 0};
  if (n >= 4) {  // the mark is read whatever the flag says
    uint32_t first = load32(p, kHostBig);
    if (first == 0x0000FEFF) return {kHostBig, 4};
    if (first == 0xFFFE0000) return {!kHostBig, 4};
  }
  return {true, 0};
}

size_t decodeUTF16(Impl impl, const uint8_t *p, size_t n, bool ext, char16_t *d) {
  Order order = utf16Order(impl, p, n, ext);
  p += order.skip;
  const size_t units = (n - order.skip) / 2;  // an odd last byte is dropped
  if (order.big == kHostBig) {
    if (units) std::memcpy(d, p, units * 2);
  } else {
    swapUnits(p, units, d);
  }
  return units;
}

bool decodeUTF32(Impl impl, const uint8_t *p, size_t n, char16_t *d, size_t *units) {
  Order order = utf32Order(impl, p, n);
  p += order.skip;
  const size_t scalars = (n - order.skip) / 4;  // trailing bytes short of a unit are dropped
  size_t o = 0;
  for (size_t i = 0; i < scalars; ++i) {
    uint32_t v = load32(p + 4 * i, order.big);
    if (v < 0x10000) {
      d[o++] = static_cast<char16_t>(v);  // surrogate values too, as the UTF-16 forms keep them
    } else if (v <= 0x10FFFF) {
      d[o++] = static_cast<char16_t>(0xD7C0 + (v >> 10));
      d[o++] = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
    } else {
      return false;
    }
  }
  *units = o;
  return true;
}

// Well-formed UTF-8 as Unicode defines it (its table of well-formed byte sequences) and CF
// accepts it: the bytes C0, C1 and F5..FF never, E0 and F0 only above the overlong forms, ED
// only below the encoded surrogates, F4 only up to U+10FFFF, and every sequence whole. Decoded
// here rather than by ICU, whose per-call cost is most of a short string's conversion.
bool decodeUTF8(const uint8_t *p, size_t n, char16_t *out, size_t *units) {
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {  // always skipped
    p += 3;
    n -= 3;
  }
  // A leading run of ASCII goes 16 bytes at a time.
  size_t i = widenAsciiRun(p, n, out);
  size_t o = i;
  while (i < n) {
    const uint32_t b = p[i];
    if (b < 0x80) {
      out[o++] = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    if (b < 0xE0) {
      if (b < 0xC2 || n - i < 2) return false;
      const uint32_t c1 = p[i + 1] ^ 0x80u;
      if (c1 > 0x3F) return false;
      out[o++] = static_cast<char16_t>((b & 0x1F) << 6 | c1);
      i += 2;
      continue;
    }
    if (b < 0xF0) {
      if (n - i < 3) return false;
      const uint32_t c1 = p[i + 1], c2 = p[i + 2] ^ 0x80u;
      const uint32_t low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
      if (c1 < low || c1 > high || c2 > 0x3F) return false;
      out[o++] = static_cast<char16_t>((b & 0x0F) << 12 | (c1 & 0x3F) << 6 | c2);
      i += 3;
      continue;
    }
    if (b > 0xF4 || n - i < 4) return false;
    const uint32_t c1 = p[i + 1], c2 = p[i + 2] ^ 0x80u, c3 = p[i + 3] ^ 0x80u;
    const uint32_t low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    if (c1 < low || c1 > high || c2 > 0x3F || c3 > 0x3F) return false;
    const uint32_t v = (b & 0x07) << 18 | (c1 & 0x3F) << 12 | c2 << 6 | c3;
    out[o++] = static_cast<char16_t>(0xD7C0 + (v >> 10));
    out[o++] = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
    i += 4;
  }
  *units = o;
  return true;
}

// The character at src[i] (not ASCII) as UTF-8 into bytes; answers its byte count and sets *len
// to the units it takes, or answers 0 for an unpaired surrogate, which has no UTF-8 form.
inline size_t utf8Of(const char16_t *src, size_t i, size_t n, uint8_t *bytes, size_t *len) {
  const char16_t c = src[i];
  *len = 1;
  if (c < 0x800) {
    bytes[0] = static_cast<uint8_t>(0xC0 | c >> 6);
    bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if ((c & 0xF800) != 0xD800) {
    bytes[0] = static_cast<uint8_t>(0xE0 | c >> 12);
    bytes[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  if (isLead(c) && i + 1 < n && isTrail(src[i + 1])) {
    const uint32_t v = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(src[i + 1]) - 0xDC00);
    bytes[0] = static_cast<uint8_t>(0xF0 | v >> 18);
    bytes[1] = static_cast<uint8_t>(0x80 | (v >> 12 & 0x3F));
    bytes[2] = static_cast<uint8_t>(0x80 | (v >> 6 & 0x3F));
    bytes[3] = static_cast<uint8_t>(0x80 | (v & 0x3F));
    *len = 2;
    return 4;
  }
  return 0;
}

// The whole of s into out, which has room for three bytes per unit (the most UTF-8 needs), so
// nothing is checked per character. Sixteen ASCII units at a time while they last; the rest of
// an ASCII run, and every other character, one by one.
EncodeResult encodeUTF8Unbounded(const char16_t *src, size_t n, uint8_t lossByte, uint8_t *out) {
  constexpr uint16_t kHigh = 0xFF80;
  size_t i = 0;
  uint8_t *d = out;
  while (i < n) {
    char16_t c = src[i];
    if (c < 0x80) {
      // A block is only tried where its second and last units are ASCII too: in text that mixes
      // scripts, single spaces and punctuation between words would fail it every time.
      if (n - i >= 16 && (src[i + 1] | src[i + 15]) < 0x80) {
        V8u16 lo, hi;
        std::memcpy(&lo, src + i, 16);
        std::memcpy(&hi, src + i + 8, 16);
        const V2u64 high = reinterpret_cast<V2u64>((lo | hi) & kHigh);
        if ((high[0] | high[1]) == 0) {
          V16u16 w;
          std::memcpy(&w, src + i, 32);
          V16u8 b = __builtin_convertvector(w, V16u8);
          std::memcpy(d, &b, 16);
          i += 16;
          d += 16;
          continue;
        }
      }
      do {
        *d++ = static_cast<uint8_t>(c);
        ++i;
      } while (i < n && (c = src[i]) < 0x80);
      continue;
    }
    if (c < 0x800) {
      d[0] = static_cast<uint8_t>(0xC0 | c >> 6);
      d[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      d += 2;
      ++i;
    } else if ((c & 0xF800) != 0xD800) {
      d[0] = static_cast<uint8_t>(0xE0 | c >> 12);
      d[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
      d[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      d += 3;
      ++i;
    } else if (isLead(c) && i + 1 < n && isTrail(src[i + 1])) {
      const uint32_t v = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(src[i + 1]) - 0xDC00);
      d[0] = static_cast<uint8_t>(0xF0 | v >> 18);
      d[1] = static_cast<uint8_t>(0x80 | (v >> 12 & 0x3F));
      d[2] = static_cast<uint8_t>(0x80 | (v >> 6 & 0x3F));
      d[3] = static_cast<uint8_t>(0x80 | (v & 0x3F));
      d += 4;
      i += 2;
    } else {  // an unpaired surrogate has no UTF-8 form
      if (lossByte == 0) return {i, static_cast<size_t>(d - out), EncodeStop::Unconvertible};
      *d++ = lossByte;
      ++i;
    }
  }
  return {i, static_cast<size_t>(d - out), EncodeStop::Complete};
}

// With no buffer (counting) or a buffer that may run out, each character is checked against the
// room left; runs of ASCII still go in bulk.
EncodeResult encodeUTF8(std::u16string_view s, uint8_t lossByte, uint8_t *out, size_t cap) {
  const size_t n = s.size();
  const char16_t *src = s.data();
  const bool bounded = out != nullptr && cap / 3 < n;
  if (out != nullptr && !bounded) return encodeUTF8Unbounded(src, n, lossByte, out);
  size_t i = 0, o = 0;
  while (i < n) {
    if (src[i] < 0x80) {
      const size_t room = bounded ? std::min(n - i, cap - o) : n - i;
      const size_t run = narrowRun(src + i, room, out ? out + o : nullptr, 0xFF80);
      if (run == 0) return {i, o, EncodeStop::BufferFull};
      i += run;
      o += run;
      continue;
    }
    uint8_t bytes[4];
    size_t len = 1;
    size_t need = utf8Of(src, i, n, bytes, &len);
    if (need == 0) {  // an unpaired surrogate
      if (lossByte == 0) return {i, o, EncodeStop::Unconvertible};
      bytes[0] = lossByte;
      need = 1;
    }
    if (bounded && cap - o < need) return {i, o, EncodeStop::BufferFull};
    if (out) std::memcpy(out + o, bytes, need);
    o += need;
    i += len;
  }
  return {i, o, EncodeStop::Complete};
}

// UTF-16 copies code units, so a buffer limit may fall between the halves of a pair, and unpaired
// surrogates go out as they are.
EncodeResult encodeUTF16(Impl impl, std::u16string_view s, bool ext, uint8_t *out, size_t cap) {
  const bool big = impl == Impl::UTF16BE ? true : impl == Impl::UTF16LE ? false : kHostBig;
  size_t o = 0;
  if (ext && impl == Impl::UTF16) {
    if (out && cap < 2) return {0, 0, EncodeStop::BufferFull};
    if (out) store16(out, 0xFEFF, big);
    o = 2;
  }
  size_t units = s.size();
  if (out) units = std::min(units, (cap - o) / 2);
  if (out) {
    if (big == kHostBig) {
      if (units) std::memcpy(out + o, s.data(), units * 2);
    } else {
      swapUnits(s.data(), units, out + o);
    }
  }
  o += units * 2;
  return {units, o, units < s.size() ? EncodeStop::BufferFull : EncodeStop::Complete};
}

// UTF-32 writes a scalar per pair and the value of any unpaired surrogate, mirroring decoding.
EncodeResult encodeUTF32(Impl impl, std::u16string_view s, bool ext, uint8_t *out, size_t cap) {
  const bool big = impl == Impl::UTF32BE ? true : impl == Impl::UTF32LE ? false : kHostBig;
  size_t o = 0;
  if (ext && impl == Impl::UTF32) {
    if (out && cap < 4) return {0, 0, EncodeStop::BufferFull};
    if (out) store32(out, 0xFEFF, big);
    o = 4;
  }
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (out && cap - o < 4) return {i, o, EncodeStop::BufferFull};
    size_t len = charLength(s, i);
    uint32_t v = s[i];
    if (len == 2) v = 0x10000 + ((v - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
    if (out) store32(out + o, v, big);
    o += 4;
    i += len;
  }
  return {i, o, EncodeStop::Complete};
}

}  // namespace

bool decodeUnicode(Impl impl, const uint8_t *p, size_t n, bool ext, char16_t *out, size_t *units) {
  switch (impl) {
    case Impl::UTF8:
      return decodeUTF8(p, n, out, units);
    case Impl::UTF16:
    case Impl::UTF16BE:
    case Impl::UTF16LE:
      *units = decodeUTF16(impl, p, n, ext, out);
      return true;
    case Impl::UTF32:
    case Impl::UTF32BE:
    case Impl::UTF32LE:
      return decodeUTF32(impl, p, n, out, units);
    default:
      return false;
  }
}

EncodeResult encodeUnicode(Impl impl, std::u16string_view s, uint8_t lossByte, bool ext,
                           uint8_t *out, size_t cap) {
  switch (impl) {
    case Impl::UTF8:
      return encodeUTF8(s, lossByte, out, cap);
    case Impl::UTF16:
    case Impl::UTF16BE:
    case Impl::UTF16LE:
      return encodeUTF16(impl, s, ext, out, cap);
    case Impl::UTF32:
    case Impl::UTF32BE:
    case Impl::UTF32LE:
      return encodeUTF32(impl, s, ext, out, cap);
    default:
      return {0, 0, EncodeStop::Unavailable};
  }
}

}  // namespace cocoa::enc::detail
