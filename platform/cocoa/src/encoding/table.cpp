// table.cpp: the encodings Core Foundation knows, their ICU converters, and which of those this
// machine's ICU data can open.
#include <unicode/ucnv.h>

#include <array>
#include <atomic>

#include "encoding/encoding_internal.h"

namespace cocoa::enc {
namespace {

// The ICU names are what CF's lookup yields (first ucnv_getAlias("windows-<codepage>", 0), else
// the canonical name's alias 0), resolved against ICU 72. Several are missing from Debian's ICU
// data; the fallback column is the canonical alias retried then.
constexpr EncodingRow kRows[] = {
    // The built-in set.
    {0x00000000, "kCFStringEncodingMacRoman", "macos-0_2-10.2", nullptr, true},
    {0x00000500, "kCFStringEncodingWindowsLatin1", "ibm-5348_P100-1997", nullptr, true},
    {0x00000201, "kCFStringEncodingISOLatin1", "ISO-8859-1", nullptr, true},
    {0x00000B01, "kCFStringEncodingNextStepLatin", nullptr, nullptr, true},
    {0x00000600, "kCFStringEncodingASCII", "US-ASCII", nullptr, true},
    {0x00000100, "kCFStringEncodingUnicode", "UTF-16", nullptr, true},
    {0x08000100, "kCFStringEncodingUTF8", "UTF-8", nullptr, true},
    {0x00000BFF, "kCFStringEncodingNonLossyASCII", nullptr, nullptr, true},
    {0x10000100, "kCFStringEncodingUTF16BE", "UTF-16BE", nullptr, true},
    {0x14000100, "kCFStringEncodingUTF16LE", "UTF-16LE", nullptr, true},
    {0x0C000100, "kCFStringEncodingUTF32", "UTF-32", nullptr, true},
    {0x18000100, "kCFStringEncodingUTF32BE", "UTF-32BE", nullptr, true},
    {0x1C000100, "kCFStringEncodingUTF32LE", "UTF-32LE", nullptr, true},
    {0x04000100, "kCFStringEncodingUTF7", "UTF-7", nullptr, true},
    {0x00000A10, "kCFStringEncodingUTF7_IMAP", "IMAP-mailbox-name", nullptr, true},

    // The extended set: Mac scripts.
    {1, "kCFStringEncodingMacJapanese", nullptr, nullptr, false},
    {2, "kCFStringEncodingMacChineseTrad", nullptr, nullptr, false},
    {3, "kCFStringEncodingMacKorean", nullptr, nullptr, false},
    {4, "kCFStringEncodingMacArabic", "macos-518-10.2", nullptr, false},
    {5, "kCFStringEncodingMacHebrew", "macos-1285-10.2", nullptr, false},
    {6, "kCFStringEncodingMacGreek", "macos-6_2-10.4", nullptr, false},
    {7, "kCFStringEncodingMacCyrillic", "macos-7_3-10.2", nullptr, false},
    {21, "kCFStringEncodingMacThai", "macos-21-10.5", nullptr, false},
    {25, "kCFStringEncodingMacChineseSimp", nullptr, nullptr, false},
    {29, "kCFStringEncodingMacCentralEurRoman", "macos-29-10.2", nullptr, false},
    {33, "kCFStringEncodingMacSymbol", "macos-33-10.5", nullptr, false},
    {34, "kCFStringEncodingMacDingbats", nullptr, nullptr, false},
    {35, "kCFStringEncodingMacTurkish", "macos-35-10.2", nullptr, false},
    {36, "kCFStringEncodingMacCroatian", "macos-36_2-10.2", nullptr, false},
    {37, "kCFStringEncodingMacIcelandic", nullptr, nullptr, false},
    {38, "kCFStringEncodingMacRomanian", nullptr, nullptr, false},
    {0x98, "kCFStringEncodingMacUkrainian", nullptr, nullptr, false},

    // ISO 8859.
    {0x0202, "kCFStringEncodingISOLatin2", "ibm-912_P100-1995", nullptr, false},
    {0x0203, "kCFStringEncodingISOLatin3", "ibm-913_P100-2000", nullptr, false},
    {0x0204, "kCFStringEncodingISOLatin4", "ibm-914_P100-1995", nullptr, false},
    {0x0205, "kCFStringEncodingISOLatinCyrillic", "ibm-915_P100-1995", nullptr, false},
    {0x0206, "kCFStringEncodingISOLatinArabic", "ibm-1089_P100-1995", nullptr, false},
    {0x0207, "kCFStringEncodingISOLatinGreek", "ibm-9005_X110-2007", nullptr, false},
    {0x0208, "kCFStringEncodingISOLatinHebrew", "ibm-5012_P100-1999", nullptr, false},
    {0x0209, "kCFStringEncodingISOLatin5", "ibm-920_P100-1995", nullptr, false},
    {0x020A, "kCFStringEncodingISOLatin6", "iso-8859_10-1998", nullptr, false},
    {0x020B, "kCFStringEncodingISOLatinThai", "iso-8859_11-2001", nullptr, false},
    {0x020D, "kCFStringEncodingISOLatin7", "ibm-921_P100-1995", nullptr, false},
    {0x020E, "kCFStringEncodingISOLatin8", "iso-8859_14-1998", nullptr, false},
    {0x020F, "kCFStringEncodingISOLatin9", "ibm-923_P100-1998", nullptr, false},
    {0x0210, "kCFStringEncodingISOLatin10", "iso-8859_16-2001", nullptr, false},

    // DOS code pages.
    {0x0400, "kCFStringEncodingDOSLatinUS", "ibm-437_P100-1995", nullptr, false},
    {0x0405, "kCFStringEncodingDOSGreek", "ibm-737_P100-1997", nullptr, false},
    {0x0406, "kCFStringEncodingDOSBalticRim", "ibm-775_P100-1996", nullptr, false},
    {0x0410, "kCFStringEncodingDOSLatin1", "ibm-850_P100-1995", nullptr, false},
    {0x0412, "kCFStringEncodingDOSLatin2", "ibm-852_P100-1995", nullptr, false},
    {0x0413, "kCFStringEncodingDOSCyrillic", "ibm-855_P100-1995", nullptr, false},
    {0x0414, "kCFStringEncodingDOSTurkish", "ibm-857_P100-1995", nullptr, false},
    {0x041B, "kCFStringEncodingDOSRussian", "ibm-866_P100-1995", nullptr, false},
    {0x041D, "kCFStringEncodingDOSThai", "windows-874-2000", nullptr, false},
    {0x0420, "kCFStringEncodingDOSJapanese", "ibm-943_P15A-2003", nullptr, false},
    {0x0421, "kCFStringEncodingDOSChineseSimplif", "windows-936-2000", nullptr, false},
    {0x0422, "kCFStringEncodingDOSKorean", "windows-949-2000", nullptr, false},
    {0x0423, "kCFStringEncodingDOSChineseTrad", "windows-950-2000", nullptr, false},

    // Windows code pages.
    {0x0501, "kCFStringEncodingWindowsLatin2", "ibm-5346_P100-1998", nullptr, false},
    {0x0502, "kCFStringEncodingWindowsCyrillic", "ibm-5347_P100-1998", nullptr, false},
    {0x0503, "kCFStringEncodingWindowsGreek", "ibm-5349_P100-1998", nullptr, false},
    {0x0504, "kCFStringEncodingWindowsLatin5", "ibm-5350_P100-1998", nullptr, false},
    {0x0505, "kCFStringEncodingWindowsHebrew", "ibm-9447_P100-2002", nullptr, false},
    {0x0506, "kCFStringEncodingWindowsArabic", "ibm-9448_X100-2005", nullptr, false},
    {0x0507, "kCFStringEncodingWindowsBalticRim", "ibm-9449_P100-2002", nullptr, false},
    {0x0508, "kCFStringEncodingWindowsVietnamese", "ibm-5354_P100-1998", nullptr, false},
    {0x0510, "kCFStringEncodingWindowsKoreanJohab", nullptr, nullptr, false},

    // National standards.
    {0x0630, "kCFStringEncodingGB_2312_80", nullptr, nullptr, false},
    {0x0631, "kCFStringEncodingGBK_95", nullptr, nullptr, false},
    {0x0632, "kCFStringEncodingGB_18030_2000", "gb18030", nullptr, false},
    {0x0640, "kCFStringEncodingKSC_5601_87", nullptr, nullptr, false},

    // ISO 2022 and EUC.
    {0x0820, "kCFStringEncodingISO_2022_JP", "ISO_2022,locale=ja,version=0", nullptr, false},
    {0x0821, "kCFStringEncodingISO_2022_JP_2", "ISO_2022,locale=ja,version=2", nullptr, false},
    {0x0822, "kCFStringEncodingISO_2022_JP_1", "ISO_2022,locale=ja,version=1", nullptr, false},
    {0x0830, "kCFStringEncodingISO_2022_CN", "ISO_2022,locale=zh,version=0", nullptr, false},
    {0x0831, "kCFStringEncodingISO_2022_CN_EXT", "ISO_2022,locale=zh,version=1", nullptr, false},
    {0x0840, "kCFStringEncodingISO_2022_KR", "ISO_2022,locale=ko,version=0", nullptr, false},
    {0x0920, "kCFStringEncodingEUC_JP", "windows-51932-2006", "euc-jp", false},
    {0x0930, "kCFStringEncodingEUC_CN", "ibm-1383_P110-1999", nullptr, false},
    {0x0931, "kCFStringEncodingEUC_TW", "euc-tw-2014", nullptr, false},
    {0x0940, "kCFStringEncodingEUC_KR", "ibm-970_P110_P110-2006_U2", nullptr, false},

    // Other vendor and national sets.
    {0x0A01, "kCFStringEncodingShiftJIS", "ibm-943_P15A-2003", nullptr, false},
    {0x0A02, "kCFStringEncodingKOI8_R", "ibm-878_P100-1996", nullptr, false},
    {0x0A03, "kCFStringEncodingBig5", "windows-950-2000", nullptr, false},
    {0x0A04, "kCFStringEncodingMacRomanLatin1", nullptr, nullptr, false},
    {0x0A05, "kCFStringEncodingHZ_GB_2312", "HZ", nullptr, false},
    {0x0A06, "kCFStringEncodingBig5_HKSCS_1999", "ibm-1375_P100-2008", nullptr, false},
    {0x0A07, "kCFStringEncodingVISCII", nullptr, nullptr, false},
    {0x0A08, "kCFStringEncodingKOI8_U", "ibm-1168_P100-2002", nullptr, false},
    {0x0A09, "kCFStringEncodingBig5_E", nullptr, nullptr, false},
    {0x0B02, "kCFStringEncodingNextStepJapanese", nullptr, nullptr, false},
    {0x0C01, "kCFStringEncodingEBCDIC_US", nullptr, nullptr, false},
    {0x0C02, "kCFStringEncodingEBCDIC_CP037", "ibm-37_P100-1995", nullptr, false},
};

// Counted from kRows itself, so a row added or removed resizes gOpened and the span from
// encodingTable with it. A row is identified everywhere here by its index, which kRows and gOpened
// share.
constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// Which name opened, per row, probed once per process: 0 not yet probed, 1 icuName,
// 2 icuFallback, 3 none. A race only probes twice and stores the same answer.
std::array<std::atomic<uint8_t>, kRowCount> gOpened{};

// Finds which of a row's two names ICU can open, and answers 1, 2 or 3, never 0. The row must be
// below kRowCount, since nothing checks it here. The first call for a row pays for up to two
// ucnv_open calls and later ones read the stored state. A failure is stored like a success, so
// converter data that turns up later in the process is not noticed.
uint8_t probe(size_t row) {
  uint8_t state = gOpened[row].load(std::memory_order_acquire);
  if (state != 0) return state;
  // Starting from "none" lets a row with two null names fall through the loop and be stored as 3
  // without a call to ICU. The same value keeps the loop going until a name opens.
  state = 3;
  const char *names[2] = {kRows[row].icuName, kRows[row].icuFallback};
  for (uint8_t i = 0; i < 2 && state == 3; ++i) {
    // ucnv_open takes a null name as a request for the default converter, so without this skip a
    // row that has no converter would appear to have one.
    if (names[i] == nullptr) continue;
    // Set afresh for each name: ICU functions do nothing when handed an error code that already
    // reports a failure, so one left over from icuName would make the fallback fail too.
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(names[i], &err);
    // U_SUCCESS also accepts ICU's warning codes. The index becomes the state: for EUC_JP, if
    // windows-51932-2006 does not open, i = 1 tries euc-jp and success stores 2.
    if (U_SUCCESS(err) && cnv != nullptr) state = static_cast<uint8_t>(i + 1);
    // The converter was opened only to learn whether it can be. What is kept is the state, not the
    // handle.
    if (cnv != nullptr) ucnv_close(cnv);
  }
  gOpened[row].store(state, std::memory_order_release);
  return state;
}

}  // namespace

// The span views static storage, so it stays valid for the whole run and the caller frees nothing.
std::span<const EncodingRow> encodingTable() {
  return {kRows, kRowCount};
}

namespace detail {

// A linear scan for the exact code, so the rows may stand in any order; with duplicate codes the
// first would win. Index 0 is a real answer (MacRoman, whose code is also 0), so callers must test
// for a negative result, not for zero.
int rowIndex(uint32_t code) {
  for (size_t i = 0; i < kRowCount; ++i) {
    if (kRows[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

// Decides between ICU and nothing for a code. An unknown code or a null icuName gives None before
// any probe, so a row's fallback counts here only if the row has an icuName as well. Otherwise
// either name opening is enough for ICU.
Impl implForOther(uint32_t code) {
  int row = rowIndex(code);
  if (row < 0 || kRows[row].icuName == nullptr) return Impl::None;
  return probe(static_cast<size_t>(row)) == 3 ? Impl::None : Impl::ICU;
}

}  // namespace detail

// The pointer leads into the static table: it is never to be freed, and it is null for a code
// without a row.
const EncodingRow *findEncoding(uint32_t cfEncoding) {
  int row = detail::rowIndex(cfEncoding);
  return row < 0 ? nullptr : &kRows[row];
}

// Says only that the code has a row, not that it can be converted: MacJapanese (1) is known, yet
// both its ICU names are null.
bool isKnown(uint32_t cfEncoding) {
  return detail::rowIndex(cfEncoding) >= 0;
}

const char *cfName(uint32_t cfEncoding) {
  const EncodingRow *row = findEncoding(cfEncoding);
  return row ? row->cfName : nullptr;
}

// The name as listed, without a probe, so it may be one that this machine cannot open. Null means
// either an unknown code or a row without an ICU name. Use openedConverterName for a name to pass
// to ucnv_open.
const char *icuConverterName(uint32_t cfEncoding) {
  const EncodingRow *row = findEncoding(cfEncoding);
  return row ? row->icuName : nullptr;
}

// Turns the probe's state back into the name that opened. For EUC_JP that is euc-jp where only the
// fallback opened, while icuConverterName still answers windows-51932-2006.
const char *openedConverterName(uint32_t cfEncoding) {
  int row = detail::rowIndex(cfEncoding);
  if (row < 0) return nullptr;
  switch (probe(static_cast<size_t>(row))) {
    case 1:
      return kRows[row].icuName;
    case 2:
      return kRows[row].icuFallback;
    default:
      return nullptr;
  }
}

bool icuHasConverter(uint32_t cfEncoding) {
  return openedConverterName(cfEncoding) != nullptr;
}

// The answer comes from implFor rather than from the ICU probe, so it can differ from
// icuHasConverter: Impl also has values for the UTF-8, UTF-16 and UTF-32 forms, which are
// converted without ICU.
bool isAvailable(uint32_t cfEncoding) {
  return detail::implFor(cfEncoding) != detail::Impl::None;
}

// The NSStringEncoding values that are not simply the CF value with the top bit set.
namespace {
struct NSPair {
  uint64_t ns;
  uint32_t cf;
};
// Each ns and each cf value appears once, which makes the two scans below inverses of each other.
// A repeated value would make one direction answer with the first pair only.
constexpr NSPair kNSPairs[] = {
    {1, 0x0600},      // ASCII
    {2, 0x0B01},      // NextStepLatin
    {3, 0x0920},      // EUC_JP
    {4, 0x08000100},  // UTF8
    {5, 0x0201},      // ISOLatin1
    {6, 33},          // MacSymbol
    {7, 0x0BFF},      // NonLossyASCII
    {8, 0x0420},      // DOSJapanese, not ShiftJIS
    {9, 0x0202},      // ISOLatin2
    {10, 0x0100},     // UTF16
    {11, 0x0502},     // WindowsCyrillic
    {12, 0x0500},     // WindowsLatin1
    {13, 0x0503},     // WindowsGreek
    {14, 0x0504},     // WindowsLatin5
    {15, 0x0501},     // WindowsLatin2
    {21, 0x0820},     // ISO_2022_JP
    {30, 0x0000},     // MacRoman
};
}  // namespace

// The pairs are tried first, then the top-bit rule: 8 gives 0x0420 from its pair, and 0x80000A01
// gives 0x0A01. The result is not looked up in kRows, so it may be a code that isKnown rejects. 0
// has neither a pair nor the top bit and gives kInvalidEncoding.
uint32_t fromNSStringEncoding(uint64_t nsEncoding) {
  for (const NSPair &p : kNSPairs) {
    if (p.ns == nsEncoding) return p.cf;
  }
  // The upper bound matters because the argument has 64 bits: 0x180000A01 also has bit 31 set, and
  // without the bound the mask would quietly turn it into 0x0A01.
  if ((nsEncoding & 0x80000000u) != 0 && nsEncoding <= 0xFFFFFFFFu) {
    return static_cast<uint32_t>(nsEncoding & 0x7FFFFFFFu);
  }
  return kInvalidEncoding;
}

// The pairs must come before the top-bit rule, or ASCII (0x0600) would come out as 0x80000600
// instead of 1. fromNSStringEncoding accepts both of those, so converting an NS value to CF and
// back can change it.
uint64_t toNSStringEncoding(uint32_t cfEncoding) {
  // The marker that fromNSStringEncoding gives for no match is handed back as the same marker,
  // ahead of the scan and the top-bit rule.
  if (cfEncoding == kInvalidEncoding) return kInvalidEncoding;
  for (const NSPair &p : kNSPairs) {
    if (p.cf == cfEncoding) return p.ns;
  }
  // ShiftJIS (0x0A01) becomes 0x80000A01. Codes without a row are mapped the same way. A code that
  // already had its top bit set would come back from fromNSStringEncoding without it.
  return static_cast<uint64_t>(cfEncoding) | 0x80000000u;
}

}  // namespace cocoa::enc
