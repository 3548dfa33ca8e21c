// strings_build_test.cpp: REALBuildUnicodeString on hosts before and after 2012.0: the ASCII
// narrowing of single-byte texts, UTF-16 arriving as UTF-8, unknown codes, the count limits,
// hosts lacking an operation, host entries that throw; and RaiseException's messages built
// with it.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "plugin/diagnostics.h"
#include "strings_fixture.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;
using std::string_literals::operator""s;

constexpr double kOldHost = 2011.0;  // REALBuildString, then REALSetStringEncoding
constexpr double kNewHost = 2019.0;  // REALBuildStringWithEncoding

// The bytes are a std::string so that a text may hold NUL: the cases use the ""s literal there, as
// a plain literal would end at the first one. expectEncoding is compared only when expectBytes has
// a value, so the nil cases just put 0.
struct BuildCase {
  const char *what;
  std::string bytes;
  uint32_t code;
  std::optional<std::string> expectBytes;  // nullopt: nil
  uint32_t expectEncoding;
  Lines expectLog;
};

// Builds each case with the debug log on and compares bytes, tag and traces.
void CheckBuilds(const std::vector<BuildCase> &cases) {
  // The traces are compared for every case, including those that expect none, so the log must be
  // on throughout.
  DebuggingEnabled = true;
  for (const BuildCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Drops whatever is still in the log, so the comparison at the end of the round sees this
    // case's lines alone.
    TakeLog();
    xhost::String built = xhost::String::adopt(
        REALBuildUnicodeString(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), c.code));
    if (!c.expectBytes) {
      EXPECT_FALSE(built) << "expected nil, got [" << Hex(built.bytes()) << "]";
    } else {
      ASSERT_TRUE(built) << "expected [" << Hex(*c.expectBytes) << "], got nil";
      // Both sides go through Hex so that a failure prints NUL and high bytes legibly.
      EXPECT_EQ(Hex(built.bytes()), Hex(*c.expectBytes));
      EXPECT_EQ(built.encoding(), c.expectEncoding)
          << std::hex << "expected 0x" << c.expectEncoding << ", got 0x" << built.encoding();
    }
    EXPECT_EQ(TakeLog(), c.expectLog);
  }
  DebuggingEnabled = false;
}

// Expected where a build must leave no trace, whether it succeeds or gives nil.
const Lines kNoLog;

// The same outcomes on both kinds of host: only the host calls differ.
std::vector<BuildCase> CasesForEveryHost() {
  // The trace prints the code in decimal: 0x0A01 is 10 * 256 + 1 = 2561, and 0x0C000100 is
  // 201326592 + 256 = 201326848. An unknown code is still passed on to the string, so these cases
  // expect both a trace and a result.
  const Lines unknown0A01{"ZVK Debug: Unknown encoding in REALBuildUnicodeString 2561"};
  const Lines unknownUTF32{"ZVK Debug: Unknown encoding in REALBuildUnicodeString 201326848"};
  return {
      {"7-bit Mac Roman is tagged ASCII", "abc", 0x0000, "abc", 0x0600, kNoLog},
      {"7-bit Latin-1 is tagged ASCII", "abc", 0x0201, "abc", 0x0600, kNoLog},
      {"7-bit Windows Latin-1 is tagged ASCII", "abc", 0x0500, "abc", 0x0600, kNoLog},
      {"7-bit raw bytes are tagged ASCII", "abc", 0xFFFF, "abc", 0x0600, kNoLog},
      {"NUL bytes count as 7-bit", "a\0b"s, 0x0000, "a\0b"s, 0x0600, kNoLog},
      {"Latin-1 with an accent keeps its code", "a\xE9", 0x0201, "a\xE9", 0x0201, kNoLog},
      {"Mac Roman with a high byte keeps its code", "\xA5", 0x0000, "\xA5", 0x0000, kNoLog},
      {"Windows Latin-1 with a high byte", "\x80", 0x0500, "\x80", 0x0500, kNoLog},
      {"raw bytes with a high byte stay raw", "x\xA5", 0xFFFF, "x\xA5", 0xFFFF, kNoLog},
      {"ASCII is kept without a scan", "\xE9", 0x0600, "\xE9", 0x0600, kNoLog},
      {"UTF-8 is kept", "h\xC3\xA9", 0x08000100, "h\xC3\xA9", 0x08000100, kNoLog},
      {"7-bit UTF-8 stays UTF-8", "abc", 0x08000100, "abc", 0x08000100, kNoLog},
      {"invalid UTF-8 is kept as bytes", "\xC3\x28\xFF", 0x08000100, "\xC3\x28\xFF", 0x08000100,
       kNoLog},
      {"UTF-8 with U+0000 keeps every byte", "ab\0cd"s, 0x08000100, "ab\0cd"s, 0x08000100, kNoLog},
      {"unknown code is traced and kept", "\x82\xA0", 0x0A01, "\x82\xA0", 0x0A01, unknown0A01},
      {"UTF-32 is no named code", "a\0\0\0"s, 0x0C000100, "a\0\0\0"s, 0x0C000100, unknownUTF32},
      {"UTF-16 arrives as UTF-8", "a\0\xE9\0"s, 0x0100, "a\xC3\xA9", 0x08000100, kNoLog},
      {"UTF-16 surrogate pair", "\x3D\xD8\x00\xDE"s, 0x0100, "\xF0\x9F\x98\x80", 0x08000100,
       kNoLog},
      {"UTF-16 of an odd count drops the last byte", "a\0b"s, 0x0100, "a", 0x08000100, kNoLog},
      {"UTF-16 lone surrogate has no UTF-8 form", "a\0\x00\xD8"s, 0x0100, std::nullopt, 0, kNoLog},
      {"UTF-16 of one byte is the empty text, nil", "a", 0x0100, std::nullopt, 0, kNoLog},
  };
}

// The parameter is the host version handed to Start, so each TEST_P runs once over REALBuildString
// with REALSetStringEncoding and once over REALBuildStringWithEncoding.
class StringBuildPerHost : public StringsTest, public ::testing::WithParamInterface<double> {};

TEST_P(StringBuildPerHost, EncodingsAndTags) {
  Start(GetParam());
  // The UTF-16 cases are little-endian. The bytes 3D D8 00 DE are the units D83D DE00, which is
  // U+1F600 and in UTF-8 F0 9F 98 80. Three bytes hold one whole unit, so the third is dropped;
  // one byte holds none, which leaves an empty text and therefore nil.
  CheckBuilds(CasesForEveryHost());
}

TEST_P(StringBuildPerHost, NoBytesAndCountsTheHostCannotTake) {
  Start(GetParam());
  DebuggingEnabled = true;
  const char *a = "a";
  // A null pointer gives nil even with a positive count, and a count of zero or less gives nil
  // even with a valid pointer. Neither is traced, unlike the oversized counts below.
  EXPECT_EQ(REALBuildUnicodeString(nullptr, 3, 0x08000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString(a, 0, 0x08000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString(a, -1, 0x08000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString(a, INT64_MIN, 0x0100), nullptr);
  EXPECT_EQ(TakeLog(), kNoLog) << "no bytes is no failure";

  // The count is checked before a byte is read: only one byte lies behind `a`. A count cut to
  // 32 bits would read 3 (2^32 + 3) or 0 (2^32) bytes.
  const Lines tooBig{"ZVK Debug: Count too big for REALBuildUnicodeString."};
  // The host's build entry takes its length as an int, so 2^31 is the first count that does not
  // fit. Cut to 32 bits it would turn into -2147483648, and INT64_MAX into -1, which could pass
  // for the silent "no bytes" case; the expected trace tells the two apart.
  for (int64_t count : {int64_t{1} << 31, (int64_t{1} << 32) + 3, int64_t{1} << 32, INT64_MAX}) {
    // One code that is kept as it is, one whose bytes are scanned for the ASCII narrowing, and
    // UTF-16. The limit has to come before each of these paths, since the scan alone would already
    // run past the single byte.
    for (uint32_t code : {0x08000100u, 0x0000u, 0x0100u}) {
      SCOPED_TRACE(testing::Message() << "count " << count << ", code " << code);
      EXPECT_EQ(REALBuildUnicodeString(a, count, code), nullptr);
      EXPECT_EQ(TakeLog(), tooBig);
    }
  }
  // Nil must be decided before the host is asked for a string, not by building one and releasing
  // it.
  EXPECT_EQ(xhost::Host::get().stringsMade(), 0);
}

// Google Test accepts only letters, digits and underscores in a test name, so the version itself,
// with its point, cannot serve as the suffix.
INSTANTIATE_TEST_SUITE_P(Hosts, StringBuildPerHost, ::testing::Values(kOldHost, kNewHost),
                         [](const auto &info) {
                           return info.param < 2012.0 ? "Before2012" : "From2012";
                         });

// ---------------------------------------------------------------------------------------------
// Hosts that lack an operation.

TEST_F(StringsTest, NewHostWithoutBuildingGivesNil) {
  // Set before Start, because Start launches the host with config as it stands then.
  config.withheldEntries = {"REALBuildStringWithEncoding"};
  Start(kNewHost);
  EXPECT_EQ(REALBuildUnicodeString("abc", 3, 0x08000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString("a\0"s.data(), 2, 0x0100), nullptr);
  EXPECT_EQ(xhost::Host::get().stringsMade(), 0) << "no other way to build is tried";
}

TEST_F(StringsTest, OldHostWithoutBuildingTracesOnlyForUTF16) {
  config.withheldEntries = {"REALBuildString"};
  Start(kOldHost);
  DebuggingEnabled = true;
  EXPECT_EQ(REALBuildUnicodeString("abc", 3, 0x08000100), nullptr);
  EXPECT_EQ(TakeLog(), kNoLog);
  EXPECT_EQ(REALBuildUnicodeString("a\0"s.data(), 2, 0x0100), nullptr);
  // The same missing entry shows differently by path: the UTF-16 path reports a nil build as lack
  // of memory, while the other codes return nil silently.
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: Out of memory in REALBuildUnicodeStringUTF16."});
  EXPECT_EQ(xhost::Host::get().stringsMade(), 0) << "REALBuildStringWithEncoding is not tried";
}

// The old path builds an untagged string first and sets its code in a second call. With that call
// missing the text survives, but its tag stays 0xFFFF instead of 0x0201.
TEST_F(StringsTest, OldHostWithoutRetaggingLeavesRawBytes) {
  config.withheldEntries = {"REALSetStringEncoding"};
  Start(kOldHost);
  xhost::String latin = xhost::String::adopt(REALBuildUnicodeString("a\xE9", 2, 0x0201));
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin.bytes(), "a\xE9");
  EXPECT_EQ(latin.encoding(), 0xFFFFu);
  // UTF-16 stays raw bytes there, and the host's conversion of raw bytes keeps them.
  xhost::String utf16 = xhost::String::adopt(REALBuildUnicodeString("a\0"s.data(), 2, 0x0100));
  ASSERT_TRUE(utf16);
  EXPECT_EQ(Hex(utf16.bytes()), "61 00");
  EXPECT_EQ(utf16.encoding(), 0x08000100u);
  // The two live strings are the ones held by latin and utf16. A third would be the intermediate
  // string that the conversion to UTF-8 started from.
  EXPECT_EQ(xhost::Host::get().liveStrings(), 2) << "the raw UTF-16 string was not released";
}

class StringBuildWithoutConversion : public StringsTest,
                                     public ::testing::WithParamInterface<double> {};

TEST_P(StringBuildWithoutConversion, UTF16GivesNilAndReleasesItsString) {
  config.withheldEntries = {"REALConvertString"};
  Start(GetParam());
  // Four bytes are two complete units, so the build succeeds and only the conversion is left to
  // fail.
  EXPECT_EQ(REALBuildUnicodeString("a\0b\0"s.data(), 4, 0x0100), nullptr);
  EXPECT_EQ(xhost::Host::get().stringsMade(), 1) << "the UTF-16 string was built";
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0) << "and released";
}

INSTANTIATE_TEST_SUITE_P(Hosts, StringBuildWithoutConversion, ::testing::Values(kOldHost, kNewHost),
                         [](const auto &info) {
                           return info.param < 2012.0 ? "Before2012" : "From2012";
                         });

// ---------------------------------------------------------------------------------------------
// Host entries that throw: the language-level guard turns the exception into a pending host
// exception, the result is nil, and a host string already built is released.

int gThrowsLeft = 0;

// Throws as long as gThrowsLeft is positive, counting down each time. With 1 the first call throws
// and later ones reach the host, which matters because raising the exception may need the same
// entry again to build its message. Thrown by value as E, so a handler sees the exact type.
template <class E>
void ThrowIfArmed(E e) {
  if (gThrowsLeft > 0) {
    --gThrowsLeft;
    throw e;
  }
}

REALstring BuildThrowingBadAlloc(const char *data, int length, uint32_t encoding) {
  ThrowIfArmed(std::bad_alloc());
  // Looked up through HostResolve, which bypasses the overrides; going through the plugin's
  // resolver would find this function again. A host without the entry answers null, which is
  // passed on as nil.
  return HostResolve("REALBuildStringWithEncoding")
             ? reinterpret_cast<REALstring (*)(const char *, int, uint32_t)>(
                   HostResolve("REALBuildStringWithEncoding"))(data, length, encoding)
             : nullptr;
}

REALstring ConvertThrowingRuntimeError(REALstring s, uint32_t encoding) {
  ThrowIfArmed(std::runtime_error("no converter"));
  return reinterpret_cast<REALstring (*)(REALstring, uint32_t)>(HostResolve("REALConvertString"))(
      s, encoding);
}

// An int does not derive from std::exception, so the guard has no what() text to put in the
// message.
void RetagThrowingInt(REALstring s, uint32_t encoding) {
  ThrowIfArmed(42);
  reinterpret_cast<void (*)(REALstring, uint32_t)>(HostResolve("REALSetStringEncoding"))(s,
                                                                                         encoding);
}

TEST_F(StringsTest, ThrowingBuildRaisesOutOfMemory) {
  Override("REALBuildStringWithEncoding", reinterpret_cast<void *>(&BuildThrowingBadAlloc));
  Start(kNewHost);
  // A non-null marker, never dereferenced: were the assignment skipped because an exception
  // escaped, result would keep it and the check for nil would fail.
  REALstring result = reinterpret_cast<REALstring>(1);
  // Just one throw, so that the message of the resulting exception can be built through this same
  // entry.
  gThrowsLeft = 1;
  std::optional<PendingException> raised =
      RunAsPluginFunction([&] { result = REALBuildUnicodeString("abc", 3, 0x08000100); });
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "OutOfMemoryException");
  EXPECT_EQ(raised->message, "Failed to allocate memory: std::bad_alloc");
}

TEST_F(StringsTest, ThrowingConversionReleasesTheUTF16String) {
  Override("REALConvertString", reinterpret_cast<void *>(&ConvertThrowingRuntimeError));
  Start(kNewHost);
  REALstring result = reinterpret_cast<REALstring>(1);
  gThrowsLeft = 1;
  std::optional<PendingException> raised =
      RunAsPluginFunction([&] { result = REALBuildUnicodeString("a\0"s.data(), 2, 0x0100); });
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "RuntimeException");
  EXPECT_EQ(raised->message, "C++ Exception: no converter");
  // The PendingException holds std::string copies, so it keeps no host string alive and the count
  // can be exactly zero.
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0) << "the UTF-16 string leaked";
}

TEST_F(StringsTest, UnnamedExceptionWhileRetaggingReleasesTheString) {
  Override("REALSetStringEncoding", reinterpret_cast<void *>(&RetagThrowingInt));
  // Needs the old host, since only there is the code set through REALSetStringEncoding after the
  // string exists.
  Start(kOldHost);
  DebuggingEnabled = true;
  REALstring result = reinterpret_cast<REALstring>(1);
  gThrowsLeft = 1;
  std::optional<PendingException> raised =
      RunAsPluginFunction([&] { result = REALBuildUnicodeString("a\xE9", 2, 0x0201); });
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "RuntimeException");
  EXPECT_EQ(raised->message, "Sorry, but there was an unnamed C++ Exception.");
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: Unnamed C++ Exception."});
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0) << "the raw string leaked";
}

TEST_F(StringsTest, BuildThatAlwaysThrowsStillEndsTheRaise) {
  // The message of the raise cannot be built either: the exception goes without one, and the
  // raise does not recurse.
  Override("REALBuildStringWithEncoding", reinterpret_cast<void *>(&BuildThrowingBadAlloc));
  Start(kNewHost);
  gThrowsLeft = 1000;
  std::optional<PendingException> raised =
      RunAsPluginFunction([] { RaiseException("NilObjectException", "gone"); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "");
  // Starting from 1000, at most nine throws are tolerated (991 is still above 990). A raise that
  // kept retrying its message would use up far more.
  EXPECT_GT(gThrowsLeft, 990) << "the build was retried over and over";
}

// ---------------------------------------------------------------------------------------------
// RaiseException's messages: UTF-8 text arrives byte for byte, tagged UTF-8, on both hosts.

class RaiseMessagePerHost : public StringsTest, public ::testing::WithParamInterface<double> {};

TEST_P(RaiseMessagePerHost, NonASCIIMessagesArriveIntact) {
  Start(GetParam());
  // The first literal is split because a hex escape takes every hex digit that follows: "\x9F"
  // directly before "e" would be read as \x9Fe. The texts cover UTF-8 sequences of one to four
  // bytes.
  for (const char *message : {"Gr\xC3\xB6\xC3\x9F"
                              "e \xE2\x9C\x93",
                              "\xF0\x9F\x98\x80 emoji", "plain ASCII", "caf\xC3\xA9"}) {
    SCOPED_TRACE(message);
    std::optional<PendingException> raised =
        RunAsPluginFunction([&] { RaiseException("OutOfBoundsException", message); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->className, "OutOfBoundsException");
    EXPECT_EQ(Hex(raised->message), Hex(message));
    // Holds for "plain ASCII" too: text built as UTF-8 is not narrowed to 0x0600, even when all of
    // it is 7-bit.
    EXPECT_EQ(raised->messageEncoding, 0x08000100u);
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, RaiseMessagePerHost, ::testing::Values(kOldHost, kNewHost),
                         [](const auto &info) {
                           return info.param < 2012.0 ? "Before2012" : "From2012";
                         });

}  // namespace
}  // namespace coretest
