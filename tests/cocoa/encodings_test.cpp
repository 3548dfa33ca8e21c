// encodings_test.cpp: the string-encoding layer under CFString and the host's strings: the
// table, byte-order marks, ill-formed input, the single-byte tables, lossByte and buffer limits.
// Expectations assume a little-endian host (x86-64, arm64), as the documented byte orders do.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cocoa/encodings.h"

namespace {

using cocoa::enc::decode;
using cocoa::enc::encode;
using cocoa::enc::encodeInto;
using cocoa::enc::EncodeResult;
using cocoa::enc::EncodeStop;

// The Unicode forms share the low half 0x0100 and differ only in the bits above it, so a code has
// to be compared whole: 0x00000100 and 0x08000100 are different encodings.
constexpr uint32_t kMacRoman = 0x00000000;
constexpr uint32_t kWindowsLatin1 = 0x00000500;
constexpr uint32_t kISOLatin1 = 0x00000201;
constexpr uint32_t kASCII = 0x00000600;
constexpr uint32_t kUTF8 = 0x08000100;
constexpr uint32_t kUTF16 = 0x00000100;
constexpr uint32_t kUTF16BE = 0x10000100;
constexpr uint32_t kUTF16LE = 0x14000100;
constexpr uint32_t kUTF32 = 0x0C000100;
constexpr uint32_t kUTF32BE = 0x18000100;
constexpr uint32_t kUTF32LE = 0x1C000100;
constexpr uint32_t kNonLossyASCII = 0x00000BFF;
constexpr uint32_t kUTF7 = 0x04000100;
constexpr uint32_t kISOLatin3 = 0x0203;
constexpr uint32_t kDOSLatinUS = 0x0400;
constexpr uint32_t kISO2022JP = 0x0820;
constexpr uint32_t kEUCKR = 0x0940;
constexpr uint32_t kShiftJIS = 0x0A01;
constexpr uint32_t kMacJapanese = 1;

// Bytes from a literal, embedded NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  // N counts the NUL that ends the literal, so N - 1 leaves it out. B("\x00\x00") gives two bytes,
  // where a string built from the bare pointer would stop at the first NUL and be empty.
  return std::string(s, N - 1);
}

// Results are compared as text, so a failure prints the code units and a refusal stays distinct
// from an empty result: nullopt gives "nullopt", no units give "u[]", and A followed by a lone
// lead gives "u[0041 D800]".
std::string show(const std::optional<std::u16string> &s) {
  if (!s) return "nullopt";
  std::string r = "u[";
  char buf[8];
  for (size_t i = 0; i < s->size(); ++i) {
    // A space, four hex digits and the NUL take six of the eight bytes. The separator is left out
    // before the first unit only.
    std::snprintf(buf, sizeof buf, i ? " %04X" : "%04X", unsigned((*s)[i]));
    r += buf;
  }
  return r + "]";
}

// The byte form opens with "b[" where the unit form has "u[", so a result of one kind cannot match
// an expectation of the other, even when both are empty.
std::string show(const std::optional<std::string> &s) {
  if (!s) return "nullopt";
  std::string r = "b[";
  char buf[8];
  for (size_t i = 0; i < s->size(); ++i) {
    // The cast to uint8_t comes first because char may be signed: byte E9 would otherwise widen to
    // FFFFFFE9 and no longer fit in buf.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", unsigned(uint8_t((*s)[i])));
    r += buf;
  }
  return r + "]";
}

// There is no default label, so a compiler can warn when an enumerator is added without a name
// here. Only a value outside the four listed reaches the "?".
const char *show(EncodeStop stop) {
  switch (stop) {
    case EncodeStop::Complete:
      return "Complete";
    case EncodeStop::Unconvertible:
      return "Unconvertible";
    case EncodeStop::BufferFull:
      return "BufferFull";
    case EncodeStop::Unavailable:
      return "Unavailable";
  }
  return "?";
}

// The host-order cases spell out little-endian bytes, so the table helpers ask this first and skip
// elsewhere.
bool littleEndianHost() {
  return std::endian::native == std::endian::little;
}

// Names the refusal in a decode table: the whole input gives nothing, which is not the same as
// U(u""), the empty string.
std::optional<std::u16string> none() {
  return std::nullopt;
}
// A literal passed here is read up to its first NUL. Text holding a NUL has to be built with its
// length first, as in U(std::u16string(u"a\0b", 3)).
std::optional<std::u16string> U(std::u16string s) {
  return s;
}

// One decode case: bytes in an encoding, and what CFStringCreateWithBytes makes of them.
struct DecodeCase {
  const char *label;
  std::string bytes;
  uint32_t encoding;
  // Handed to decode as its last argument. For UTF-16 it decides whether a leading mark is read
  // and removed or kept as a character; UTF-8 skips the first mark either way.
  bool external;
  std::optional<std::u16string> expected;
};

// The skip returns from this helper, not from the test that called it, so expectations written
// after the call still run on a big-endian host.
void checkDecode(const std::vector<DecodeCase> &cases) {
  if (!littleEndianHost()) GTEST_SKIP() << "expectations are for a little-endian host";
  for (const DecodeCase &c : cases) {
    // The size is passed separately, so NUL bytes inside a case are input like the others and do
    // not end it.
    auto actual = decode(c.bytes.data(), c.bytes.size(), c.encoding, c.external);
    EXPECT_EQ(show(c.expected), show(actual))
        << c.label << " (bytes " << show(std::optional<std::string>(c.bytes)) << ")";
  }
}

// One encode case: what the whole string becomes (CFStringGetCString's view with lossByte 0).
struct EncodeCase {
  const char *label;
  std::u16string text;
  uint32_t encoding;
  // Zero means no substitute: the first character without a form makes the whole result nullopt.
  // Any other value is written once in place of each such character.
  uint8_t lossByte;
  bool external;
  std::optional<std::string> expected;
};

// Goes through encode, which gives all or nothing. Partial results and buffer limits are checked
// by checkBytes through encodeInto instead.
void checkEncode(const std::vector<EncodeCase> &cases) {
  if (!littleEndianHost()) GTEST_SKIP() << "expectations are for a little-endian host";
  for (const EncodeCase &c : cases) {
    auto actual = encode(c.text, c.encoding, c.lossByte, c.external);
    EXPECT_EQ(show(c.expected), show(actual))
        << c.label << " (text " << show(std::optional<std::u16string>(c.text)) << ")";
  }
}

// --- The table ---------------------------------------------------------------------------

TEST(EncodingTable, RowsAreUniqueNamedAndKnown) {
  std::set<uint32_t> codes;
  for (const auto &row : cocoa::enc::encodingTable()) {
    EXPECT_TRUE(codes.insert(row.code).second) << "code listed twice: " << row.cfName;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The name generator of the Repertoire tests relies on it when it cuts these 17 characters
    // off.
    EXPECT_EQ(std::string(row.cfName).rfind("kCFStringEncoding", 0), 0u) << row.cfName;
    EXPECT_TRUE(cocoa::enc::isKnown(row.code)) << row.cfName;
    EXPECT_STREQ(row.cfName, cocoa::enc::cfName(row.code));
    EXPECT_EQ(row.icuName, cocoa::enc::icuConverterName(row.code)) << row.cfName;
  }
  // The built-in set counts 15 encodings (UTF16 being Unicode) and comes first.
  size_t builtIn = 0;
  // Each true flag adds one. The total then serves as a bound: if 15 rows are built in and the
  // first 15 all are, none can stand further down the table.
  for (const auto &row : cocoa::enc::encodingTable()) builtIn += row.builtIn;
  EXPECT_EQ(15u, builtIn);
  for (size_t i = 0; i < builtIn; ++i) EXPECT_TRUE(cocoa::enc::encodingTable()[i].builtIn);
}

TEST(EncodingTable, UnknownCodesConvertNothing) {
  // 0x08000101 is the UTF-8 code with its lowest bit set, so it shows that a near match is not
  // taken for the encoding it resembles.
  for (uint32_t code : {0x0BFEu, 0x0A0Au, 0x7FFFFFFFu, 0x08000101u, cocoa::enc::kInvalidEncoding}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(cocoa::enc::isKnown(code));
    EXPECT_FALSE(cocoa::enc::isAvailable(code));
    EXPECT_EQ(nullptr, cocoa::enc::cfName(code));
    EXPECT_EQ(nullptr, cocoa::enc::icuConverterName(code));
    EXPECT_EQ("nullopt", show(decode("a", 1, code, false)));
    // Even empty input is refused here, while a known and available encoding turns it into an
    // empty string. The encoding has to be looked up before the length is considered.
    EXPECT_EQ("nullopt", show(decode("", 0, code, false)));
    EXPECT_EQ("nullopt", show(encode(u"a", code, '?', false)));
    uint8_t buf[4];
    // encodeInto reports an unknown code through its stop value, with both counts at zero. The
    // loss byte does not help, since it replaces characters and not a missing encoding.
    EncodeResult r = encodeInto(u"a", code, '?', false, buf, sizeof buf);
    EXPECT_STREQ("Unavailable", show(r.stop));
    EXPECT_EQ(0u, r.unitsConverted);
    EXPECT_EQ(0u, r.bytesUsed);
  }
}

// A converter that this machine's ICU lacks makes its encoding known but unavailable; one that
// opens, under its own name or the fallback, makes it available.
TEST(EncodingTable, AvailabilityFollowsWhatOpens) {
  // Counts the rows that are available although no ICU converter was opened for them.
  size_t ownTables = 0;
  for (const auto &row : cocoa::enc::encodingTable()) {
    SCOPED_TRACE(row.cfName);
    const char *opened = cocoa::enc::openedConverterName(row.code);
    if (opened != nullptr) {
      // The fallback may be null and is tested before the comparison, because a std::string must
      // not be compared with a null pointer.
      EXPECT_TRUE(std::string(opened) == row.icuName ||
                  (row.icuFallback && std::string(opened) == row.icuFallback));
      EXPECT_TRUE(cocoa::enc::isAvailable(row.code));
    }
    // Three outcomes are told apart: unavailable rows must refuse every operation, empty input
    // included; available rows without an opened converter are counted; the rest were checked
    // above.
    if (!cocoa::enc::isAvailable(row.code)) {
      EXPECT_EQ("nullopt", show(decode("a", 1, row.code, false)));
      EXPECT_EQ("nullopt", show(decode("", 0, row.code, false)));
      EXPECT_EQ("nullopt", show(encode(u"a", row.code, '?', false)));
      EXPECT_EQ("nullopt", show(cocoa::enc::printableRepertoire(row.code)));
    } else if (opened == nullptr) {
      ++ownTables;  // converted by the stand-in's own code whatever ICU has
    }
  }
  // NonLossyASCII has no ICU converter at all and is still available.
  EXPECT_TRUE(cocoa::enc::isAvailable(kNonLossyASCII));
  // NonLossyASCII alone is enough to reach one, whatever converters the machine has.
  EXPECT_GE(ownTables, 1u);
  // Mac Japanese is the fixed example of a row that is listed by name and still cannot convert.
  EXPECT_TRUE(cocoa::enc::isKnown(kMacJapanese));
  EXPECT_FALSE(cocoa::enc::isAvailable(kMacJapanese));
}

// EUC_JP: CF picks windows-51932-2006; where the data lacks it the canonical euc-jp is used.
TEST(EncodingTable, EucJapaneseFallsBackToCanonicalAlias) {
  // Which of the two names opened depends on the machine, so it is only reported. The bytes A4 A2
  // must give U+3042 under either.
  const char *opened = cocoa::enc::openedConverterName(0x0920);
  ASSERT_NE(nullptr, opened);
  auto viaDecode = decode("\xA4\xA2", 2, 0x0920, false);
  EXPECT_EQ(show(U(u"\u3042")), show(viaDecode)) << "opened " << opened;
}

TEST(EncodingTable, NSStringEncodingMapping) {
  struct Row {
    uint64_t ns;
    uint32_t cf;
  };
  // NSShiftJISStringEncoding (8) is DOSJapanese, not ShiftJIS; the high-bit forms carry the CF
  // value itself.
  const Row rows[] = {{1, kASCII},
                      {4, kUTF8},
                      {5, kISOLatin1},
                      {8, 0x0420},
                      {10, kUTF16},
                      {12, kWindowsLatin1},
                      {30, kMacRoman},
                      {7, kNonLossyASCII},
                      {0x90000100, kUTF16BE},
                      {0x8C000100, kUTF32},
                      {0x94000100, kUTF16LE}};
  // Each row is checked in both directions, so a pair belongs here only if neither number maps to
  // anything else.
  for (const Row &r : rows) {
    EXPECT_EQ(r.cf, cocoa::enc::fromNSStringEncoding(r.ns)) << "NS " << r.ns;
    EXPECT_EQ(r.ns, cocoa::enc::toNSStringEncoding(r.cf)) << "CF " << r.cf;
  }
  // ShiftJIS has no small NS number, so it gets the high bit over its CF value: 0x80000000 |
  // 0x0A01 is 0x80000A01. The last three rows above follow the same pattern.
  EXPECT_EQ(0x80000A01u, cocoa::enc::toNSStringEncoding(kShiftJIS));
  // 0x77 lacks the high bit and matches no small NS number, so there is nothing to derive a CF
  // value from and the invalid marker comes back.
  EXPECT_EQ(cocoa::enc::kInvalidEncoding, cocoa::enc::fromNSStringEncoding(0x77));
}

// --- Round trips of each encoding's repertoire -------------------------------------------

class Repertoire : public ::testing::TestWithParam<uint32_t> {};

// Every printable character the encoding holds goes out and comes back unchanged, all in one
// string, so that shift states, surrogate pairs and buffer growth are crossed many times.
TEST_P(Repertoire, RoundTripsUnchanged) {
  // The parameter is a code from availableCodes, so a missing repertoire is a failure here and not
  // a reason to skip.
  const uint32_t code = GetParam();
  auto chars = cocoa::enc::printableRepertoire(code);
  ASSERT_TRUE(chars.has_value()) << "no repertoire for " << cocoa::enc::cfName(code);
  ASSERT_FALSE(chars->empty());
  // Flag set: the UTF-16 and UTF-32 forms then carry a mark, which decoding reads back.
  auto bytes = encode(*chars, code, 0, true);
  ASSERT_TRUE(bytes.has_value()) << "encoding refused part of its own repertoire";
  auto back = decode(bytes->data(), bytes->size(), code, true);
  ASSERT_TRUE(back.has_value()) << "decoding refused what encoding made";
  if (*back != *chars) {
    // The scan stops at the first differing unit, or at the end of the shorter string when one is
    // a prefix of the other.
    size_t i = 0;
    while (i < back->size() && i < chars->size() && (*back)[i] == (*chars)[i]) ++i;
    // Shows up to four units from the difference. When i equals the length, substr is still valid
    // and gives "u[]", which marks the string that ended early.
    auto around = [i](const std::u16string &s) {
      return show(std::optional<std::u16string>(s.substr(i, 4)));
    };
    FAIL() << "first difference at unit " << i << " of " << chars->size() << ": expected "
           << around(*chars) << ", actual " << around(*back) << " (actual length " << back->size()
           << ")";
  }
}

// Runs when the parameterized tests are registered, before any of them starts, so the number of
// Repertoire tests depends on which converters this machine can open.
std::vector<uint32_t> availableCodes() {
  std::vector<uint32_t> codes;
  for (const auto &row : cocoa::enc::encodingTable()) {
    if (cocoa::enc::isAvailable(row.code)) codes.push_back(row.code);
  }
  return codes;
}

INSTANTIATE_TEST_SUITE_P(EveryAvailableEncoding, Repertoire, ::testing::ValuesIn(availableCodes()),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                           // Drops the 17 characters of "kCFStringEncoding", so
                           // kCFStringEncodingUTF8 becomes the test name UTF8. The remainder must
                           // be unique and made of letters, digits or underscores, as GoogleTest
                           // requires of parameter names.
                           return std::string(cocoa::enc::cfName(info.param) + 17);
                         });

// --- Single-byte tables ------------------------------------------------------------------

TEST(SingleByte, MacRomanKnownCodePoints) {
  struct Row {
    uint8_t byte;
    char16_t unit;
  };
  // Each row is read in both directions. Bytes 00, 41 and 7F check that the ASCII half maps to
  // itself; the others are spread over the upper half, where byte and code point differ.
  const Row rows[] = {
      {0x80, 0x00C4}, {0xA5, 0x2022}, {0xF0, 0xF8FF}, {0xDB, 0x20AC}, {0xBD, 0x03A9},
      {0xC6, 0x2206}, {0xCA, 0x00A0}, {0xD9, 0x0178}, {0xDE, 0xFB01}, {0xFF, 0x02C7},
      {0xA0, 0x2020}, {0x7F, 0x007F}, {0x00, 0x0000}, {0x41, 0x0041},
  };
  for (const Row &r : rows) {
    char byte = static_cast<char>(r.byte);
    // The one-unit string is built from a count and a value, because the row for byte 00 would be
    // empty if it were read as a NUL-terminated literal.
    EXPECT_EQ(show(U(std::u16string(1, r.unit))), show(decode(&byte, 1, kMacRoman, false)))
        << "byte " << int(r.byte);
    EXPECT_EQ(show(std::optional<std::string>(std::string(1, byte))),
              show(encode(std::u16string(1, r.unit), kMacRoman, 0, false)))
        << "unit " << int(r.unit);
  }
  // The currency sign gave its byte to the euro: Latin-1 has it, Mac Roman does not.
  EXPECT_EQ("nullopt", show(encode(u"\u00A4", kMacRoman, 0, false)));
  // The same text that was refused with loss byte 0 now succeeds, and only the currency sign is
  // replaced.
  EXPECT_EQ(show(std::optional<std::string>("a?")),
            show(encode(u"a\u00A4", kMacRoman, '?', false)));
}

TEST(SingleByte, WindowsLatin1C1RangeAndUndefinedBytes) {
  // Bytes 80 to 9F have their own assignments, and from A0 on they equal Latin-1. Five bytes have
  // no character, and one of them spoils the whole input: "abc" followed by 9D gives nullopt, not
  // "abc".
  checkDecode({
      {"euro", B("\x80"), kWindowsLatin1, false, U(u"\u20AC")},
      {"S caron", B("\x8A"), kWindowsLatin1, false, U(u"\u0160")},
      {"Y diaeresis", B("\x9F"), kWindowsLatin1, false, U(u"\u0178")},
      {"nbsp is Latin-1", B("\xA0"), kWindowsLatin1, false, U(u"\u00A0")},
      {"y diaeresis", B("\xFF"), kWindowsLatin1, false, U(u"\u00FF")},
      {"undefined 81", B("\x81"), kWindowsLatin1, false, none()},
      {"undefined 8D", B("\x8D"), kWindowsLatin1, false, none()},
      {"undefined 8F", B("\x8F"), kWindowsLatin1, false, none()},
      {"undefined 90", B("\x90"), kWindowsLatin1, false, none()},
      {"undefined 9D", B("\x9D"), kWindowsLatin1, false, none()},
      {"undefined after valid text", B("abc\x9D"), kWindowsLatin1, false, none()},
  });
  // The C1 controls are refused on the way out as well. U+0081 must not become byte 81, since
  // decoding would then refuse what encoding had written.
  checkEncode({
      {"euro", u"\u20AC", kWindowsLatin1, 0, false, B("\x80")},
      {"C1 control has no byte", u"\u0081", kWindowsLatin1, 0, false, std::nullopt},
      {"C1 control with lossByte", u"\u009D", kWindowsLatin1, '?', false, B("?")},
      {"Latin-1 half", u"\u00E9\u00FF", kWindowsLatin1, 0, false, B("\xE9\xFF")},
  });
}

TEST(SingleByte, AsciiDecodesHighBytesAsLatin1ButEncodesOnly7Bit) {
  // Decoding is wider than encoding here: byte E9 reads as U+00E9, but U+00E9 cannot be written
  // back as ASCII. Bytes from 80 up therefore do not round-trip under this code.
  checkDecode({
      {"e acute", B("\xE9"), kASCII, false, U(u"\u00E9")},
      {"80 and FF", B("\x80\xFF"), kASCII, false, U(u"\u0080\u00FF")},
      {"DEL", B("\x7F"), kASCII, false, U(u"\u007F")},
  });
  // The same character is tried against two targets to show where the limit lies: ASCII ends at
  // 7F, while Latin-1 takes U+00E9 and refuses the euro sign.
  checkEncode({
      {"DEL", u"\u007F", kASCII, 0, false, B("\x7F")},
      {"e acute", u"\u00E9", kASCII, 0, false, std::nullopt},
      {"Latin-1 target takes e acute", u"\u00E9", kISOLatin1, 0, false, B("\xE9")},
      {"Latin-1 target refuses euro", u"\u20AC", kISOLatin1, 0, false, std::nullopt},
  });
}

// The stand-in's own tables against the ICU converters CF names for them, byte by byte.
TEST(SingleByte, OwnTablesAgreeWithICU) {
  for (uint32_t code : {kMacRoman, kWindowsLatin1, kISOLatin1, kASCII}) {
    // A missing converter is reported as a failure, not passed over, and the loop goes on so the
    // other tables are still compared.
    if (!cocoa::enc::icuHasConverter(code)) {
      ADD_FAILURE() << "no ICU converter to compare with for " << cocoa::enc::cfName(code);
      continue;
    }
    // ASCII is compared up to 7F only, because above it the decoder under test reads Latin-1 by
    // design.
    const unsigned last = code == kASCII ? 0x7F : 0xFF;
    for (unsigned b = 0; b <= last; ++b) {
      char byte = static_cast<char>(b);
      auto own = decode(&byte, 1, code, false);
      auto icu = cocoa::enc::decodeThroughICU(&byte, 1, code);
      // The same five bytes that the Windows Latin-1 test lists as undefined. They are the only
      // places where the two decoders are expected to differ.
      const bool undefinedHere =
          code == kWindowsLatin1 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
      if (undefinedHere) {
        // ICU maps these to C1 controls; CF leaves them undefined.
        EXPECT_EQ("nullopt", show(own)) << "byte " << b;
        EXPECT_EQ(show(U(std::u16string(1, char16_t(b)))), show(icu)) << "byte " << b;
      } else {
        EXPECT_EQ(show(icu), show(own)) << cocoa::enc::cfName(code) << " byte " << b;
      }
    }
  }
}

// --- UTF-8 ---------------------------------------------------------------------------------

TEST(UTF8, IllFormedInputGivesNothing) {
  // Overlong forms compute to values that have a shorter form: C0 80 to U+0000, E0 9F BF to
  // U+07FF. F4 90 80 80 computes to 0x110000, one past the last code point. Valid text or a mark
  // before the bad bytes does not save the input.
  checkDecode({
      {"overlong NUL", B("\xC0\x80"), kUTF8, false, none()},
      {"overlong slash", B("\xC1\xBF"), kUTF8, false, none()},
      {"overlong 3-byte", B("\xE0\x80\x80"), kUTF8, false, none()},
      {"overlong 3-byte top", B("\xE0\x9F\xBF"), kUTF8, false, none()},
      {"overlong 4-byte", B("\xF0\x80\x80\x80"), kUTF8, false, none()},
      {"encoded lead surrogate", B("\xED\xA0\x80"), kUTF8, false, none()},
      {"encoded trail surrogate", B("\xED\xBF\xBF"), kUTF8, false, none()},
      {"encoded surrogate pair", B("\xED\xA0\xBD\xED\xB8\x80"), kUTF8, false, none()},
      {"above U+10FFFF", B("\xF4\x90\x80\x80"), kUTF8, false, none()},
      {"lead F5", B("\xF5\x80\x80\x80"), kUTF8, false, none()},
      {"five-byte form", B("\xF8\x88\x80\x80\x80"), kUTF8, false, none()},
      {"truncated 3-byte", B("\xE2\x82"), kUTF8, false, none()},
      {"truncated 4-byte", B("a\xF0\x9F\x98"), kUTF8, false, none()},
      {"truncated 2-byte at end", B("abc\xC3"), kUTF8, false, none()},
      {"lead then ASCII", B("\xC3\x41"), kUTF8, false, none()},
      {"lone continuation", B("\x80"), kUTF8, false, none()},
      {"continuation after ASCII", B("a\xBF"), kUTF8, false, none()},
      {"FF", B("\xFF"), kUTF8, false, none()},
      {"FE", B("a\xFE"), kUTF8, false, none()},
      {"bad byte after a mark", B("\xEF\xBB\xBF\xFF"), kUTF8, false, none()},
  });
}

TEST(UTF8, WellFormedEdgesAndTheMark) {
  // Only a mark at the very start is skipped, with or without the flag; a second or later one
  // stays as U+FEFF. The literals are split after \xBF because a following "a" would be read as
  // another hex digit of the escape.
  checkDecode({
      {"mark only", B("\xEF\xBB\xBF"), kUTF8, false, U(u"")},
      {"mark skipped without the flag",
       B("\xEF\xBB\xBF"
         "a"),
       kUTF8, false, U(u"a")},
      {"mark skipped with the flag",
       B("\xEF\xBB\xBF"
         "a"),
       kUTF8, true, U(u"a")},
      {"second mark kept", B("\xEF\xBB\xBF\xEF\xBB\xBF"), kUTF8, false, U(u"\uFEFF")},
      {"mark not first is kept", B("a\xEF\xBB\xBF"), kUTF8, false, U(u"a\uFEFF")},
      {"last BMP before surrogates", B("\xED\x9F\xBF"), kUTF8, false, U(u"\uD7FF")},
      {"first after surrogates", B("\xEE\x80\x80"), kUTF8, false, U(u"\uE000")},
      {"noncharacter FFFE", B("\xEF\xBF\xBE"), kUTF8, false, U(u"\uFFFE")},
      {"U+10FFFF", B("\xF4\x8F\xBF\xBF"), kUTF8, false, U(u"\xDBFF\xDFFF")},
      {"emoji", B("\xF0\x9F\x98\x80"), kUTF8, false, U(u"\xD83D\xDE00")},
      {"two-byte edges", B("\xC2\x80\xDF\xBF"), kUTF8, false, U(u"\u0080\u07FF")},
  });
}

TEST(UTF8, UnpairedSurrogatesHaveNoForm) {
  // A pair in the wrong order is two lone units, not a character. With a loss byte each lone unit
  // costs one byte, so a, D800, b, DC00 becomes "a?b?". The flag adds no mark here, unlike in
  // UTF-16.
  checkEncode({
      {"lone lead",
       u"a\xD800"
       u"b",
       kUTF8, 0, false, std::nullopt},
      {"lone trail", u"\xDC00", kUTF8, 0, false, std::nullopt},
      {"reversed pair", u"\xDE00\xD83D", kUTF8, 0, false, std::nullopt},
      {"lead at the end", u"ab\xD83D", kUTF8, 0, false, std::nullopt},
      {"lossByte per lone unit",
       u"a\xD800"
       u"b\xDC00",
       kUTF8, '?', false, B("a?b?")},
      {"a real pair", u"\xD83D\xDE00", kUTF8, 0, false, B("\xF0\x9F\x98\x80")},
      {"no mark even with the flag", u"a", kUTF8, 0, true, B("a")},
  });
}

// --- UTF-16 and UTF-32: marks, byte order, odd lengths ---------------------------------

TEST(UTF16, MarksAndByteOrder) {
  // Without the flag the bytes are read in host order and a mark stays. With it the mark picks the
  // order and goes, and no mark means big-endian. So FE FF 00 41 gives FFFE 4100 in one case and
  // "A" in the other. The BE and LE codes fix the order and keep any mark.
  checkDecode({
      {"host order", B("\x41\x00\x42\x00"), kUTF16, false, U(u"AB")},
      {"flag off: mark stays", B("\xFF\xFE\x41\x00"), kUTF16, false, U(u"\uFEFFA")},
      {"flag off: swapped mark read in host order", B("\xFE\xFF\x00\x41"), kUTF16, false,
       U(u"\uFFFE\u4100")},
      {"flag on: little-endian mark removed", B("\xFF\xFE\x41\x00"), kUTF16, true, U(u"A")},
      {"flag on: big-endian mark removed", B("\xFE\xFF\x00\x41"), kUTF16, true, U(u"A")},
      {"flag on: no mark is big-endian", B("\x00\x41\x00\x42"), kUTF16, true, U(u"AB")},
      {"flag on: only the first mark goes", B("\xFF\xFE\xFF\xFE\x41\x00"), kUTF16, true,
       U(u"\uFEFFA")},
      {"flag on: mark alone", B("\xFE\xFF"), kUTF16, true, U(u"")},
      {"BE keeps a mark", B("\xFE\xFF\x00\x41"), kUTF16BE, true, U(u"\uFEFFA")},
      {"LE keeps a mark", B("\xFF\xFE\x41\x00"), kUTF16LE, true, U(u"\uFEFFA")},
      {"BE order", B("\x4E\x2D"), kUTF16BE, false, U(u"\u4E2D")},
      {"LE order", B("\x2D\x4E"), kUTF16LE, false, U(u"\u4E2D")},
  });
}

TEST(UTF16, OddByteCountsDropTheLastByte) {
  // Half a unit at the end is dropped, not refused, so a single byte gives an empty string. In FF
  // FE 41 the mark is removed first and the lone 41 then dropped, which also leaves nothing.
  checkDecode({
      {"host order", B("\x41\x00\x42"), kUTF16, false, U(u"A")},
      {"flag on, big-endian", B("\x00\x41\x00"), kUTF16, true, U(u"A")},
      {"flag on, mark and half a unit", B("\xFF\xFE\x41"), kUTF16, true, U(u"")},
      {"one byte", B("\x41"), kUTF16, false, U(u"")},
      {"BE", B("\x00\x41\x00"), kUTF16BE, false, U(u"A")},
      {"LE", B("\x41\x00\x42"), kUTF16LE, false, U(u"A")},
  });
}

TEST(UTF16, UnpairedSurrogatesAreKeptBothWays) {
  // UTF-16 passes units through without checking that surrogates pair up, so the input UTF-8 would
  // refuse survives here in both directions.
  checkDecode({
      {"lone lead", B("\x00\xD8\x41\x00"), kUTF16LE, false,
       U(u"\xD800"
         u"A")},
      {"lone trail", B("\xDC\x00"), kUTF16BE, false, U(u"\xDC00")},
      {"reversed pair", B("\x00\xDE\x3D\xD8"), kUTF16, false, U(u"\xDE00\xD83D")},
      {"pair", B("\xD8\x3D\xDE\x00"), kUTF16BE, false, U(u"\xD83D\xDE00")},
  });
  checkEncode({
      {"lone lead", u"\xD800", kUTF16LE, 0, false, B("\x00\xD8")},
      {"lone trail, BE", u"\xDC00", kUTF16BE, 0, false, B("\xDC\x00")},
  });
}

TEST(UTF16, ExternalRepresentationWritesAHostOrderMark) {
  // Reading with the flag takes unmarked bytes as big-endian, so the little-endian 41 00 would
  // come back as U+4100. The mark FF FE in front is what lets the output be read again, and even
  // an empty string carries it.
  checkEncode({
      {"UTF16 with flag", u"A", kUTF16, 0, true, B("\xFF\xFE\x41\x00")},
      {"UTF16 without flag", u"A", kUTF16, 0, false, B("\x41\x00")},
      {"empty string still gets the mark", u"", kUTF16, 0, true, B("\xFF\xFE")},
      {"BE gets none", u"A", kUTF16BE, 0, true, B("\x00\x41")},
      {"LE gets none", u"A", kUTF16LE, 0, true, B("\x41\x00")},
  });
}

TEST(UTF32, MarksByteOrderAndRange) {
  // Here a mark is read even without the flag, and no mark means big-endian in both cases. The
  // bytes 41 00 00 00 therefore read as 0x41000000, beyond U+10FFFF, and the input is refused. A
  // surrogate value is in range and kept as one unit.
  checkDecode({
      {"mark read without the flag", B("\xFF\xFE\x00\x00\x41\x00\x00\x00"), kUTF32, false, U(u"A")},
      {"big-endian mark with the flag", B("\x00\x00\xFE\xFF\x00\x00\x00\x41"), kUTF32, true,
       U(u"A")},
      {"no mark is big-endian", B("\x00\x00\x00\x41"), kUTF32, false, U(u"A")},
      {"little-endian bytes without a mark", B("\x41\x00\x00\x00"), kUTF32, false, none()},
      {"astral becomes a pair", B("\x00\x01\xF6\x00"), kUTF32, false, U(u"\xD83D\xDE00")},
      {"U+10FFFF", B("\x00\x10\xFF\xFF"), kUTF32BE, false, U(u"\xDBFF\xDFFF")},
      {"above U+10FFFF", B("\x00\x11\x00\x00"), kUTF32, false, none()},
      {"all ones", B("\xFF\xFF\xFF\xFF"), kUTF32LE, false, none()},
      {"bad scalar after good ones", B("\x41\x00\x00\x00\x00\x00\x11\x00"), kUTF32LE, false,
       none()},
      {"surrogate value kept as a unit", B("\x00\x00\xD8\x00"), kUTF32BE, false, U(u"\xD800")},
      {"BE keeps a mark", B("\x00\x00\xFE\xFF\x00\x00\x00\x41"), kUTF32BE, true, U(u"\uFEFFA")},
      {"LE keeps a mark", B("\xFF\xFE\x00\x00"), kUTF32LE, true, U(u"\uFEFF")},
      {"trailing bytes dropped", B("\x00\x00\x00\x41\x00\x00"), kUTF32BE, false, U(u"A")},
      {"three bytes", B("\x00\x00\x00"), kUTF32, false, U(u"")},
  });
  // Without the flag the output is host order with no mark, and kUTF32 would refuse those same
  // bytes on reading. Use the flag, or a code with a fixed order, when the bytes have to be
  // decoded again.
  checkEncode({
      {"mark FF FE 00 00 with the flag", u"A", kUTF32, 0, true,
       B("\xFF\xFE\x00\x00\x41\x00\x00\x00")},
      {"host order without the flag", u"A", kUTF32, 0, false, B("\x41\x00\x00\x00")},
      {"BE gets no mark", u"A", kUTF32BE, 0, true, B("\x00\x00\x00\x41")},
      {"pair becomes one scalar", u"\xD83D\xDE00", kUTF32LE, 0, false, B("\x00\xF6\x01\x00")},
      {"lone surrogate as its value", u"\xD800", kUTF32BE, 0, false, B("\x00\x00\xD8\x00")},
  });
}

// --- NUL and empty input -----------------------------------------------------------------

TEST(Characters, NulInTheMiddleSurvivesBothWays) {
  // The length is given because the constructor would otherwise stop at the NUL and leave just
  // "a".
  const std::u16string text(u"a\0b", 3);
  for (uint32_t code : {kMacRoman, kWindowsLatin1, kISOLatin1, kASCII, kUTF8, kUTF16, kUTF16BE,
                        kUTF32, kUTF32LE, kNonLossyASCII, kUTF7, kShiftJIS, kISO2022JP}) {
    SCOPED_TRACE(cocoa::enc::cfName(code));
    // The flag is set in both directions so that UTF-16 and UTF-32 write a mark and read by it.
    // Otherwise the host-order bytes would be taken as big-endian.
    auto bytes = encode(text, code, 0, true);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(show(U(text)), show(decode(bytes->data(), bytes->size(), code, true)));
  }
  // The literals are split after \x00 because "b" is a hex digit and would be taken into the
  // escape.
  checkDecode({
      {"Mac Roman",
       B("a\x00"
         "b"),
       kMacRoman, false, U(std::u16string(u"a\0b", 3))},
      {"UTF-8",
       B("a\x00"
         "b"),
       kUTF8, false, U(std::u16string(u"a\0b", 3))},
      {"only NULs", B("\x00\x00"), kISOLatin1, false, U(std::u16string(2, u'\0'))},
  });
  // The two forms differ in length: the escape spends four bytes on the NUL, a backslash and three
  // digits, while UTF-8 writes a single zero byte.
  checkEncode({
      {"NonLossyASCII escapes NUL", std::u16string(u"a\0", 2), kNonLossyASCII, 0, false,
       B("a\\000")},
      {"UTF-8 keeps NUL", std::u16string(u"\0", 1), kUTF8, 0, false, B("\x00")},
  });
}

TEST(Characters, NoBytesGiveTheEmptyString) {
  for (uint32_t code : {kMacRoman, kUTF8, kUTF16, kUTF32, kNonLossyASCII, kShiftJIS}) {
    // A null pointer is accepted as long as the length is 0, and the result is the empty string,
    // not a refusal.
    EXPECT_EQ("u[]", show(decode(nullptr, 0, code, true))) << cocoa::enc::cfName(code);
    // The flag is off because an empty string in UTF-16 would otherwise still produce its mark.
    EXPECT_EQ("b[]", show(encode(u"", code, 0, false))) << cocoa::enc::cfName(code);
  }
  // A null pointer with a length has no bytes to read, so it must give nothing.
  EXPECT_EQ("nullopt", show(decode(nullptr, 3, kUTF8, false)));
}

// --- NonLossyASCII -----------------------------------------------------------------------

TEST(NonLossyASCII, Escapes) {
  // An escape is a doubled backslash, u or U with four hex digits of either case, or three octal
  // digits: 351 is 3*64 + 5*8 + 1 = 233, U+00E9. A short, unknown or cut-off escape refuses the
  // whole input, as does a raw byte above 7F.
  checkDecode({
      {"plain", B("abc"), kNonLossyASCII, false, U(u"abc")},
      {"hex escape", B("\\u00e9"), kNonLossyASCII, false, U(u"\u00E9")},
      {"capital U, capital hex", B("\\U00E9"), kNonLossyASCII, false, U(u"\u00E9")},
      {"octal escape", B("\\351"), kNonLossyASCII, false, U(u"\u00E9")},
      {"backslash", B("\\\\"), kNonLossyASCII, false, U(u"\\")},
      {"octal NUL", B("\\000"), kNonLossyASCII, false, U(std::u16string(u"\0", 1))},
      {"pair from two escapes", B("\\ud83d\\ude00"), kNonLossyASCII, false, U(u"\xD83D\xDE00")},
      {"controls pass", B("\x01\n"), kNonLossyASCII, false, U(u"\u0001\n")},
      {"high byte", B("\xE9"), kNonLossyASCII, false, none()},
      {"backslash at the end", B("a\\"), kNonLossyASCII, false, none()},
      {"three hex digits", B("\\u00e"), kNonLossyASCII, false, none()},
      {"non-hex digit", B("\\u00g0"), kNonLossyASCII, false, none()},
      {"two octal digits", B("\\35"), kNonLossyASCII, false, none()},
      {"8 is not octal", B("\\358"), kNonLossyASCII, false, none()},
      {"unknown escape", B("\\n"), kNonLossyASCII, false, none()},
      {"hex escape of another kind", B("\\x41"), kNonLossyASCII, false, none()},
  });
  // Newline, return and tab go out raw, while other controls are escaped, so U+0001 becomes \001
  // although the decoder accepts the raw byte too. Units are escaped one by one, which is why a
  // pair takes two escapes.
  checkEncode({
      {"printable as is", u"a~ ", kNonLossyASCII, 0, false, B("a~ ")},
      {"newline, return, tab as is", u"\n\r\t", kNonLossyASCII, 0, false, B("\n\r\t")},
      {"backslash doubled", u"\\", kNonLossyASCII, 0, false, B("\\\\")},
      {"below 256 in octal", u"\u00E9\u0001\u007F", kNonLossyASCII, 0, false, B("\\351\\001\\177")},
      {"above 255 in lowercase hex", u"\u4E2D\uABCD", kNonLossyASCII, 0, false,
       B("\\u4e2d\\uabcd")},
      {"pair as two escapes", u"\xD83D\xDE00", kNonLossyASCII, 0, false, B("\\ud83d\\ude00")},
  });
}

// --- lossByte ----------------------------------------------------------------------------

TEST(LossByte, StandsInForEachUnconvertibleCharacter) {
  // One byte replaces a whole pair, not each of its halves. The byte is not checked against the
  // target's meaning: FF is written as asked, although in Mac Roman it reads back as U+02C7.
  checkEncode({
      {"ASCII stops", u"a\u00E9b", kASCII, 0, false, std::nullopt},
      {"ASCII substitutes", u"a\u00E9b", kASCII, '?', false, B("a?b")},
      {"a pair is one character",
       u"a\xD83D\xDE00"
       u"b",
       kISOLatin1, '?', false, B("a?b")},
      {"lone surrogate in Latin-1", u"a\xD800", kISOLatin1, '*', false, B("a*")},
      {"any byte value", u"\u4E2D", kMacRoman, 0xFF, false, B("\xFF")},
      {"Shift-JIS",
       u"a\u3042\xD83D\xDE00"
       u"b",
       kShiftJIS, '?', false, B("a\x82\xA0?b")},
      {"Shift-JIS stops", u"a\u3042\u0E01", kShiftJIS, 0, false, std::nullopt},
      // Stateful: the stand-in byte goes out in the ASCII state, between shifts.
      {"ISO-2022-JP", u"\u3042\xD83D\xDE00\u3044", kISO2022JP, '?', false,
       B("\x1B$B$\"\x1B(B?\x1B$B$$\x1B(B")},
      // A default-ignorable character is replaced, not silently dropped.
      {"zero-width space in code page 437", u"a\u200Bb", kDOSLatinUS, '?', false, B("a?b")},
  });
}

// --- CFStringGetBytes: ranges, buffer limits, counting ----------------------------------

struct BytesCase {
  const char *label;
  std::u16string text;
  uint32_t encoding;
  uint8_t lossByte;
  bool external;
  // False passes a null buffer, which makes encodeInto count only. Just the length of bytes is
  // compared then, so "123" can stand for any three bytes.
  bool withBuffer;
  // The room offered to encodeInto. The counting cases pass 0, which does not limit the count.
  size_t maxLen;
  size_t units;       // expected return value
  std::string bytes;  // expected bytes (with a buffer) or only their count (without)
  // Why conversion ended. It separates a full buffer from a character without a form, which the
  // two counts alone cannot do.
  EncodeStop stop;
};

void checkBytes(const std::vector<BytesCase> &cases) {
  if (!littleEndianHost()) GTEST_SKIP() << "expectations are for a little-endian host";
  for (const BytesCase &c : cases) {
    // Eight bytes more than the encoder is told about, all set to CC, so a write past maxLen lands
    // inside the vector and shows up in the scan below.
    std::vector<uint8_t> buf(c.maxLen + 8, 0xCC);
    EncodeResult r = encodeInto(c.text, c.encoding, c.lossByte, c.external,
                                c.withBuffer ? buf.data() : nullptr, c.maxLen);
    // Clamped to the buffer, so a wrong bytesUsed shows as a failed comparison and not as a read
    // outside the vector.
    std::string written(reinterpret_cast<const char *>(buf.data()),
                        c.withBuffer ? std::min(r.bytesUsed, buf.size()) : 0);
    // The three results are joined into one text so that a failure shows them together. Two
    // 20-digit counts and the longest stop name still fit in 96 bytes.
    char expected[96], actual[96];
    std::snprintf(expected, sizeof expected, "units %zu, used %zu, %s", c.units, c.bytes.size(),
                  show(c.stop));
    std::snprintf(actual, sizeof actual, "units %zu, used %zu, %s", r.unitsConverted, r.bytesUsed,
                  show(r.stop));
    EXPECT_STREQ(expected, actual) << c.label;
    if (c.withBuffer) {
      EXPECT_EQ(show(std::optional<std::string>(c.bytes)),
                show(std::optional<std::string>(written)))
          << c.label;
      // Nothing past the bytes used: no NUL, no half character.
      for (size_t k = r.bytesUsed; k < buf.size(); ++k) {
        // The assertion leaves the helper at the first stray byte, so the cases after it are not
        // run.
        ASSERT_EQ(0xCC, buf[k]) << c.label << ": byte " << k << " written past the end";
      }
    }
  }
}

TEST(GetBytes, StopsBeforeACharacterThatDoesNotFit) {
  const std::u16string mixed = u"a\u00E9\u20AC\xD83D\xDE00";  // 1 + 2 + 3 + 4 bytes of UTF-8
  // With room for 5, a and e acute take 3 bytes and the euro would make 6, so 2 units and 3 bytes
  // are reported. UTF-16 counts units instead: 3 bytes of room hold the lead of a pair without its
  // trail. A mark uses room but is not counted as a unit.
  checkBytes({
      {"room for a", mixed, kUTF8, 0, false, true, 1, 1, B("a"), EncodeStop::BufferFull},
      {"e acute needs two", mixed, kUTF8, 0, false, true, 2, 1, B("a"), EncodeStop::BufferFull},
      {"a and e acute", mixed, kUTF8, 0, false, true, 3, 2, B("a\xC3\xA9"), EncodeStop::BufferFull},
      {"euro needs three", mixed, kUTF8, 0, false, true, 5, 2, B("a\xC3\xA9"),
       EncodeStop::BufferFull},
      {"a pair is never split", mixed, kUTF8, 0, false, true, 9, 3, B("a\xC3\xA9\xE2\x82\xAC"),
       EncodeStop::BufferFull},
      {"all of it", mixed, kUTF8, 0, false, true, 10, 5, B("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
       EncodeStop::Complete},
      {"no buffer counts everything", mixed, kUTF8, 0, false, false, 0, 5, B("0123456789"),
       EncodeStop::Complete},
      {"zero room", u"ab", kISOLatin1, 0, false, true, 0, 0, B(""), EncodeStop::BufferFull},
      {"UTF-32 pair whole or not", u"a\xD83D\xDE00", kUTF32LE, 0, false, true, 7, 1,
       B("\x61\x00\x00\x00"), EncodeStop::BufferFull},
      {"UTF-16 copies units", u"\xD83D\xDE00", kUTF16LE, 0, false, true, 3, 1, B("\x3D\xD8"),
       EncodeStop::BufferFull},
      {"mark does not fit", u"A", kUTF16, 0, true, true, 1, 0, B(""), EncodeStop::BufferFull},
      {"mark but no unit", u"A", kUTF16, 0, true, true, 3, 0, B("\xFF\xFE"),
       EncodeStop::BufferFull},
      {"mark counted", u"A", kUTF16, 0, true, false, 0, 1, B("1234"), EncodeStop::Complete},
      {"NonLossyASCII escape whole", u"\u00E9", kNonLossyASCII, 0, false, true, 3, 0, B(""),
       EncodeStop::BufferFull},
  });
}

TEST(GetBytes, LossByteZeroReturnsThePartBefore) {
  // Where encode would give nullopt, encodeInto keeps the part before the character and says why
  // it stopped. With 16 bytes of room, lack of space cannot be the reason. In the Shift-JIS case a
  // takes 1 byte and the kana 2, and the z is never reached.
  checkBytes({
      {"ASCII", u"ab\u00E9cd", kASCII, 0, false, true, 16, 2, B("ab"), EncodeStop::Unconvertible},
      {"ASCII with lossByte", u"ab\u00E9cd", kASCII, '?', false, true, 16, 5, B("ab?cd"),
       EncodeStop::Complete},
      {"counting stops too", u"ab\u00E9cd", kASCII, 0, false, false, 0, 2, B("ab"),
       EncodeStop::Unconvertible},
      {"UTF-8 lone surrogate", u"ab\xDC00", kUTF8, 0, false, true, 16, 2, B("ab"),
       EncodeStop::Unconvertible},
      {"Shift-JIS", u"a\u3042\u0E01z", kShiftJIS, 0, false, true, 16, 2, B("a\x82\xA0"),
       EncodeStop::Unconvertible},
      {"Shift-JIS counting", u"a\u3042\u0E01z", kShiftJIS, 0, false, false, 0, 2, B("123"),
       EncodeStop::Unconvertible},
  });
}

// With 5 bytes, a leaves 4, but escape and kana need 5. With 7, they bring the total to 6 and the
// second kana would make 8. The cut output ends in the shifted state, with no closing escape. The
// full count is 1 + 3 + 2 + 2 + 3 + 1 = 12.
TEST(GetBytes, StatefulEncodingCutsBetweenCharacters) {
  // a = 1 byte; each kana = escape to JIS X 0208 (3) + 2 bytes, or 2 more once shifted.
  checkBytes({
      {"shift and kana do not fit", u"a\u3042\u3044b", kISO2022JP, 0, false, true, 5, 1, B("a"),
       EncodeStop::BufferFull},
      {"shift and one kana", u"a\u3042\u3044b", kISO2022JP, 0, false, true, 7, 2, B("a\x1B$B$\""),
       EncodeStop::BufferFull},
      {"counting", u"a\u3042\u3044b", kISO2022JP, 0, false, false, 0, 4, B("a\x1B$B$\"$$\x1B(Bb"),
       EncodeStop::Complete},
  });
}

// Long ranges go through ICU in pieces; the limit must still fall between characters there.
TEST(GetBytes, LongRangeThroughICU) {
  const std::u16string kana(10000, u'\u3042');  // two bytes each in Shift-JIS
  // One byte less than the 20000 the text needs, so the last character has only half its room.
  std::vector<uint8_t> buf(19999, 0);
  EncodeResult r = encodeInto(kana, kShiftJIS, 0, false, buf.data(), buf.size());
  // 9999 characters fill 19998 bytes. The byte left over stays unused, and the last two written
  // must be one whole character, 82 A0.
  EXPECT_EQ(9999u, r.unitsConverted);
  EXPECT_EQ(19998u, r.bytesUsed);
  EXPECT_STREQ("BufferFull", show(r.stop));
  EXPECT_EQ(0x82, buf[19996]);
  EXPECT_EQ(0xA0, buf[19997]);
  // Counting the same text has no limit, so it must reach the character the buffer had no room
  // for.
  r = encodeInto(kana, kShiftJIS, 0, false, nullptr, 0);
  EXPECT_EQ(10000u, r.unitsConverted);
  EXPECT_EQ(20000u, r.bytesUsed);
}

// --- Other encodings through ICU ------------------------------------------------------------

TEST(ThroughICU, InvalidBytesGiveNothing) {
  // One bad or cut-off byte refuses the input even after a valid "a". In the UTF-7 case AOk is
  // base64 for the bits of 00 E9, between the plus that opens the run and the minus that closes
  // it.
  checkDecode({
      {"ISO Latin-3 has no A5", B("a\xA5"), kISOLatin3, false, none()},
      {"Shift-JIS lead at the end", B("a\x82"), kShiftJIS, false, none()},
      {"EUC-KR half a character", B("\xB0"), kEUCKR, false, none()},
      {"Shift-JIS hiragana", B("\x82\xA0"), kShiftJIS, false, U(u"\u3042")},
      {"ISO-2022-JP", B("\x1B$B$\"\x1B(B"), kISO2022JP, false, U(u"\u3042")},
      {"UTF-7", B("+AOk-"), kUTF7, false, U(u"\u00E9")},
  });
}

// Converters are kept per thread: threads converting at once must not disturb each other.
TEST(ThroughICU, ThreadsConvertIndependently) {
  // Kana and a kanji around an ASCII letter make ISO-2022-JP shift out and back within each
  // string, so a converter whose state was disturbed by another thread would give wrong text.
  const std::u16string text = u"\u3042\u3044a\u3046\u4E2D";
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      // Odd threads use Shift-JIS and even ones ISO-2022-JP, so three threads share each encoding
      // while the other is in use too.
      const uint32_t code = t % 2 ? kShiftJIS : kISO2022JP;
      for (int i = 0; i < 300; ++i) {
        auto bytes = encode(text, code, 0, false);
        auto back = bytes ? decode(bytes->data(), bytes->size(), code, false) : std::nullopt;
        // A refusal in either direction counts as a failure just as changed text does. The threads
        // only count, and the expectations run later on the main thread.
        if (!back || *back != text) ++failures[t];
      }
    });
  }
  // Every thread has to finish before its count is read and before the text and the counters go
  // out of scope.
  for (auto &th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
}

}  // namespace
