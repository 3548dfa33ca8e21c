// string_compare.cpp: NSString's comparisons with the Cocoa option bits.
//
// Every comparison method ends in compare_strings. Without a locale the strings are first
// brought into a comparable form (canonical decomposition, then the foldings the options ask
// for), then walked element by element: Unicode scalar values, or UTF-16 units under
// NSLiteralSearch, with runs of ASCII digits read as numbers under NSNumericSearch. With the
// current locale the foldings are applied the same way and ICU's collator orders the result.
// NSForcedOrderingSearch breaks a tie with the first raw difference of the original units.
// docs/string-compare.md gives the rules row by row.
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/geometry.h"
#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

constexpr NSUInteger kFoldingOptions =
    NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch | NSWidthInsensitiveSearch;

const UNormalizer2 *nfd() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2 *form = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) cocoa::rt::fatal("ICU has no NFD normalizer: %s", u_errorName(status));
  return form;
}

void append_code_point(std::u16string &out, UChar32 c);

// The canonical decomposition (NFD) in time linear in the text for any run of combining marks.
// ICU's normalizer puts each mark in order by insertion, which takes the square of a run's
// length when the run is out of order (marks of classes 230 and 220 alternating). Here each
// character is decomposed fully, then each run of marks (combining class above 0) is put in
// canonical order by a stable sort on the class: the same result, as the standard defines it.
// Text already in the form is returned as it is.
std::u16string decompose(std::u16string_view units) {
  const UNormalizer2 *form = nfd();
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<int32_t>(units.size());
  int32_t done = unorm2_spanQuickCheckYes(form, units.data(), length, &status);
  if (U_FAILURE(status)) return std::u16string(units);
  if (done == length) return std::u16string(units);
  struct Mark {
    uint8_t cls;
    UChar32 c;
  };
  std::u16string out(units.substr(0, static_cast<size_t>(done)));
  out.reserve(units.size() + units.size() / 2);
  std::vector<Mark> run;
  auto flush = [&] {
    std::stable_sort(run.begin(), run.end(),
                     [](const Mark &x, const Mark &y) { return x.cls < y.cls; });
    for (const Mark &m : run) append_code_point(out, m.c);
    run.clear();
  };
  auto put = [&](UChar32 c) {
    uint8_t cls = u_getCombiningClass(c);
    if (cls == 0) {
      flush();
      append_code_point(out, c);
    } else {
      run.push_back({cls, c});
    }
  };
  // A mark run may have begun inside the part taken as it is: the span stops at a boundary
  // before the first character that needs work, so its marks are already in order and stay.
  size_t i = static_cast<size_t>(done);
  UChar buffer[32];
  while (i < units.size()) {
    UChar32 c;
    U16_NEXT(units.data(), i, units.size(), c);
    status = U_ZERO_ERROR;
    int32_t n = unorm2_getDecomposition(form, c, buffer, 32, &status);
    if (U_FAILURE(status) || n < 0) {
      put(c);
      continue;
    }
    for (int32_t k = 0; k < n;) {
      UChar32 d;
      U16_NEXT(buffer, k, n, d);
      put(d);
    }
  }
  flush();
  return out;
}

const UNormalizer2 *nfkd() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2 *form = unorm2_getNFKDInstance(&status);
  if (U_FAILURE(status)) cocoa::rt::fatal("ICU has no NFKD normalizer: %s", u_errorName(status));
  return form;
}

// Full case folding (ß folds to ss), the default mapping, no Turkic special case.
std::u16string fold_case(std::u16string_view units) {
  if (units.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t capacity = static_cast<int32_t>(units.size()) * 3 + 16;
  std::u16string out(static_cast<size_t>(capacity), u'\0');
  int32_t length = u_strFoldCase(out.data(), capacity, units.data(),
                                 static_cast<int32_t>(units.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::u16string(units);
  out.resize(static_cast<size_t>(length));
  return out;
}

void append_code_point(std::u16string &out, UChar32 c) {
  if (c <= 0xFFFF) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(U16_LEAD(c));
    out += static_cast<char16_t>(U16_TRAIL(c));
  }
}

// Full-width and half-width forms become the characters they are wide or narrow forms of
// (U+FF41 'ａ' -> 'a', U+FF76 'ｶ' -> U+30AB 'カ'); nothing else changes.
std::u16string fold_width(std::u16string_view units) {
  std::u16string out;
  out.reserve(units.size());
  size_t i = 0;
  while (i < units.size()) {
    UChar32 c;
    U16_NEXT(units.data(), i, units.size(), c);
    int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    if (type == U_DT_WIDE || type == U_DT_NARROW) {
      UChar mapped[8];
      UErrorCode status = U_ZERO_ERROR;
      int32_t n = unorm2_getRawDecomposition(nfkd(), c, mapped, 8, &status);
      if (U_SUCCESS(status) && n > 0) {
        out.append(reinterpret_cast<const char16_t *>(mapped), static_cast<size_t>(n));
        continue;
      }
    }
    append_code_point(out, c);
  }
  return out;
}

// Decomposes, then drops every non-spacing mark: ö (o + U+0308) becomes o. Characters that
// carry their mark without a decomposition (ø, ł) keep it.
std::u16string strip_diacritics(std::u16string_view units) {
  std::u16string decomposed = decompose(units);
  std::u16string out;
  out.reserve(decomposed.size());
  size_t i = 0;
  while (i < decomposed.size()) {
    UChar32 c;
    U16_NEXT(decomposed.data(), i, decomposed.size(), c);
    if (u_charType(c) != U_NON_SPACING_MARK) append_code_point(out, c);
  }
  return out;
}

// The units as the options make them comparable. Without NSLiteralSearch the result is in
// canonical decomposition, so canonically equivalent strings become equal.
std::u16string comparable_units(std::u16string_view units, NSUInteger options, bool literal) {
  std::u16string s(units);
  if (!literal) s = decompose(s);
  if (options & NSCaseInsensitiveSearch) s = fold_case(s);
  if (options & NSWidthInsensitiveSearch) s = fold_width(s);
  if (options & NSDiacriticInsensitiveSearch) s = strip_diacritics(s);
  if (!literal && (options & kFoldingOptions)) s = decompose(s);
  return s;
}

// The elements the walk compares: UTF-16 units under NSLiteralSearch, scalar values otherwise
// (which differs from unit order only between supplementary characters and U+E000..U+FFFF).
std::u32string elements_of(const std::u16string &units, bool literal) {
  std::u32string out;
  out.reserve(units.size());
  size_t i = 0;
  while (i < units.size()) {
    if (literal) {
      out += static_cast<char32_t>(units[i++]);
      continue;
    }
    UChar32 c;
    U16_NEXT(units.data(), i, units.size(), c);
    out += static_cast<char32_t>(c);
  }
  return out;
}

template <class C>
bool is_ascii_digit(C c) {
  return c >= '0' && c <= '9';
}

template <class C>
size_t digit_run(const std::basic_string<C> &s, size_t from) {
  size_t end = from;
  while (end < s.size() && is_ascii_digit(s[end])) ++end;
  return end - from;
}

int sign(long long v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Two runs of ASCII digits by numeric value, of any length: leading zeros do not count, a run
// with more significant digits is larger, equal lengths compare digit by digit. For runs that
// fit in 64 bits this is the comparison of their unsigned values.
template <class C>
int compare_numbers(const std::basic_string<C> &a, size_t ai, size_t an,
                    const std::basic_string<C> &b, size_t bi, size_t bn) {
  while (an > 1 && a[ai] == '0') ++ai, --an;
  while (bn > 1 && b[bi] == '0') ++bi, --bn;
  if (an != bn) return an < bn ? -1 : 1;
  for (size_t k = 0; k < an; ++k)
    if (a[ai + k] != b[bi + k]) return a[ai + k] < b[bi + k] ? -1 : 1;
  return 0;
}

// The walk: element by element, digit runs as numbers under NSNumericSearch; a proper prefix
// sorts first.
int compare_elements(const std::u32string &a, const std::u32string &b, bool numeric) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numeric && is_ascii_digit(a[i]) && is_ascii_digit(b[j])) {
      size_t an = digit_run(a, i), bn = digit_run(b, j);
      if (int r = compare_numbers(a, i, an, b, j, bn)) return r;
      i += an;
      j += bn;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  return sign(static_cast<long long>(a.size() - i) - static_cast<long long>(b.size() - j));
}

// NSForcedOrderingSearch's tie-break on the original units: the first raw difference decides.
// Under NSNumericSearch a pair of digit runs of different lengths is that difference, with the
// shorter run (fewer digits, the same value) first: "1" < "01".
int raw_tiebreak(const std::u16string &a, const std::u16string &b, bool numeric) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numeric && is_ascii_digit(a[i]) && is_ascii_digit(b[j])) {
      size_t an = digit_run(a, i), bn = digit_run(b, j);
      if (an != bn) return an < bn ? -1 : 1;
      for (size_t k = 0; k < an; ++k)
        if (a[i + k] != b[j + k]) return a[i + k] < b[j + k] ? -1 : 1;
      i += an;
      j += an;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  return sign(static_cast<long long>(a.size() - i) - static_cast<long long>(b.size() - j));
}

// The current locale: ICU's default, which follows the process environment (LC_ALL,
// LC_COLLATE, LANG). The POSIX locale ICU reports for an unset or "C" environment is taken as
// the root locale: the real platform has no POSIX user locale, and root collation is what its
// users without a language setting get.
std::string current_locale() {
  std::string name = uloc_getDefault();
  if (name.empty() || name == "en_US_POSIX" || name == "c" || name == "C") return "";
  return name;
}

// One collator per thread and setting: ICU collators must not be shared between threads.
struct CollatorCloser {
  void operator()(UCollator *c) const { ucol_close(c); }
};
UCollator *collator(bool numeric) {
  thread_local std::map<std::pair<std::string, bool>, std::unique_ptr<UCollator, CollatorCloser>>
      cache;
  std::pair<std::string, bool> key{current_locale(), numeric};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  UCollator *made = ucol_open(key.first.c_str(), &status);
  if (U_FAILURE(status)) {
    cocoa::rt::fatal("ICU cannot open a collator for the locale \"%s\": %s", key.first.c_str(),
                     u_errorName(status));
  }
  ucol_setAttribute(made, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  ucol_setAttribute(made, UCOL_STRENGTH, UCOL_TERTIARY, &status);
  ucol_setAttribute(made, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
  cache.emplace(key, made);
  return made;
}

int collate(const std::u16string &a, const std::u16string &b, bool numeric) {
  UCollationResult r = ucol_strcoll(collator(numeric), a.data(), static_cast<int32_t>(a.size()),
                                    b.data(), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

NSComparisonResult as_result(int r) {
  return r < 0 ? NSOrderedAscending : (r > 0 ? NSOrderedDescending : NSOrderedSame);
}

}  // namespace

NSComparisonResult compare_strings(std::u16string_view receiver, std::u16string_view other,
                                   NSUInteger options, bool localized) {
  bool literal = (options & NSLiteralSearch) != 0 && !localized;
  bool numeric = (options & NSNumericSearch) != 0;
  std::u16string a = comparable_units(receiver, options, literal);
  std::u16string b = comparable_units(other, options, literal);
  int r = localized ? collate(a, b, numeric)
                    : compare_elements(elements_of(a, literal), elements_of(b, literal), numeric);
  if (r == 0 && (options & NSForcedOrderingSearch)) {
    r = raw_tiebreak(std::u16string(receiver), std::u16string(other), numeric);
  }
  return as_result(r);
}

namespace {

// ---- The methods. A nil argument compares as the empty string (the notes' choice; the real
// platform leaves it undefined). A nil receiver never gets here: the send answers 0, Same.

std::u16string_view units_view(id self) {
  return static_cast<StringObject *>(self)->units();
}

// The units of the string compared with. An object that is no string is asked for its length
// as the platform's comparison does, so one that has none raises the unrecognized-selector
// exception instead of comparing as the empty string.
std::u16string other_units(id other) {
  static Class nsstring = cls("NSString");
  if (other != nullptr && !is_kind_of(other, nsstring))
    cocoa::send<NSUInteger>(other, sel("length"));
  return units_of(other);
}

NSComparisonResult compare_(id self, SEL, id other) {
  return compare_strings(units_view(self), other_units(other), 0, false);
}

NSComparisonResult compare_options(id self, SEL, id other, NSUInteger options) {
  return compare_strings(units_view(self), other_units(other), options, false);
}

// The receiver's units in range are compared with the whole of the other string. A range that
// does not lie inside the receiver raises NSRangeException.
NSComparisonResult compare_options_range(id self, SEL, id other, NSUInteger options,
                                         NSRange range) {
  std::u16string_view units = units_view(self);
  if (range.location > units.size() || range.length > units.size() - range.location) {
    char reason[200];
    snprintf(reason, sizeof reason,
             "*** -[%s compare:options:range:]: Range {%lu, %lu} out of bounds; string length %lu",
             object_getClassName(self), range.location, range.length,
             static_cast<unsigned long>(units.size()));
    raise(NSRangeException, reason);
  }
  return compare_strings(units.substr(range.location, range.length), other_units(other), options,
                         false);
}

NSComparisonResult case_insensitive_compare(id self, SEL, id other) {
  return compare_strings(units_view(self), other_units(other), NSCaseInsensitiveSearch, false);
}

NSComparisonResult localized_compare(id self, SEL, id other) {
  return compare_strings(units_view(self), other_units(other), 0, true);
}

NSComparisonResult localized_case_insensitive_compare(id self, SEL, id other) {
  return compare_strings(units_view(self), other_units(other), NSCaseInsensitiveSearch, true);
}

NSComparisonResult localized_standard_compare(id self, SEL, id other) {
  return compare_strings(
      units_view(self), other_units(other),
      NSCaseInsensitiveSearch | NSNumericSearch | NSWidthInsensitiveSearch | NSForcedOrderingSearch,
      true);
}

}  // namespace

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> string_comparison_methods() {
  static const MethodRecord table[] = {
      {"compare:", imp(compare_), "q24@0:8@16"},
      {"compare:options:", imp(compare_options), "q32@0:8@16Q24"},
      {"compare:options:range:", imp(compare_options_range), "q48@0:8@16Q24{_NSRange=QQ}32"},
      {"caseInsensitiveCompare:", imp(case_insensitive_compare), "q24@0:8@16"},
      {"localizedCompare:", imp(localized_compare), "q24@0:8@16"},
      {"localizedCaseInsensitiveCompare:", imp(localized_case_insensitive_compare), "q24@0:8@16"},
      {"localizedStandardCompare:", imp(localized_standard_compare), "q24@0:8@16"},
  };
  return table;
}

}  // namespace cocoa::fn
