// NSNumber, the CF Booleans, NSNull and NSValue: the type codes the makers answer, the readers'
// C-cast conversions, comparison and hash across types, numbers of any code, and the boxed
// geometry records.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cocoa/geometry.h"
#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::sel;
using cocoa_test::utf8;

// Covers boxed values: numbers, the two Booleans, the null object and NSValue records. number
// boxes through NSNumber's own makers, which choose the stored type code, while typed stores raw
// bytes under a code the test names, reaching codes the makers do not give. type_of and describe
// read results back as text for the tables. The tests follow values through readers, comparison
// and hash, then through NSValue's geometry and raw-byte records. The last test reads type
// encodings alone and needs no fixture.
class ValuesTest : public cocoa_test::CocoaTest {};

// T is deduced, so the call site must spell the C type the maker takes: char{65} for
// numberWithChar:, 3L for numberWithInteger:.
template <class T>
id number(const char *maker, T value) {
  return cocoa::send<id>(cls("NSNumber"), sel(maker), value);
}
// The size comes from T and has to fit the code, or the result is nil. The new number is owned,
// hence the autorelease.
template <class T>
id typed(const char *code, T value) {
  return objc_autorelease(cocoa::testing::new_number_of_type(code, &value, sizeof value));
}
std::string type_of(id value) {
  const char *t = cocoa::send<const char *>(value, sel("objCType"));
  return t == nullptr ? "<null>" : t;
}
std::string describe(id obj) {
  return utf8(cocoa::send<id>(obj, sel("description")));
}

TEST_F(ValuesTest, MakersAnswerThePlatformsTypeCodes) {
  // Unsigned values take the next wider signed code: unsigned char s, unsigned short i, unsigned
  // int q. An unsigned 64-bit value stays q up to 9223372036854775807 and becomes Q one above. The
  // texts show that 0.1f prints as 0.1, not as its longer double value, and that the sign of a NaN
  // is dropped.
  struct Row {
    id value;
    const char *code;
    const char *text;
  } rows[] = {
      {number("numberWithChar:", char{65}), "c", "65"},
      {number("numberWithUnsignedChar:", static_cast<unsigned char>(200)), "s", "200"},
      {number("numberWithShort:", short{-5}), "s", "-5"},
      {number("numberWithUnsignedShort:", static_cast<unsigned short>(65535)), "i", "65535"},
      {number("numberWithInt:", -7), "i", "-7"},
      {number("numberWithUnsignedInt:", 4294967295u), "q", "4294967295"},
      {number("numberWithLong:", -5000000000L), "q", "-5000000000"},
      {number("numberWithInteger:", 3L), "q", "3"},
      {number("numberWithUnsignedLong:", 9223372036854775807UL), "q", "9223372036854775807"},
      {number("numberWithUnsignedLongLong:", 9223372036854775808UL), "Q", "9223372036854775808"},
      {number("numberWithFloat:", 2.0f), "f", "2"},
      {number("numberWithFloat:", 0.1f), "f", "0.1"},
      {number("numberWithDouble:", 0.1), "d", "0.1"},
      {number("numberWithDouble:", 1.0 / 3), "d", "0.3333333333333333"},
      {number("numberWithDouble:", -std::numeric_limits<double>::quiet_NaN()), "d", "nan"},
      {number("numberWithBool:", YES), "c", "1"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(type_of(r.value), r.code) << r.text;
    // Told apart by pointer, since code c and text 1 would also fit an ordinary char number.
    bool boolean = r.value == cocoa_test::ns(kCFBooleanTrue);
    EXPECT_STREQ(object_getClassName(r.value), boolean ? "__NSCFBoolean" : "__NSCFNumber");
    EXPECT_EQ(describe(r.value), r.text);
  }
}

TEST_F(ValuesTest, BooleansAreTwoDistinctImmortalConstants) {
  id yes = cocoa_test::ns(kCFBooleanTrue), no = cocoa_test::ns(kCFBooleanFalse);
  EXPECT_EQ(number("numberWithBool:", YES), yes);
  EXPECT_EQ(number("numberWithBool:", NO), no);
  EXPECT_NE(yes, no);
  // A char holding 1 stays a number: equal in value to true, but another object with another CF
  // type ID.
  EXPECT_NE(number("numberWithChar:", char{1}), yes);
  EXPECT_EQ(type_of(yes), "c");
  EXPECT_EQ(describe(no), "0");
  EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
  EXPECT_EQ(CFGetTypeID(number("numberWithChar:", char{1})), CFNumberGetTypeID());
  EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  EXPECT_EQ(cocoa::send<NSUInteger>(yes, sel("retainCount")), ULONG_MAX);
  EXPECT_TRUE(cocoa::send<BOOL>(yes, sel("isKindOfClass:"), cls("NSNumber")));
}

TEST_F(ValuesTest, ReadersConvertAsCCasts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(cocoa::send<int>(number("numberWithDouble:", 3.99), sel("intValue")), 3);
  EXPECT_EQ(cocoa::send<int>(number("numberWithDouble:", -3.99), sel("intValue")), -3);
  // Integers keep their low bits: 5000000000 - 4294967296 is 705032704. In the same way 300 reads
  // as 44 through charValue, and -1 as 4294967295 unsigned.
  EXPECT_EQ(cocoa::send<int>(number("numberWithLong:", 5000000000L), sel("intValue")), 705032704);
  EXPECT_EQ(cocoa::send<BOOL>(number("numberWithInt:", 300), sel("charValue")), 44);
  EXPECT_EQ(cocoa::send<unsigned>(number("numberWithInt:", -1), sel("unsignedIntValue")),
            4294967295u);
  // Floating values out of an integer type's range saturate; NaN reads as 0.
  EXPECT_EQ(cocoa::send<int>(number("numberWithDouble:", 1e10), sel("intValue")), 2147483647);
  EXPECT_EQ(cocoa::send<int>(number("numberWithDouble:", -1e10), sel("intValue")), INT32_MIN);
  EXPECT_EQ(cocoa::send<unsigned>(number("numberWithDouble:", -2.5), sel("unsignedIntValue")), 0u);
  EXPECT_EQ(cocoa::send<long>(number("numberWithDouble:", nan), sel("longValue")), 0);
  // The stored bits must be read as unsigned; as a signed value they would give -1.
  EXPECT_EQ(cocoa::send<double>(number("numberWithUnsignedLong:", UINT64_MAX), sel("doubleValue")),
            18446744073709551615.0);
  EXPECT_EQ(cocoa::send<float>(number("numberWithDouble:", 0.1), sel("floatValue")), 0.1f);
  // boolValue tests the whole value, not a narrowed one. 256 has a zero low byte, INT64_MIN has
  // zeros in its low 32 bits and 0.5 would truncate to 0, yet these read YES. Negative zero is
  // still zero; NaN is not.
  struct BoolRow {
    id value;
    BOOL expected;
  } bools[] = {
      {number("numberWithInt:", 65), YES},         {number("numberWithInt:", 256), YES},
      {number("numberWithLong:", INT64_MIN), YES}, {number("numberWithInt:", 0), NO},
      {number("numberWithDouble:", 0.5), YES},     {number("numberWithDouble:", nan), YES},
      {number("numberWithDouble:", -0.0), NO},     {number("numberWithFloat:", 0.25f), YES},
  };
  for (const BoolRow &r : bools) {
    EXPECT_EQ(cocoa::send<BOOL>(r.value, sel("boolValue")), r.expected) << describe(r.value);
  }
}

TEST_F(ValuesTest, CompareEqualityAndHashAcrossTypes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  id one = number("numberWithInt:", 1);
  // Comparison goes by mathematical value, not by stored bits: UINT64_MAX and -1 share a 64-bit
  // pattern, yet the first is greater, and 1.1 is not cut to 1. NaN has a place of its own: the
  // same as another NaN, above -3 and -0.0, below integer 0.
  struct Row {
    id a, b;
    NSComparisonResult order;
  } rows[] = {
      {one, number("numberWithDouble:", 1.0), NSOrderedSame},
      {one, cocoa_test::ns(kCFBooleanTrue), NSOrderedSame},
      {number("numberWithInt:", 2), cocoa_test::ns(kCFBooleanTrue), NSOrderedDescending},
      {number("numberWithDouble:", 1.1), one, NSOrderedDescending},
      {number("numberWithUnsignedLong:", UINT64_MAX), number("numberWithInt:", -1),
       NSOrderedDescending},
      {number("numberWithUnsignedLong:", UINT64_MAX), number("numberWithLong:", INT64_MAX),
       NSOrderedDescending},
      {number("numberWithDouble:", nan), number("numberWithDouble:", nan), NSOrderedSame},
      {number("numberWithDouble:", nan), number("numberWithInt:", -3), NSOrderedDescending},
      {number("numberWithDouble:", nan), number("numberWithDouble:", -0.0), NSOrderedDescending},
      {number("numberWithDouble:", nan), number("numberWithInt:", 0), NSOrderedAscending},
      {number("numberWithDouble:", 0.0), number("numberWithDouble:", -0.0), NSOrderedSame},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(cocoa::send<NSComparisonResult>(r.a, sel("compare:"), r.b), r.order)
        << describe(r.a) << " vs " << describe(r.b);
    EXPECT_EQ(cocoa::send<BOOL>(r.a, sel("isEqual:"), r.b), r.order == NSOrderedSame ? YES : NO);
  }
  // isEqual: answers NO for a string or nil, where compare: raises.
  EXPECT_FALSE(cocoa::send<BOOL>(one, sel("isEqual:"), cocoa_test::str("1")));
  EXPECT_FALSE(cocoa::send<BOOL>(one, sel("isEqual:"), nil));
  id e = cocoa_test::raised_by([&] { cocoa::send<NSComparisonResult>(one, sel("compare:"), nil); });
  EXPECT_EQ(cocoa_test::reason_of(e), "*** -[__NSCFNumber compare:]: nil argument");

  // Numbers that compare the same must hash the same, whatever type holds them, or lookups in
  // hashed collections would miss.
  auto hash = [](id n) { return cocoa::send<NSUInteger>(n, sel("hash")); };
  EXPECT_EQ(hash(cocoa_test::ns(kCFBooleanTrue)), 2654435761u);
  // The sign does not enter the hash. 5 and -5 share one though they are unequal, which a hash
  // permits.
  EXPECT_EQ(hash(number("numberWithInt:", 5)), hash(number("numberWithInt:", -5)));
  EXPECT_EQ(hash(number("numberWithInt:", 5)), hash(number("numberWithDouble:", 5.0)));
  EXPECT_NE(hash(number("numberWithDouble:", 5.5)), hash(number("numberWithInt:", 5)));
  EXPECT_EQ(hash(number("numberWithDouble:", 5.5)), hash(number("numberWithFloat:", 5.5f)));
  EXPECT_EQ(hash(number("numberWithDouble:", -5.5)), hash(number("numberWithDouble:", 5.5)));
  EXPECT_NE(hash(number("numberWithDouble:", 5.5)), hash(number("numberWithDouble:", 5.25)));
  EXPECT_EQ(hash(number("numberWithDouble:", 1e10)), hash(number("numberWithLong:", 10000000000L)));
}

TEST_F(ValuesTest, NumbersOfEveryTypeCode) {
  struct Row {
    id value;
    const char *code;
    double asDouble;
    long asLong;
  } rows[] = {
      {typed("c", static_cast<signed char>(-2)), "c", -2, -2},
      {typed("C", static_cast<unsigned char>(200)), "C", 200, 200},
      {typed("s", static_cast<short>(-5)), "s", -5, -5},
      {typed("S", static_cast<unsigned short>(65535)), "S", 65535, 65535},
      {typed("i", -70000), "i", -70000, -70000},
      {typed("I", 4294967295u), "I", 4294967295.0, 4294967295L},
      {typed("l", int32_t{-9}), "l", -9, -9},
      {typed("L", uint32_t{4000000000u}), "L", 4000000000.0, 4000000000L},
      {typed("q", -5000000000L), "q", -5000000000.0, -5000000000L},
      {typed("Q", UINT64_MAX), "Q", 18446744073709551615.0, -1},
      {typed("f", 0.5f), "f", 0.5, 0},
      {typed("d", -2.75), "d", -2.75, -2},
      {typed("B", true), "B", 1, 1},
  };
  for (const Row &r : rows) {
    ASSERT_NE(r.value, nil) << r.code;
    EXPECT_EQ(type_of(r.value), r.code);
    // Even code B makes a plain number, not the shared Boolean.
    EXPECT_STREQ(object_getClassName(r.value), "__NSCFNumber");
    EXPECT_EQ(cocoa::send<double>(r.value, sel("doubleValue")), r.asDouble) << r.code;
    EXPECT_EQ(cocoa::send<long>(r.value, sel("longValue")), r.asLong) << r.code;
  }
  // Two 8-byte members match {?=qq}. A number with a structure code can be stored, but it reads as
  // 0.
  struct Pair {
    long long a, b;
  } pair{1, 2};
  id structured = typed("{?=qq}", pair);
  EXPECT_EQ(type_of(structured), "{?=qq}");
  EXPECT_EQ(cocoa::send<double>(structured, sel("doubleValue")), 0.0);
  EXPECT_TRUE(cocoa::send<BOOL>(structured, sel("isKindOfClass:"), cls("NSNumber")));
  // A size that does not fit the code, or no code at all, makes nothing.
  EXPECT_EQ(cocoa::testing::new_number_of_type("i", &pair, 8), nil);
  EXPECT_EQ(cocoa::testing::new_number_of_type("l", &pair, 8), nil);
  EXPECT_EQ(cocoa::testing::new_number_of_type("{?=qq}", &pair, 8), nil);
  EXPECT_EQ(cocoa::testing::new_number_of_type("x", &pair, 1), nil);
  EXPECT_EQ(cocoa::testing::new_number_of_type(nullptr, &pair, 1), nil);
}

TEST_F(ValuesTest, NullIsOneSharedImmortalInstance) {
  id null = cocoa::send<id>(cls("NSNull"), sel("null"));
  ASSERT_NE(null, nil);
  EXPECT_EQ(null, cocoa_test::ns(kCFNull));
  // alloc and init give back the shared object too, so a pointer comparison with kCFNull is enough
  // to recognise null.
  EXPECT_EQ(cocoa::send<id>(cocoa::send<id>(cls("NSNull"), sel("alloc")), sel("init")), null);
  EXPECT_EQ(describe(null), "<null>");
  EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
  // The test owns no reference here; on a counted object this release would be one too many.
  objc_release(null);
  EXPECT_EQ(cocoa::send<NSUInteger>(null, sel("retainCount")), ULONG_MAX);
}

TEST_F(ValuesTest, TollFreeBridgedValuesAnswerTheirCFTypeID) {
  SEL cfTypeID = sel("_cfTypeID");
  id n = number("numberWithInt:", 3);
  ASSERT_TRUE(cocoa::send<BOOL>(n, sel("respondsToSelector:"), cfTypeID));
  EXPECT_EQ(cocoa::send<CFTypeID>(n, cfTypeID), CFNumberGetTypeID());
  EXPECT_EQ(cocoa::send<CFTypeID>(cocoa_test::ns(kCFBooleanFalse), cfTypeID), CFBooleanGetTypeID());
  EXPECT_EQ(cocoa::send<CFTypeID>(cocoa_test::ns(kCFNull), cfTypeID), CFNullGetTypeID());
  // A plain object and a value that is no number are no CF objects.
  id plain = objc_autorelease(cocoa::send<id>(cls("NSObject"), sel("new")));
  EXPECT_FALSE(cocoa::send<BOOL>(plain, sel("respondsToSelector:"), cfTypeID));
  id point = cocoa::send<id>(cls("NSValue"), sel("valueWithPoint:"), NSMakePoint(1, 2));
  EXPECT_FALSE(cocoa::send<BOOL>(point, sel("respondsToSelector:"), cfTypeID));
}

TEST_F(ValuesTest, GeometryValuesCarryTheirEncodings) {
  id point = cocoa::send<id>(cls("NSValue"), sel("valueWithPoint:"), NSMakePoint(1, 2.5));
  id size = cocoa::send<id>(cls("NSValue"), sel("valueWithSize:"), NSMakeSize(3, 4));
  id rect = cocoa::send<id>(cls("NSValue"), sel("valueWithRect:"), NSMakeRect(0.5, 1, 2, 3));
  id range = cocoa::send<id>(cls("NSValue"), sel("valueWithRange:"), NSMakeRange(7, 9));
  id insets =
      cocoa::send<id>(cls("NSValue"), sel("valueWithEdgeInsets:"), NSEdgeInsetsMake(1, 2, 3, 4));
  // The encodings carry the CG names while the descriptions say NSPoint, NSSize and NSRect. The
  // rectangle nests its two parts, and a range holds two unsigned 64-bit fields.
  struct Row {
    id value;
    const char *encoding;
    const char *text;
  } rows[] = {
      {point, "{CGPoint=dd}", "NSPoint: {1, 2.5}"},
      {size, "{CGSize=dd}", "NSSize: {3, 4}"},
      {rect, "{CGRect={CGPoint=dd}{CGSize=dd}}", "NSRect: {{0.5, 1}, {2, 3}}"},
      {range, "{_NSRange=QQ}", "NSRange: {7, 9}"},
      {insets, "{NSEdgeInsets=dddd}", "NSEdgeInsets: {1, 2, 3, 4}"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(type_of(r.value), r.encoding);
    EXPECT_EQ(describe(r.value), r.text);
    EXPECT_STREQ(object_getClassName(r.value), "NSConcreteValue");
  }
  NSRect back = cocoa::send<NSRect>(rect, sel("rectValue"));
  EXPECT_EQ(back.origin.x, 0.5);
  EXPECT_EQ(back.size.height, 3);
  EXPECT_EQ(cocoa::send<NSPoint>(point, sel("pointValue")).y, 2.5);
  EXPECT_EQ(cocoa::send<NSSize>(size, sel("sizeValue")).width, 3);
  EXPECT_EQ(cocoa::send<NSRange>(range, sel("rangeValue")).length, 9u);
  EXPECT_EQ(cocoa::send<NSEdgeInsets>(insets, sel("edgeInsetsValue")).right, 4);
  // Another encoding reads as a zero record.
  EXPECT_EQ(cocoa::send<NSRect>(point, sel("rectValue")).origin.x, 0);
  // NSSize and NSPoint have the same layout, two doubles, so the match must go by the encoding's
  // name: by bytes alone x would be 3.
  EXPECT_EQ(cocoa::send<NSPoint>(size, sel("pointValue")).x, 0);
  EXPECT_EQ(cocoa::send<NSRange>(insets, sel("rangeValue")).location, 0u);
  EXPECT_TRUE(cocoa::send<BOOL>(
      rect, sel("isEqualToValue:"),
      cocoa::send<id>(cls("NSValue"), sel("valueWithRect:"), NSMakeRect(0.5, 1, 2, 3))));
  EXPECT_FALSE(cocoa::send<BOOL>(point, sel("isEqual:"), size));
}

TEST_F(ValuesTest, ArbitraryEncodingsKeepTheirBytes) {
  // Laid out as 8 + 4 + 4 + 8 bytes without padding, 24 in all, which is what {?=qiIq} describes.
  // The two must change together.
  struct Time {
    long long value;
    int scale;
    unsigned flags;
    long long epoch;
  } t{600, 30, 1, 0};
  id v = cocoa::send<id>(cls("NSValue"), sel("valueWithBytes:objCType:"),
                         static_cast<const void *>(&t), "{?=qiIq}");
  EXPECT_EQ(type_of(v), "{?=qiIq}");
  Time back{};
  cocoa::send<void>(v, sel("getValue:size:"), static_cast<void *>(&back), NSUInteger{sizeof back});
  EXPECT_EQ(back.value, 600);
  EXPECT_EQ(back.scale, 30);
  // 600 is 0x258, stored low byte first as 58 02 00 00; the description prints the bytes in hex,
  // and these four form its first group.
  EXPECT_EQ(describe(v).substr(0, 10), "<58020000 ");
  id e = cocoa_test::raised_by([&] {
    cocoa::send<void>(v, sel("getValue:size:"), static_cast<void *>(&back), NSUInteger{8});
  });
  EXPECT_EQ(cocoa_test::name_of(e), "NSInvalidArgumentException");
  id noBytes = cocoa_test::raised_by([] {
    cocoa::send<id>(cls("NSValue"), sel("valueWithBytes:objCType:"),
                    static_cast<const void *>(nullptr), "{?=qiIq}");
  });
  EXPECT_EQ(cocoa_test::name_of(noBytes), "NSInvalidArgumentException");
}

TEST(SizeAndAlignment, FollowsTheCLayoutOfEachEncoding) {
  // Members are aligned as in C and the end is padded to the widest alignment. {?=cqc} puts c at
  // 0, q at 8 and c at 16, 17 bytes rounded up to 24. A union takes its largest member, an array
  // multiplies 4 by 2, and a pointer counts 8 whatever its target. Digits after a type are frame
  // offsets and are skipped.
  struct Row {
    const char *type;
    NSUInteger size, align;
    const char *rest;
  } rows[] = {
      {"c", 1, 1, ""},
      {"S", 2, 2, ""},
      {"i16@0:8", 4, 4, "@0:8"},
      {"d", 8, 8, ""},
      {"^{CGRect={CGPoint=dd}{CGSize=dd}}", 8, 8, ""},
      {"{CGRect={CGPoint=dd}{CGSize=dd}}", 32, 8, ""},
      {"{?=qiIq}", 24, 8, ""},
      {"{?=cqc}", 24, 8, ""},
      {"{?=ci}", 8, 4, ""},
      {"[4s]", 8, 2, ""},
      {"(?=cd)", 8, 8, ""},
      {"r*", 8, 8, ""},
      {"@?16", 8, 8, ""},
      {"{?=@\"NSString\"c}", 16, 8, ""},
      {"v16@0:8", 0, 1, "@0:8"},
  };
  for (const Row &r : rows) {
    // Reset for every row, so a call that writes nothing cannot pass on the previous row's
    // numbers.
    NSUInteger size = 0, align = 0;
    const char *rest = NSGetSizeAndAlignment(r.type, &size, &align);
    EXPECT_EQ(size, r.size) << r.type;
    EXPECT_EQ(align, r.align) << r.type;
    // rest points at the next type, past the offset digits, so a method signature can be walked
    // one type at a time.
    EXPECT_STREQ(rest, r.rest) << r.type;
  }
}

}  // namespace
