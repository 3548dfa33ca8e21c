// strings_fuzz.cpp: random bytes and encoding codes through REALBuildUnicodeString,
// RBString2CFString, CFString2RBString and rbText::GetUTF8, in one simulated host.
//
// Input: byte 0 picks the host (before or after 2012.0), whether the host hands out CF strings
// and whether the debug log is on; byte 1 picks the encoding code (one of the named codes, a
// code no table knows, or the next four bytes as a raw code); the rest are the bytes. Checked
// for every input, besides what the sanitizers catch:
//   - the build tags and keeps the bytes as the document says, and UTF-16 arrives as UTF-8;
//   - the text survives where the encoding can hold it: the CF string holds the text ICU reads
//     from the bytes (UTF-8, Latin-1, 7-bit single-byte texts, UTF-16), the way back gives its
//     UTF-8, and the UTF-8 view gives the same;
//   - a CF string of the raw units comes back as their UTF-8, or nil for a lone surrogate;
//   - afterwards no host string, string-data record or Cocoa object is left alive.
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "cf_switch.h"
#include "cocoa/testing.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"
#include "xhost/host.h"

namespace {

cocoa::testing::Baseline gCocoaBaseline;

[[noreturn]] void Fail(const char *what, const std::string &detail = {}) {
  std::fprintf(stderr, "strings_fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}
void Check(bool ok, const char *what) {
  if (!ok) Fail(what);
}

const uint32_t kCodes[] = {0x0000,     0x0100,     0x0201,     0x0500,     0x0600,
                           0x08000100, 0x0C000100, 0x10000100, 0x14000100, 0x18000100,
                           0x1C000100, 0xFFFF,     0x0A01,     0x0ABC,     0x0BFF};

bool SevenBit(const std::string &bytes) {
  for (unsigned char b : bytes)
    if (b & 0x80) return false;
  return true;
}

bool HasLoneSurrogate(const std::u16string &units) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
        ++i;
        continue;
      }
      return true;
    }
    if (u >= 0xDC00 && u < 0xE000) return true;
  }
  return false;
}

std::u16string Widen(const std::string &bytes) {
  std::u16string out;
  for (unsigned char b : bytes) out += static_cast<char16_t>(b);
  return out;
}

// ICU's reading of UTF-8; nullopt when ICU finds it ill-formed.
std::optional<std::u16string> FromUTF8(const std::string &bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t n = 0;
  u_strFromUTF8(reinterpret_cast<UChar *>(out.data()), static_cast<int32_t>(out.size()), &n,
                bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string ToUTF8(const std::u16string &units) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(units.size() * 3 + 1, '\0');
  int32_t n = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n,
              reinterpret_cast<const UChar *>(units.data()), static_cast<int32_t>(units.size()),
              &status);
  if (U_FAILURE(status)) Fail("ICU could not write UTF-8 of well-formed text");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string UnitsOf(CFStringRef cf) {
  std::u16string units(static_cast<size_t>(CFStringGetLength(cf)), u'\0');
  CFStringGetCharacters(cf, CFRangeMake(0, static_cast<CFIndex>(units.size())),
                        reinterpret_cast<UniChar *>(units.data()));
  return units;
}

// What the build must give: tag, bytes, and the text when ICU (or plain widening) can read it.
struct Expectation {
  uint32_t tag;
  std::optional<std::string> bytes;  // nullopt: nil
  std::optional<std::u16string> text;
};

Expectation Expect(const std::string &bytes, uint32_t code) {
  if (bytes.empty()) return {0, std::nullopt, std::nullopt};
  switch (code) {
    case 0x0000:
    case 0x0500:
    case 0xFFFF:
      if (SevenBit(bytes)) return {0x0600, bytes, Widen(bytes)};
      return {code, bytes, std::nullopt};
    case 0x0201:
      return {SevenBit(bytes) ? 0x0600u : 0x0201u, bytes, Widen(bytes)};
    case 0x0600:
      return {code, bytes, SevenBit(bytes) ? std::optional(Widen(bytes)) : std::nullopt};
    case 0x08000100:
      return {code, bytes, FromUTF8(bytes)};
    case 0x0100: {
      std::u16string units(bytes.size() / 2, u'\0');
      std::memcpy(units.data(), bytes.data(), units.size() * 2);
      if (HasLoneSurrogate(units)) return {0x08000100, std::nullopt, std::nullopt};
      // No character (no whole unit, or a byte-order mark alone) is the host's empty string: nil.
      if (units.empty() || units == u"\uFEFF") return {0, std::nullopt, std::nullopt};
      return {0x08000100, ToUTF8(units), units};
    }
    default:
      return {code, bytes, std::nullopt};
  }
}

void CheckConversions(const std::string &bytes, uint32_t code) {
  const Expectation expect = Expect(bytes, code);
  xhost::String built = xhost::String::adopt(
      REALBuildUnicodeString(bytes.data(), static_cast<int64_t>(bytes.size()), code));

  // The host may refuse bytes it cannot hold as text only where the document lets it: never
  // for a byte count it takes, except UTF-16 without a UTF-8 form.
  if (!expect.bytes) {
    Check(!built, "a string was built where nil was due");
  } else {
    if (!built) Fail("nil where a string was due", std::to_string(code));
    if (built.bytes() != *expect.bytes) Fail("the bytes changed", std::to_string(code));
    if (built.encoding() != expect.tag) Fail("wrong tag", std::to_string(built.encoding()));
  }
  if (!built) return;

  // Host string to CF string: the text, as CF reads it (a leading UTF-8 mark is skipped).
  CFStringRef cf = RBString2CFString(built.get());
  fmCFReleaseLater releaseCF(cf);
  std::optional<std::u16string> cfText;
  if (cf) cfText = UnitsOf(cf);
  if (expect.text) {
    std::u16string want = *expect.text;
    if (expect.tag == 0x08000100 && !want.empty() && want[0] == 0xFEFF) want.erase(0, 1);
    if (!cfText) Fail("no CF string for text the encoding holds", std::to_string(code));
    if (*cfText != want) Fail("the CF string lost text", std::to_string(code));
  }

  // And back: UTF-8 of every character, nil for the empty text or a lone surrogate.
  if (cfText) {
    xhost::String back = xhost::String::adopt(CFString2RBString(cf));
    if (cfText->empty() || HasLoneSurrogate(*cfText)) {
      Check(!back, "a string came back from text without a UTF-8 form");
    } else {
      Check(static_cast<bool>(back), "nothing came back from a CF string");
      Check(back.encoding() == 0x08000100, "the way back is not tagged UTF-8");
      Check(back.bytes() == ToUTF8(*cfText), "the way back lost text");
    }
  }

  // The UTF-8 view: never null, terminated, and the text where it is known.
  rbText view(built.get());
  const char *utf8 = view.GetUTF8();
  Check(utf8 != nullptr, "GetUTF8 gave null");
  const int64_t length = view.lengths[kTextFormUTF8];
  Check(length >= 0 && utf8[length] == '\0', "GetUTF8 is not terminated");
  const std::string viewed(utf8, static_cast<size_t>(length));
  if (expect.tag == 0x08000100 || expect.tag == 0x0600) {
    Check(viewed == built.bytes(), "the UTF-8 view is not the string's own bytes");
  } else if (expect.text) {
    Check(viewed == ToUTF8(*expect.text), "the UTF-8 view lost text");
  }
}

// A CF string of the bytes taken as UTF-16 units, straight to a host string.
void CheckUnitsToHost(const std::string &bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  CFStringRef cf = CFStringCreateWithCharacters(kCFAllocatorDefault,
                                                reinterpret_cast<const UniChar *>(units.data()),
                                                static_cast<CFIndex>(units.size()));
  fmCFReleaseLater releaseCF(cf);
  xhost::String back = xhost::String::adopt(CFString2RBString(cf));
  if (units.empty() || HasLoneSurrogate(units)) {
    Check(!back, "a host string from units without a UTF-8 form");
  } else {
    Check(static_cast<bool>(back), "no host string from well-formed units");
    Check(back.bytes() == ToUTF8(units), "units lost on the way to the host");
  }
}

// A string without encoding through the UTF-8 view: read as Mac Roman when not 7-bit.
void CheckRawView(const std::string &bytes) {
  xhost::String raw(bytes, 0xFFFF);
  rbText view(raw.get());
  const char *utf8 = view.GetUTF8();
  Check(utf8 != nullptr, "GetUTF8 of raw bytes gave null");
  const int64_t length = view.lengths[kTextFormUTF8];
  Check(length >= 0 && utf8[length] == '\0', "GetUTF8 of raw bytes is not terminated");
  if (SevenBit(bytes)) Check(std::string(utf8, static_cast<size_t>(length)) == bytes, "7-bit raw");
  if (!SevenBit(bytes))
    Check(!view.failed && FromUTF8(std::string(utf8, length)).has_value(),
          "raw bytes did not become UTF-8 text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  cocoa::testing::capture_log(true);
  xhost::Config config;
  config.recordDeathStacks = false;
  xhost::Host::start(config).loadStatic("quill_core", &cf_switch::PluginMain);
  gCocoaBaseline = cocoa::testing::live_baseline();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t control = data[0];
  const uint8_t pick = data[1];
  size_t at = 2;
  uint32_t code = 0;
  constexpr size_t kNamed = sizeof kCodes / sizeof kCodes[0];
  if (pick % 32 < kNamed) {
    code = kCodes[pick % 32];
  } else if (size >= at + 4) {
    std::memcpy(&code, data + at, 4);
    at += 4;
  } else {
    code = kCodes[pick % kNamed];
  }
  rbversion_rbversion = (control & 1) ? 2019.0 : 2011.0;
  cf_switch::hostSuppliesCF = (control & 2) != 0;
  DebuggingEnabled = (control & 4) != 0;
  const std::string bytes(reinterpret_cast<const char *>(data + at), size - at);

  CheckConversions(bytes, code);
  CheckUnitsToHost(bytes);
  CheckRawView(bytes);

  cocoa::testing::clear_captured_log();
  // The counters, not Host::balance(): that walks every string ever made, and the run makes
  // millions. The converters make no host objects.
  const xhost::Host &host = xhost::Host::get();
  if (host.liveStrings() != 0 || host.heldStringData() != 0)
    Fail("host values left alive:", host.balance().text());
  const std::vector<std::string> alive = cocoa::testing::alive_beyond(gCocoaBaseline);
  if (!alive.empty()) Fail("Cocoa objects left alive:", alive.front());
  return 0;
}
