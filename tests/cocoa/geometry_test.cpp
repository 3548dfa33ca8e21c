// Foundation's geometry functions: string forms, parsing, rectangle functions on raw fields,
// range functions with wrapping arithmetic. Every table row goes through one checker that
// prints the row, the expected and the actual value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cocoa/geometry.h"
#include "cocoa_test.h"

namespace {

// Infinity and NaN reach the formatter and the rectangle functions as ordinary field values; the
// tables state what each function must make of them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2^64 - 1, printed as 18446744073709551615. Adding 1 to it wraps to 0, which the range tests rely
// on.
constexpr NSUInteger kMaxU = std::numeric_limits<NSUInteger>::max();

// The shared fixture runs every test inside an autorelease pool and ends it by checking that
// nothing is left alive; this one also checks that nothing was autoreleased without a pool.
class GeometryTest : public cocoa_test::CocoaTest {
 protected:
  // The base set-up runs first, so anything it does is already part of the baseline. Comparing
  // with a baseline instead of zero keeps objects orphaned earlier from failing this test.
  void SetUp() override {
    CocoaTest::SetUp();
    orphans_ = cocoa::testing::autoreleased_without_pool();
  }
  // The comparison comes before the base tear-down, so it covers the test body and not the
  // clean-up.
  void TearDown() override {
    EXPECT_EQ(cocoa::testing::autoreleased_without_pool(), orphans_);
    CocoaTest::TearDown();
  }

 private:
  // The count of objects autoreleased without a pool, as it stood when the test started.
  long orphans_ = 0;
};

// The characters of an NSString; "<nil>" for nil.
std::string text(id str) {
  if (str == nil) return "<nil>";
  auto cf = reinterpret_cast<CFStringRef>(str);
  // The length counts UTF-16 units. One unit needs at most 3 bytes in UTF-8, and a surrogate pair
  // needs 4 for its two units, so three bytes per unit plus the terminator is enough for any
  // string.
  std::string out(static_cast<size_t>(CFStringGetLength(cf)) * 3 + 1, '\0');
  if (!CFStringGetCString(cf, out.data(), static_cast<CFIndex>(out.size()), kCFStringEncodingUTF8))
    return "<unreadable>";
  // Cuts the oversized buffer at the terminator; otherwise the padding zeros would take part in
  // string comparisons.
  out.resize(std::char_traits<char>::length(out.data()));
  return out;
}

// An autoreleased NSString.
id ns(const char *utf8) {
  // The Create call returns an owned reference, which the autorelease on the next line passes to
  // the current pool. Callers therefore need a pool in place and must not release the result.
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
  return objc_autorelease(const_cast<id>(reinterpret_cast<const objc_object *>(s)));
}

// Fields printed independently of the code under test, with the sign of zero and NaN visible.
std::string show(double v) {
  // Streams do not print a NaN's sign the same way everywhere, so it is spelt out here.
  if (std::isnan(v)) return std::signbit(v) ? "-NaN" : "NaN";
  std::ostringstream out;
  // 17 significant digits tell any two different doubles apart, so a failure message does not show
  // two equal-looking numbers.
  out.precision(17);
  out << v;
  return out.str();
}
// Flat, without the inner braces of NSStringFromRect, and built from the double overload so that
// -0 and NaN stay visible in each field.
std::string show(NSRect r) {
  return "{" + show(r.origin.x) + ", " + show(r.origin.y) + ", " + show(r.size.width) + ", " +
         show(r.size.height) + "}";
}
std::string show(NSRange r) {
  return "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
}

// Bit for bit: -0 differs from 0, and the NaN rows compare as what they are.
bool same(double a, double b) {
  // Comparing the bits separates -0 from 0, which == would not. The second test accepts two NaNs
  // of any sign or payload, which == would refuse.
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}
// Applies the double comparison field by field, so one field with the wrong sign of zero makes the
// rectangles differ.
bool same(NSRect a, NSRect b) {
  return same(a.origin.x, b.origin.x) && same(a.origin.y, b.origin.y) &&
         same(a.size.width, b.size.width) && same(a.size.height, b.size.height);
}

// Works for doubles and rectangles alike, because overload resolution picks the matching same and
// show. The expected and actual arguments are evaluated a second time when a check fails, to print
// them, so they should be expressions that can be repeated without side effects.
#define CHECK_ROW(row, expected, actual) \
  EXPECT_TRUE(same(expected, actual))    \
      << (row) << "\n  expected " << show(expected) << "\n  actual   " << show(actual)

// --- String forms ---

TEST_F(GeometryTest, NumbersRenderAsPercent17gWithoutSignOnNaN) {
  // Pairs a number with its exact text, which the loop below places inside the braces of a point
  // and of a size.
  struct Row {
    double value;
    const char *text;
  };
  // With 17 significant digits, %g keeps fixed notation for exponents from -4 to 16 and drops
  // trailing zeros, so 1e16 is written out and 0.5 stays short. 0.1 shows all 17 digits because
  // the nearest double is slightly above it. The smallest subnormal and the largest finite value
  // mark the ends of the range.
  const Row rows[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {0.1, "0.10000000000000001"},
      {0.6, "0.59999999999999998"},
      {1.0 / 3, "0.33333333333333331"},
      {100.25, "100.25"},
      {1e16, "10000000000000000"},
      {1e17, "1e+17"},  // exponent 17: the first exponent form
      {1e20, "1e+20"},
      {1e-5, "1.0000000000000001e-05"},  // exponent -5: two exponent digits
      {0.0001, "0.0001"},                // exponent -4: still fixed
      {-0.0, "-0"},
      {0.0, "0"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNaN, "nan"},
      {-kNaN, "nan"},  // glibc would say "-nan"
      {-1.5, "-1.5"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {1e100, "1e+100"},
      {5e-324, "4.9406564584124654e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const Row &row : rows) {
    // Each value in both positions of a point, and alone as a size's width.
    const std::string want = std::string("{") + row.text + ", " + row.text + "}";
    EXPECT_EQ(text(NSStringFromPoint(NSMakePoint(row.value, row.value))), want)
        << "value " << show(row.value);
    // The fixed height of 2 shows that the width's text does not spill into the second field.
    EXPECT_EQ(text(NSStringFromSize(NSMakeSize(row.value, 2))),
              std::string("{") + row.text + ", 2}")
        << "value " << show(row.value);
  }
}

TEST_F(GeometryTest, StringFormsKeepFieldOrderAndSeparators) {
  struct Row {
    const char *what;
    id actual;
    const char *expected;
  };
  // The strings are made while the table is being filled and are autoreleased, so they stay valid
  // until the fixture's pool ends, after the loop. Different values in each field make a swapped
  // pair visible.
  const Row rows[] = {
      {"point", NSStringFromPoint(NSMakePoint(0.6, -5.4)),
       "{0.59999999999999998, -5.4000000000000004}"},
      {"size", NSStringFromSize(NSMakeSize(3, 4)), "{3, 4}"},
      {"rect", NSStringFromRect(NSMakeRect(1, 2, 3, 4)), "{{1, 2}, {3, 4}}"},
      {"zero rect", NSStringFromRect(NSZeroRect), "{{0, 0}, {0, 0}}"},
      {"rect with -0 and nan", NSStringFromRect(NSMakeRect(-0.0, -kNaN, -kInf, 0.5)),
       "{{-0, nan}, {-inf, 0.5}}"},
      {"range", NSStringFromRange(NSMakeRange(5, 3)), "{5, 3}"},
      {"not found", NSStringFromRange(NSMakeRange(NSNotFound, 0)), "{9223372036854775807, 0}"},
      {"largest range", NSStringFromRange(NSMakeRange(kMaxU, kMaxU)),
       "{18446744073709551615, 18446744073709551615}"},
  };
  for (const Row &row : rows) EXPECT_EQ(text(row.actual), row.expected) << row.what;
}

TEST_F(GeometryTest, StringFormsAnswerAutoreleasedStrings) {
  // Counted before the inner pool is pushed, so the same number must return once that pool is
  // popped.
  const long before = cocoa::testing::live_objects_total();
  void *pool = objc_autoreleasePoolPush();
  // One string from each of the four functions, which accounts for the 4 added to the count below.
  id strings[] = {NSStringFromPoint(NSZeroPoint), NSStringFromSize(NSZeroSize),
                  NSStringFromRect(NSZeroRect), NSStringFromRange(NSMakeRange(0, 0))};
  for (id s : strings) {
    ASSERT_NE(s, nil);
    // A count of 1 means that the function kept no reference of its own; a second one would
    // outlive the pop.
    EXPECT_EQ(CFGetRetainCount(s), 1) << text(s) << ": only the pool holds it";
  }
  EXPECT_EQ(cocoa::testing::live_objects_total(), before + 4);
  // Popping releases what was autoreleased since the push. The strings must not be touched after
  // this line.
  objc_autoreleasePoolPop(pool);
  EXPECT_EQ(cocoa::testing::live_objects_total(), before) << "the pool released each once";
}

// --- Parsing ---

struct ParseRow {
  // The four expected values are in the order x, y, width, height; numbers the input does not
  // supply are 0.
  const char *input;  // nullptr: nil
  double expected[4];
};

// Runs one row through the point, size and rectangle parsers: point and size take the first
// two numbers, the rectangle all four.
void check_parse(const ParseRow &row) {
  const std::string label =
      std::string("input ") + (row.input ? "\"" + std::string(row.input) + "\"" : "nil");
  // A null input is passed on as nil, not as an empty string, so the parsers' nil case is tested
  // as well.
  id str = row.input ? ns(row.input) : nil;
  const double *e = row.expected;
  // Points and sizes are put into the first two fields of a rectangle so that all three parsers
  // share one comparison and one message format.
  const NSRect expected2 = NSMakeRect(e[0], e[1], 0, 0);
  const NSPoint p = NSPointFromString(str);
  const NSSize s = NSSizeFromString(str);
  CHECK_ROW(label + " (point)", expected2, NSMakeRect(p.x, p.y, 0, 0));
  CHECK_ROW(label + " (size)", expected2, NSMakeRect(s.width, s.height, 0, 0));
  CHECK_ROW(label + " (rect)", NSMakeRect(e[0], e[1], e[2], e[3]), NSRectFromString(str));
}

TEST_F(GeometryTest, ParsingCollectsNumbersLeftToRight) {
  // Whatever cannot continue a number ends it. "4q5d9e3;3" gives 4, 5, 9e3 = 9000 and 3; the point
  // and the size use just 4 and 5. In "--4" the second '-' stands before a digit and signs it,
  // while the first is a separator. The words inf and nan contain no digits and yield nothing, and
  // a number too large for a double becomes infinity with its sign kept.
  const ParseRow rows[] = {
      {"{0.6, 5.4}", {0.6, 5.4, 0, 0}},
      {"{0.6,5.4}", {0.6, 5.4, 0, 0}},
      {"{  0.6 , 5.4 }", {0.6, 5.4, 0, 0}},
      {"4q5", {4, 5, 0, 0}},
      {"4q5d9e3;3", {4, 5, 9000, 3}},
      {"-0.6a5.4da}}", {-0.6, 5.4, 0, 0}},
      {"{3}", {3, 0, 0, 0}},
      {"{{1, 2}, {3, 4}}", {1, 2, 3, 4}},
      {"1 2 3 4 5 6", {1, 2, 3, 4}},  // extra numbers ignored
      {"", {0, 0, 0, 0}},
      {"abc", {0, 0, 0, 0}},
      {nullptr, {0, 0, 0, 0}},
      {"{-0, 7}", {-0.0, 7, 0, 0}},
      {"1e-5 2E+2 3e 4", {1e-5, 200, 3, 4}},  // "3e" has no exponent digits: 'e' separates
      {"1.2.3", {1.2, 3, 0, 0}},              // the second '.' follows no digit of a number
      {"5. 5.e1", {5, 50, 0, 0}},
      {"+5 .5", {5, 5, 0, 0}},     // '+' and a leading '.' separate
      {"-.5 --4", {5, -4, 0, 0}},  // '-' signs only a digit
      {"1-2", {1, -2, 0, 0}},      // here '-' is a sign, unlike in ranges
      {"inf nan -inf", {0, 0, 0, 0}},
      {"0x1A", {0, 1, 0, 0}},  // never hexadecimal
      {"1e400 -1e400 1e-400", {kInf, -kInf, 0, 0}},
      {"\xC3\xA9"
       "7\xE2\x80\x94"
       "8",
       {7, 8, 0, 0}},  // non-ASCII characters separate
  };
  for (const ParseRow &row : rows) check_parse(row);
}

TEST_F(GeometryTest, RangeParsingReadsDigitRunsOnly) {
  struct Row {
    const char *input;  // nullptr: nil
    NSRange expected;
  };
  // Here '-' and '.' are plain separators: "1-105" is {1, 105} and "2.5" is {2, 5}. A single
  // number becomes the location with length 0, and numbers after the second are ignored. The last
  // row holds the largest 64-bit value and one beyond it; both must end up as 2^64 - 1 without
  // wrapping.
  const Row rows[] = {
      {"abcdef", {0, 0}},
      {"1-105", {1, 105}},
      {"13", {13, 0}},
      {"13 34", {13, 34}},
      {"15 32 77", {15, 32}},
      {"{5, 3}", {5, 3}},
      {"-7", {7, 0}},
      {"2.5", {2, 5}},
      {"", {0, 0}},
      {nullptr, {0, 0}},
      {"{9223372036854775807, 0}", {static_cast<NSUInteger>(NSNotFound), 0}},
      {"18446744073709551615 99999999999999999999999", {kMaxU, kMaxU}},  // saturates
  };
  for (const Row &row : rows) {
    const NSRange actual = NSRangeFromString(row.input ? ns(row.input) : nil);
    // The fields are integers, so NSEqualRanges is exact and the bitwise comparison used for
    // doubles is not needed.
    EXPECT_TRUE(NSEqualRanges(actual, row.expected))
        << "input " << (row.input ? row.input : "nil") << "\n  expected " << show(row.expected)
        << "\n  actual   " << show(actual);
  }
}

// Every finite double comes back bit for bit from its string form: 17 digits are enough and
// the scanner reads exactly what the formatter wrote. The values walk the bit patterns of all
// exponents, both signs and subnormals.
TEST_F(GeometryTest, StringFormsRoundTripEveryFiniteValue) {
  // A fixed start makes every run produce the same values, so a failure can be repeated. It must
  // not be zero: shifts and exclusive-ors of zero stay zero.
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 4000; ++i) {
    double f[4];
    for (double &v : f) {
      // Draws again when the bits form an infinity or a NaN. Those have string forms too, but the
      // parser reads no number from them, so they cannot come back.
      do {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        v = std::bit_cast<double>(state);
      } while (!std::isfinite(v));
    }
    // A pool for each round releases that round's strings at once instead of keeping those of all
    // 4000 rounds until the test ends.
    void *pool = objc_autoreleasePoolPush();
    const NSRect r = NSMakeRect(f[0], f[1], f[2], f[3]);
    const NSRect back = NSRectFromString(NSStringFromRect(r));
    CHECK_ROW(text(NSStringFromRect(r)), r, back);
    const NSPoint p = NSPointFromString(NSStringFromPoint(r.origin));
    CHECK_ROW("point", NSMakeRect(f[0], f[1], 0, 0), NSMakeRect(p.x, p.y, 0, 0));
    // Reuses the bits of two of the doubles as integers, which gives locations and lengths spread
    // over the whole 64-bit range.
    const NSRange range{std::bit_cast<NSUInteger>(f[2]), std::bit_cast<NSUInteger>(f[3])};
    EXPECT_TRUE(NSEqualRanges(NSRangeFromString(NSStringFromRange(range)), range)) << show(range);
    objc_autoreleasePoolPop(pool);
    // Placed after the pop, so leaving the loop keeps pushes and pops in balance.
    if (::testing::Test::HasFailure()) break;  // one failing value is enough to read
  }
}

// --- Rectangles ---

TEST_F(GeometryTest, EdgesUseRawFields) {
  // Four different values, so an edge computed from the wrong field gives a wrong number.
  const NSRect r = NSMakeRect(1, 2, 3, 4);
  // Negative sizes are not normalised: the maximum x is 10 + -4 = 6, below the minimum of 10, and
  // the middle is 10 + -4 / 2 = 8. In y the maximum is 20 - 6 = 14 and the middle 17.
  const NSRect neg = NSMakeRect(10, 20, -4, -6);
  struct Row {
    const char *what;
    double actual;
    double expected;
  };
  const Row rows[] = {
      {"MinX", NSMinX(r), 1},        {"MaxX", NSMaxX(r), 4},          {"MidX", NSMidX(r), 2.5},
      {"MinY", NSMinY(r), 2},        {"MaxY", NSMaxY(r), 6},          {"MidY", NSMidY(r), 4},
      {"Width", NSWidth(r), 3},      {"Height", NSHeight(r), 4},      {"neg MinX", NSMinX(neg), 10},
      {"neg MaxX", NSMaxX(neg), 6},  {"neg MidX", NSMidX(neg), 8},    {"neg MaxY", NSMaxY(neg), 14},
      {"neg MidY", NSMidY(neg), 17}, {"neg Width", NSWidth(neg), -4},
  };
  for (const Row &row : rows) CHECK_ROW(row.what, row.expected, row.actual);
}

TEST_F(GeometryTest, EmptinessAndEquality) {
  struct EmptyRow {
    NSRect r;
    BOOL empty;
  };
  // A rectangle is empty when its width or its height is zero or less; where it lies does not
  // matter. Even 1e-300 counts as a size.
  const EmptyRow empties[] = {
      {NSZeroRect, YES},
      {NSMakeRect(5, 5, 1, 0), YES},
      {NSMakeRect(5, 5, 0, 1), YES},
      {NSMakeRect(0, 0, -1, 5), YES},
      {NSMakeRect(0, 0, 5, -1), YES},
      {NSMakeRect(-9, -9, 1, 1), NO},
      {NSMakeRect(0, 0, 1e-300, 1e-300), NO},
      {NSMakeRect(0, 0, kNaN, 1), NO},  // a NaN width is not <= 0
  };
  for (const EmptyRow &row : empties)
    EXPECT_EQ(NSIsEmptyRect(row.r), row.empty) << "NSIsEmptyRect" << show(row.r);

  struct EqualRow {
    NSRect a, b;
    BOOL equal;
  };
  // Uses numeric equality, unlike the bitwise same() of this file: -0 equals 0, and a NaN differs
  // even from itself. Rows that differ in a single field, or have two fields swapped, catch a
  // comparison that skips or mixes fields.
  const EqualRow equals[] = {
      {NSMakeRect(1, 2, 3, 4), NSMakeRect(1, 2, 3, 4), YES},
      {NSMakeRect(-0.0, 0, -0.0, 0), NSZeroRect, YES},  // -0 == 0
      {NSMakeRect(1, 2, 3, 4), NSMakeRect(1, 2, 3, 5), NO},
      {NSMakeRect(1, 2, 3, 4), NSMakeRect(1, 2, 4, 3), NO},
      {NSMakeRect(2, 1, 3, 4), NSMakeRect(1, 2, 3, 4), NO},
      // raw fields: the same area spelt with a negative size is another rectangle
      {NSMakeRect(0, 0, 10, 10), NSMakeRect(10, 10, -10, -10), NO},
      {NSMakeRect(kNaN, 0, 0, 0), NSMakeRect(kNaN, 0, 0, 0), NO},
  };
  for (const EqualRow &row : equals) {
    EXPECT_EQ(NSEqualRects(row.a, row.b), row.equal) << show(row.a) << " vs " << show(row.b);
    // The same verdict must come out when the rectangle is compared in two halves, its origin and
    // its size.
    EXPECT_EQ(NSEqualPoints(row.a.origin, row.b.origin) && NSEqualSizes(row.a.size, row.b.size),
              row.equal)
        << "points and sizes of " << show(row.a) << " vs " << show(row.b);
    // The four numbers are reused as insets in the order top, left, bottom, right, so the insets
    // comparison runs through the same table.
    const NSEdgeInsets ia = {row.a.origin.x, row.a.origin.y, row.a.size.width, row.a.size.height};
    const NSEdgeInsets ib = {row.b.origin.x, row.b.origin.y, row.b.size.width, row.b.size.height};
    EXPECT_EQ(NSEdgeInsetsEqual(ia, ib), row.equal)
        << "insets of " << show(row.a) << " vs " << show(row.b);
  }
  EXPECT_TRUE(NSEdgeInsetsEqual(NSEdgeInsetsMake(1, 2, 3, 4), NSEdgeInsets{1, 2, 3, 4}));
  // The third argument has to land in bottom, which confirms the field order the conversion above
  // relies on.
  EXPECT_EQ(NSEdgeInsetsMake(1, 2, 3, 4).bottom, 3);
  EXPECT_TRUE(NSEdgeInsetsEqual(NSEdgeInsetsZero, NSEdgeInsets{}));
}

TEST_F(GeometryTest, RectangleArithmetic) {
  struct Row {
    const char *what;
    NSRect actual;
    NSRect expected;
  };
  const NSRect z = NSZeroRect;
  // The first row traced: x runs from 0.6 to 106.3, which rounds outwards to 0 and 107; y runs
  // from 5.4 to 29.7, which gives 5 and 30, so the height is 25. The straddling square from 0.9 to
  // 1.1 grows to 0 and 2 in both directions. Insetting a side of 10 by 6 leaves 10 - 12 = -2, a
  // negative size that is kept.
  const Row rows[] = {
      // NSIntegralRect: floor the near edges, ceil the far ones; empty gives the zero rect.
      {"integral", NSIntegralRect(NSMakeRect(0.6, 5.4, 105.7, 24.3)), NSMakeRect(0, 5, 107, 25)},
      {"integral neg origin", NSIntegralRect(NSMakeRect(-0.6, -5.4, 105.7, 24.3)),
       NSMakeRect(-1, -6, 107, 25)},
      {"integral neg size", NSIntegralRect(NSMakeRect(-0.6, -5.4, -105.7, -24.3)), z},
      {"integral zero height", NSIntegralRect(NSMakeRect(3.5, 3.5, 2, 0)), z},
      {"integral whole", NSIntegralRect(NSMakeRect(1, 2, 3, 4)), NSMakeRect(1, 2, 3, 4)},
      {"integral sliver", NSIntegralRect(NSMakeRect(1.25, 1.25, 0.5, 0.5)), NSMakeRect(1, 1, 1, 1)},
      {"integral straddle", NSIntegralRect(NSMakeRect(0.9, 0.9, 0.2, 0.2)), NSMakeRect(0, 0, 2, 2)},
      // NSInsetRect: no clamping.
      {"inset", NSInsetRect(NSMakeRect(0, 0, 10, 10), 2, 3), NSMakeRect(2, 3, 6, 4)},
      {"inset past middle", NSInsetRect(NSMakeRect(0, 0, 10, 10), 6, 6), NSMakeRect(6, 6, -2, -2)},
      {"outset", NSInsetRect(NSMakeRect(0, 0, 10, 10), -1, -2), NSMakeRect(-1, -2, 12, 14)},
      {"offset", NSOffsetRect(NSMakeRect(1, 2, -3, 4), 10, -20), NSMakeRect(11, -18, -3, 4)},
      // NSUnionRect: empty operands drop out; both empty gives the zero rect.
      {"union", NSUnionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(5, -5, 10, 10)),
       NSMakeRect(0, -5, 15, 15)},
      {"union both empty", NSUnionRect(NSMakeRect(5, 5, 0, 0), NSMakeRect(7, 7, -1, 3)), z},
      {"union a empty", NSUnionRect(NSMakeRect(100, 100, 0, 9), NSMakeRect(1, 2, 3, 4)),
       NSMakeRect(1, 2, 3, 4)},
      {"union b negative", NSUnionRect(NSMakeRect(1, 2, 3, 4), NSMakeRect(-50, -50, -5, 100)),
       NSMakeRect(1, 2, 3, 4)},
      {"union with zero rect", NSUnionRect(NSMakeRect(5, 5, 1, 1), z), NSMakeRect(5, 5, 1, 1)},
      {"union contained", NSUnionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(2, 2, 1, 1)),
       NSMakeRect(0, 0, 10, 10)},
      // NSIntersectionRect: a line, a point or nothing gives the zero rect.
      {"intersection edge", NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(10, 0, 5, 5)),
       z},
      {"intersection corner",
       NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(10, 10, 5, 5)), z},
      {"intersection apart", NSIntersectionRect(NSMakeRect(0, 0, 1, 1), NSMakeRect(5, 5, 1, 1)), z},
      {"intersection", NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(5, 5, 10, 10)),
       NSMakeRect(5, 5, 5, 5)},
      {"intersection inside", NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(2, 3, 4, 5)),
       NSMakeRect(2, 3, 4, 5)},
      {"intersection degenerate inside",
       NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(5, 5, 0, 3)), z},
      {"intersection negative size",
       NSIntersectionRect(NSMakeRect(0, 0, 10, 10), NSMakeRect(8, 8, -4, -4)), z},
  };
  // The comparison is bitwise, so a result of -0 where the table says 0 would fail.
  for (const Row &row : rows) CHECK_ROW(row.what, row.expected, row.actual);
}

TEST_F(GeometryTest, RectanglePredicates) {
  struct Row {
    const char *what;
    BOOL actual;
    BOOL expected;
  };
  // Its edges lie at 0 and 10, so the rows can place points and rectangles exactly on a boundary.
  const NSRect r = NSMakeRect(0, 0, 10, 10);
  // Touching edges do not intersect, yet a contained rectangle may share the far edges: 5 + 5 = 10
  // fits, 5 + 5.5 = 10.5 does not. A point on a near edge is inside and one on a far edge is
  // outside. For the mouse test with flipped set to NO the two y edges trade places, so y = 10 is
  // inside and y = 0 is not, while x keeps its rule.
  const Row rows[] = {
      {"intersects overlap", NSIntersectsRect(r, NSMakeRect(5, 5, 10, 10)), YES},
      {"intersects inside", NSIntersectsRect(r, NSMakeRect(2, 2, 1, 1)), YES},
      {"intersects itself", NSIntersectsRect(r, r), YES},
      {"intersects edge", NSIntersectsRect(r, NSMakeRect(10, 0, 5, 5)), NO},
      {"intersects edge left", NSIntersectsRect(r, NSMakeRect(-5, 0, 5, 5)), NO},
      {"intersects edge below", NSIntersectsRect(r, NSMakeRect(0, -5, 5, 5)), NO},
      {"intersects edge above", NSIntersectsRect(r, NSMakeRect(0, 10, 5, 5)), NO},
      {"intersects empty inside", NSIntersectsRect(r, NSMakeRect(5, 5, 0, 3)), NO},
      {"intersects negative", NSIntersectsRect(r, NSMakeRect(8, 8, -4, -4)), NO},
      {"intersects negative receiver", NSIntersectsRect(NSMakeRect(8, 8, -4, -4), r), NO},
      {"contains itself", NSContainsRect(r, r), YES},
      {"contains inside", NSContainsRect(r, NSMakeRect(2, 2, 1, 1)), YES},
      {"contains flush far edges", NSContainsRect(r, NSMakeRect(5, 5, 5, 5)), YES},
      {"contains sticking out", NSContainsRect(r, NSMakeRect(5, 5, 5.5, 5)), NO},
      {"contains left of origin", NSContainsRect(r, NSMakeRect(-1, 0, 2, 2)), NO},
      {"contains empty inside", NSContainsRect(r, NSMakeRect(5, 5, 0, 0)), NO},
      {"contains negative inside", NSContainsRect(r, NSMakeRect(8, 8, -4, -4)), NO},
      {"empty contains", NSContainsRect(NSZeroRect, NSMakeRect(0, 0, 1, 1)), NO},
      {"point far x edge", NSPointInRect(NSMakePoint(10, 5), r), NO},
      {"point origin", NSPointInRect(NSMakePoint(0, 0), r), YES},
      {"point far y edge", NSPointInRect(NSMakePoint(5, 10), r), NO},
      {"point near x edge", NSPointInRect(NSMakePoint(0, 9.5), r), YES},
      {"point outside", NSPointInRect(NSMakePoint(-0.5, 5), r), NO},
      {"point in empty", NSPointInRect(NSZeroPoint, NSZeroRect), NO},
      {"point in negative", NSPointInRect(NSMakePoint(5, 5), NSMakeRect(10, 10, -10, -10)), NO},
      {"point nan", NSPointInRect(NSMakePoint(kNaN, 5), r), NO},
      {"mouse flipped origin", NSMouseInRect(NSMakePoint(0, 0), r, YES), YES},
      {"mouse flipped far y", NSMouseInRect(NSMakePoint(5, 10), r, YES), NO},
      {"mouse unflipped origin", NSMouseInRect(NSMakePoint(0, 0), r, NO), NO},
      {"mouse unflipped far y", NSMouseInRect(NSMakePoint(5, 10), r, NO), YES},
      {"mouse unflipped middle", NSMouseInRect(NSMakePoint(5, 5), r, NO), YES},
      {"mouse unflipped far x", NSMouseInRect(NSMakePoint(10, 5), r, NO), NO},
      {"mouse in empty", NSMouseInRect(NSMakePoint(0, 0), NSMakeRect(0, 0, 5, 0), NO), NO},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.actual, row.expected)
        << row.what << ": expected " << int(row.expected) << ", actual " << int(row.actual);
}

// --- Ranges ---

TEST_F(GeometryTest, RangeUnionAndIntersection) {
  // One pair of inputs with both expected results, so union and intersection are checked on the
  // same ranges.
  struct Row {
    NSRange a, b, unite, intersect;
  };
  // The first row: {2, 3} ends at 5 and {4, 4} at 8, so the union runs from 2 to 8 and has length
  // 6, and the intersection from 4 to 5 has length 1. Disjoint and adjacent ranges intersect in
  // {0, 0}, but an empty range located inside the other keeps its location. In the wrapping row
  // {10, 2^64 - 1} the end is 9, so the union with {5, 3} runs from 5 to 9.
  const Row rows[] = {
      {{2, 3}, {4, 4}, {2, 6}, {4, 1}},
      {{1, 2}, {5, 2}, {1, 6}, {0, 0}},
      {{2, 3}, {5, 4}, {2, 7}, {0, 0}},  // adjacent
      {{5, 0}, {2, 10}, {2, 10}, {5, 0}},
      {{2, 10}, {5, 0}, {2, 10}, {5, 0}},
      {{12, 0}, {2, 10}, {2, 10}, {0, 0}},
      {{5, 0}, {5, 0}, {5, 0}, {0, 0}},
      {{2, 0}, {2, 10}, {2, 10}, {2, 0}},
      {{2, 10}, {2, 0}, {2, 10}, {2, 0}},  // step 2 fails, step 3 takes the shared location
      {{0, 0}, {3, 4}, {0, 7}, {0, 0}},    // what the plugin computes for a nil other
      // Ends that pass 2^64 wrap: {2^64-2, 4} ends at 2.
      {{kMaxU - 1, 4}, {0, 1}, {0, 2}, {0, 0}},
      {{kMaxU - 1, 1}, {kMaxU - 3, 3}, {kMaxU - 3, 3}, {kMaxU - 1, 1}},
      {{10, kMaxU}, {5, 3}, {5, 4}, {0, 0}},       // a's end wraps to 9
      {{5, 10}, {8, kMaxU}, {5, 10}, {8, kMaxU}},  // b ends at 7: the length 7 - 8 wraps
  };
  for (const Row &row : rows) {
    const std::string label = show(row.a) + " with " + show(row.b);
    // The row's order is kept, since some rows repeat a pair with its operands exchanged to test
    // both orders.
    const NSRange u = NSUnionRange(row.a, row.b);
    const NSRange i = NSIntersectionRange(row.a, row.b);
    EXPECT_TRUE(NSEqualRanges(u, row.unite))
        << "union of " << label << "\n  expected " << show(row.unite) << "\n  actual   " << show(u);
    EXPECT_TRUE(NSEqualRanges(i, row.intersect))
        << "intersection of " << label << "\n  expected " << show(row.intersect) << "\n  actual   "
        << show(i);
  }
}

// The end of a range is location plus length modulo 2^64: 5 + 3 = 8, 2^64 - 1 + 2 wraps to 1, and
// 2^63 + 2^63 wraps to 0. No value is reported as an overflow.
TEST_F(GeometryTest, RangeEndsAndMembershipWrap) {
  EXPECT_EQ(NSMaxRange(NSMakeRange(5, 3)), 8u);
  EXPECT_EQ(NSMaxRange(NSMakeRange(kMaxU, 2)), 1u);
  EXPECT_EQ(NSMaxRange(NSMakeRange(NSUInteger{1} << 63, NSUInteger{1} << 63)), 0u);
  EXPECT_EQ(NSMaxRange(NSMakeRange(static_cast<NSUInteger>(NSNotFound), 0)),
            static_cast<NSUInteger>(NSNotFound));

  struct Row {
    NSUInteger location;
    NSRange range;
    BOOL inside;
  };
  // A location is inside when it is not below the start and its distance from the start is less
  // than the length. For {5, 10}, 14 is 9 away and inside, while 15 is 10 away and outside. An
  // empty range holds nothing, not even its own start.
  const Row rows[] = {
      {3, {5, 10}, NO},
      {5, {5, 10}, YES},
      {14, {5, 10}, YES},
      {15, {5, 10}, NO},
      {5, {5, 0}, NO},
      {0, {0, 0}, NO},
      {kMaxU, {kMaxU, 1}, YES},
      {1, {kMaxU - 1, 4}, NO},  // below the location: never inside, even
                                // though the end wraps
      {kMaxU, {0, kMaxU}, NO},
  };
  for (const Row &row : rows)
    EXPECT_EQ(NSLocationInRange(row.location, row.range), row.inside)
        << row.location << " in " << show(row.range);
  EXPECT_FALSE(NSEqualRanges(NSMakeRange(1, 2), NSMakeRange(2, 1)));
}

// --- Type encodings ---

// The records as a run-time class declares them, with the method type strings the real
// compiler emits for them.
NSRect g_frame;
// Global storage stands in for instance variables, so the tests can read what a setter received
// without going through the getter.
NSRange g_range;
// A method implementation receives the object and the selector before its declared arguments;
// these functions need neither, so both stay unnamed.
NSRect frame(id, SEL) {
  return g_frame;
}
// Takes a 32-byte record by value and stores it unchanged, so any damage seen in g_frame happened
// on the way in.
void set_frame(id, SEL, NSRect r) {
  g_frame = r;
}
NSRange range(id, SEL) {
  return g_range;
}
// Stores two integers, the counterpart to set_frame for a record without floating-point fields.
void set_range(id, SEL, NSRange r) {
  g_range = r;
}
// Returns the four fields in reverse order, top from right and so on, so {1, 2, 3, 4} comes back
// as {4, 3, 2, 1}. A record that was simply left in place would not pass.
NSEdgeInsets insets(id, SEL, NSEdgeInsets in) {
  return NSEdgeInsetsMake(in.right, in.bottom, in.left, in.top);
}
// Takes one kind of record and returns another, with the two values exchanged: the size {5, 6}
// becomes the point {6, 5}.
NSPoint point_of(id, SEL, NSSize s) {
  return NSMakePoint(s.height, s.width);
}

// The static initialiser builds the class on the first call and later calls return the same one.
// That matters because a class name can be registered just once in a process.
Class geometry_probe() {
  static Class probe = [] {
    Class c = objc_allocateClassPair(cocoa_test::cls("NSObject"), "GeometryProbe", 0);
    // The encoding holds the return type, the size of the arguments, then each argument with its
    // offset: self at 0, the selector at 8, and the first declared argument at 16. A 32-byte
    // rectangle or insets argument therefore makes the total 48, and a 16-byte range or size makes
    // it 32.
    class_addMethod(c, sel_registerName("frame"), reinterpret_cast<IMP>(frame),
                    "{CGRect={CGPoint=dd}{CGSize=dd}}16@0:8");
    class_addMethod(c, sel_registerName("setFrame:"), reinterpret_cast<IMP>(set_frame),
                    "v48@0:8{CGRect={CGPoint=dd}{CGSize=dd}}16");
    class_addMethod(c, sel_registerName("range"), reinterpret_cast<IMP>(range),
                    "{_NSRange=QQ}16@0:8");
    class_addMethod(c, sel_registerName("setRange:"), reinterpret_cast<IMP>(set_range),
                    "v32@0:8{_NSRange=QQ}16");
    class_addMethod(c, sel_registerName("flip:"), reinterpret_cast<IMP>(insets),
                    "{NSEdgeInsets=dddd}48@0:8{NSEdgeInsets=dddd}16");
    class_addMethod(c, sel_registerName("pointOf:"), reinterpret_cast<IMP>(point_of),
                    "{CGPoint=dd}32@0:8{CGSize=dd}16");
    // Registration comes after the methods are added and before the class is used; the runtime
    // creates instances of registered classes only.
    objc_registerClassPair(c);
    return c;
  }();
  return probe;
}

TEST_F(GeometryTest, RecordsCarryThePlatformsEncodings) {
  struct Row {
    const char *record;
    const char *actual;
    const char *expected;
  };
  // Points, sizes and rectangles carry the CG tag names and NSRange a leading underscore. The tags
  // are part of the encoding, so a record with the same fields under another tag would not match.
  const Row rows[] = {
      {"NSPoint", cocoa::type_encoding<NSPoint>::value, "{CGPoint=dd}"},
      {"NSSize", cocoa::type_encoding<NSSize>::value, "{CGSize=dd}"},
      {"NSRect", cocoa::type_encoding<NSRect>::value, "{CGRect={CGPoint=dd}{CGSize=dd}}"},
      {"NSRange", cocoa::type_encoding<NSRange>::value, "{_NSRange=QQ}"},
      {"NSEdgeInsets", cocoa::type_encoding<NSEdgeInsets>::value, "{NSEdgeInsets=dddd}"},
  };
  // Compares characters, since the two strings need not share an address.
  for (const Row &row : rows) EXPECT_STREQ(row.actual, row.expected) << row.record;
}

TEST_F(GeometryTest, TypedSendPassesRecordsIntact) {
  // `new` returns an owned reference, balanced by the release at the end of the test.
  id probe = cocoa::send<id>(geometry_probe(), sel_registerName("new"));
  // A fraction, a negative value, a large one and -0, all different, so that swapped or converted
  // fields show up in the bitwise comparison.
  const NSRect r = NSMakeRect(1.5, -2, 3e10, -0.0);
  cocoa::send<void>(probe, sel_registerName("setFrame:"), r);
  // Reading the global directly tests the argument's way in; the next line tests the return
  // value's way out. Together they tell which direction failed.
  CHECK_ROW("setFrame:", r, g_frame);
  CHECK_ROW("frame", r, cocoa::send<NSRect>(probe, sel_registerName("frame")));

  // Both values have more significant bits than a double can hold, so a detour through floating
  // point would change them.
  const NSRange range = NSMakeRange(kMaxU, static_cast<NSUInteger>(NSNotFound));
  cocoa::send<void>(probe, sel_registerName("setRange:"), range);
  EXPECT_TRUE(NSEqualRanges(g_range, range)) << show(g_range);
  const NSRange back = cocoa::send<NSRange>(probe, sel_registerName("range"));
  EXPECT_TRUE(NSEqualRanges(back, range)) << show(back);

  // Sends and receives a 32-byte record in one call, which neither accessor pair does.
  const NSEdgeInsets in =
      cocoa::send<NSEdgeInsets>(probe, sel_registerName("flip:"), NSEdgeInsetsMake(1, 2, 3, 4));
  EXPECT_TRUE(NSEdgeInsetsEqual(in, NSEdgeInsetsMake(4, 3, 2, 1)))
      << in.top << " " << in.left << " " << in.bottom << " " << in.right;
  // Here the argument and the result are both 16-byte records of two doubles, a size in and a
  // point out.
  const NSPoint p = cocoa::send<NSPoint>(probe, sel_registerName("pointOf:"), NSMakeSize(5, 6));
  EXPECT_TRUE(NSEqualPoints(p, NSMakePoint(6, 5))) << p.x << " " << p.y;
  objc_release(probe);
}

// A point and a range are both 16 bytes, but one travels in floating-point registers and the
// other in integer registers: the typed send must stop a caller that mixes them up.
TEST_F(GeometryTest, TypedSendStopsARecordOfTheWrongKind) {
  // The pattern expects the selector, the encoding the method was registered with, and the one
  // built from the call: void return, object, selector and a point. The probe is made inside the
  // statement, which runs in a child process, so leaving it unreleased does not disturb this
  // test's count of live objects.
  EXPECT_DEATH(
      {
        id probe = cocoa::send<id>(geometry_probe(), sel_registerName("new"));
        cocoa::send<void>(probe, sel_registerName("setRange:"), NSMakePoint(1, 2));
      },
      "setRange:.*\\{_NSRange=QQ\\}.*\"v@:\\{CGPoint=dd\\}\"");
  // This time the argument is right and the return type is wrong, so the check has to cover the
  // result as well as the arguments.
  EXPECT_DEATH(
      {
        id probe = cocoa::send<id>(geometry_probe(), sel_registerName("new"));
        (void)cocoa::send<NSRange>(probe, sel_registerName("pointOf:"), NSMakeSize(1, 2));
      },
      "pointOf:.*\"\\{_NSRange=QQ\\}@:\\{CGSize=dd\\}\"");
}

}  // namespace
