// Core Foundation strings from bytes and back in every encoding: creation, BOMs and the
// external-representation flag, invalid input, extraction with its limits, and the balance of
// the CF objects made. Each table goes through one checker that prints expected and actual.
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/corefoundation.h"
#include "cocoa/encodings.h"
#include "cocoa_test.h"
#include "hex_text.h"

namespace {

using namespace cocoa_test;

using CFStringTest = CocoaTest;

using test_text::hex;

// The UTF-16 units of a CF string, through CFStringGetLength and CFStringGetCharacters.
std::u16string units(CFStringRef s) {
  // The length counts UTF-16 units, so a surrogate pair takes two places: U+1F600 gives D83D DE00.
  std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)),
                        reinterpret_cast<UniChar *>(out.data()));
  return out;
}

// A CF string the test owns, released at scope exit.
struct Owned {
  CFStringRef s;
  // Takes over the one reference a Create function returns. NULL is accepted, so the result of a
  // refused creation can be held first and tested afterwards.
  explicit Owned(CFStringRef str) : s(str) {}
  // A copy would release the same reference a second time.
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() {
    if (s) CFRelease(s);
  }
};

// The result is NULL or a string the caller must release, normally by putting it in an Owned. The
// length comes from the view, so NUL bytes inside the data are passed on instead of ending it.
CFStringRef fromBytes(std::string_view bytes, CFStringEncoding encoding, bool external) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                 static_cast<CFIndex>(bytes.size()), encoding, external);
}
// Makes a string straight from UTF-16 units with no decoding step, which lets tests build texts
// that hold NULs or unpaired surrogates. The caller owns the result.
CFStringRef fromUnits(std::u16string_view text) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault,
                                      reinterpret_cast<const UniChar *>(text.data()),
                                      static_cast<CFIndex>(text.size()));
}

// The whole string through CFStringGetBytes: nullopt unless every unit converted.
std::optional<std::string> toBytes(CFStringRef s, CFStringEncoding encoding, bool external,
                                   UInt8 lossByte = 0) {
  // Works in two passes: a call without a buffer asks how many bytes are needed, then a second
  // call writes into a buffer of exactly that size. Both passes must report the same units and
  // bytes, so every use of this helper also checks the counting mode.
  const CFIndex length = CFStringGetLength(s);
  CFIndex needed = -1;
  CFIndex counted = CFStringGetBytes(s, CFRangeMake(0, length), encoding, lossByte, external,
                                     nullptr, 0, &needed);
  // A count still at -1 gives an empty buffer here; cast directly to size_t it would ask for a
  // huge one.
  std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  CFIndex used = -1;
  CFIndex converted = CFStringGetBytes(s, CFRangeMake(0, length), encoding, lossByte, external,
                                       reinterpret_cast<UInt8 *>(out.data()),
                                       static_cast<CFIndex>(out.size()), &used);
  EXPECT_EQ(counted, converted) << "counting and writing disagree";
  EXPECT_EQ(needed, used) << "counting and writing disagree";
  if (converted != length) return std::nullopt;
  out.resize(static_cast<size_t>(used));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Bytes in an encoding become the expected characters, and the characters go back to the same
// bytes, through CFStringGetBytes and (for encodings without NUL bytes) CFStringGetCString.
struct RoundTrip {
  const char *what;
  CFStringEncoding encoding;
  std::string bytes;
  std::u16string text;
  // Passed both when reading and when writing, so a row that sets it expects the mark at the start
  // of its bytes to be written again.
  bool external = false;
  bool cString = true;  // the bytes hold no NUL, so they are a C string as well
};

// Reads the row's bytes, compares the characters, then writes them back by both routes. A fatal
// assertion leaves only this function, so the caller's loop still goes on to the next row, and the
// trace names the row that failed.
void checkRoundTrip(const RoundTrip &row) {
  SCOPED_TRACE(row.what);
  Owned s(fromBytes(row.bytes, row.encoding, row.external));
  ASSERT_NE(s.s, nullptr) << "CFStringCreateWithBytes of " << hex(row.bytes);
  EXPECT_EQ(CFGetTypeID(s.s), CFStringGetTypeID());
  EXPECT_EQ(CFGetRetainCount(s.s), 1);
  // Compared as hex so that NULs, marks and unpaired surrogates stay visible in a failure message.
  EXPECT_EQ(hex(units(s.s)), hex(row.text)) << "characters of " << hex(row.bytes);
  std::optional<std::string> back = toBytes(s.s, row.encoding, row.external);
  EXPECT_EQ(back ? hex(*back) : "nothing", hex(row.bytes)) << "CFStringGetBytes";
  const CFIndex most = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s.s), row.encoding);
  if (back) {
    EXPECT_GE(most + (row.external ? 4 : 0), static_cast<CFIndex>(back->size()));
  }
  if (!row.cString) return;
  Owned c(CFStringCreateWithCString(kCFAllocatorDefault, row.bytes.c_str(), row.encoding));
  ASSERT_NE(c.s, nullptr) << "CFStringCreateWithCString";
  // CFStringCreateWithCString takes no external flag, so its characters are compared only for rows
  // that do not ask for one.
  if (!row.external) {
    EXPECT_EQ(hex(units(c.s)), hex(row.text)) << "CFStringCreateWithCString";
  }
  // One byte more than the text, for the terminator. The 'x' filling ensures that a NUL found at
  // the end was written by the call and was not there before.
  std::vector<char> buffer(row.bytes.size() + 1, 'x');
  EXPECT_TRUE(
      CFStringGetCString(s.s, buffer.data(), static_cast<CFIndex>(buffer.size()), row.encoding));
  EXPECT_EQ(hex(std::string(buffer.data(), buffer.size())), hex(row.bytes + '\0'))
      << "CFStringGetCString with exactly enough room";
  // The buffer itself is unchanged; only the size passed is smaller. All the characters would fit,
  // but the terminator would not.
  EXPECT_FALSE(
      CFStringGetCString(s.s, buffer.data(), static_cast<CFIndex>(row.bytes.size()), row.encoding))
      << "one byte short: no room for the NUL";
  EXPECT_EQ(buffer[0], '\0') << "a failed CFStringGetCString leaves an empty text";
}

using namespace std::string_literals;

TEST_F(CFStringTest, EveryHostEncodingRoundTripsThroughBytes) {
  // The s suffix keeps NUL bytes that a plain literal would lose when made into a std::string.
  // Literals are split after a mark because a hex escape takes in every hex digit that follows, so
  // "\xFE" directly before "c" would be read as one longer escape. Host order is little-endian in
  // these rows: U+1F600 is D83D DE00 and appears as 3D D8 00 DE.
  const RoundTrip rows[] = {
      {"Mac Roman", kCFStringEncodingMacRoman, "caf\x8E \xA5", u"caf\u00E9 \u2022"},
      {"ISO Latin 1", kCFStringEncodingISOLatin1, "caf\xE9 \xFF", u"caf\u00E9 \u00FF"},
      {"Windows Latin 1", kCFStringEncodingWindowsLatin1, "\x80 caf\xE9", u"\u20AC caf\u00E9"},
      {"ASCII", kCFStringEncodingASCII, "plain ~", u"plain ~"},
      {"UTF-8", kCFStringEncodingUTF8, "caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
      {"UTF-16, host order", kCFStringEncodingUTF16, "c\0\xE9\0\x3D\xD8\x00\xDE"s,
       u"c\u00E9\U0001F600", false, false},
      {"UTF-16, external: host-order mark", kCFStringEncodingUTF16,
       "\xFF\xFE"
       "c\0\xE9\0"s,
       u"c\u00E9", true, false},
      {"UTF-16BE", kCFStringEncodingUTF16BE, "\0c\0\xE9\xD8\x3D\xDE\x00"s, u"c\u00E9\U0001F600",
       false, false},
      {"UTF-16LE", kCFStringEncodingUTF16LE, "c\0\xE9\0"s, u"c\u00E9", false, false},
      {"UTF-32, external: host-order mark", kCFStringEncodingUTF32,
       "\xFF\xFE\0\0"
       "c\0\0\0"
       "\x00\xF6\x01\x00"s,
       u"c\U0001F600", true, false},
      {"UTF-32BE", kCFStringEncodingUTF32BE, "\0\0\0c\0\x01\xF6\x00"s, u"c\U0001F600", false,
       false},
      {"UTF-32LE", kCFStringEncodingUTF32LE, "c\0\0\0"s, u"c", false, false},
      {"Shift JIS", 0x0A01, "\x82\xA0 A", u"\u3042 A"},
      {"Windows Cyrillic", 0x0502, "\xC0\xE1", u"\u0410\u0431"},
      {"NonLossyASCII", kCFStringEncodingNonLossyASCII, "caf\\351 \\\\", u"caf\u00E9 \\"},
  };
  // Rows are independent, since each call makes and releases its own strings.
  for (const RoundTrip &row : rows) checkRoundTrip(row);
}

// Every encoding of the table through the CF functions: a sample of what it can represent goes
// out through CFStringGetBytes and back through CFStringCreateWithBytes unchanged, within the
// maximum size; an encoding not available here makes nothing.
std::u16string sampleOf(std::u16string_view repertoire, size_t most) {
  // Each entry is a view of one whole character, one or two units long, so thinning out the list
  // below cannot cut a surrogate pair in half.
  std::vector<std::u16string_view> chars;
  for (size_t i = 0; i < repertoire.size();) {
    // Masking with FC00 recognises the high surrogates D800 to DBFF: D83D & FC00 is D800, so two
    // units are taken. A high surrogate at the very end has no partner and is taken alone.
    const size_t n = (repertoire[i] & 0xFC00) == 0xD800 && i + 1 < repertoire.size() ? 2 : 1;
    chars.push_back(repertoire.substr(i, n));
    i += n;
  }
  std::u16string out;
  // Spreads the sample over the whole repertoire instead of taking its start. The division rounds
  // down, so the sample can exceed the limit: 700 characters with a limit of 300 give step 2 and
  // 350 characters, and 599 give step 1 and all of them.
  const size_t step = chars.size() > most ? chars.size() / most : 1;
  for (size_t i = 0; i < chars.size(); i += step) out += chars[i];
  return out;
}

TEST_F(CFStringTest, EveryEncodingOfTheTableRoundTripsItsRepertoire) {
  // Counts the encodings really converted. Without it the test would pass even if every row were
  // skipped as not available or without a repertoire.
  size_t tried = 0;
  for (const cocoa::enc::EncodingRow &row : cocoa::enc::encodingTable()) {
    SCOPED_TRACE(row.cfName);
    if (!cocoa::enc::isAvailable(row.code)) {
      EXPECT_EQ(fromBytes("a", row.code, false), nullptr) << "an encoding not available here";
      continue;
    }
    std::optional<std::u16string> repertoire = cocoa::enc::printableRepertoire(row.code);
    if (!repertoire || repertoire->empty()) continue;
    const std::u16string sample = sampleOf(*repertoire, 300);
    // These two names do not fix a byte order. With the flag a mark is written first, and the way
    // back reads the order from it.
    const bool external = row.code == kCFStringEncodingUTF16 || row.code == kCFStringEncodingUTF32;
    Owned s(fromUnits(sample));
    std::optional<std::string> bytes = toBytes(s.s, row.code, external);
    // Fatal for the whole test, not just for this row, because the loop stands in the test body
    // itself; bytes is dereferenced right after.
    ASSERT_TRUE(bytes) << "a character of the repertoire did not convert";
    // The size is made signed before 4 is taken off, since an unsigned size below 4 would wrap
    // round to a huge value. UTF-16 writes a 2-byte mark, so for it the check is 2 bytes looser
    // than it could be.
    EXPECT_LE(static_cast<CFIndex>(bytes->size()) - (external ? 4 : 0),
              CFStringGetMaximumSizeForEncoding(CFStringGetLength(s.s), row.code));
    Owned back(fromBytes(*bytes, row.code, external));
    ASSERT_NE(back.s, nullptr) << "its own bytes were refused: " << hex(bytes->substr(0, 64));
    // Compared as a bool so that a failure prints one line and not hundreds of units.
    EXPECT_EQ(units(back.s) == sample, true) << "the characters changed on the way back";
    ++tried;
  }
  EXPECT_GT(tried, 40u) << "most of the table converts here";
}

// ---------------------------------------------------------------------------------------------
// Bytes as CFStringCreateWithBytes reads them: marks, the external-representation flag, odd
// counts, NULs, and bytes that are not valid in their encoding (NULL).
struct Creation {
  const char *what;
  CFStringEncoding encoding;
  std::string bytes;
  bool external;
  std::optional<std::u16string> text;  // nullopt: NULL
};

// A refused creation is compared as the word NULL, which keeps it apart from an empty string. The
// check is not fatal, and its message carries the name, bytes and encoding of the row.
void checkCreation(const Creation &row) {
  Owned s(fromBytes(row.bytes, row.encoding, row.external));
  std::string expected = row.text ? hex(*row.text) : "NULL";
  std::string actual = s.s ? hex(units(s.s)) : "NULL";
  EXPECT_EQ(actual, expected) << row.what << ": " << hex(row.bytes) << " in 0x" << std::hex
                              << row.encoding << (row.external ? ", external" : "");
}

// The rows fix who consumes a mark. UTF-16 does so only with the flag and otherwise keeps it as
// U+FEFF; UTF-32 and UTF-8 do so with or without it; the BE and LE forms keep it even with the
// flag. Without a mark, external UTF-16 is big-endian, so 00 63 is "c", while UTF-16 that is not
// external is read in host order, so 63 00 is "c".
TEST_F(CFStringTest, MarksAndTheExternalRepresentationFlag) {
  const Creation rows[] = {
      {"UTF-16 external, big-endian mark", kCFStringEncodingUTF16, "\xFE\xFF\0c"s, true, u"c"},
      {"UTF-16 external, little-endian mark", kCFStringEncodingUTF16,
       "\xFF\xFE"
       "c\0"s,
       true, u"c"},
      {"UTF-16 external, no mark is big-endian", kCFStringEncodingUTF16, "\0c\0d"s, true, u"cd"},
      {"UTF-16 not external keeps the mark", kCFStringEncodingUTF16,
       "\xFF\xFE"
       "c\0"s,
       false, u"\uFEFFc"},
      {"UTF-16 not external is host order", kCFStringEncodingUTF16, "c\0"s, false, u"c"},
      {"UTF-16BE keeps a mark as a character", kCFStringEncodingUTF16BE, "\xFE\xFF\0c"s, true,
       u"\uFEFFc"},
      {"UTF-16LE keeps a mark as a character", kCFStringEncodingUTF16LE,
       "\xFF\xFE"
       "c\0"s,
       true, u"\uFEFFc"},
      {"UTF-32 reads a mark without the flag", kCFStringEncodingUTF32,
       "\xFF\xFE\0\0"
       "c\0\0\0"s,
       false, u"c"},
      {"UTF-32 without a mark is big-endian", kCFStringEncodingUTF32, "\0\0\0c"s, true, u"c"},
      {"UTF-32BE keeps a mark", kCFStringEncodingUTF32BE, "\0\0\xFE\xFF\0\0\0c"s, false,
       u"\uFEFFc"},
      {"UTF-8 mark skipped, flag set", kCFStringEncodingUTF8,
       "\xEF\xBB\xBF"
       "a",
       true, u"a"},
      {"UTF-8 mark skipped, flag clear", kCFStringEncodingUTF8,
       "\xEF\xBB\xBF"
       "a",
       false, u"a"},
      {"UTF-16 odd byte dropped", kCFStringEncodingUTF16, "c\0X"s, false, u"c"},
      {"UTF-16BE odd byte dropped", kCFStringEncodingUTF16BE, "\0c\0"s, false, u"c"},
      {"UTF-32 odd bytes dropped", kCFStringEncodingUTF32LE, "c\0\0\0de"s, false, u"c"},
      {"UTF-16 lone surrogate kept", kCFStringEncodingUTF16LE,
       "\x00\xD8"
       "a\0"s,
       false,
       u"\xD800"
       u"a"},
      {"no bytes is the empty string", kCFStringEncodingUTF8, "", false, u""},
      {"NUL in the middle is a character", kCFStringEncodingUTF8, "a\0b"s, false, u"a\0b"s},
      {"NUL in Latin-1", kCFStringEncodingISOLatin1, "\0\xE9"s, false, u"\0\u00E9"s},
      {"ASCII reads high bytes as Latin-1", kCFStringEncodingASCII, "caf\xE9", false, u"caf\u00E9"},
  };
  for (const Creation &row : rows) checkCreation(row);
}

// Invalid bytes refuse the whole string; no valid beginning is kept, so "ab\xC3" gives NULL and
// not "ab". Among the UTF-8 rows, C0 AF would decode to 2F, a slash that needs only one byte, ED
// A0 80 to the surrogate D800, and F4 90 80 80 to 110000, one past the last code point.
TEST_F(CFStringTest, BytesNotValidInTheirEncodingGiveNull) {
  const Creation rows[] = {
      {"UTF-8 truncated sequence", kCFStringEncodingUTF8, "ab\xC3", false, std::nullopt},
      {"UTF-8 lone continuation", kCFStringEncodingUTF8, "\x80", false, std::nullopt},
      {"UTF-8 overlong slash", kCFStringEncodingUTF8, "\xC0\xAF", false, std::nullopt},
      {"UTF-8 encoded surrogate", kCFStringEncodingUTF8, "\xED\xA0\x80", false, std::nullopt},
      {"UTF-8 beyond U+10FFFF", kCFStringEncodingUTF8, "\xF4\x90\x80\x80", false, std::nullopt},
      {"UTF-32 beyond U+10FFFF", kCFStringEncodingUTF32BE, "\0\x11\0\0"s, false, std::nullopt},
      {"Windows Latin 1 undefined byte", kCFStringEncodingWindowsLatin1, "a\x81", false,
       std::nullopt},
      {"NonLossyASCII unfinished escape", kCFStringEncodingNonLossyASCII, "\\u12", false,
       std::nullopt},
      {"NonLossyASCII high byte", kCFStringEncodingNonLossyASCII, "\xE9", false, std::nullopt},
      {"Shift JIS lead byte alone", 0x0A01, "a\x82", false, std::nullopt},
      {"an encoding no table knows", 0x0ABC, "abc", false, std::nullopt},
      {"the invalid encoding id", kCFStringEncodingInvalidId, "abc", false, std::nullopt},
  };
  for (const Creation &row : rows) checkCreation(row);
  // Arguments that describe no bytes at all are refused as well: a null pointer with a length of
  // 3, then a valid pointer with a negative length.
  EXPECT_EQ(CFStringCreateWithBytes(kCFAllocatorDefault, nullptr, 3, kCFStringEncodingUTF8, false),
            nullptr);
  EXPECT_EQ(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>("a"), -1,
                                    kCFStringEncodingUTF8, false),
            nullptr);
}

TEST_F(CFStringTest, CStringsStopAtTheFirstNul) {
  // The array holds six bytes with its own terminator, but a C string carries no length, so only
  // the two before the inner NUL are read.
  const char text[] = "ab\0cd";
  Owned s(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
  ASSERT_NE(s.s, nullptr);
  EXPECT_EQ(hex(units(s.s)), hex(u"ab"));
  // UTF-16 through a C string ends at the first zero byte, an odd count losing its last byte.
  Owned w(
      CFStringCreateWithCString(kCFAllocatorDefault, "a\0b\0"s.c_str(), kCFStringEncodingUTF16LE));
  // Still a string, not NULL: the single byte left is half a unit and is dropped, which leaves no
  // characters.
  ASSERT_NE(w.s, nullptr);
  EXPECT_EQ(hex(units(w.s)), hex(u""));
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8),
            nullptr);
  // Valid input is required here just as for counted bytes: a lead byte without its continuation
  // gives NULL.
  EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3", kCFStringEncodingUTF8), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Extraction: what fits, what has no form in the target, loss bytes, marks, NULs.
struct Extraction {
  const char *what;
  std::u16string text;
  CFStringEncoding encoding;
  // 0 means no substitute: conversion then stops at the first character without a form in the
  // encoding. Any other value is written in place of such a character.
  UInt8 lossByte;
  bool external;
  CFIndex maxLen;           // -1: no buffer, only count
  CFIndex expectConverted;  // CFStringGetBytes' result
  std::string expectBytes;  // written (or, with no buffer, only its length counts)
};

// Runs one CFStringGetBytes call over the whole text and checks the units converted, the bytes
// used and the bytes written. Units and bytes differ often: a surrogate pair replaced by one loss
// byte counts as 2 units but 1 byte.
void checkExtraction(const Extraction &row) {
  SCOPED_TRACE(row.what);
  Owned s(fromUnits(row.text));
  ASSERT_NE(s.s, nullptr);
  // Filled with 7E so that a byte written beyond the reported count shows up below. A limit of -1
  // leaves the buffer empty, and a null pointer is passed in its place.
  std::string buffer(row.maxLen > 0 ? static_cast<size_t>(row.maxLen) : 0, '\x7E');
  CFIndex used = -1;
  CFIndex converted = CFStringGetBytes(
      s.s, CFRangeMake(0, CFStringGetLength(s.s)), row.encoding, row.lossByte, row.external,
      row.maxLen < 0 ? nullptr : reinterpret_cast<UInt8 *>(buffer.data()),
      row.maxLen < 0 ? 0 : row.maxLen, &used);
  EXPECT_EQ(converted, row.expectConverted) << "units converted";
  // Fatal, because the count serves below as a length and as an index into the buffer.
  ASSERT_EQ(used, static_cast<CFIndex>(row.expectBytes.size())) << "bytes used";
  if (row.maxLen >= 0) {
    EXPECT_EQ(hex(std::string_view(buffer).substr(0, static_cast<size_t>(used))),
              hex(row.expectBytes));
    if (static_cast<size_t>(used) < buffer.size()) {
      // Looks at the first unused byte only; a row that fills its buffer completely skips this
      // check.
      EXPECT_EQ(buffer[static_cast<size_t>(used)], '\x7E') << "written past what it used";
    }
  }
}

TEST_F(CFStringTest, GetBytesStopsSubstitutesAndMarks) {
  // The limits show where conversion stops. In UTF-8, "a" and the pair need 1 + 4 = 5 bytes, so a
  // limit of 4 leaves just "a" and 1 unit. UTF-16BE needs 2 + 4 = 6, yet the same limit takes "a"
  // and the high surrogate, 2 units. Without a buffer the count is 1 + 2 + 4 = 7 bytes for 4
  // units.
  const Extraction rows[] = {
      {"ASCII stops at é", u"ab\u00E9c", kCFStringEncodingASCII, 0, false, 10, 2, "ab"},
      {"ASCII loss byte", u"ab\u00E9c", kCFStringEncodingASCII, '?', false, 10, 4, "ab?c"},
      {"Latin-1 takes é, stops at €", u"\u00E9\u20AC", kCFStringEncodingISOLatin1, 0, false, 10, 1,
       "\xE9"},
      {"a pair is one loss byte", u"a\U0001F600b", kCFStringEncodingMacRoman, '?', false, 10, 4,
       "a?b"},
      {"lone surrogate has no UTF-8",
       u"a\xD800"
       u"b",
       kCFStringEncodingUTF8, 0, false, 10, 1, "a"},
      {"lone surrogate with a loss byte",
       u"a\xD800"
       u"b",
       kCFStringEncodingUTF8, '?', false, 10, 3, "a?b"},
      {"lone surrogate stays in UTF-16", u"\xDC00", kCFStringEncodingUTF16LE, 0, false, 10, 1,
       "\x00\xDC"s},
      {"buffer full before a 2-byte character", u"a\u00E9", kCFStringEncodingUTF8, 0, false, 2, 1,
       "a"},
      {"a pair is never split in UTF-8", u"a\U0001F600", kCFStringEncodingUTF8, 0, false, 4, 1,
       "a"},
      {"UTF-16 copies units: a limit may split a pair", u"a\U0001F600", kCFStringEncodingUTF16BE, 0,
       false, 4, 2, "\0a\xD8\x3D"s},
      {"no buffer counts everything", u"a\u00E9\U0001F600", kCFStringEncodingUTF8, 0, false, -1, 4,
       "a\xC3\xA9\xF0\x9F\x98\x80"},
      {"UTF-16 external: host-order mark", u"a", kCFStringEncodingUTF16, 0, true, 10, 1,
       "\xFF\xFE"
       "a\0"s},
      {"UTF-32 external: host-order mark", u"a", kCFStringEncodingUTF32, 0, true, 10, 1,
       "\xFF\xFE\0\0"
       "a\0\0\0"s},
      {"UTF-16BE external: no mark", u"a", kCFStringEncodingUTF16BE, 0, true, 10, 1, "\0a"s},
      {"UTF-8 external: no mark", u"a", kCFStringEncodingUTF8, 0, true, 10, 1, "a"},
      {"NUL is written as a character", u"a\0b"s, kCFStringEncodingUTF8, 0, false, 10, 3, "a\0b"s},
      {"NonLossyASCII escapes", u"a\\\u00E9\u20AC\n", kCFStringEncodingNonLossyASCII, 0, false, 40,
       5, "a\\\\\\351\\u20ac\n"},
      {"unknown encoding converts nothing", u"abc", 0x0ABC, '?', false, 10, 0, ""},
  };
  for (const Extraction &row : rows) checkExtraction(row);
}

TEST_F(CFStringTest, GetBytesHonoursTheRange) {
  Owned s(fromUnits(u"hello"));
  char buffer[8] = {};
  CFIndex used = 0;
  // The range is a start and a length, not a start and an end: 1 and 3 select "ell".
  EXPECT_EQ(CFStringGetBytes(s.s, CFRangeMake(1, 3), kCFStringEncodingASCII, 0, false,
                             reinterpret_cast<UInt8 *>(buffer), sizeof buffer, &used),
            3);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(used)), "ell");
  // A start equal to the length is valid when the range is empty; it converts nothing and does not
  // raise.
  EXPECT_EQ(CFStringGetBytes(s.s, CFRangeMake(5, 0), kCFStringEncodingASCII, 0, false,
                             reinterpret_cast<UInt8 *>(buffer), sizeof buffer, &used),
            0);
  // The variable still held 3 from the call before, so 0 proves that the byte count is stored even
  // when nothing is converted.
  EXPECT_EQ(used, 0);
}

TEST_F(CFStringTest, GetCStringNeedsRoomAndRepresentableCharacters) {
  Owned accented(fromUnits(u"caf\u00E9"));
  char buffer[8];
  // The filling tells a buffer left alone, which still begins with 'x', from one emptied by a
  // failed conversion, which begins with NUL.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(CFStringGetCString(accented.s, buffer, 0, kCFStringEncodingUTF8));
  EXPECT_EQ(buffer[0], 'x') << "a size below 1 leaves the buffer untouched";
  EXPECT_FALSE(CFStringGetCString(accented.s, buffer, sizeof buffer, kCFStringEncodingASCII))
      << "no lossy substitution";
  EXPECT_EQ(buffer[0], '\0');
  // Exactly enough: four Latin-1 bytes and the terminator. The same text takes five bytes in
  // UTF-8, so there 5 fails and 6 succeeds.
  EXPECT_TRUE(CFStringGetCString(accented.s, buffer, 5, kCFStringEncodingISOLatin1));
  EXPECT_STREQ(buffer, "caf\xE9");
  EXPECT_FALSE(CFStringGetCString(accented.s, buffer, 5, kCFStringEncodingUTF8))
      << "é takes two bytes: 5 leave no room for the NUL";
  EXPECT_TRUE(CFStringGetCString(accented.s, buffer, 6, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "caf\xC3\xA9");

  Owned lone(fromUnits(u"a\xD800"));
  EXPECT_FALSE(CFStringGetCString(lone.s, buffer, sizeof buffer, kCFStringEncodingUTF8))
      << "an unpaired surrogate has no UTF-8 form";

  Owned nul(fromUnits(u"a\0b"s));
  EXPECT_EQ(CFStringGetLength(nul.s), 3);
  EXPECT_TRUE(CFStringGetCString(nul.s, buffer, sizeof buffer, kCFStringEncodingUTF8));
  // The length of 4 covers three characters and the terminator. Built without a count, the
  // std::string would end at the inner NUL and hide the "b".
  EXPECT_EQ(hex(std::string(buffer, 4)), hex("a\0b\0"s)) << "a NUL character is written as such";
  EXPECT_FALSE(CFStringGetCString(accented.s, buffer, sizeof buffer, 0x0ABC));
}

TEST_F(CFStringTest, MaximumSizeForEncoding) {
  struct Row {
    CFStringEncoding encoding;
    CFIndex length;
    CFIndex expected;
  };
  const Row rows[] = {
      {kCFStringEncodingUTF8, 10, 30},
      {kCFStringEncodingUTF16, 10, 20},
      {kCFStringEncodingUTF16LE, 10, 20},
      {kCFStringEncodingUTF32, 10, 40},
      {kCFStringEncodingMacRoman, 10, 10},
      {kCFStringEncodingASCII, 10, 10},
      {kCFStringEncodingNonLossyASCII, 2, 12},
      {kCFStringEncodingUTF8, 0, 0},
      {kCFStringEncodingUTF8, LONG_MAX / 2, kCFNotFound},
      {0x0ABC, 10, kCFNotFound},
      {kCFStringEncodingUTF8, -1, kCFNotFound},
  };
  for (const Row &row : rows)
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(row.length, row.encoding), row.expected)
        << "0x" << std::hex << row.encoding << " length " << std::dec << row.length;
  // Through ICU the bound must hold for what the converter actually writes.
  Owned japanese(fromUnits(u"\u3042\u30A2\u4E9C A"));
  // The text has five units, but in Shift JIS, 0x0A01, its three Japanese characters take two
  // bytes each, so 8 bytes are written and a bound of one byte per unit would be too small.
  for (CFStringEncoding encoding : {0x0A01u, 0x0820u, 0x0920u, 0x0632u}) {
    if (!cocoa::enc::isAvailable(encoding)) continue;
    std::optional<std::string> bytes = toBytes(japanese.s, encoding, false);
    ASSERT_TRUE(bytes) << std::hex << encoding;
    EXPECT_LE(static_cast<CFIndex>(bytes->size()),
              CFStringGetMaximumSizeForEncoding(CFStringGetLength(japanese.s), encoding))
        << std::hex << encoding << " wrote " << hex(*bytes);
  }
}

// The pointer is given only where the stored bytes already are the text in the encoding asked for.
// "plain" has the same bytes in UTF-8 and Mac Roman, but an accented letter has no ASCII form and
// UTF-16 needs other bytes. A string made at run time gives NULL even for plain ASCII text, so
// callers need CFStringGetCString to fall back on.
TEST_F(CFStringTest, CStringPtrOnlyForConstantStrings) {
  CFStringRef constant = CFSTR("plain");
  EXPECT_STREQ(CFStringGetCStringPtr(constant, kCFStringEncodingUTF8), "plain");
  EXPECT_STREQ(CFStringGetCStringPtr(constant, kCFStringEncodingMacRoman), "plain");
  EXPECT_EQ(CFStringGetCStringPtr(CFSTR("caf\xC3\xA9"), kCFStringEncodingASCII), nullptr);
  EXPECT_EQ(CFStringGetCStringPtr(constant, kCFStringEncodingUTF16), nullptr);
  Owned made(fromUnits(u"plain"));
  EXPECT_EQ(CFStringGetCStringPtr(made.s, kCFStringEncodingUTF8), nullptr);
}

// ---------------------------------------------------------------------------------------------
id raisedBy(const std::function<void()> &body) {
  // Only Objective-C exceptions are caught; any other C++ exception passes through and fails the
  // test.
  try {
    body();
  } catch (const objc_thrown_exception &thrown) {
    // Keeps the exception object alive after the handler is left and returns it without ownership,
    // so callers do not release it.
    return objc_autorelease(objc_retain(thrown.exception));
  }
  // Nil says that the body ran to its end, which the callers' ASSERT_NE turns into a failure.
  return nil;
}

TEST_F(CFStringTest, BadRangesAndNonStringsRaise) {
  Owned s(fromUnits(u"abc"));
  UniChar out[4] = {};
  // A range that ends exactly at the end, 1 + 2 = 3, is valid. The next one, 2 + 2 = 4, goes one
  // past it and raises.
  CFStringGetCharacters(s.s, CFRangeMake(1, 2), out);
  EXPECT_EQ(hex(std::u16string_view(reinterpret_cast<char16_t *>(out), 2)), hex(u"bc"));
  id range = raisedBy([&] { CFStringGetCharacters(s.s, CFRangeMake(2, 2), out); });
  ASSERT_NE(range, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(range, sel("name"))), "NSRangeException");
  id bytes = raisedBy([&] {
    // The range is checked even when there is no buffer and nothing would be written.
    CFStringGetBytes(s.s, CFRangeMake(-1, 1), kCFStringEncodingUTF8, 0, false, nullptr, 0, nullptr);
  });
  ASSERT_NE(bytes, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(bytes, sel("name"))), "NSRangeException");

  id array = cocoa::send<id>(cls("NSArray"), sel("array"));
  // The cast only satisfies the compiler. The object is still an array, and the reason checked
  // below shows that the call fails as a message the array does not answer.
  id notString = raisedBy([&] { CFStringGetLength(reinterpret_cast<CFStringRef>(array)); });
  ASSERT_NE(notString, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(notString, sel("name"))), "NSInvalidArgumentException");
  EXPECT_NE(utf8(cocoa::send<id>(notString, sel("reason"))).find("unrecognized selector"),
            std::string::npos);
}

TEST_F(CFStringTest, RetainAndReleaseBalance) {
  // Held as a bare pointer and not in an Owned, because the test makes each release itself and a
  // further one at scope exit would be too many.
  CFStringRef s = fromBytes("abc", kCFStringEncodingUTF8, false);
  ASSERT_NE(s, nullptr);
  // An absolute count, so it holds only if no other string of this class is alive when the test
  // gets here.
  EXPECT_EQ(cocoa::testing::live_objects("__NSCFString"), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);
  EXPECT_EQ(cocoa::testing::live_objects("__NSCFString"), 0) << "the last release frees it";
  EXPECT_EQ(fromBytes("\xC3", kCFStringEncodingUTF8, false), nullptr);
  EXPECT_EQ(cocoa::testing::live_objects("__NSCFString"), 0) << "a refused creation leaks nothing";
}

TEST_F(CFStringTest, NullStringIsFatal) {
  // The call runs in a child process, so its abort does not end the test run. The text is a
  // regular expression matched against the child's stderr, which is why the parentheses are
  // escaped.
  EXPECT_DEATH(CFStringGetLength(nullptr), "CFStringGetLength\\(\\) called with NULL");
}

}  // namespace
