// strings_views_test.cpp: the views rbData (string and MemoryBlock forms) and rbText (CheckASCII,
// GetUTF8, the guard words), and the scope guards rbFreeLater and fmCFReleaseLater.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "calloc_failure.h"
#include "plugin/diagnostics.h"
#include "strings_fixture.h"
#include "xhost/memory_block.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;
using std::string_literals::operator""s;

// Fetches the host's pointer to the bytes without going through the plugin. Tests compare
// addresses with it, which tells a view of the host's buffer from a copy with equal contents.
const char *HostBytes(const xhost::String &s) {
  return reinterpret_cast<const char *(*)(REALstring)>(HostResolve("StringGetCString"))(s.get());
}

// ---------------------------------------------------------------------------------------------
// rbData over strings

TEST_F(StringsTest, DataViewOfAStringIsTheHostsBytesAndHoldsTheString) {
  Start(2019.0);
  // The zero in the middle counts like any other byte, so the size is 4; a length taken up to the
  // first zero would give 1.
  xhost::String s("a\0b\xE9"s, 0x0201);
  {
    rbData view(s.get());
    EXPECT_EQ(view.data, HostBytes(s)) << "a copy instead of the host's own bytes";
    EXPECT_EQ(view.size, 4);
    EXPECT_EQ(view.string, s.get());
    EXPECT_EQ(s.refCount(), 2) << "the view holds the string";
  }
  EXPECT_EQ(s.refCount(), 1) << "the view gave its reference back";

  // The cast picks the string form of the constructor, since a bare nullptr would fit the
  // MemoryBlock form as well.
  rbData none(static_cast<REALstring>(nullptr));
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.size, 0);
}

// Neither test that uses this counter resets it, and both expect exactly 1, so each has to begin
// with it at zero, as in a process of its own.
int gLoadCalls = 0;
void *CountingLoadGlobalMethod(const char *module, const char *declaration) {
  ++gLoadCalls;
  return reinterpret_cast<void *(*)(const char *, const char *)>(
      HostResolve("REALLoadGlobalMethod"))(module, declaration);
}

TEST_F(StringsTest, LenBIsLoadedOnce) {
  Override("REALLoadGlobalMethod", reinterpret_cast<void *>(&CountingLoadGlobalMethod));
  Start(2019.0);
  xhost::String a("abc", 0x08000100), b("de", 0x0201);
  // Six views are made over two strings of different encodings, yet the method is looked up once:
  // the loaded function serves all of them.
  for (int i = 0; i < 3; ++i) {
    rbData va(a.get()), vb(b.get());
    EXPECT_EQ(va.size, 3);
    EXPECT_EQ(vb.size, 2);
  }
  EXPECT_EQ(gLoadCalls, 1);
}

// Here the host has the entry for loading methods but answers null, unlike a host from which the
// entry itself is withheld.
void *NoGlobalMethods(const char *, const char *) {
  ++gLoadCalls;
  return nullptr;
}

// The null answer has to be remembered as well. If the plugin took a null function to mean "not
// loaded yet", the three views would ask three times.
TEST_F(StringsTest, HostWithoutLenBIsAskedOnceAndGivesNoBytes) {
  Override("REALLoadGlobalMethod", reinterpret_cast<void *>(&NoGlobalMethods));
  Start(2019.0);
  xhost::String s("abc", 0x08000100);
  for (int i = 0; i < 3; ++i) {
    rbData view(s.get());
    EXPECT_EQ(view.size, 0);
  }
  EXPECT_EQ(gLoadCalls, 1) << "a host without LenB is not asked again";
}

TEST_F(StringsTest, DataViewWithoutHostBytesHasNoSize) {
  config.withheldEntries = {"StringGetCString"};
  Start(2019.0);
  DebuggingEnabled = true;
  xhost::String s("abc", 0x08000100);
  // The string still has 3 bytes by the host's count, but without a pointer to them the size has
  // to be 0, or a caller would read through null.
  rbData view(s.get());
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(view.size, 0);
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: data is NULL, so size fixed to zero."});
}

TEST_F(StringsTest, DataViewHandsBackAHeldRecord) {
  Start(2019.0);
  DebuggingEnabled = true;
  xhost::String s("caf\xE9", 0x0201);
  {
    rbData view(s.get());
    // The test fills the view's record itself and sets recordHeld, because making an rbData does
    // not fetch one. The flag tells the view at its end that the record must go back to the host,
    // which the held count falling from 1 to 0 and the traced line confirm.
    auto getData = reinterpret_cast<RBBoolean (*)(REALstring, uint32_t, REALstringData *)>(
        HostResolve("PluginGetStringData"));
    ASSERT_TRUE(getData(s.get(), 0x08000100, &view.record));
    view.recordHeld = true;
    EXPECT_EQ(xhost::Host::get().heldStringData(), 1);
  }
  EXPECT_EQ(xhost::Host::get().heldStringData(), 0);
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: REALDisposeStringData"});
}

// ---------------------------------------------------------------------------------------------
// rbData over MemoryBlocks, with the host's block entries supplied by the test.

uint8_t gBlockBytes[5] = {1, 2, 3, 4, 5};
// Signed and changeable, so that a test can let the host report a negative size.
RBInteger gBlockSize = 5;
REALobject gBlockAsked = nullptr;
// Notes which block was asked about, so that a test can check both that the right object was
// passed and that no call was made.
void *BlockPtr(REALobject block) {
  gBlockAsked = block;
  return gBlockBytes;
}
RBInteger BlockSize(REALobject block) {
  gBlockAsked = block;
  return gBlockSize;
}

TEST_F(StringsTest, DataViewOfAMemoryBlock) {
  Override("memoryBlockGetPtr", reinterpret_cast<void *>(&BlockPtr));
  Override("memoryBlockGetSize", reinterpret_cast<void *>(&BlockSize));
  Start(2019.0);
  // Any host object will do as the block, because the two overridden entries answer without
  // looking into it.
  xhost::Object block = xhost::Host::get().newObject("RuntimeException");
  {
    rbData view(block.get());
    EXPECT_EQ(view.object, block.get());
    EXPECT_EQ(view.string, nullptr);
    EXPECT_EQ(view.data, gBlockBytes);
    EXPECT_EQ(view.size, 5);
    EXPECT_EQ(gBlockAsked, block.get());
    EXPECT_EQ(block.refCount(), 2) << "the view holds the block";
  }
  EXPECT_EQ(block.refCount(), 1);

  // A negative size from the host becomes 0, so callers that turn the size into an unsigned count
  // do not get a huge one.
  gBlockSize = -7;
  rbData negative(block.get());
  EXPECT_EQ(negative.size, 0);

  // Cleared first, since the views above have left the block's address here.
  gBlockAsked = nullptr;
  rbData none(static_cast<REALobject>(nullptr));
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.size, 0);
  EXPECT_EQ(gBlockAsked, nullptr) << "the host was asked about a nil block";
}

// Uses the host's own MemoryBlock and its entries instead of the test's. The zero and the 0xFF
// byte must both arrive, so the size is 3 and the bytes are compared by that size.
TEST_F(StringsTest, DataViewOfAHostMemoryBlock) {
  Start(2019.0);
  xhost::Object block = xhost::newMemoryBlock("a\0\xFF"s);
  {
    rbData view(block.get());
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(view.size, 3);
    EXPECT_EQ(Hex(std::string(static_cast<const char *>(view.data), 3)), "61 00 ff");
  }
  xhost::Object empty = xhost::newMemoryBlock("");
  rbData view(empty.get());
  EXPECT_EQ(view.size, 0);
}

// With neither entry there is no pointer and no size; the view must come out empty instead of
// calling a null function.
TEST_F(StringsTest, DataViewOfAMemoryBlockOnAHostWithoutBlocks) {
  config.withheldEntries = {"memoryBlockGetPtr", "memoryBlockGetSize"};
  Start(2019.0);
  xhost::Object block = xhost::Host::get().newObject("RuntimeException");
  rbData view(block.get());
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(view.size, 0);
}

// ---------------------------------------------------------------------------------------------
// rbText::GetUTF8 per encoding: the text, and whether it is the host's own bytes.

struct UTF8Case {
  const char *what;
  std::string bytes;
  uint32_t encoding;
  std::string expect;
  bool ownBytes;  // the host's buffer itself, no conversion and no copy
  // kTextUnscanned here means that GetUTF8 answered from the encoding alone, without looking for
  // high bytes.
  uint32_t stateAfter;
  // A failed conversion still gives a terminated empty text, so this flag is what tells it from a
  // string that is really empty.
  bool failed;
};

class TextViewPerHost : public StringsTest, public ::testing::WithParamInterface<double> {};

TEST_P(TextViewPerHost, GetUTF8) {
  Start(GetParam());
  DebuggingEnabled = true;
  // The state and the pointer go together. "abc" as Latin-1 is scanned, found to be 7-bit and
  // handed out in place, while "caf\xE9" is found not to be ASCII and converted, growing from 4
  // bytes to 5. Texts tagged UTF-8 or ASCII are handed out unscanned, even when the UTF-8 is
  // invalid.
  const std::vector<UTF8Case> cases = {
      {"UTF-8", "h\xC3\xA9", 0x08000100, "h\xC3\xA9", true, kTextUnscanned, false},
      {"invalid UTF-8 is handed on as it is", "\xC3\x28", 0x08000100, "\xC3\x28", true,
       kTextUnscanned, false},
      {"ASCII", "abc", 0x0600, "abc", true, kTextUnscanned, false},
      {"7-bit Latin-1", "abc", 0x0201, "abc", true, kTextIsASCII, false},
      {"Latin-1 with an accent", "caf\xE9", 0x0201, "caf\xC3\xA9", false, kTextNotASCII, false},
      {"Latin-1 with NUL", "a\0\xE9"s, 0x0201, "a\0\xC3\xA9"s, false, kTextNotASCII, false},
      {"Mac Roman", "\x8E", 0x0000, "\xC3\xA9", false, kTextNotASCII, false},
      {"Windows Latin-1", "\x80", 0x0500, "\xE2\x82\xAC", false, kTextNotASCII, false},
      {"7-bit raw bytes", "abc", 0xFFFF, "abc", true, kTextIsASCII, false},
      {"raw bytes read as Mac Roman", "\xA5", 0xFFFF, "\xE2\x80\xA2", false, kTextNotASCII, false},
      {"UTF-16", "a\0\xE9\0"s, 0x0100, "a\xC3\xA9", false, kTextNotASCII, false},
      {"UTF-16 lone surrogate cannot convert", "\x00\xD8"s, 0x0100, "", false, kTextNotASCII, true},
      {"UTF-32 little-endian", "a\0\0\0"s, 0x1C000100, "a", false, kTextNotASCII, false},
      {"Shift-JIS", "\x82\xA0", 0x0A01, "\xE3\x81\x82", false, kTextHostConverts, false},
      {"a code no table knows", "ab", 0x0ABC, "", false, kTextHostConverts, true},
      {"empty UTF-8", "", 0x08000100, "", true, kTextUnscanned, false},
  };
  for (const UTF8Case &c : cases) {
    SCOPED_TRACE(c.what);
    xhost::String s(c.bytes, c.encoding);
    TakeLog();
    {
      rbText text(s.get());
      const char *utf8 = text.GetUTF8();
      ASSERT_NE(utf8, nullptr);
      const int64_t length = text.lengths[kTextFormUTF8];
      ASSERT_GE(length, 0);
      EXPECT_EQ(utf8[length], '\0') << "not terminated";
      EXPECT_EQ(Hex(std::string(utf8, static_cast<size_t>(length))), Hex(c.expect));
      EXPECT_EQ(utf8 == HostBytes(s), c.ownBytes);
      EXPECT_EQ(text.asciiState, c.stateAfter);
      EXPECT_EQ(text.failed, c.failed);
      EXPECT_EQ(text.GetUTF8(), utf8) << "a second call computed again";
      // The log is read after both calls, so a single line for a failed case also shows that the
      // second call did not try the conversion again.
      EXPECT_EQ(TakeLog(), c.failed ? Lines{"ZVK Debug: REALGetStringData failed."} : Lines{});
    }
    // Checked after the view has ended, when the string reference and the record behind a
    // converted text must both have gone back.
    EXPECT_EQ(s.refCount(), 1) << "the view kept a reference";
    EXPECT_EQ(xhost::Host::get().heldStringData(), 0) << "the view kept a string-data record";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TextViewPerHost, ::testing::Values(2011.0, 2019.0),
                         [](const auto &info) {
                           return std::string(info.param < 2012.0 ? "Before2012" : "From2012");
                         });

// A nil string is treated as an empty ASCII text. Its wide views point at shared empty buffers
// instead of null, so callers can read them without a check.
TEST_F(StringsTest, TextViewOfNilIsTheEmptyText) {
  Start(2019.0);
  rbText text(nullptr);
  const char *utf8 = text.GetUTF8();
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "");
  EXPECT_EQ(text.asciiState, kTextIsASCII);
  EXPECT_EQ(text.encoding, 0x0600u);
  EXPECT_EQ(text.views[kTextFormUTF16], EmptyBufferUInt16);
  EXPECT_EQ(text.views[kTextFormUTF32], EmptyBufferUInt32);
}

TEST_F(StringsTest, CheckASCIIMakesEverySingleByteViewTheOwnBytes) {
  Start(2019.0);
  xhost::String s("plain", 0x0000);
  rbText text(s.get());
  EXPECT_EQ(text.asciiState, kTextUnscanned);
  text.CheckASCII();
  EXPECT_EQ(text.asciiState, kTextIsASCII);
  // The loop relies on the order of the forms: those before kTextFormUTF16 are the ones CheckASCII
  // fills, so a form added among them is expected to share the bytes too.
  for (int form = 0; form < kTextFormUTF16; ++form) {
    EXPECT_EQ(text.views[form], HostBytes(s)) << "form " << form;
    EXPECT_EQ(text.lengths[form], 5) << "form " << form;
  }
  EXPECT_EQ(text.views[kTextFormUTF16], EmptyBufferUInt16) << "UTF-16 is no single-byte form";
  // A length of -1 marks a form that has not been made yet, as opposed to 0 for an empty one.
  EXPECT_EQ(text.lengths[kTextFormUTF16], -1);

  xhost::String high("pl\xE4in", 0x0000);
  rbText other(high.get());
  other.CheckASCII();
  EXPECT_EQ(other.asciiState, kTextNotASCII);
  EXPECT_EQ(other.lengths[kTextFormSingleByte0], -1) << "no view made of non-ASCII bytes";
}

// With the encoding unknown the view assumes 0 and has to scan. A 7-bit text is then handed out in
// place; otherwise the conversion is left to the host, which goes by the string's real encoding,
// so C3 A9 comes back unchanged and is not read as two Mac Roman characters.
TEST_F(StringsTest, TextViewOnAHostWithoutEncodings) {
  config.withheldEntries = {"REALGetStringEncoding"};
  Start(2019.0);
  xhost::String ascii("abc", 0x08000100), utf8("\xC3\xA9", 0x08000100);
  rbText a(ascii.get());
  EXPECT_EQ(a.encoding, 0u);
  EXPECT_EQ(a.asciiState, kTextUnscanned);
  EXPECT_EQ(a.GetUTF8(), HostBytes(ascii));
  rbText b(utf8.get());
  EXPECT_EQ(Hex(b.GetUTF8()), Hex("\xC3\xA9")) << "the host converts, knowing the encoding";
  EXPECT_EQ(b.asciiState, kTextNotASCII);
}

TEST_F(StringsTest, TextViewOnAHostWithoutStringData) {
  config.withheldEntries = {"PluginGetStringData"};
  Start(2019.0);
  DebuggingEnabled = true;
  xhost::String s("caf\xE9", 0x0201);
  rbText text(s.get());
  EXPECT_STREQ(text.GetUTF8(), "");
  EXPECT_TRUE(text.failed);
  EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: REALGetStringData failed."});
}

// Raw bytes with a high bit are rebuilt as a Mac Roman string when the view is made. If that
// fails, the view is left without a string and already marked failed, and GetUTF8 adds no second
// line to the log.
TEST_F(StringsTest, RawBytesOnAHostThatCannotBuildLeaveTheEmptyText) {
  config.withheldEntries = {"REALBuildStringWithEncoding"};
  Start(2019.0);
  DebuggingEnabled = true;
  xhost::String s("\xA5\xA5", 0xFFFF);
  {
    rbText text(s.get());
    EXPECT_EQ(text.string, nullptr) << "the raw string is no longer viewed";
    EXPECT_TRUE(text.failed);
    EXPECT_STREQ(text.GetUTF8(), "");
    EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: REALBuildUnicodeString failed"});
  }
  EXPECT_EQ(s.refCount(), 1);
}

TEST_F(StringsTest, RawBytesAreViewedThroughAMacRomanString) {
  Start(2019.0);
  xhost::String s("\xA5", 0xFFFF);
  {
    rbText text(s.get());
    EXPECT_NE(text.string, s.get());
    EXPECT_EQ(text.encoding, 0x0000u);
    EXPECT_EQ(s.refCount(), 1) << "the raw string is no longer held";
    // The two strings are the raw one, owned by the test, and the copy, owned by the view. Only
    // the first may remain after the scope.
    EXPECT_EQ(xhost::Host::get().liveStrings(), 2) << "the Mac Roman copy is held once";
  }
  EXPECT_EQ(xhost::Host::get().liveStrings(), 1) << "the Mac Roman copy leaked";
}

// A host record without a terminator after its bytes.
char gUnterminated[] = {'a', 'b', 'c', 'X', 'Y'};
int gDisposed = 0;
// Reports 3 bytes of a 5-byte array, so the byte after the text is 'X' where a terminator is
// expected. The array is longer than the text so that looking at that byte stays inside it.
RBBoolean UnterminatedData(REALstring, uint32_t encoding, REALstringData *record) {
  record->data = gUnterminated;
  record->length = 3;
  record->encoding = encoding;
  return 1;
}
void DisposeUnterminated(REALstringData *record) {
  EXPECT_EQ(record->data, gUnterminated);
  ++gDisposed;
  *record = {};
}

TEST_F(StringsTest, UnterminatedRecordGivesATerminatedCopy) {
  Override("PluginGetStringData", reinterpret_cast<void *>(&UnterminatedData));
  Override("PluginDisposeStringData", reinterpret_cast<void *>(&DisposeUnterminated));
  Start(2019.0);
  DebuggingEnabled = true;
  // High bytes force a conversion through the overridden entry; a 7-bit text would be handed out
  // in place and never reach it. The expected "abc" comes from the record, not from this string.
  xhost::String s("\xE9\xE9\xE9", 0x0201);
  {
    rbText text(s.get());
    const char *utf8 = text.GetUTF8();
    EXPECT_STREQ(utf8, "abc");
    EXPECT_NE(utf8, gUnterminated);
    // The terminated copy is recorded in buffers, which sets memory allocated by the view apart
    // from bytes that belong to the host.
    EXPECT_EQ(text.buffers[kTextFormUTF8], utf8);
    EXPECT_EQ(TakeLog(), Lines{"ZVK Debug: String is not zero terminated. Fixed."});
  }
  EXPECT_EQ(gDisposed, 1) << "the record went back to the host once";

  // Without memory for the copy the view is the empty text. The log stays off here: writing a
  // trace makes Cocoa objects, which would use up the armed failure first.
  DebuggingEnabled = false;
  FailCallocs(0, 1);
  {
    rbText text(s.get());
    EXPECT_STREQ(text.GetUTF8(), "");
    EXPECT_EQ(text.lengths[kTextFormUTF8], 0);
    // The view points at the empty text while its buffer stays null, so there is no allocation to
    // free.
    EXPECT_EQ(text.buffers[kTextFormUTF8], nullptr);
  }
  EXPECT_EQ(PendingCallocFailures(), 0) << "the copy was not made with calloc";
  FailCallocs(0, 0);
  // The second record was given back too, although its copy could not be made.
  EXPECT_EQ(gDisposed, 2);
}

// The guard words are checked when the view ends, so the log is read after the scope. Each is
// reported on its own line with the value found, and an intact view writes nothing.
TEST_F(StringsTest, OverwrittenGuardWordsAreReported) {
  Start(2019.0);
  DebuggingEnabled = true;
  {
    rbText text(nullptr);
    text.check1 = 1234;
    text.check2 = 99;
  }
  EXPECT_EQ(TakeLog(), (Lines{"ZVK Debug: Check1 in rbText invalid 1234",
                              "ZVK Debug: Check2 in rbText invalid 99"}));
  { rbText intact(nullptr); }
  EXPECT_EQ(TakeLog(), Lines{});
}

// ---------------------------------------------------------------------------------------------
// Scope guards

TEST_F(StringsTest, FreeLaterReleasesOnEveryWayOut) {
  Start(2019.0);
  // The string is built directly and the object is released from its wrapper, so the guard holds
  // the sole duty to release them and the live counts can fall to 0.
  REALstring s = REALBuildUnicodeString("abc", 3, 0x08000100);
  REALobject o = xhost::Host::get().newObject("RuntimeException").release();
  ASSERT_TRUE(s && o);
  try {
    // The guard takes the addresses of the variables, not their values. That lets it set both to
    // nil after releasing them, so that no dangling reference is left behind.
    rbFreeLater release(&o, &s);
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0);
  EXPECT_EQ(xhost::Host::get().liveObjects("RuntimeException"), 0);

  // Either address may be null when there is just one value to release.
  REALstring kept = REALBuildUnicodeString("k", 1, 0x08000100);
  { rbFreeLater onlyString(nullptr, &kept); }
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(xhost::Host::get().liveStrings(), 0);
}

TEST_F(StringsTest, CFReleaseLaterReleasesOnce) {
  Start(2019.0);
  CFHolder held = MakeCF(u"x");
  // The extra reference makes the count 2 and gives the guard one to release; the holder keeps the
  // other. The nil case matters because CFRelease itself must not be given null.
  CFRetain(held.get());
  { fmCFReleaseLater release(held.get()); }
  EXPECT_EQ(CFGetRetainCount(held.get()), 1);
  { fmCFReleaseLater none(nullptr); }
}

}  // namespace
}  // namespace coretest
