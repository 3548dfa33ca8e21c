// The host's other Variant kinds to Cocoa objects through +[NSDictionary
// ZVK_GetVariantAsNSObject:]: Int32, Currency, Text, Ptr, Dates, typed arrays of every
// supported element code, arrays that shrink while they are converted, and host arrays that
// hold themselves.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host_to_cocoa_support.h"
#include "xhost/dates.h"

namespace hosttococoa {
namespace {

class VariantKinds : public conversion::ConversionTest {};

TEST_F(VariantKinds, TheHostsOtherScalarKinds) {
  id object = conversion::New("NSImage");
  struct Case {
    const char *what;
    xhost::Object variant;
    std::string expected;
  };
  const Case cases[] = {
      {"Int32 -7", xhost::newVariantInt32(-7), "NSNumber q -7"},
      {"Int32 min", xhost::newVariantInt32(std::numeric_limits<int32_t>::min()),
       "NSNumber q -2147483648"},
      {"Currency 12.5", xhost::newVariantCurrency(125000), "NSNumber d 12.5"},
      {"Text", xhost::newVariantText(xhost::String("t\xc3\xa9xt")), "NSString \"t\xc3\xa9xt\""},
      {"empty Text", xhost::newVariantText(xhost::String()), "NSString \"\""},
      {"Ptr to an object", xhost::newVariantPtr(object), "NSImage"},
      {"nil Ptr", xhost::newVariantPtr(nullptr), "nil"},
  };
  for (const Case &c : cases) EXPECT_EQ(Show(ToCocoa(c.variant)), c.expected) << c.what;
}

// Dates (code 7) and date-times (code 38) become NSDates of their instant.
TEST_F(VariantKinds, DatesAndDateTimesBecomeNSDates) {
  xhost::Object date = xhost::newDate(2001, 1, 1, 1, 0, 0, 1.0);  // 00:00 GMT
  id converted = ToCocoa(date);
  ASSERT_TRUE(IsKind(converted, "NSDate")) << Show(converted);
  EXPECT_EQ(cocoa::send<double>(converted, Sel("timeIntervalSinceReferenceDate")), 0.0);
  xhost::Object dateTime = xhost::newDateTime(978307200.0 + 60, "Europe/Berlin");
  converted = ToCocoa(dateTime);
  ASSERT_TRUE(IsKind(converted, "NSDate")) << Show(converted);
  EXPECT_EQ(cocoa::send<double>(converted, Sel("timeIntervalSinceReferenceDate")), 60.0);
}

// ---------------------------------------------------------------------------------------------
// Typed arrays (codes 4096 + k).

TEST_F(VariantKinds, TypedArraysBecomeArraysOfTheirConvertedElements) {
  using xhost::Array;
  using xhost::ElementType;
  struct Case {
    const char *what;
    Array array;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Int32", Array::of<int32_t>(ElementType::Int32, {-7, 8}),
       "NSArray (2) NSNumber q -7, NSNumber q 8"},
      {"Integer", Array::integers({std::numeric_limits<int64_t>::min()}),
       "NSArray (1) NSNumber q -9223372036854775808"},
      {"Int64", Array::of<int64_t>(ElementType::Int64, {5}), "NSArray (1) NSNumber q 5"},
      {"Single", Array::of<float>(ElementType::Single, {0.5f}), "NSArray (1) NSNumber f 0.5"},
      {"Double", Array::of<double>(ElementType::Double, {-1.25}), "NSArray (1) NSNumber d -1.25"},
      {"Boolean", Array::of<bool>(ElementType::Boolean, {true, false}),
       "NSArray (2) NSNumber c 1, NSNumber c 0"},
      {"String", Array::strings({"a", ""}), "NSArray (2) NSString \"a\", NSString \"\""},
      {"String with nil", Array::strings(std::vector<xhost::String>{xhost::String()}),
       "NSArray (1) NSString \"\""},
      {"Object with nil", Array::objects({xhost::Object(), xhost::newVariant(xhost::String("s"))}),
       "NSArray (1) NSString \"s\""},
      {"empty Int32", Array::make(ElementType::Int32, -1), "NSArray (0)"},
  };
  for (const Case &c : cases) {
    id converted = ToCocoa(c.array.object());
    EXPECT_EQ(Show(converted), c.expected) << c.what;
    if (converted) {
      EXPECT_TRUE(IsKind(converted, "NSMutableArray")) << c.what;
    }
  }
}

TEST_F(VariantKinds, ArraysOfDatesAndDateTimes) {
  xhost::Array dates =
      xhost::Array::objects({xhost::newDate(2001, 1, 1, 0, 0, 0, 0.0), xhost::Object(),
                             xhost::newDate(2001, 1, 1, 0, 1, 0, 0.0)});
  dates.declareElementClass("Date");
  EXPECT_EQ(Show(ToCocoa(dates.object())), "NSArray (2) __NSDate, __NSDate");
  xhost::Array dateTimes = xhost::Array::objects({xhost::newDateTime(978307200.0, "UTC")});
  dateTimes.declareElementClass("DateTime");
  id converted = ToCocoa(dateTimes.object());
  ASSERT_EQ(cocoa::send<NSUInteger>(converted, Sel("count")), 1u);
  EXPECT_EQ(cocoa::send<double>(cocoa::send<id>(converted, Sel("objectAtIndex:"), NSUInteger{0}),
                                Sel("timeIntervalSinceReferenceDate")),
            0.0);
}

// A host array that loses its last element while it is converted: the read past the new end
// raises OutOfBoundsException, pending when the plugin function returns, that element reads as
// zero (numbers) or is left out (objects), and the conversion goes on.
TEST_F(VariantKinds, AnArrayThatShrinksMidConversionRaisesOutOfBoundsAndGoesOn) {
  struct Case {
    const char *what;
    xhost::Array array;
    bool viaCreateVariantArray;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Int32 array", xhost::Array::of<int32_t>(xhost::ElementType::Int32, {1, 2, 3}), false,
       "NSArray (3) NSNumber q 1, NSNumber q 2, NSNumber q 0"},
      {"object array",
       xhost::Array::objects(
           {xhost::newVariantInteger(1), xhost::newVariantInteger(2), xhost::newVariantInteger(3)}),
       true, "NSArray (2) NSNumber q 1, NSNumber q 2"},
  };
  for (const Case &c : cases) {
    // The first query reads the upper bound for the loop, one more each element before it is
    // read: the fourth query comes before the last element.
    c.array.shrinkAfterQueries(4);
    id converted = nil;
    std::string raised;
    try {
      xhost::detail::CallScope scope;
      converted =
          c.viaCreateVariantArray ? CreateVariantArray(c.array, false) : ToCocoa(c.array.object());
      scope.raisePending();
    } catch (const xhost::HostException &e) {
      raised = e.className();
    }
    EXPECT_EQ(raised, "OutOfBoundsException") << c.what;
    EXPECT_EQ(Show(converted), c.expected) << c.what;
  }
}

// A host array that holds itself becomes a Cocoa array that holds itself: the cycle is rebuilt,
// not followed. Both sides break their cycle at the end, as their owners would.
TEST_F(VariantKinds, AHostArrayHoldingItselfBecomesACocoaArrayHoldingItself) {
  xhost::Array host = xhost::Array::objects({xhost::newVariantInteger(1), xhost::Object()});
  host.set<xhost::Object>(1, host.object());
  for (id converted : {CreateVariantArray(host, false), ToCocoa(host.object())}) {
    EXPECT_EQ(Show(converted), "NSArray (2) NSNumber q 1, <itself>");
    cocoa::send<void>(converted, Sel("removeAllObjects"));
  }
  host.set<xhost::Object>(1, xhost::Object());
}

// Deeper: a holds b, b holds a.
TEST_F(VariantKinds, AHostCycleThroughAnotherArrayIsKept) {
  xhost::Array a = xhost::Array::objects({xhost::Object()});
  xhost::Array b = xhost::Array::objects({a.object()});
  a.set<xhost::Object>(0, b.object());
  id cocoaA = CreateVariantArray(a, false);
  id cocoaB = cocoa::send<id>(cocoaA, Sel("objectAtIndex:"), NSUInteger{0});
  EXPECT_EQ(cocoa::send<id>(cocoaB, Sel("objectAtIndex:"), NSUInteger{0}), cocoaA);
  a.set<xhost::Object>(0, xhost::Object());
  cocoa::send<void>(cocoaB, Sel("removeAllObjects"));
}

}  // namespace
}  // namespace hosttococoa
