// NSColorSpace and NSColor: the shared spaces, colours from components and from the legacy
// makers, the component readers and what they refuse, equality, and the descriptions.
#include <string>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using ColorTest = CocoaTest;

// Builds colours through several makers and checks that the numbers, names and refusals that come
// out match what went in. Small helpers turn selector names into typed sends: space gives a colour
// space, with_space builds a colour in it, rgba uses a maker that implies its space, and read and
// description take the colour apart again. A reader that doesn't suit the colour's space raises an
// exception, which the tests catch with raised_by. Colours stay in the fixture's pool, so nothing
// is released by hand.
id space(const char *maker) {
  return cocoa::send<id>(cls("NSColorSpace"), sel(maker));
}
// count includes alpha, so a space with three components needs 4 values; with 3 the maker raises.
id with_space(id s, const double *components, NSInteger count) {
  return cocoa::send<id>(cls("NSColor"), sel("colorWithColorSpace:components:count:"), s,
                         components, count);
}
// The double parameters matter: a caller's literal 1 becomes floating point here, which is the
// form the method expects its arguments in.
id rgba(const char *maker, double r, double g, double b, double a) {
  return cocoa::send<id>(cls("NSColor"), sel(maker), r, g, b, a);
}
double read(id color, const char *reader) {
  return cocoa::send<double>(color, sel(reader));
}
std::string description(id obj) {
  return utf8(cocoa::send<id>(obj, sel("description")));
}

TEST_F(ColorTest, SpacesAreSharedAndNamed) {
  struct Row {
    const char *maker;
    NSInteger model;
    // Without alpha: an RGB space has 3, while a colour in it reports 4.
    NSInteger components;
    const char *name;
  } rows[] = {
      {"genericRGBColorSpace", 1, 3, "Generic RGB colorspace"},
      {"deviceRGBColorSpace", 1, 3, "Device RGB colorspace"},
      {"sRGBColorSpace", 1, 3, "sRGB IEC61966-2.1 colorspace"},
      {"genericGrayColorSpace", 0, 1, "Generic Gray colorspace"},
      {"deviceGrayColorSpace", 0, 1, "Device Gray colorspace"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.maker);
    id s = space(row.maker);
    ASSERT_NE(s, nil);
    // Compares pointers: asking twice must give the same object and not just an equal one.
    EXPECT_EQ(s, space(row.maker));
    EXPECT_EQ(cocoa::send<NSInteger>(s, sel("colorSpaceModel")), row.model);
    EXPECT_EQ(cocoa::send<NSInteger>(s, sel("numberOfColorComponents")), row.components);
    EXPECT_EQ(utf8(cocoa::send<id>(s, sel("localizedName"))), row.name);
  }
}

// The colour the host's red makes, and the other shapes a colour can take: every reader
// answers the component given, alpha last, unclamped.
TEST_F(ColorTest, ComponentsComeBackAsGiven) {
  const double red[4] = {1.0, 0.0, 0.0, 1.0};
  const double clear[4] = {0.0, 0.0, 0.0, 0.0};
  // Values that would show rounding or clamping: 128 / 255 prints as 0.501961 with six significant
  // digits, its complement as 0.498039, and 1.5 lies above the usual range yet must come back
  // whole.
  const double part[4] = {128 / 255.0, 0.25, 1.5, 1.0 - 128 / 255.0};
  struct Row {
    const char *what;
    id color;
    const char *concrete;
    // Points at the arrays above, which must outlive the rows.
    const double *expected;
    const char *text;
  } rows[] = {
      {"red", with_space(space("genericRGBColorSpace"), red, 4), "NSComponentColor", red,
       "Generic RGB colorspace 1 0 0 1"},
      {"clear", with_space(space("genericRGBColorSpace"), clear, 4), "NSComponentColor", clear,
       "Generic RGB colorspace 0 0 0 0"},
      {"extended", with_space(space("genericRGBColorSpace"), part, 4), "NSComponentColor", part,
       "Generic RGB colorspace 0.501961 0.25 1.5 0.498039"},
      {"calibrated", rgba("colorWithCalibratedRed:green:blue:alpha:", 1, 0, 0, 1),
       "NSCalibratedRGBColor", red, "NSCalibratedRGBColorSpace 1 0 0 1"},
      {"device", rgba("colorWithDeviceRed:green:blue:alpha:", 1, 0, 0, 1), "NSDeviceRGBColor", red,
       "NSDeviceRGBColorSpace 1 0 0 1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.color, nil);
    EXPECT_EQ(std::string(object_getClassName(row.color)), row.concrete);
    EXPECT_EQ(cocoa::send<NSInteger>(row.color, sel("numberOfComponents")), 4);
    // -1 occurs in none of the expected arrays, so a slot that getComponents: leaves unwritten is
    // noticed.
    double got[4] = {-1, -1, -1, -1};
    cocoa::send<void>(row.color, sel("getComponents:"), static_cast<double *>(got));
    // Same order as the components, since i indexes both. The comparisons are exact: a double must
    // return unchanged.
    const char *readers[] = {"redComponent", "greenComponent", "blueComponent", "alphaComponent"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i], row.expected[i]) << i;
      EXPECT_EQ(read(row.color, readers[i]), row.expected[i]) << readers[i];
    }
    EXPECT_EQ(description(row.color), row.text);
  }
  // Index 3 is the "calibrated" row, so a row inserted above it would shift this.
  id calibrated = rows[3].color;
  // The colour prints another name in its description, yet its colour space is the shared generic
  // RGB object.
  EXPECT_EQ(cocoa::send<id>(calibrated, sel("colorSpace")), space("genericRGBColorSpace"));
  EXPECT_EQ(utf8(cocoa::send<id>(calibrated, sel("colorSpaceName"))), "NSCalibratedRGBColorSpace");
}

TEST_F(ColorTest, GrayColoursAndTheReadersTheyRefuse) {
  id gray = cocoa::send<id>(cls("NSColor"), sel("colorWithCalibratedWhite:alpha:"), 0.5, 1.0);
  EXPECT_EQ(std::string(object_getClassName(gray)), "NSCalibratedWhiteColor");
  // One white component plus alpha.
  EXPECT_EQ(cocoa::send<NSInteger>(gray, sel("numberOfComponents")), 2);
  EXPECT_EQ(read(gray, "whiteComponent"), 0.5);
  EXPECT_EQ(read(gray, "alphaComponent"), 1.0);
  id e = raised_by([&] { read(gray, "redComponent"); });
  ASSERT_NE(e, nil);
  EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
  // After the refused selector, the message quotes the colour's space name and components, here
  // 0.5 and 1.
  EXPECT_EQ(reason_of(e),
            "*** -redComponent not valid for the NSColor NSCalibratedWhiteColorSpace 0.5 1; need "
            "to first convert colorspace.");
  id red = rgba("colorWithSRGBRed:green:blue:alpha:", 1, 0, 0, 1);
  e = raised_by([&] { read(red, "whiteComponent"); });
  EXPECT_EQ(reason_of(e),
            "*** -whiteComponent not valid for the NSColor sRGB IEC61966-2.1 colorspace 1 0 0 1; "
            "need to first convert colorspace.");

  // A count that does not fit the space, and no space at all, raise.
  const double three[3] = {1, 0, 0};
  e = raised_by([&] { with_space(space("genericRGBColorSpace"), three, 3); });
  EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
  e = raised_by([&] { with_space(nil, three, 3); });
  EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
  // A colour made with alloc/init has no components: every model's reader refuses, alpha is 1.
  id bare =
      objc_autorelease(cocoa::send<id>(cocoa::send<id>(cls("NSColor"), sel("alloc")), sel("init")));
  EXPECT_EQ(cocoa::send<NSInteger>(bare, sel("numberOfComponents")), 0);
  EXPECT_EQ(read(bare, "alphaComponent"), 1.0);
  EXPECT_NE(raised_by([&] { read(bare, "redComponent"); }), nil);
}

// Colours with the same space and components are equal, hash alike and are keys of one entry.
TEST_F(ColorTest, EqualColoursAreOneKey) {
  const double c[4] = {0.2, 0.4, 0.6, 1.0};
  id a = with_space(space("genericRGBColorSpace"), c, 4);
  id b = with_space(space("genericRGBColorSpace"), c, 4);
  id other = with_space(space("deviceRGBColorSpace"), c, 4);
  // Extended components below zero, and -0 against 0, hash as their equality says.
  const double low[4] = {-0.5, -0.0, 0.0, 1.0}, low2[4] = {-0.5, 0.0, -0.0, 1.0};
  id l1 = with_space(space("genericRGBColorSpace"), low, 4);
  id l2 = with_space(space("genericRGBColorSpace"), low2, 4);
  // -0.0 == 0.0 is true though their bits differ. The two arrays have the negative zero in
  // different places, so a hash over raw bits would give equal colours different hashes.
  EXPECT_TRUE(cocoa::send<BOOL>(l1, sel("isEqual:"), l2));
  EXPECT_EQ(cocoa::send<NSUInteger>(l1, sel("hash")), cocoa::send<NSUInteger>(l2, sel("hash")));
  EXPECT_TRUE(cocoa::send<BOOL>(a, sel("isEqual:"), b));
  EXPECT_EQ(cocoa::send<NSUInteger>(a, sel("hash")), cocoa::send<NSUInteger>(b, sel("hash")));
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), other));
  // An object of another class is simply unequal, and asking must not raise.
  EXPECT_FALSE(cocoa::send<BOOL>(a, sel("isEqual:"), str("x")));
  id d = cocoa::send<id>(cls("NSMutableDictionary"), sel("dictionary"));
  cocoa::send<void>(d, sel("setObject:forKey:"), str("one"), a);
  // Stored under a, looked up with b: this works only if both hash and isEqual: agree on the two
  // objects.
  EXPECT_EQ(utf8(cocoa::send<id>(d, sel("objectForKey:"), b)), "one");
  EXPECT_EQ(cocoa::send<id>(d, sel("objectForKey:"), other), nil);
}

}  // namespace
