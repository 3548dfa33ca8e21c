// strings_bench.cpp: host strings to CF strings and back, against ICU's own conversion of the
// same bytes in the same run.
//
// Each benchmark times the plugin's path over one text (16 bytes, 1 KiB or 64 KiB; ASCII or not;
// UTF-8, Latin-1 or UTF-16), then times ICU over the same text for the same number of
// iterations, and reports both per-iteration times and their ratio (counter "vs_ICU"; 1.0 is as
// fast as ICU alone). The paths:
//   ToCF/host:  RBString2CFString where the host hands out its own CF string (from 2012.0);
//   ToCF/bytes: RBString2CFString where the host has none, so the plugin reads the bytes
//               (CFStringCreateWithBytes, or CFStringCreateWithCharacters for UTF-16);
//               baseline for both: the bytes to UTF-16 with ucnv_toUChars / u_strFromUTF8;
//   ToHost:     CFString2RBString of the same text; baseline: its UTF-16 to UTF-8 with
//               u_strToUTF8. The result is always UTF-8, so this path does not depend on the
//               encoding the text came in.
// Buffers for ICU are allocated before timing.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bridge/strings.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"
#include "same_run.h"
#include "xhost/host.h"

namespace {

struct Encoding {
  const char *name;
  uint32_t code;
  const char *icuName;  // nullptr: UTF-8 through u_strFromUTF8
};
const Encoding kEncodings[] = {
    {"UTF-8", 0x08000100, nullptr},
    {"Latin-1", 0x0201, "ISO-8859-1"},
    {"UTF-16", 0x0100, "UTF-16LE"},
};

// Texts repeated up to a byte size in each encoding. The non-ASCII texts keep to what Latin-1
// can hold for Latin-1, and mix two-, three- and four-byte UTF-8 for the Unicode forms.
const char16_t kASCII[] = u"The quick brown fox jumps over the lazy dog. ";
const char16_t kLatin1[] = u"Gr\u00fc\u00dfe, fa\u00e7ade, na\u00efve \u00e9t\u00e9. ";
const char16_t kUnicode[] =
    u"Gr\u00fc\u00dfe \u041f\u0440\u0438\u0432\u0435\u0442 "
    u"\u65e5\u672c\u8a9e \U0001F600 ";

std::string Encode(const std::u16string &text, const Encoding &e) {
  if (e.code == 0x0100)
    return std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2);
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(e.icuName ? e.icuName : "UTF-8", &status);
  std::string out(text.size() * 4 + 4, '\0');
  int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  ucnv_close(cnv);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The text of at most `bytes` bytes in the encoding, cut at a character boundary.
std::u16string TextOf(const char16_t *piece, const Encoding &e, size_t bytes) {
  std::u16string text;
  const std::u16string p(piece);
  size_t used = 0;
  while (true) {
    for (size_t i = 0; i < p.size();) {
      const size_t step = (p[i] >= 0xD800 && p[i] < 0xDC00) ? 2 : 1;
      const std::u16string character = p.substr(i, step);
      const size_t size = Encode(character, e).size();
      if (used + size > bytes) return text;
      text += character;
      used += size;
      i += step;
    }
  }
}

// ICU's conversion of the bytes to UTF-16, into a buffer allocated beforehand.
struct ICUToUChars {
  const Encoding &e;
  UConverter *cnv = nullptr;
  std::vector<UChar> out;
  ICUToUChars(const Encoding &enc, size_t bytes) : e(enc), out(bytes + 16) {
    UErrorCode status = U_ZERO_ERROR;
    if (e.icuName) cnv = ucnv_open(e.icuName, &status);
  }
  ~ICUToUChars() {
    if (cnv) ucnv_close(cnv);
  }
  int32_t operator()(const std::string &bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    if (!cnv) {
      u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &n, bytes.data(),
                    static_cast<int32_t>(bytes.size()), &status);
    } else {
      n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                        static_cast<int32_t>(bytes.size()), &status);
    }
    return n;
  }
};

void Report(benchmark::State &state, double quillNanos, double icuNanos, size_t bytes) {
  same_run::Report(state, "vs_ICU", quillNanos, icuNanos);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ToCF(benchmark::State &state, const Encoding &e, std::u16string text, bool hostCF) {
  bench_host::Start();
  const std::string bytes = Encode(text, e);
  xhost::String s(bytes, e.code);
  cf_switch::hostSuppliesCF = hostCF;
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    CFStringRef cf = RBString2CFString(s.get());
    benchmark::DoNotOptimize(cf);
    if (!cf) {
      state.SkipWithError("no CF string");
      break;
    }
    CFRelease(cf);
  }
  const double quill = same_run::SubjectNanos(start, state.iterations());
  ICUToUChars icu(e, bytes.size());
  const double baseline = same_run::BaselineNanos(state.iterations(), [&] {
    benchmark::DoNotOptimize(icu(bytes));
    benchmark::ClobberMemory();
  });
  Report(state, quill, baseline, bytes.size());
}

void ToHost(benchmark::State &state, const Encoding &e, std::u16string text) {
  bench_host::Start();
  const size_t bytes = Encode(text, e).size();
  CFStringRef cf = CFStringCreateWithCharacters(kCFAllocatorDefault,
                                                reinterpret_cast<const UniChar *>(text.data()),
                                                static_cast<CFIndex>(text.size()));
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    REALstring s = CFString2RBString(cf);
    benchmark::DoNotOptimize(s);
    if (!s) {
      state.SkipWithError("no host string");
      break;
    }
    host::REALUnlockString(s);
  }
  const double quill = same_run::SubjectNanos(start, state.iterations());
  std::vector<char> out(text.size() * 3 + 4);
  const double baseline = same_run::BaselineNanos(state.iterations(), [&] {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, text.data(),
                static_cast<int32_t>(text.size()), &status);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  });
  CFRelease(cf);
  Report(state, quill, baseline, bytes);
}

int RegisterAll() {
  const size_t kSizes[] = {16, 1024, 64 * 1024};
  for (const Encoding &e : kEncodings) {
    for (bool ascii : {true, false}) {
      const char16_t *piece = ascii ? kASCII : (e.code == 0x0201 ? kLatin1 : kUnicode);
      for (size_t size : kSizes) {
        const std::u16string text = TextOf(piece, e, size);
        const std::string label = std::string(e.name) + "/" + (ascii ? "ASCII" : "non-ASCII") +
                                  "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("ToCF/host/" + label).c_str(), ToCF, e, text, true);
        benchmark::RegisterBenchmark(("ToCF/bytes/" + label).c_str(), ToCF, e, text, false);
        benchmark::RegisterBenchmark(("ToHost/" + label).c_str(), ToHost, e, text);
      }
    }
  }
  return 0;
}
[[maybe_unused]] const int kRegistered = RegisterAll();

}  // namespace
