// NSString comparison: compare:options: over a table of string pairs and option bits, the other
// comparison methods, ranges, nil, and the range exception.
#include <functional>

#include "cocoa/geometry.h"
#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using CompareTest = CocoaTest;

const char *result_name(NSComparisonResult r) {
  switch (r) {
    case NSOrderedAscending:
      return "Ascending";
    case NSOrderedSame:
      return "Same";
    case NSOrderedDescending:
      return "Descending";
  }
  return "not a comparison result";
}

std::string option_names(NSUInteger options) {
  struct Bit {
    NSUInteger bit;
    const char *name;
  };
  const Bit bits[] = {{NSCaseInsensitiveSearch, "CaseInsensitive"},
                      {NSLiteralSearch, "Literal"},
                      {NSBackwardsSearch, "Backwards"},
                      {NSAnchoredSearch, "Anchored"},
                      {NSNumericSearch, "Numeric"},
                      {NSDiacriticInsensitiveSearch, "DiacriticInsensitive"},
                      {NSWidthInsensitiveSearch, "WidthInsensitive"},
                      {NSForcedOrderingSearch, "ForcedOrdering"},
                      {NSRegularExpressionSearch, "RegularExpression"}};
  std::string out;
  for (const Bit &b : bits) {
    if (!(options & b.bit)) continue;
    if (!out.empty()) out += "|";
    out += b.name;
  }
  return out.empty() ? "0" : out;
}

struct Row {
  const char *a;
  const char *b;
  NSUInteger options;
  NSComparisonResult expected;
};

// The one checker: compare:options: of a with b, reported with both results named.
void check(const Row &row) {
  NSComparisonResult actual =
      cocoa::send<NSInteger>(str(row.a), sel("compare:options:"), str(row.b), row.options);
  EXPECT_EQ(result_name(actual), std::string(result_name(row.expected)))
      << "\"" << row.a << "\" compare: \"" << row.b << "\" options: " << option_names(row.options);
}

constexpr NSUInteger CI = NSCaseInsensitiveSearch;
constexpr NSUInteger Lit = NSLiteralSearch;
constexpr NSUInteger Num = NSNumericSearch;
constexpr NSUInteger DI = NSDiacriticInsensitiveSearch;
constexpr NSUInteger WI = NSWidthInsensitiveSearch;
constexpr NSUInteger Forced = NSForcedOrderingSearch;
constexpr NSComparisonResult Asc = NSOrderedAscending;
constexpr NSComparisonResult Same = NSOrderedSame;
constexpr NSComparisonResult Desc = NSOrderedDescending;

// Without options: canonically equivalent strings are the same, everything else is ordered by
// Unicode scalar value, case-sensitive, a proper prefix first.
TEST_F(CompareTest, DefaultIsNonLiteralByScalarValue) {
  const Row rows[] = {
      {"a", "B", 0, Desc},
      {"Apple", "apple", 0, Asc},
      {"", "a", 0, Asc},
      {"a", "", 0, Desc},
      {"", "", 0, Same},
      {"abc", "abcd", 0, Asc},
      {"abc", "abc", 0, Same},
      {"\u00e9", "e\u0301", 0, Same},  // é precomposed and decomposed
      {"\u00e9t\u00e9", "e\u0301te\u0301", 0, Same},
      {"\u00e9", "f", 0, Asc},               // compared decomposed: e + U+0301 before f
      {"\u1e69", "s\u0323\u0307", 0, Same},  // ṩ: canonical order of two marks
      {"s\u0307\u0323", "s\u0323\u0307", 0, Same},
      {"a\u0301\u0300", "a\u0300\u0301", 0, Desc},  // marks of one class keep their order
      {"a\u0301\u0316b\u0316\u0301", "a\u0316\u0301b\u0301\u0316", 0, Same},
      {"\u1e0b\u0323", "\u1e0d\u0307", 0, Same},  // decomposed, then the marks ordered
      {"\uac00", "\u1100\u1161", 0, Same},        // a Hangul syllable and its jamo
      {"\U0001F600", "\uFFFD", 0, Desc},          // by scalar value: U+1F600 after U+FFFD
      {"Foo7", "Foo25", 0, Desc},                 // digits are characters without Numeric
      {"a", "B", NSBackwardsSearch | NSAnchoredSearch | NSRegularExpressionSearch, Desc},
  };
  for (const Row &row : rows) check(row);
}

// A long run of marks out of canonical order: U+0301 (class 230) and U+0316 (class 220)
// alternating equal all U+0316 first, then all U+0301; a run differing in its last mark does not.
TEST_F(CompareTest, LongRunsOfMarksCompareInCanonicalOrder) {
  std::string alternating = "a", sorted = "a", lowered;
  for (int i = 0; i < 4000; ++i) alternating += i % 2 == 0 ? "\u0301" : "\u0316";
  for (int i = 0; i < 2000; ++i) sorted += "\u0316";
  for (int i = 0; i < 2000; ++i) sorted += "\u0301";
  lowered = sorted.substr(0, sorted.size() - 2) + "\u0300";
  check({alternating.c_str(), sorted.c_str(), 0, Same});
  check({alternating.c_str(), lowered.c_str(), 0, Desc});
  check({alternating.c_str(), sorted.c_str(), Lit, Asc});
}

// Literal: UTF-16 units as they are, no canonical equivalence.
TEST_F(CompareTest, LiteralComparesUnits) {
  const Row rows[] = {
      {"\u00e9", "e\u0301", Lit, Desc},
      {"e\u0301", "\u00e9", Lit, Asc},
      {"\U0001F600", "\uFFFD", Lit, Asc},  // unit 0xD83D before 0xFFFD
      {"abc", "abc", Lit, Same},
      {"a", "B", Lit, Desc},
      {"\u00c9", "\u00e9", Lit | CI, Same},
      {"E\u0301", "\u00e9", Lit | CI, Asc},  // still no canonical equivalence: e before é
  };
  for (const Row &row : rows) check(row);
}

TEST_F(CompareTest, CaseInsensitiveFoldsCase) {
  const Row rows[] = {
      {"Apple", "apple", CI, Same},
      {"a", "B", CI, Asc},
      {"HELLO", "hellp", CI, Asc},
      {"stra\u00dfe", "STRASSE", CI, Same},            // full folding: ß is ss
      {"\u00c9T\u00c9", "e\u0301te\u0301", CI, Same},  // folding and canonical equivalence
      {"\u03a3", "\u03c2", CI, Same},                  // Σ and final ς fold alike
  };
  for (const Row &row : rows) check(row);
}

// Numeric: each maximal run of ASCII digits by its value; leading zeros do not count.
TEST_F(CompareTest, NumericReadsDigitRunsAsNumbers) {
  const Row rows[] = {
      {"Foo2", "Foo7", Num, Asc},
      {"Foo7", "Foo25", Num, Asc},
      {"Foo25", "Foo7", Num, Desc},
      {"Foo25", "Foo25", Num, Same},
      {"01", "1", Num, Same},
      {"x007y2", "x7y10", Num, Asc},
      {"v1.10", "v1.9", Num, Desc},
      {"18446744073709551615", "18446744073709551614", Num, Desc},  // the largest 64-bit value
      {"18446744073709551616", "18446744073709551615", Num, Desc},  // and past it
      {"a1", "a", Num, Desc},
      {"1a", "a", Num, Asc},                 // a digit against a letter: as characters
      {"\u0661\u0660", "\u0669", Num, Asc},  // Arabic-Indic digits are not ASCII digits
  };
  for (const Row &row : rows) check(row);
}

TEST_F(CompareTest, DiacriticAndWidthInsensitive) {
  const Row rows[] = {
      {"\u00f6", "o", DI, Same},
      {"\u00f6a", "ob", DI, Asc},
      {"\u00f6a", "ob", 0, Desc},  // without the option the mark decides
      {"\u00f8", "o", DI, Desc},   // ø has no decomposition: it keeps its stroke
      {"\u00d6", "o", DI | CI, Same},
      {"r\u00e9sum\u00e9", "resume", DI, Same},
      {"a", "\uff41", WI, Same},  // full-width a
      {"a", "\uff41", 0, Asc},
      {"\uff76", "\u30ab", WI, Same},         // half-width katakana ka
      {"\uff21", "a", WI | CI, Same},         // full-width A, folded and narrowed
      {"\uff11\uff10", "9", WI | Num, Desc},  // full-width 10 becomes digits first
      {"\u00b2", "2", WI, Desc},              // superscript two is no width form
  };
  for (const Row &row : rows) check(row);
}

// Forced ordering: strings that differ are never the same; the first raw difference decides a
// tie, and under Numeric a shorter run of the same value comes first.
TEST_F(CompareTest, ForcedOrderingBreaksTies) {
  const Row rows[] = {
      {"aaa", "AAA", CI | Forced, Desc},
      {"AAA", "aaa", CI | Forced, Asc},
      {"abc", "abc", CI | Forced, Same},
      {"\u00e9", "e\u0301", Forced, Desc},  // canonically equal, but the units differ
      {"01", "1", Num | Forced, Desc},
      {"1", "01", Num | Forced, Asc},
      {"a01b", "a1c", Num | Forced, Asc},  // "b" < "c" decides before any tie-break
      {"\u00f6", "o", DI | Forced, Desc},
      {"a", "B", Forced, Desc},  // not tied: the options' order stands
  };
  for (const Row &row : rows) check(row);
}

// The other methods are compare:options: with fixed options, or the current locale's collation.
TEST_F(CompareTest, OtherComparisonMethods) {
  struct MethodRow {
    const char *selector;
    const char *a;
    const char *b;
    NSComparisonResult expected;
  };
  const MethodRow rows[] = {
      {"compare:", "a", "B", Desc},
      {"compare:", "\u00e9", "e\u0301", Same},
      {"caseInsensitiveCompare:", "a", "B", Asc},
      {"caseInsensitiveCompare:", "ABC", "abc", Same},
      {"localizedCompare:", "a", "B", Asc},  // collation, not scalar values
      {"localizedCompare:", "B", "a", Desc},
      {"localizedCompare:", "a", "A", Asc},
      {"localizedCompare:", "\u00e9", "e\u0301", Same},
      {"localizedCompare:", "\u00e9", "f", Asc},
      {"localizedCaseInsensitiveCompare:", "a", "A", Same},
      {"localizedStandardCompare:", "File 2", "File 10", Asc},
      {"localizedStandardCompare:", "file", "File", Desc},  // folded equal, forced apart
  };
  for (const MethodRow &row : rows) {
    NSComparisonResult actual = cocoa::send<NSInteger>(str(row.a), sel(row.selector), str(row.b));
    EXPECT_EQ(result_name(actual), std::string(result_name(row.expected)))
        << "\"" << row.a << "\" " << row.selector << " \"" << row.b << "\"";
  }
}

// A nil receiver answers 0 (the message goes nowhere); a nil argument is the empty string.
TEST_F(CompareTest, NilReceiverAndArgument) {
  EXPECT_EQ(cocoa::send<NSInteger>(nil, sel("compare:options:"), str("a"), NSUInteger{0}), Same);
  EXPECT_EQ(cocoa::send<NSInteger>(str("a"), sel("compare:options:"), nil, NSUInteger{0}), Desc);
  EXPECT_EQ(cocoa::send<NSInteger>(str(""), sel("compare:options:"), nil, NSUInteger{0}), Same);
  EXPECT_EQ(cocoa::send<NSInteger>(str("a"), sel("localizedCompare:"), nil), Desc);
  EXPECT_EQ(cocoa::send<NSInteger>(str("a"), sel("caseInsensitiveCompare:"), nil), Desc);
}

// compare:options:range: compares the receiver's units in the range with the whole argument.
TEST_F(CompareTest, CompareInRange) {
  struct RangeRow {
    const char *a;
    NSRange range;
    const char *b;
    NSUInteger options;
    NSComparisonResult expected;
  };
  const RangeRow rows[] = {
      {"xabcx", {1, 3}, "abc", 0, Same}, {"xABCx", {1, 3}, "abc", CI, Same},
      {"abc", {0, 2}, "abc", 0, Asc},    {"abc", {3, 0}, "", 0, Same},
      {"abc", {0, 3}, "abd", 0, Asc},    {"item10", {4, 2}, "9", Num, Desc},
  };
  for (const RangeRow &row : rows) {
    NSComparisonResult actual = cocoa::send<NSInteger>(str(row.a), sel("compare:options:range:"),
                                                       str(row.b), row.options, row.range);
    EXPECT_EQ(result_name(actual), std::string(result_name(row.expected)))
        << "\"" << row.a << "\" {" << row.range.location << ", " << row.range.length
        << "} compare: \"" << row.b << "\" options: " << option_names(row.options);
  }
  struct BadRange {
    NSRange range;
    const char *reason;
  };
  const BadRange bad[] = {
      {{2, 2},
       "*** -[__NSCFString compare:options:range:]: Range {2, 2} out of bounds; string length 3"},
      {{4, 0},
       "*** -[__NSCFString compare:options:range:]: Range {4, 0} out of bounds; string length 3"},
      {{1, ~0UL},
       "*** -[__NSCFString compare:options:range:]: Range {1, 18446744073709551615} out of "
       "bounds; string length 3"},
  };
  for (const BadRange &row : bad) {
    std::string name, reason;
    try {
      (void)cocoa::send<NSInteger>(str("abc"), sel("compare:options:range:"), str("a"),
                                   NSUInteger{0}, row.range);
    } catch (const objc_thrown_exception &thrown) {
      name = utf8(cocoa::send<id>(thrown.exception, sel("name")));
      reason = utf8(cocoa::send<id>(thrown.exception, sel("reason")));
    }
    EXPECT_EQ(name, "NSRangeException");
    EXPECT_EQ(reason, row.reason);
  }
}

}  // namespace
