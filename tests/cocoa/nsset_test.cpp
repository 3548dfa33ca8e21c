// NSSet and NSMutableSet: elements found by equal objects, kept once and in the order they
// came, the changes of a mutable set and what they raise, copies and equality.
#include <string>
#include <vector>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using NSSetTest = CocoaTest;

id number(long v) {
  return cocoa::send<id>(cls("NSNumber"), sel("numberWithLong:"), v);
}
std::string joined(id set) {
  id all = cocoa::send<id>(set, sel("allObjects"));
  return utf8(cocoa::send<id>(all, sel("componentsJoinedByString:"), str(",")));
}
NSUInteger count(id set) {
  return cocoa::send<NSUInteger>(set, sel("count"));
}

TEST_F(NSSetTest, MutableSetKeepsEachElementOnceInOrder) {
  id set = cocoa::send<id>(cls("NSMutableSet"), sel("setWithCapacity:"), 8UL);
  EXPECT_STREQ(object_getClassName(set), "__NSSetM");
  for (long v : {3L, 1L, 3L, 2L, 1L}) cocoa::send<void>(set, sel("addObject:"), number(v));
  EXPECT_EQ(joined(set), "3,1,2");
  // Found by an equal object of another type: @2.0 is @2.
  id two = cocoa::send<id>(cls("NSNumber"), sel("numberWithDouble:"), 2.0);
  EXPECT_TRUE(cocoa::send<BOOL>(set, sel("containsObject:"), two));
  cocoa::send<void>(set, sel("removeObject:"), two);
  cocoa::send<void>(set, sel("removeObject:"), two);  // no longer there: nothing happens
  EXPECT_EQ(joined(set), "3,1");
  cocoa::send<void>(set, sel("addObjectsFromArray:"),
                    cocoa::send<id>(cls("NSArray"), sel("arrayWithObject:"), number(9)));
  EXPECT_EQ(joined(set), "3,1,9");

  // An element held only by the set goes when it is removed.
  id held = objc_autorelease(objc_retain(number(123456)));
  cocoa::send<void>(set, sel("addObject:"), held);
  NSUInteger before = cocoa::send<NSUInteger>(held, sel("retainCount"));
  cocoa::send<void>(set, sel("removeObject:"), number(123456));
  EXPECT_EQ(cocoa::send<NSUInteger>(held, sel("retainCount")), before - 1);
  cocoa::send<void>(set, sel("removeAllObjects"));
  EXPECT_EQ(count(set), 0u);
}

TEST_F(NSSetTest, NilElementsRaise) {
  id set = cocoa::send<id>(cls("NSMutableSet"), sel("set"));
  struct Row {
    const char *selector;
    const char *reason;
  } rows[] = {
      {"addObject:", "*** -[__NSSetM addObject:]: object cannot be nil"},
      {"removeObject:", "*** -[__NSSetM removeObject:]: object cannot be nil"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.selector);
    id e = raised_by([&] { cocoa::send<void>(set, sel(row.selector), nil); });
    ASSERT_NE(e, nil);
    EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
    EXPECT_EQ(reason_of(e), row.reason);
  }
  EXPECT_EQ(cocoa::send<id>(set, sel("member:"), nil), nil);
}

// A mutable set copies to an immutable one of the same elements; sets are equal by elements,
// whatever their order, and so are one dictionary key.
TEST_F(NSSetTest, CopiesAndEquality) {
  id items[] = {str("a"), str("b")};
  id reversed[] = {str("b"), str("a")};
  id set = cocoa::send<id>(cls("NSMutableSet"), sel("setWithObjects:count:"),
                           static_cast<const id *>(items), 2UL);
  id frozen = objc_autorelease(cocoa::send<id>(set, sel("copy")));
  EXPECT_STREQ(object_getClassName(frozen), "__NSSetI");
  cocoa::send<void>(set, sel("addObject:"), str("c"));
  EXPECT_EQ(count(frozen), 2u);
  EXPECT_EQ(cocoa::send<id>(frozen, sel("copy")), frozen);
  objc_release(frozen);
  id other = cocoa::send<id>(cls("NSSet"), sel("setWithObjects:count:"),
                             static_cast<const id *>(reversed), 2UL);
  EXPECT_TRUE(cocoa::send<BOOL>(frozen, sel("isEqual:"), other));
  EXPECT_EQ(cocoa::send<NSUInteger>(frozen, sel("hash")),
            cocoa::send<NSUInteger>(other, sel("hash")));
  EXPECT_FALSE(cocoa::send<BOOL>(frozen, sel("isEqual:"), set));
  id again = objc_autorelease(cocoa::send<id>(frozen, sel("mutableCopy")));
  EXPECT_STREQ(object_getClassName(again), "__NSSetM");
  EXPECT_TRUE(cocoa::send<BOOL>(again, sel("isEqualToSet:"), other));

  id d = cocoa::send<id>(cls("NSMutableDictionary"), sel("dictionary"));
  cocoa::send<void>(d, sel("setObject:forKey:"), str("found"), set);
  cocoa::send<void>(set, sel("removeObject:"), str("c"));  // the key is a copy: unchanged
  EXPECT_EQ(cocoa::send<id>(d, sel("objectForKey:"), other), nil);
  cocoa::send<void>(set, sel("addObject:"), str("c"));
  EXPECT_EQ(utf8(cocoa::send<id>(d, sel("objectForKey:"), set)), "found");
}

}  // namespace
