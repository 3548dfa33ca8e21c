// single_byte.cpp: Mac Roman, Windows Latin-1, ISO Latin-1 and ASCII through the stand-in's own
// tables, as CF converts them without ICU. These are the encodings host byte strings use, so they
// take the fastest paths.
#include <algorithm>
#include <array>
#include <vector>

#include "encoding/encoding_internal.h"

namespace cocoa::enc::detail {
namespace {

// Marks a byte with no character; U+FFFF is in none of these sets.
constexpr char16_t kNone = 0xFFFF;

// Mac Roman 0x80..0xFF, the table of Mac OS 8.5 and later: 0xDB is the euro sign (once the
// currency sign), 0xBD the Greek capital omega, 0xC6 the increment sign, 0xF0 the Apple logo in
// the private use area.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// Windows Latin-1 (code page 1252) 0x80..0x9F; 0xA0..0xFF are Latin-1. CF leaves 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D undefined (ICU's converter maps them to C1 controls; CF does not).
constexpr char16_t kWindowsLatin1C1[32] = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNone,  0x017D, kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,  // 98
};

using ByteTable = std::array<char16_t, 256>;

constexpr ByteTable makeMacRoman() {
  ByteTable t{};
  for (unsigned b = 0; b < 0x80; ++b) t[b] = static_cast<char16_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b) t[b] = kMacRomanHigh[b - 0x80];
  return t;
}

constexpr ByteTable makeWindowsLatin1() {
  ByteTable t{};
  for (unsigned b = 0; b < 0x100; ++b) t[b] = static_cast<char16_t>(b);
  for (unsigned b = 0x80; b < 0xA0; ++b) t[b] = kWindowsLatin1C1[b - 0x80];
  return t;
}

constexpr ByteTable kMacRoman = makeMacRoman();
constexpr ByteTable kWindowsLatin1 = makeWindowsLatin1();

// Unicode -> byte for a 256-entry table: one 256-byte page per high byte that occurs. Entry 0
// means "no byte", which is unambiguous because only U+0000 maps to byte 0 (checked first).
class ReverseTable {
 public:
  explicit ReverseTable(const ByteTable &forward) {
    pageOf_.fill(0);
    pages_.emplace_back();  // page 0: every entry empty
    pages_[0].fill(0);
    for (unsigned b = 1; b < 0x100; ++b) {
      char16_t c = forward[b];
      if (c == kNone) continue;
      uint8_t &page = pageOf_[c >> 8];
      if (page == 0) {
        page = static_cast<uint8_t>(pages_.size());
        pages_.emplace_back();
        pages_.back().fill(0);
      }
      pages_[page][c & 0xFF] = static_cast<uint8_t>(b);
    }
  }
  // The byte for c, or -1.
  int lookup(char16_t c) const {
    if (c == 0) return 0;
    uint8_t b = pages_[pageOf_[c >> 8]][c & 0xFF];
    return b == 0 ? -1 : b;
  }

 private:
  std::array<uint8_t, 256> pageOf_;
  std::vector<std::array<uint8_t, 256>> pages_;
};

const ReverseTable &macRomanReverse() {
  static const ReverseTable table(kMacRoman);
  return table;
}

const ReverseTable &windowsLatin1Reverse() {
  static const ReverseTable table(kWindowsLatin1);
  return table;
}

// One loop for every encoder here: each UTF-16 unit gives one byte or none. Runs of units that
// are their own byte (none of `runMask`'s bits set) go in bulk; a surrogate is never
// representable, and a well-formed pair counts as one character (one loss byte).
template <class Map>
EncodeResult encodeWith(std::u16string_view s, uint8_t lossByte, uint8_t *out, size_t cap,
                        uint16_t runMask, Map map) {
  const size_t n = s.size();
  const char16_t *src = s.data();
  // A buffer that holds a byte per unit cannot run out: skip the check per byte.
  const bool bounded = out != nullptr && cap < n;
  size_t i = 0, o = 0;
  while (i < n) {
    const size_t room = bounded ? std::min(n - i, cap - o) : n - i;
    const size_t run = narrowRun(src + i, room, out ? out + o : nullptr, runMask);
    i += run;
    o += run;
    if (i == n) break;
    if (bounded && o == cap) return {i, o, EncodeStop::BufferFull};
    int b = map(src[i]);
    size_t len = 1;
    if (b < 0) {
      if (lossByte == 0) return {i, o, EncodeStop::Unconvertible};
      b = lossByte;
      len = charLength(s, i);
    }
    if (out) out[o] = static_cast<uint8_t>(b);
    ++o;
    i += len;
  }
  return {i, o, EncodeStop::Complete};
}

}  // namespace

bool decodeSingleByte(Impl impl, const uint8_t *p, size_t n, char16_t *d) {
  switch (impl) {
    case Impl::Latin1:
    case Impl::ASCII:  // CF reads bytes of 0x80 and above as Latin-1, never failing
      widenBytes(p, n, d);
      return true;
    case Impl::MacRoman:
      for (size_t i = 0; i < n; ++i) d[i] = kMacRoman[p[i]];
      return true;
    case Impl::WindowsLatin1: {
      // No early exit: a branch-free loop is faster on valid text, which is the common case.
      bool bad = false;
      for (size_t i = 0; i < n; ++i) {
        const char16_t c = kWindowsLatin1[p[i]];
        bad |= c == kNone;
        d[i] = c;
      }
      return !bad;
    }
    default:
      return false;
  }
}

EncodeResult encodeSingleByte(Impl impl, std::u16string_view s, uint8_t lossByte, uint8_t *out,
                              size_t cap) {
  auto none = [](char16_t) { return -1; };
  switch (impl) {
    case Impl::ASCII:
      return encodeWith(s, lossByte, out, cap, 0xFF80, none);
    case Impl::Latin1:
      return encodeWith(s, lossByte, out, cap, 0xFF00, none);
    case Impl::MacRoman: {
      const ReverseTable &r = macRomanReverse();
      return encodeWith(s, lossByte, out, cap, 0xFF80, [&r](char16_t c) { return r.lookup(c); });
    }
    case Impl::WindowsLatin1: {
      const ReverseTable &r = windowsLatin1Reverse();
      return encodeWith(s, lossByte, out, cap, 0xFF80, [&r](char16_t c) { return r.lookup(c); });
    }
    default:
      return {0, 0, EncodeStop::Unavailable};
  }
}

std::u16string singleByteRepertoire(Impl impl) {
  std::u16string chars;
  for (unsigned b = 0; b < 0x100; ++b) {
    char16_t c = kNone;
    switch (impl) {
      case Impl::ASCII:
        c = b < 0x80 ? static_cast<char16_t>(b) : kNone;
        break;
      case Impl::Latin1:
        c = static_cast<char16_t>(b);
        break;
      case Impl::MacRoman:
        c = kMacRoman[b];
        break;
      case Impl::WindowsLatin1:
        c = kWindowsLatin1[b];
        break;
      default:
        break;
    }
    if (c != kNone && isPrintable(c)) chars.push_back(c);
  }
  std::sort(chars.begin(), chars.end());
  return chars;
}

}  // namespace cocoa::enc::detail
