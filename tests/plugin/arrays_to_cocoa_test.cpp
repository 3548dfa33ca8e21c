// Host object arrays to Cocoa arrays through +[NSDictionary
// ZVK_CreateVariantArray:ReturnNilOnZeroCount:], and Cocoa collections into host arrays through
// ZVK_FillVariantArray:toArray:; an array that holds itself, on either side.
#include <string>
#include <vector>

#include "host_to_cocoa_support.h"

namespace hosttococoa {
namespace {

class ArraysToCocoa : public conversion::ConversionTest {};

TEST_F(ArraysToCocoa, ElementsAreConvertedInOrderAndNilsLeftOut) {
  struct Case {
    const char *what;
    std::vector<xhost::Object> elements;
    bool returnNilOnZeroCount;
    const char *expected;
  };
  const Case cases[] = {
      {"empty, nil asked for", {}, true, "nil"},
      {"empty", {}, false, "NSArray (0)"},
      {"a nil in the middle",
       {xhost::newVariantInteger(1), xhost::Object(), xhost::newVariant(xhost::String("b"))},
       true,
       "NSArray (2) NSNumber q 1, NSString \"b\""},
      {"mixed",
       {xhost::newVariantDouble(2.5), xhost::newVariantBoolean(true), xhost::newVariantUInt64(7)},
       false,
       "NSArray (3) NSNumber d 2.5, NSNumber c 1, NSNumber q 7"},
  };
  for (const Case &c : cases) {
    xhost::Array array = xhost::Array::objects(c.elements);
    id result = CreateVariantArray(array, c.returnNilOnZeroCount);
    EXPECT_EQ(Show(result), c.expected) << c.what;
    if (result) {
      EXPECT_TRUE(IsKind(result, "NSMutableArray")) << c.what;
    }
  }
  EXPECT_EQ(CreateVariantArray(xhost::Array(), false), nil);
}

// The same with the direct element read unavailable (the host's array layout is not the one the
// read relies on): the host's own procedures give the same elements.
class ArraysOnAnotherLayout : public ArraysToCocoa {
 protected:
  void configure(xhost::Config &config) override {
    config.arrayLayout = xhost::ArrayLayout::ExtraReference;
  }
};

TEST_F(ArraysOnAnotherLayout, TheHostsProceduresGiveTheSameElements) {
  xhost::Array array = xhost::Array::objects(
      {xhost::newVariant(xhost::String("a")), xhost::Object(), xhost::newVariantInteger(-3)});
  EXPECT_EQ(Show(CreateVariantArray(array, false)), "NSArray (2) NSString \"a\", NSNumber q -3");
}

// A Cocoa array that holds itself becomes a host array that holds itself: the cycle is rebuilt,
// not followed, whether the array is converted as a value or filled into a host array. Both
// sides break their cycle at the end, as their owners would.
TEST_F(ArraysToCocoa, ACocoaArrayHoldingItselfBecomesAHostArrayHoldingItself) {
  id cocoaArray = cocoa::send<id>(Cls("NSMutableArray"), Sel("array"));
  cocoa::send<void>(cocoaArray, Sel("addObject:"), conversion::Str("x"));
  cocoa::send<void>(cocoaArray, Sel("addObject:"), cocoaArray);

  xhost::Array converted = xhost::Array::adopt(conversion::Convert(cocoaArray).release());
  xhost::Array filled = xhost::Array::objects({});
  cocoa::send<void>(Cls("NSDictionary"), Sel("ZVK_FillVariantArray:toArray:"), filled.get(),
                    cocoaArray);
  for (const xhost::Array *back : {&converted, &filled}) {
    ASSERT_EQ(back->count(), 2);
    EXPECT_EQ(xhost::variantText(back->at<xhost::Object>(0)), "x");
    EXPECT_EQ(back->at<xhost::Object>(1).get(), back->get()) << "the host array holds itself";
    back->set<xhost::Object>(1, xhost::Object());
  }
  cocoa::send<void>(cocoaArray, Sel("removeAllObjects"));
}

// A set that holds itself, likewise.
TEST_F(ArraysToCocoa, ACocoaSetHoldingItselfBecomesAHostArrayHoldingItself) {
  id set = cocoa::send<id>(Cls("NSMutableSet"), Sel("set"));
  cocoa::send<void>(set, Sel("addObject:"), set);
  xhost::Array converted = xhost::Array::adopt(conversion::Convert(set).release());
  ASSERT_EQ(converted.count(), 1);
  EXPECT_EQ(converted.at<xhost::Object>(0).get(), converted.get());
  converted.set<xhost::Object>(0, xhost::Object());
  cocoa::send<void>(set, Sel("removeAllObjects"));
}

// Deeper: a holds b, b holds a.
TEST_F(ArraysToCocoa, ACocoaCycleThroughAnotherArrayIsKept) {
  id a = cocoa::send<id>(Cls("NSMutableArray"), Sel("array"));
  id b = cocoa::send<id>(Cls("NSMutableArray"), Sel("arrayWithObject:"), a);
  cocoa::send<void>(a, Sel("addObject:"), b);
  xhost::Array hostA = xhost::Array::adopt(conversion::Convert(a).release());
  ASSERT_EQ(hostA.count(), 1);
  xhost::Array hostB = xhost::Array::borrow(hostA.at<xhost::Object>(0).get());
  ASSERT_EQ(hostB.count(), 1);
  EXPECT_EQ(hostB.at<xhost::Object>(0).get(), hostA.get());
  hostB.set<xhost::Object>(0, xhost::Object());
  cocoa::send<void>(a, Sel("removeAllObjects"));
}

}  // namespace
}  // namespace hosttococoa
