// strings_tohost_test.cpp: CFString2RBString: nil and empty strings, every character arriving
// (U+0000 included), the stack path up to 99 UTF-16 units and the heap path from 100, texts
// without a UTF-8 form, and hosts before and after 2012.0 or lacking the build.
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "calloc_failure.h"
#include "strings_fixture.h"

namespace coretest {
namespace {

using std::string_literals::operator""s;

// The view carries its own length, so a piece made with the s suffix keeps its U+0000 in each
// copy; a bare literal would end at the first zero.
std::u16string Repeat(std::u16string_view piece, size_t times) {
  std::u16string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}
std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct ToHostCase {
  std::string what;
  std::u16string units;
  std::optional<std::string> expect;  // UTF-8 bytes; nullopt: nil
};

std::vector<ToHostCase> Cases() {
  // The euro sign is one UTF-16 unit and three UTF-8 bytes, the emoji two units and four bytes.
  // The limit counts units, not characters or bytes: 97 letters and the emoji make 99 units, 98
  // letters and the emoji make 100, and 99 euro signs stay at 99 units although they need 297
  // bytes.
  const std::u16string euro = u"\u20ac", emoji = u"\U0001F600";
  return {
      {"empty string is nil", u"", std::nullopt},
      {"ASCII", u"abc", "abc"},
      {"U+0000 inside arrives with what follows", u"ab\0cd"s, "ab\0cd"s},
      {"U+0000 alone", u"\0"s, "\0"s},
      {"accented letter", u"caf\u00e9", "caf\xC3\xA9"},
      {"surrogate pair", emoji, "\xF0\x9F\x98\x80"},
      {"lone high surrogate has no UTF-8 form", u"a\xd800z", std::nullopt},
      {"lone low surrogate at the end", u"a\xdc00", std::nullopt},
      // Around the boundary between the stack buffer (up to 99 units) and the heap.
      {"99 ASCII units (stack)", Repeat(u"x", 99), Repeat("x", 99)},
      {"100 ASCII units (heap)", Repeat(u"x", 100), Repeat("x", 100)},
      {"99 three-byte units (stack, 297 bytes)", Repeat(euro, 99), Repeat("\xE2\x82\xAC", 99)},
      {"100 three-byte units (heap)", Repeat(euro, 100), Repeat("\xE2\x82\xAC", 100)},
      {"97 units and a pair: 99 (stack)", Repeat(u"y", 97) + emoji,
       Repeat("y", 97) + "\xF0\x9F\x98\x80"},
      {"98 units and a pair: 100 (heap)", Repeat(u"y", 98) + emoji,
       Repeat("y", 98) + "\xF0\x9F\x98\x80"},
      {"49 pairs and a lone surrogate (stack)", Repeat(emoji, 49) + u"\xd83d", std::nullopt},
      {"U+0000 in a long text", Repeat(u"ab\0"s, 400), Repeat("ab\0"s, 400)},
      {"long text of every width", Repeat(u"a\u00e9\u20ac\U0001F600"s, 5000),
       Repeat("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 5000)},
      {"lone surrogate far into a long text", Repeat(u"z", 5000) + u"\xdfff", std::nullopt},
  };
}

class ToHostPerHost : public StringsTest, public ::testing::WithParamInterface<double> {};

// Runs the whole table on a host of each version. The CF string is made anew for each case, so its
// retain count of 1 at the end shows that the conversion neither kept nor released it.
TEST_P(ToHostPerHost, EveryTextAsUTF8) {
  Start(GetParam());
  for (const ToHostCase &c : Cases()) {
    SCOPED_TRACE(c.what);
    CFHolder cf = MakeCF(c.units);
    ASSERT_TRUE(cf);
    // The wrapper takes over the reference that the conversion returns, so the host string is
    // released at the end of each round.
    xhost::String s = xhost::String::adopt(CFString2RBString(cf.get()));
    if (!c.expect) {
      EXPECT_FALSE(s) << "expected nil, got [" << Hex(s.bytes()) << "]";
      continue;
    }
    // Stops the test on nil, because the checks below read the string.
    ASSERT_TRUE(s) << "expected [" << Hex(*c.expect) << "], got nil";
    EXPECT_EQ(Hex(s.bytes()), Hex(*c.expect));
    EXPECT_EQ(s.encoding(), 0x08000100u);
    EXPECT_EQ(CFGetRetainCount(cf.get()), 1) << "the CF string stays the caller's";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ToHostPerHost, ::testing::Values(2011.0, 2019.0),
                         [](const auto &info) {
                           return std::string(info.param < 2012.0 ? "Before2012" : "From2012");
                         });

TEST_F(StringsTest, NilGivesNil) {
  Start(2019.0);
  EXPECT_EQ(CFString2RBString(nullptr), nullptr);
  // A nil result alone could hide a string that was built and dropped; the count shows that the
  // host made none.
  EXPECT_EQ(xhost::Host::get().stringsMade(), 0);
}

TEST_F(StringsTest, HostWithoutBuildingGivesNil) {
  config.withheldEntries = {"REALBuildStringWithEncoding"};
  Start(2019.0);
  // 1 and 99 units take the stack path, 100 and 1000 the heap path, so both meet the missing build
  // entry.
  for (size_t n : {1, 99, 100, 1000}) {
    CFHolder cf = MakeCF(Repeat(u"q", n));
    EXPECT_EQ(CFString2RBString(cf.get()), nullptr) << n << " units";
  }
}

TEST_F(StringsTest, HeapBufferFailureGivesNilAndTheStackPathNeedsNone) {
  Start(2019.0);
  // The text is made before the failure is armed, so that MakeCF cannot use it up in place of the
  // conversion.
  CFHolder longText = MakeCF(Repeat(u"h", 100));
  FailCallocs(0, 1);
  EXPECT_EQ(CFString2RBString(longText.get()), nullptr);
  EXPECT_EQ(PendingCallocFailures(), 0) << "the heap path allocates its buffer with calloc";

  CFHolder shortText = MakeCF(Repeat(u"s", 99));
  FailCallocs(0, 1);
  xhost::String s = xhost::String::adopt(CFString2RBString(shortText.get()));
  // The count is read before the failure is disarmed, and it is disarmed before the checks, whose
  // own allocations should not meet it. A count of 1 means that the armed failure was never met.
  const int unused = PendingCallocFailures();
  FailCallocs(0, 0);
  EXPECT_EQ(s.bytes(), Repeat("s", 99));
  EXPECT_EQ(unused, 1) << "the stack path called calloc";
}

}  // namespace
}  // namespace coretest
