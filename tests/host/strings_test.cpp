// Host strings in every encoding: conversion, string-data records, contents and LenB, CF strings
// made from host strings, raw bytes and codes no table knows, and the balance of strings,
// records and CF objects. Each table goes through one checker printing expected and actual.
#include <cstring>
#include <optional>
#include <string>

#include "cocoa/corefoundation.h"
#include "cocoa/testing.h"
#include "hex_text.h"
#include "host_fixture.h"
#include "xhost/variant.h"

namespace hosttest {
namespace {

using namespace std::string_literals;
using xhost::String;

using test_text::hex;
// An exact match for std::string is needed here: a std::string converts equally well to
// std::string_view and to the std::optional of the next overload, so without this one a plain
// hex(s.bytes()) would be ambiguous.
std::string hex(const std::string &bytes) {
  return hex(std::string_view(bytes));
}
// A missing answer becomes the word "nil", so a refused conversion and a conversion to no bytes
// compare as different, and a failure prints which of the two came back.
std::string hex(const std::optional<std::string> &bytes) {
  return bytes ? hex(std::string_view(*bytes)) : "nil";
}
// The buffer holds the longest result, "0x" with eight digits and the NUL, which is 11 characters.
// Leading zeros are not printed: 0x0201 shows as 0x201.
std::string code(uint32_t encoding) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", encoding);
  return buf;
}

// The UTF-16 units of a CF string, as bytes in host order, or "nil".
std::string cfText(const void *cf) {
  if (!cf) return "nil";
  auto s = static_cast<CFStringRef>(cf);
  // The length counts UTF-16 units, not characters, so U+1F600 takes two places. The buffer has to
  // be full size before CFStringGetCharacters writes into it.
  std::u16string units(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)),
                        reinterpret_cast<UniChar *>(units.data()));
  return hex(std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size()));
}
// Gives the expected literal the same form as cfText, two bytes per unit in memory order, so the
// two results can be compared as text on a machine of either byte order.
std::string unitsHex(std::u16string_view units) {
  return hex(std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size()));
}

// Every test also ends with no CF object left alive that the test made.
class StringsTest : public HostTest {
 public:
  // REALConvertString's answer, read and released.
  std::optional<std::string> converted(const String &s, uint32_t encoding) {
    // The call hands over a reference. The adopting handle adds none, which the count of 1 below
    // confirms, and releases it on return, after the bytes have been copied out.
    REALstring out = api.REALConvertString(s.get(), encoding);
    if (!out) return std::nullopt;
    String held = String::adopt(out);
    EXPECT_EQ(held.encoding(), encoding) << "the converted string carries the new code";
    EXPECT_EQ(held.refCount(), 1) << "the caller's one reference";
    return held.bytes();
  }
  // REALGetStringData's answer, read and disposed.
  std::optional<std::string> stringData(const String &s, uint32_t encoding) {
    REALstringData record;
    // Filling the record with junk first makes the checks below meaningful: a null pointer and a
    // zero length after a failed call can then only have been written by the call.
    std::memset(&record, 0xAB, sizeof record);
    if (!api.REALGetStringData(s.get(), encoding, &record)) {
      EXPECT_EQ(record.data, nullptr) << "a failed call leaves the record cleared";
      EXPECT_EQ(record.length, 0);
      return std::nullopt;
    }
    // The count is for the whole host, so this helper must not be called while a test holds
    // another record; the count would then be 2 here and 1 after disposing.
    EXPECT_EQ(host().heldStringData(), 1) << "the host holds the record's bytes";
    EXPECT_EQ(record.encoding, encoding);
    // The copy has to come before the dispose call, which clears the record and gives up its
    // bytes.
    std::string bytes(static_cast<const char *>(record.data), static_cast<size_t>(record.length));
    // Four NULs cover the widest unit, that of UTF-32. They lie beyond record.length, which counts
    // the text's bytes alone.
    EXPECT_EQ(std::memcmp(static_cast<const char *>(record.data) + record.length, "\0\0\0\0", 4), 0)
        << "the bytes are NUL-terminated for any unit width";
    api.REALDisposeStringData(&record);
    EXPECT_EQ(record.data, nullptr) << "disposing clears the record";
    EXPECT_EQ(host().heldStringData(), 0);
    return bytes;
  }
  // The host's CF string of s (both entries), as units; released.
  std::string cfUnits(const String &s) {
    // Each call gives a reference that this helper must release. Both are made before the retain
    // count is read, so one object retained for both calls would show a count of 2.
    const void *copied = api.REALCopyStringCFString(s.get(), 0);
    const void *got = api.REALGetStringCFString(s.get(), 0);
    // A null answer turns into "nil", so this comparison also catches one operation answering a
    // string where the other answers none.
    std::string a = cfText(copied), b = cfText(got);
    EXPECT_EQ(a, b) << "both operations of the one entry answer the same text";
    if (copied) {
      EXPECT_EQ(CFGetRetainCount(copied), 1) << "the caller owns the CF string";
      CFRelease(copied);
    }
    if (got) CFRelease(got);
    return a;
  }
  // The byte view the plugin reads: contents and LenB.
  std::string contents(const String &s) {
    // The pointer is borrowed from the string: nothing is released here, and the bytes are copied
    // out while s is still held.
    const char *data = api.REALGetStringContents(s.get());
    auto lenB = reinterpret_cast<REALLenBFn>(
        api.REALLoadFrameworkMethod(nullptr, "LenB( s as string ) as integer"));
    if (!lenB) {
      ADD_FAILURE() << "no LenB";
      return {};
    }
    // Null contents are right for a string without bytes, as nil has. With any other length the
    // returned sentence matches no expected bytes, so the caller's comparison fails and prints it.
    if (!data) return lenB(s.get()) == 0 ? "" : "null data with a length";
    EXPECT_EQ(data[lenB(s.get())], '\0') << "the host's own bytes end in a NUL";
    return std::string(data, static_cast<size_t>(lenB(s.get())));
  }

 protected:
  // The baseline is taken after the base fixture is set up, and compared after the base fixture is
  // torn down. CF objects made during the base setup therefore do not count against the test, nor
  // do those that the base teardown releases.
  void SetUp() override {
    HostTest::SetUp();
    cocoa_ = cocoa::testing::live_baseline();
  }
  void TearDown() override {
    HostTest::TearDown();
    EXPECT_EQ(cocoa::testing::alive_beyond(cocoa_), std::vector<std::string>{})
        << "CF objects left alive by the test";
  }

 private:
  cocoa::testing::Baseline cocoa_;
};

// ---------------------------------------------------------------------------------------------
// A text in each encoding the plugin meets: its bytes there, the same text in UTF-8 and in
// UTF-16. Every way the host reads the string must agree, and UTF-8 must come back to the bytes.
struct EncodedText {
  // Rows with U+0000 in bytes need the s suffix on the literal, because a plain literal would end
  // at its first NUL. The text must not be empty, since the host answers nil for an empty text and
  // the round trip would fail.
  const char *what;
  uint32_t encoding;
  std::string bytes;
  std::string utf8;
  std::u16string utf16;
};

// Checks one row in both directions: from the row's bytes to UTF-8 and UTF-16 by each reading
// route, then from UTF-8 back to the same bytes. It is a free function, so the fixture helpers it
// calls have to be public.
void checkEncodedText(StringsTest &t, const EncodedText &row) {
  SCOPED_TRACE(std::string(row.what) + " " + code(row.encoding));
  String s(row.bytes, row.encoding);
  EXPECT_EQ(s.encoding(), row.encoding);
  EXPECT_EQ(hex(t.contents(s)), hex(row.bytes)) << "contents and LenB";
  EXPECT_EQ(hex(t.converted(s, xhost::kEncodingUTF8)), hex(row.utf8)) << "REALConvertString";
  EXPECT_EQ(hex(t.stringData(s, xhost::kEncodingUTF8)), hex(row.utf8)) << "REALGetStringData";
  EXPECT_EQ(hex(s.text()), hex(row.utf8)) << "xhost::String::text";
  EXPECT_EQ(t.cfUnits(s), unitsHex(row.utf16)) << "REALGetStringCFString";
  String back(row.utf8, xhost::kEncodingUTF8);
  EXPECT_EQ(hex(t.converted(back, row.encoding)), hex(row.bytes)) << "UTF-8 back to the encoding";
  EXPECT_EQ(hex(t.stringData(back, row.encoding)), hex(row.bytes)) << "string data back";
  // fromText throws when a text has no form in the encoding, so a row that cannot be encoded ends
  // the test here with an exception instead of a mismatch.
  EXPECT_EQ(hex(String::fromText(row.utf8, row.encoding).bytes()), hex(row.bytes));
}

// The rows for host-order UTF-16 and marked UTF-32 are written for a little-endian machine.
// U+1F600 is the pair D83D DE00, stored as 3D D8 00 DE. In the marked UTF-32 row the leading FF FE
// 00 00 is consumed on reading, so it is absent from the UTF-8 and UTF-16 columns, and it is
// written again on the way back.
TEST_F(StringsTest, EveryEncodingRoundTripsThroughHostStrings) {
  const EncodedText rows[] = {
      {"Mac Roman", 0x0000, "caf\x8E \xA5", "caf\xC3\xA9 \xE2\x80\xA2", u"caf\u00E9 \u2022"},
      {"ISO Latin 1", 0x0201, "caf\xE9 \xFF", "caf\xC3\xA9 \xC3\xBF", u"caf\u00E9 \u00FF"},
      {"Windows Latin 1", 0x0500, "\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9", u"\u20AC caf\u00E9"},
      {"ASCII", 0x0600, "plain ~", "plain ~", u"plain ~"},
      {"UTF-8", 0x08000100, "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80",
       u"caf\u00E9 \U0001F600"},
      {"UTF-16, host order", 0x0100, "c\0\xE9\0\x3D\xD8\x00\xDE"s, "c\xC3\xA9\xF0\x9F\x98\x80",
       u"c\u00E9\U0001F600"},
      {"UTF-32, with its mark", 0x0C000100,
       "\xFF\xFE\0\0"
       "c\0\0\0"
       "\x00\xF6\x01\x00"s,
       "c\xF0\x9F\x98\x80", u"c\U0001F600"},
      {"UTF-16BE", 0x10000100, "\0c\0\xE9"s, "c\xC3\xA9", u"c\u00E9"},
      {"UTF-16LE", 0x14000100, "c\0\xE9\0"s, "c\xC3\xA9", u"c\u00E9"},
      {"UTF-32BE", 0x18000100, "\0\0\0c\0\x01\xF6\x00"s, "c\xF0\x9F\x98\x80", u"c\U0001F600"},
      {"UTF-32LE", 0x1C000100, "c\0\0\0"s, "c", u"c"},
      {"Shift JIS", 0x0A01, "\x82\xA0 A", "\xE3\x81\x82 A", u"\u3042 A"},
  };
  for (const EncodedText &row : rows) checkEncodedText(*this, row);
}

// ---------------------------------------------------------------------------------------------
// Strings whose bytes are not what their code says, or that no conversion can carry: each row
// gives what UTF-8 conversion, string data and the CF string must answer (nullopt: nil / false).
struct Awkward {
  // The two answers are kept apart because either can exist without the other. A lone surrogate
  // has a CF string but no UTF-8 form, while raw bytes that happen to be valid UTF-8 convert but
  // have no CF string.
  const char *what;
  uint32_t encoding;
  std::string bytes;
  std::optional<std::string> utf8;   // REALConvertString / REALGetStringData to UTF-8
  std::optional<std::u16string> cf;  // REALGetStringCFString
};

// There is no check back to the original bytes, unlike in checkEncodedText, because some of these
// conversions lose data: a trailing odd byte is dropped and cannot return.
void checkAwkward(StringsTest &t, const Awkward &row) {
  SCOPED_TRACE(std::string(row.what) + " " + code(row.encoding));
  String s(row.bytes, row.encoding);
  EXPECT_EQ(hex(t.contents(s)), hex(row.bytes)) << "the bytes are kept as given";
  EXPECT_EQ(hex(t.converted(s, xhost::kEncodingUTF8)), hex(row.utf8)) << "REALConvertString";
  EXPECT_EQ(hex(t.stringData(s, xhost::kEncodingUTF8)), hex(row.utf8)) << "REALGetStringData";
  EXPECT_EQ(t.cfUnits(s), row.cf ? unitsHex(*row.cf) : "nil") << "REALGetStringCFString";
}

TEST_F(StringsTest, InvalidBytesSurrogatesOddCountsAndNuls) {
  const Awkward rows[] = {
      {"invalid UTF-8 tagged UTF-8", 0x08000100, "ab\xC3", std::nullopt, std::nullopt},
      {"UTF-8 encoded surrogate", 0x08000100, "\xED\xA0\x80", std::nullopt, std::nullopt},
      {"lone lead surrogate in UTF-16", 0x0100, "a\0\x00\xD8"s, std::nullopt, u"a\xD800"},
      {"lone trail surrogate in UTF-16BE", 0x10000100, "\xDC\x00"s, std::nullopt, u"\xDC00"},
      {"odd byte count in UTF-16", 0x0100, "a\0b\0c"s, "ab", u"ab"},
      {"odd byte count in UTF-16BE", 0x10000100, "\0a\0"s, "a", u"a"},
      {"U+0000 in the middle, UTF-8", 0x08000100, "a\0b"s, "a\0b"s, u"a\0b"s},
      {"U+0000 in the middle, UTF-16", 0x0100, "a\0\0\0b\0"s, "a\0b"s, u"a\0b"s},
      {"U+0000 in the middle, Latin 1", 0x0201, "\xE9\0\xE9"s, "\xC3\xA9\0\xC3\xA9"s,
       u"\u00E9\0\u00E9"s},
      {"UTF-16 mark kept in host order", 0x0100,
       "\xFF\xFE"
       "a\0"s,
       "\xEF\xBB\xBF"
       "a",
       u"\uFEFFa"},
      {"Windows Latin 1 undefined byte", 0x0500, "a\x81", std::nullopt, std::nullopt},
      {"UTF-32 beyond U+10FFFF", 0x18000100, "\0\x11\0\0"s, std::nullopt, std::nullopt},
      {"a code no table knows", 0x0ABC, "abc", std::nullopt, std::nullopt},
      {"raw bytes: valid UTF-8 kept as they are", 0xFFFF, "caf\xC3\xA9", "caf\xC3\xA9",
       std::nullopt},
      {"raw bytes that are no UTF-8", 0xFFFF, "caf\xE9", std::nullopt, std::nullopt},
  };
  for (const Awkward &row : rows) checkAwkward(*this, row);
}

TEST_F(StringsTest, ConversionsThatHaveNoFormFail) {
  // The input is UTF-8 in each row, and bytes is what the target encoding must hold, or nullopt
  // where the conversion must fail as a whole instead of substituting a character.
  struct Row {
    const char *what;
    std::string utf8;
    uint32_t target;
    std::optional<std::string> bytes;
  };
  // Of the two Unicode targets only UTF-32 gets a mark: "a" becomes eight bytes, FF FE 00 00 and
  // then 61 00 00 00, while UTF-16 starts directly with its first unit.
  const Row rows[] = {
      {"euro has no Latin 1 form", "\xE2\x82\xAC", 0x0201, std::nullopt},
      {"euro in Windows Latin 1", "\xE2\x82\xAC", 0x0500, "\x80"},
      {"é has no ASCII form", "caf\xC3\xA9", 0x0600, std::nullopt},
      {"a pair has no Mac Roman form", "\xF0\x9F\x98\x80", 0x0000, std::nullopt},
      {"to raw bytes keeps them", "caf\xC3\xA9", 0xFFFF, "caf\xC3\xA9"},
      {"to a code no table knows", "abc", 0x0ABC, std::nullopt},
      {"to UTF-16, host order without a mark", "a\xC3\xA9", 0x0100, "a\0\xE9\0"s},
      {"to UTF-32 with a host-order mark", "a", 0x0C000100,
       "\xFF\xFE\0\0"
       "a\0\0\0"s},
  };
  for (const Row &row : rows) {
    String s(row.utf8, xhost::kEncodingUTF8);
    EXPECT_EQ(hex(converted(s, row.target)), hex(row.bytes)) << row.what;
    EXPECT_EQ(hex(stringData(s, row.target)), hex(row.bytes)) << row.what;
    EXPECT_EQ(hex(s.text(row.target)), hex(row.bytes)) << row.what;
  }
  // The two calls fail for different reasons: the euro is valid text without a Latin 1 form,
  // whereas C3 alone is a cut-off UTF-8 sequence and no text at all. Both throw, where the
  // plugin's calls answer nil or false.
  EXPECT_THROW(String::fromText("\xE2\x82\xAC", 0x0201), xhost::CallError);
  EXPECT_THROW(String::fromText("\xC3", 0x0201), xhost::CallError);
}

// ---------------------------------------------------------------------------------------------
// Nil is the host's empty string: a string the host makes of an empty text is nil, also where
// the new encoding would carry a byte-order mark. A string of no bytes is made only on purpose:
// REALBuildString and REALBuildStringWithEncoding of no bytes, and xhost::String("").
TEST_F(StringsTest, TheEmptyTextTheHostMakesIsNil) {
  struct Row {
    const char *what;
    uint32_t encoding;
    std::string bytes;
  };
  // A mark by itself counts as no text in UTF-8 and marked UTF-32, so the last two rows have bytes
  // and still must convert to nil.
  const Row rows[] = {
      {"no bytes, UTF-8", xhost::kEncodingUTF8, ""},
      {"no bytes, UTF-16", xhost::kEncodingUTF16, ""},
      {"no bytes, Latin 1", xhost::kEncodingISOLatin1, ""},
      {"a UTF-8 mark alone", xhost::kEncodingUTF8, "\xEF\xBB\xBF"},
      {"a UTF-32 mark alone", xhost::kEncodingUTF32, "\xFF\xFE\0\0"s},
  };
  // UTF-32 matters most here. The conversion writes a mark for it, so an empty text that was not
  // caught would come back as a string of four bytes instead of nil.
  const uint32_t targets[] = {xhost::kEncodingUTF8, xhost::kEncodingUTF16, xhost::kEncodingUTF32,
                              xhost::kEncodingUTF16BE, xhost::kEncodingASCII};
  for (const Row &row : rows) {
    String s(row.bytes, row.encoding);
    // Without this check a nil input would also give nil from the conversions below, and the row
    // would pass without testing anything.
    ASSERT_TRUE(s) << row.what << ": made on purpose";
    for (uint32_t target : targets)
      EXPECT_EQ(hex(converted(s, target)), "nil") << row.what << " to " << code(target);
    // Storing the string in a Variant follows the same rule: a string that is not nil goes in, and
    // nil comes out when its text is empty.
    xhost::Object box = xhost::newVariant(s);
    EXPECT_EQ(api.REALGetVariantString(box.get()), nullptr) << row.what << " in a Variant";
  }
  for (uint32_t target : targets)
    EXPECT_FALSE(String::fromText("", target)) << "fromText to " << code(target);

  // The length argument decides, not the text: with a length of 0 the "x" is ignored, and the
  // result is a real string of no bytes.
  String built = String::adopt(api.REALBuildString("x", 0));
  String tagged = String::adopt(api.REALBuildStringWithEncoding("x", 0, xhost::kEncodingUTF8));
  String handle("", xhost::kEncodingUTF8);
  for (const String *none : {&built, &tagged, &handle}) {
    ASSERT_TRUE(*none) << "no bytes asked for: a string of no bytes";
    EXPECT_EQ(contents(*none), "");
  }
}

// ---------------------------------------------------------------------------------------------
TEST_F(StringsTest, SetStringEncodingRetagsWithoutConverting) {
  // REALBuildString takes no encoding and tags its result as raw bytes. The later steps change the
  // tag on this same string, so the byte E9 reads first as é and then as È, whose UTF-8 form is C3
  // 88.
  REALstring raw = api.REALBuildString("caf\xE9", 4);
  ASSERT_NE(raw, nullptr);
  String s = String::adopt(raw);
  EXPECT_EQ(s.encoding(), xhost::kEncodingRawBytes);
  EXPECT_EQ(cfUnits(s), "nil") << "the host supplies no CF string for raw bytes";
  api.REALSetStringEncoding(s.get(), xhost::kEncodingISOLatin1);
  EXPECT_EQ(s.encoding(), xhost::kEncodingISOLatin1);
  EXPECT_EQ(hex(s.bytes()), hex("caf\xE9"s));
  EXPECT_EQ(cfUnits(s), unitsHex(u"caf\u00E9"));
  api.REALSetStringEncoding(s.get(), xhost::kEncodingMacRoman);
  EXPECT_EQ(hex(converted(s, xhost::kEncodingUTF8)), hex("caf\xC3\x88"s))
      << "0xE9 is È in Mac Roman";
  api.REALSetStringEncoding(nullptr, xhost::kEncodingUTF8);  // nothing happens
}

TEST_F(StringsTest, SameCodeAndNilAnswers) {
  // Converting to the same code is not simply a copy. An unknown code has nothing to check against
  // and its bytes pass through, but for a known code the bytes must be valid, so "ab" followed by
  // a lone C3 is refused.
  String odd("\x01\x02", 0x0ABC);
  EXPECT_EQ(hex(converted(odd, 0x0ABC)), hex("\x01\x02"s))
      << "a code no table knows converts to itself only, as a copy";
  String bad("ab\xC3", xhost::kEncodingUTF8);
  EXPECT_EQ(hex(converted(bad, xhost::kEncodingUTF8)), "nil")
      << "bytes not valid in a known code are no text, even for the same code";
  String latin("caf\xE9", xhost::kEncodingISOLatin1);
  EXPECT_EQ(hex(converted(latin, xhost::kEncodingISOLatin1)), hex("caf\xE9"s));
  // The count is taken before the nil calls and compared after them, so a string made and released
  // again in between would still show.
  const int64_t made = host().stringsMade();
  EXPECT_EQ(api.REALConvertString(nullptr, xhost::kEncodingUTF8), nullptr);
  EXPECT_EQ(api.REALGetStringContents(nullptr), nullptr);
  EXPECT_EQ(api.REALGetStringCFString(nullptr, 0), nullptr);
  // Nil differs between the calls: REALConvertString answers nil for it, while REALGetStringData
  // succeeds with a record of zero length, which has to be disposed like any other.
  EXPECT_EQ(hex(stringData(String(), xhost::kEncodingUTF8)), hex(""s)) << "nil is the empty text";
  // With no record to fill in, the call answers 0 and leaves nothing held.
  EXPECT_EQ(api.REALGetStringData(nullptr, xhost::kEncodingUTF8, nullptr), 0);
  EXPECT_EQ(hex(String().text()), hex(""s));
  EXPECT_EQ(contents(String()), "");
  EXPECT_EQ(host().stringsMade(), made) << "nil makes no string";
}

// ---------------------------------------------------------------------------------------------
TEST_F(StringsTest, HeldStringDataCountsInTheBalance) {
  String s("caf\xE9", xhost::kEncodingISOLatin1);
  REALstringData a{}, b{};
  ASSERT_TRUE(api.REALGetStringData(s.get(), xhost::kEncodingUTF8, &a));
  ASSERT_TRUE(api.REALGetStringData(s.get(), xhost::kEncodingUTF16, &b));
  EXPECT_NE(a.data, b.data) << "each record has its own bytes";
  // The length is in bytes: the four characters of "café" are four UTF-16 units, hence 8.
  EXPECT_EQ(b.length, 8);
  xhost::Balance balance = host().balance();
  EXPECT_EQ(balance.stringData, 2);
  EXPECT_FALSE(balance.clean());
  EXPECT_EQ(balance.text(), "2 string-data records");
  // The handle is dropped while both records are still held, so the next check reads bytes that
  // the record itself must keep alive. Reading them as a C string relies on the terminating NULs.
  s.reset();
  EXPECT_EQ(std::string(static_cast<const char *>(a.data)), "caf\xC3\xA9")
      << "the record outlives its string";
  api.REALDisposeStringData(&a);
  EXPECT_EQ(host().balance().text(), "1 string-data record");
  api.REALDisposeStringData(&b);
  EXPECT_TRUE(host().balance().clean());
  api.REALDisposeStringData(nullptr);  // nothing happens
}

TEST_F(StringsTest, DisposingARecordTwiceStopsTheRun) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a fork, so the setup below is repeated there before the fatal call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  String s("abc", xhost::kEncodingUTF8);
  REALstringData record{};
  ASSERT_TRUE(api.REALGetStringData(s.get(), xhost::kEncodingUTF8, &record));
  // Disposing clears the record passed in, so a second call with it would no longer carry the
  // address. The copy keeps the old pointer, which lets the host see that those bytes are already
  // gone. A record that never held data is a separate case with its own message.
  REALstringData copy = record;
  api.REALDisposeStringData(&record);
  EXPECT_DEATH(api.REALDisposeStringData(&copy),
               "REALDisposeStringData of a record .* disposed twice");
  REALstringData never{};
  EXPECT_DEATH(api.REALDisposeStringData(&never), "holds no string data");
}

TEST_F(StringsTest, LenBIsFoundByDeclarationInTheGlobalModuleOnly) {
  struct Row {
    const char *module;
    const char *declaration;
    bool found;
  };
  // Case, spacing and the parameter's name do not matter, as the second row shows. The method
  // name, the parameter type and the return type must match, and the module must be null. A
  // cut-off or null declaration is answered with null.
  const Row rows[] = {
      {nullptr, "LenB( s as string ) as integer", true},
      {nullptr, "lenb(text As String) As Integer", true},
      {nullptr, "LenB(s as string)", false},
      {nullptr, "LenB(s as integer) as integer", false},
      {nullptr, "Len( s as string ) as integer", false},
      {"Strings", "LenB( s as string ) as integer", false},
      {nullptr, nullptr, false},
      {nullptr, "LenB(", false},
  };
  // The é takes two bytes, so the text has four characters and five bytes; the expected 5 shows
  // that LenB counts bytes.
  String s("caf\xC3\xA9", xhost::kEncodingUTF8);
  for (const Row &row : rows) {
    void *method = api.REALLoadFrameworkMethod(row.module, row.declaration);
    EXPECT_EQ(method != nullptr, row.found) << (row.module ? row.module : "(global)") << " / "
                                            << (row.declaration ? row.declaration : "(null)");
    if (method) {
      EXPECT_EQ(reinterpret_cast<REALLenBFn>(method)(s.get()), 5);
      EXPECT_EQ(reinterpret_cast<REALLenBFn>(method)(nullptr), 0);
    }
  }
}

// The other tests call these entries without a null check, so a missing one would crash them. Here
// it is reported by name.
TEST_F(StringsTest, EveryStringEntryResolves) {
  EXPECT_NE(api.REALSetStringEncoding, nullptr);
  EXPECT_NE(api.REALConvertString, nullptr);
  EXPECT_NE(api.REALGetStringData, nullptr);
  EXPECT_NE(api.REALDisposeStringData, nullptr);
  EXPECT_NE(api.REALGetStringContents, nullptr);
  EXPECT_NE(api.REALLoadFrameworkMethod, nullptr);
  EXPECT_EQ(reinterpret_cast<void *>(api.REALCopyStringCFString),
            reinterpret_cast<void *>(api.REALGetStringCFString))
      << "one entry, \"REALGetStringCFString\", for both operations";
  EXPECT_TRUE(host().unknownEntries().empty());
}

// A host set up to supply no CF strings answers nil for every string, so the plugin builds its
// own from the bytes.
class NoCFStringsTest : public StringsTest {
 protected:
  // Deriving from StringsTest keeps its helpers and its check for CF objects left alive, with this
  // one setting changed.
  void configure(xhost::Config &config) override { config.supplyCFStrings = false; }
};

TEST_F(NoCFStringsTest, EveryStringAnswersNil) {
  // The same two bytes are tagged three ways. As UTF-16 in little-endian order, 61 62 is the
  // single unit 6261, whose UTF-8 form is E6 89 A1; under the other two codes the text is "ab".
  for (uint32_t encoding : {0x08000100u, 0x0600u, 0x0100u}) {
    String s("ab", encoding);
    EXPECT_EQ(cfUnits(s), "nil") << code(encoding);
    EXPECT_EQ(hex(s.text()), encoding == 0x0100u ? hex("\xE6\x89\xA1"s) : hex("ab"s))
        << "the rest of the string facility still converts";
  }
}

}  // namespace
}  // namespace hosttest
