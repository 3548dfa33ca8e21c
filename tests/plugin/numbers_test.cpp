// Cocoa numbers to host Variants: every row of the type-code table, codes outside it, and the two
// CF Booleans, which the object conversion tells apart from other "c" numbers by identity.
#include <cfloat>
#include <climits>
#include <cstdint>

#include "conversion_fixture.h"

namespace conversion {
namespace {

// Sends the number converter directly, so the tests can compare it with the more general Convert.
xhost::Object NumberToVariant(id number) {
  return xhost::Object::adopt(cocoa::send<REALobject>(objc_getClass("NSDictionary"),
                                                      Sel("ZVK_NSNumberToVariant:"), number));
}

struct NumberCase {
  const char *what;
  id number;
  const char *expected;  // class and text of the Variant
};

class NumbersTest : public ConversionTest {};

TEST_F(NumbersTest, EachTypeCodeGivesTheVariantOfItsHostType) {
  // Only "c" becomes a Boolean, and any nonzero value is True, so 65 does not come out as a
  // number. The smaller integers and "i" widen to Int64, while "I" keeps its own UInt32. "Q" needs
  // UInt64 because 18446744073709551615 exceeds the Int64 range. The "l" and "L" rows carry 32-bit
  // payloads, the size Objective-C gives those codes.
  const NumberCase cases[] = {
      {"c 1", NumberOf<char>("c", 1), "_VariantBoolean True"},
      {"c 0", NumberOf<char>("c", 0), "_VariantBoolean False"},
      {"c 65", NumberOf<char>("c", 65), "_VariantBoolean True"},
      {"C 200", NumberOf<unsigned char>("C", 200), "_VariantInt64 200"},
      {"s -5", NumberOf<short>("s", -5), "_VariantInt64 -5"},
      {"S 65535", NumberOf<unsigned short>("S", 65535), "_VariantInt64 65535"},
      {"i INT_MIN", NumberOf<int>("i", INT_MIN), "_VariantInt64 -2147483648"},
      {"I UINT_MAX", NumberOf<unsigned>("I", UINT_MAX), "_VariantUInt32 4294967295"},
      {"q beyond 32 bits", NumberOf<long long>("q", -5000000000LL), "_VariantInt64 -5000000000"},
      {"Q max", NumberOf<unsigned long long>("Q", ULLONG_MAX),
       "_VariantUInt64 18446744073709551615"},
      {"f 0.1", NumberOf<float>("f", 0.1f), "_VariantSingle 0.1"},
      {"d 0.1", NumberOf<double>("d", 0.1), "_VariantDouble 0.1"},
      // Outside the table: read as doubles.
      {"B", NumberOf<bool>("B", true), "_VariantDouble 1"},
      {"l", NumberOf<int32_t>("l", -7), "_VariantDouble -7"},
      {"L", NumberOf<uint32_t>("L", 7), "_VariantDouble 7"},
      {"structure", NumberOf("{?=qq}", "0123456789abcdef", 16), "_VariantDouble 0"},
  };
  for (const NumberCase &c : cases) {
    // A nil number would convert to "nil" and look like a converter failure, so the row stops
    // here.
    ASSERT_NE(c.number, nil) << c.what;
    EXPECT_EQ(Describe(NumberToVariant(c.number)), c.expected) << c.what;
    EXPECT_EQ(Describe(Convert(c.number)), c.expected) << c.what << " through the object form";
  }
}

TEST_F(NumbersTest, OnlyTheTableRowsTraceTheirMatch) {
  host().setModuleProperty<RBBoolean>("Debugging", 1);
  clearLog();
  NumberToVariant(NumberOf<unsigned>("I", 1));
  EXPECT_TRUE(logged("ZVK Debug: Match I"));
  EXPECT_TRUE(logged("ZVK Debug: using unsigned int"));
  // Without this second clearing, the "Match I" line of the first number would still be in the log
  // and fail the check that nothing matched.
  clearLog();
  NumberToVariant(NumberOf<bool>("B", true));
  EXPECT_TRUE(logged("ZVK Debug: objCType B"));
  EXPECT_FALSE(logged("Match"));
  host().setModuleProperty<RBBoolean>("Debugging", 0);
}

TEST_F(NumbersTest, TheCFBooleansAreBooleansAndNilIsNil) {
  // The CF constants are const pointers, hence the const_cast before the bridge to id. They are
  // shared constants, so the test passes the very objects that an identity comparison looks for.
  id yes = reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanTrue));
  id no = reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanFalse));
  EXPECT_EQ(Describe(Convert(yes)), "_VariantBoolean True");
  EXPECT_EQ(Describe(Convert(no)), "_VariantBoolean False");
  EXPECT_EQ(Describe(NumberToVariant(nil)), "nil");
  EXPECT_EQ(Describe(Convert(nil)), "nil");
}

class NumbersWithoutMakers : public ConversionTest {
  void configure(xhost::Config &config) override {
    // These three makers serve the "c", "I" and fallback conversions tried below; the Int64 maker
    // stays available.
    config.withheldEntries = {"BooleanToVariant", "UInt32ToVariant", "DoubleToVariant"};
  }
};

TEST_F(NumbersWithoutMakers, AMissingVariantMakerGivesNil) {
  EXPECT_EQ(Describe(Convert(NumberOf<char>("c", 1))), "nil");
  EXPECT_EQ(Describe(Convert(reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanTrue)))),
            "nil");
  EXPECT_EQ(Describe(Convert(NumberOf<unsigned>("I", 1))), "nil");
  // The fallback for codes outside the table needs the double maker, and no other maker steps in
  // for it.
  EXPECT_EQ(Describe(Convert(NumberOf<bool>("B", true))), "nil");
  // The control case: its maker is present, so the nils above come from the withheld entries and
  // not from a conversion that fails altogether.
  EXPECT_EQ(Describe(Convert(NumberOf<int>("i", 3))), "_VariantInt64 3");
}

}  // namespace
}  // namespace conversion
