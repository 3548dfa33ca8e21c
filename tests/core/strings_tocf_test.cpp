// strings_tocf_test.cpp: RBString2CFString: raw bytes read as Mac Roman without asking the host,
// the host's own CF strings before and after 2012.0, the strings built from the bytes when the
// host supplies none, and hosts lacking the operations it reads bytes with.
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "plugin/diagnostics.h"
#include "strings_fixture.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;
using std::string_literals::operator""s;

// Counts the plugin's calls of the one host entry behind REALCopyStringCFString and
// REALGetStringCFString, forwarding them to the host.
int gCFStringCalls = 0;
const void *CountingGetStringCFString(REALstring s, uint32_t x) {
  ++gCFStringCalls;
  return reinterpret_cast<const void *(*)(REALstring, uint32_t)>(
      HostResolve("REALGetStringCFString"))(s, x);
}

struct ToCFCase {
  const char *what;
  std::string bytes;
  uint32_t encoding;
  std::optional<std::u16string> expect;  // nullopt: nil
  Lines fallbackLog;                     // traced when the plugin reads the bytes itself
};

std::vector<ToCFCase> Cases() {
  const Lines none;
  return {
      {"UTF-8", "h\xC3\xA9 \xE2\x82\xAC", 0x08000100, u"h\u00e9 \u20ac", none},
      {"UTF-8 mark is skipped",
       "\xEF\xBB\xBF"
       "ab",
       0x08000100, u"ab", none},
      {"UTF-8 with U+0000", "a\0b"s, 0x08000100, u"a\0b"s, none},
      {"invalid UTF-8 has no text", "\xC3\x28", 0x08000100, std::nullopt, none},
      {"empty UTF-8 is the empty string", "", 0x08000100, u"", none},
      {"Latin-1", "caf\xE9", 0x0201, u"caf\u00e9", none},
      {"Mac Roman", "\x8E\xA5", 0x0000, u"\u00e9\u2022", none},
      {"Windows Latin-1", "\x80", 0x0500, u"\u20ac", none},
      {"Windows Latin-1 undefined byte", "\x81", 0x0500, std::nullopt, none},
      {"ASCII with a high byte reads as Latin-1",
       "\xE9",
       0x0600,
       u"\u00e9",
       {"ZVK Debug: other encoding 1536"}},
      {"UTF-16 of 5 bytes is 2 characters", "a\0b\0c"s, 0x0100, u"ab", none},
      {"UTF-16 keeps a lone surrogate", "a\0\x00\xD8"s, 0x0100, u"a\xd800", none},
      {"UTF-16 big-endian", "\0a\0b"s, 0x10000100, u"ab", {"ZVK Debug: other encoding 268435712"}},
      {"UTF-32 without a mark is big-endian", "\0\0\0a"s, 0x0C000100, u"a", none},
      {"Shift-JIS by its code", "\x82\xA0", 0x0A01, u"\u3042", {"ZVK Debug: other encoding 2561"}},
      {"a code no table knows", "ab", 0x0ABC, std::nullopt, {"ZVK Debug: other encoding 2748"}},
  };
}

struct HostKind {
  const char *name;
  double version;
  bool suppliesCF;
  int callsWhenNil;  // entry calls when the host answers no CF string: Copy, then Get from 2012
};

void PrintTo(const HostKind &kind, std::ostream *out) {
  *out << kind.name;
}

class ToCFPerHost : public StringsTest, public ::testing::WithParamInterface<HostKind> {};

TEST_P(ToCFPerHost, EveryEncoding) {
  const HostKind &kind = GetParam();
  config.supplyCFStrings = kind.suppliesCF;
  Override("REALGetStringCFString", reinterpret_cast<void *>(&CountingGetStringCFString));
  Start(kind.version);
  DebuggingEnabled = true;
  for (const ToCFCase &c : Cases()) {
    SCOPED_TRACE(c.what);
    xhost::String s(c.bytes, c.encoding);
    gCFStringCalls = 0;
    TakeLog();
    CFHolder cf(RBString2CFString(s.get()));
    EXPECT_EQ(Show(UnitsOf(cf.get())), Show(c.expect));
    // A host that supplies CF strings has one for every text; its answer ends the search and
    // the plugin reads no bytes.
    const bool hostAnswers = kind.suppliesCF && c.expect.has_value();
    EXPECT_EQ(gCFStringCalls, hostAnswers ? 1 : kind.callsWhenNil);
    EXPECT_EQ(TakeLog(), hostAnswers ? Lines{} : c.fallbackLog);
    if (cf) {
      EXPECT_EQ(CFGetRetainCount(cf.get()), 1) << "the result is the caller's, +1";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ToCFPerHost,
                         ::testing::Values(HostKind{"Before2012WithCF", 2011.0, true, 1},
                                           HostKind{"From2012WithCF", 2019.0, true, 2},
                                           HostKind{"Before2012WithoutCF", 2011.0, false, 1},
                                           HostKind{"From2012WithoutCF", 2019.0, false, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StringsTest, RawBytesAreMacRomanAndTheHostIsNotAsked) {
  Override("REALGetStringCFString", reinterpret_cast<void *>(&CountingGetStringCFString));
  Start(2019.0);
  struct Raw {
    std::string bytes;
    std::u16string expect;
  };
  for (const Raw &r : {Raw{"\xA5", u"\u2022"}, Raw{"abc", u"abc"}, Raw{"\xC3\xA9", u"\u221a\u00a9"},
                       Raw{"a\0\xFF"s, u"a\0\u02c7"s}, Raw{"", u""}}) {
    SCOPED_TRACE(Hex(r.bytes));
    xhost::String s(r.bytes, 0xFFFF);
    gCFStringCalls = 0;
    CFHolder cf(RBString2CFString(s.get()));
    EXPECT_EQ(Show(UnitsOf(cf.get())), Show(r.expect));
    EXPECT_EQ(gCFStringCalls, 0);
  }
}

TEST_F(StringsTest, NilGivesNilWithoutAskingTheHost) {
  Override("REALGetStringCFString", reinterpret_cast<void *>(&CountingGetStringCFString));
  Start(2019.0);
  EXPECT_EQ(RBString2CFString(nullptr), nullptr);
  EXPECT_EQ(gCFStringCalls, 0);
}

TEST_F(StringsTest, HostWithoutCFStringsEntryReadsTheBytes) {
  config.withheldEntries = {"REALGetStringCFString"};
  Start(2019.0);
  xhost::String s("\xE9t\xE9", 0x0201);
  CFHolder cf(RBString2CFString(s.get()));
  EXPECT_EQ(Show(UnitsOf(cf.get())), Show(u"\u00e9t\u00e9"));
}

TEST_F(StringsTest, HostWithoutEncodingsReadsMacRoman) {
  // The encoding reads as 0 (Mac Roman) when the host cannot tell it.
  config.withheldEntries = {"REALGetStringEncoding"};
  config.supplyCFStrings = false;
  Start(2019.0);
  xhost::String s("\xC3\xA9", 0x08000100);
  CFHolder cf(RBString2CFString(s.get()));
  EXPECT_EQ(Show(UnitsOf(cf.get())), Show(u"\u221a\u00a9"));
}

TEST_F(StringsTest, HostWithoutBytesGivesTheEmptyString) {
  config.withheldEntries = {"StringGetCString"};
  config.supplyCFStrings = false;
  Start(2019.0);
  DebuggingEnabled = true;
  xhost::String s("abc", 0x08000100);
  CFHolder cf(RBString2CFString(s.get()));
  EXPECT_EQ(Show(UnitsOf(cf.get())), Show(u""));
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: data is NULL, so size fixed to zero."});
}

TEST_F(StringsTest, HostWithoutLengthsGivesTheEmptyString) {
  config.withheldEntries = {"REALLoadGlobalMethod"};
  config.supplyCFStrings = false;
  Start(2019.0);
  xhost::String s("abc", 0x0201);
  CFHolder cf(RBString2CFString(s.get()));
  EXPECT_EQ(Show(UnitsOf(cf.get())), Show(u""));
}

}  // namespace
}  // namespace coretest
