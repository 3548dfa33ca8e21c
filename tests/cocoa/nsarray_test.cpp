// NSArray and NSMutableArray: the concrete class each way of making one gives, the reasons of
// their exceptions, enumeration, sorting with a function, equality, and the references they
// hold on their elements.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using NSArrayTest = CocoaTest;

NSUInteger count_of(id array) {
  return cocoa::send<NSUInteger>(array, sel("count"));
}
// Index i must be below the count, since objectAtIndex: raises past the end. The table loop
// further down checks the count before asking for element 0 for that reason.
id at(id array, NSUInteger i) {
  return cocoa::send<id>(array, sel("objectAtIndex:"), i);
}

// The elements of an array of strings, as UTF-8.
std::vector<std::string> texts_of(id array) {
  // The count is asked for again on each pass, so the array must hold still while its texts are
  // read. The result owns its strings, and tests can compare it with a vector literal after the
  // array has changed.
  std::vector<std::string> out;
  for (NSUInteger i = 0; i < count_of(array); ++i) out.push_back(utf8(at(array, i)));
  return out;
}

// An autoreleased array of these strings: immutable or mutable, through arrayWithObjects:count:.
id array_of(std::initializer_list<const char *> texts, const char *className = "NSArray") {
  // The vector has to live just through the message, because an array holds its own references on
  // its elements. An empty list gives a count of 0, so no element is read through data().
  std::vector<id> items;
  for (const char *t : texts) items.push_back(str(t));
  // The cast and the braces spell the parameter types the method declares, const id * and
  // NSUInteger. The braces also make the compiler refuse a narrowing conversion of the size.
  return cocoa::send<id>(cls(className), sel("arrayWithObjects:count:"),
                         static_cast<const id *>(items.data()), NSUInteger{items.size()});
}
id mutable_of(std::initializer_list<const char *> texts) {
  return array_of(texts, "NSMutableArray");
}

// Every way of making an array gives the real platform's concrete class for its count.
TEST_F(NSArrayTest, ConcreteClassByWayOfMakingAndCount) {
  // Element 0 of each array here that is not empty. The loop compares it by pointer, so copy,
  // mutableCopy and arrayWithArray: must share the element and not make an equal one.
  id one = str("one");
  id objects[] = {one, str("two"), str("three")};
  // Takes the first n entries of objects, so n may run from 0 to 3. The same call with another
  // class or count is what shows how the concrete class is chosen.
  auto with_objects = [&](const char *klass, NSUInteger n) {
    return cocoa::send<id>(cls(klass), sel("arrayWithObjects:count:"),
                           static_cast<const id *>(objects), n);
  };
  // Shared by two rows, the plain array and the copy of an empty mutable one. No row changes it,
  // so its count is still 0 when the loop looks at it.
  id empty_mutable = cocoa::send<id>(cls("NSMutableArray"), sel("array"));
  struct Row {
    const char *how;
    id array;
    NSUInteger count;
    const char *className;
  };
  // The arrays are all made while this table is initialised, before the first check. For immutable
  // results the count picks the class: 0 gives __NSArray0, 1 gives __NSSingleObjectArrayI, and 2
  // or 3 give __NSArrayI, also when the source was mutable. A mutable result is __NSArrayM at 0, 2
  // and 3 alike. copy and mutableCopy hand over a reference, which objc_autorelease gives back.
  const Row rows[] = {
      {"+[NSArray array]", cocoa::send<id>(cls("NSArray"), sel("array")), 0, "__NSArray0"},
      {"+[NSArray arrayWithObjects:count:] 0", with_objects("NSArray", 0), 0, "__NSArray0"},
      {"+[NSArray arrayWithObjects:count:] 1", with_objects("NSArray", 1), 1,
       "__NSSingleObjectArrayI"},
      {"+[NSArray arrayWithObjects:count:] 3", with_objects("NSArray", 3), 3, "__NSArrayI"},
      {"+[NSArray arrayWithObject:]", cocoa::send<id>(cls("NSArray"), sel("arrayWithObject:"), one),
       1, "__NSSingleObjectArrayI"},
      {"+[NSMutableArray array]", empty_mutable, 0, "__NSArrayM"},
      {"+[NSMutableArray arrayWithCapacity:]",
       cocoa::send<id>(cls("NSMutableArray"), sel("arrayWithCapacity:"), NSUInteger{8}), 0,
       "__NSArrayM"},
      {"+[NSMutableArray arrayWithObjects:count:]", with_objects("NSMutableArray", 2), 2,
       "__NSArrayM"},
      {"-[__NSArrayM copy] 0", objc_autorelease(cocoa::send<id>(empty_mutable, sel("copy"))), 0,
       "__NSArray0"},
      {"-[__NSArrayM copy] 2",
       objc_autorelease(cocoa::send<id>(with_objects("NSMutableArray", 2), sel("copy"))), 2,
       "__NSArrayI"},
      {"-[__NSArrayI mutableCopy]",
       objc_autorelease(cocoa::send<id>(with_objects("NSArray", 3), sel("mutableCopy"))), 3,
       "__NSArrayM"},
      {"+[NSArray arrayWithArray:]",
       cocoa::send<id>(cls("NSArray"), sel("arrayWithArray:"), with_objects("NSMutableArray", 1)),
       1, "__NSSingleObjectArrayI"},
  };
  for (const Row &row : rows) {
    EXPECT_STREQ(object_getClassName(row.array), row.className) << row.how;
    EXPECT_EQ(count_of(row.array), row.count) << row.how;
    // objectAtIndex: 0 on an empty array would raise and end the test, so the rows with count 0
    // stop at the class and the count.
    if (row.count > 0) {
      EXPECT_EQ(at(row.array, 0), one) << row.how << ": element 0";
    }
  }
  id immutable = with_objects("NSArray", 3);
  // Even when copy answers the receiver itself it hands over one more reference, so the
  // autorelease is needed here as for a new object.
  EXPECT_EQ(objc_autorelease(cocoa::send<id>(immutable, sel("copy"))), immutable)
      << "an immutable array is its own copy";
}

// The reasons of the mutable array's changes and of nil elements, as the notes give them.
TEST_F(NSArrayTest, ReasonsOfChangesAndNilElements) {
  // The nil sits at index 1 between two good elements, which is why the reasons below end in
  // objects[1]. The lambdas capture this array by reference, and they run while it is still in
  // scope.
  id none[] = {str("a"), nil, str("c")};
  struct Row {
    const char *what;
    std::function<void()> body;
    const char *name;
    const char *reason;
  };
  // The bounds in a reason come from the count: one element gives [0 .. 0] and three give [0 ..
  // 2]. An empty array has no last index, so its reason says "for empty array" instead. The texts
  // are compared whole, down to the spaces inside the brackets.
  const Row rows[] = {
      {"insert past the end",
       [] {
         cocoa::send<void>(mutable_of({"a"}), sel("insertObject:atIndex:"), str("x"),
                           NSUInteger{5});
       },
       "NSRangeException",
       "*** -[__NSArrayM insertObject:atIndex:]: index 5 beyond bounds [0 .. 0]"},
      {"insert past the end of an empty array",
       [] {
         // Index 0 would be a legal insert into an empty array, since an index equal to the count
         // appends. 1 is therefore the smallest index that raises here; for a removal, 0 is
         // already too large.
         cocoa::send<void>(mutable_of({}), sel("insertObject:atIndex:"), str("x"), NSUInteger{1});
       },
       "NSRangeException",
       "*** -[__NSArrayM insertObject:atIndex:]: index 1 beyond bounds for empty array"},
      {"remove from empty",
       [] { cocoa::send<void>(mutable_of({}), sel("removeObjectAtIndex:"), NSUInteger{0}); },
       "NSRangeException",
       "*** -[__NSArrayM removeObjectAtIndex:]: index 0 beyond bounds for empty array"},
      {"remove past the end",
       [] {
         cocoa::send<void>(mutable_of({"a", "b", "c"}), sel("removeObjectAtIndex:"), 5UL);
       },
       "NSRangeException",
       "*** -[__NSArrayM removeObjectAtIndex:]: index 5 beyond bounds [0 .. 2]"},
      {"insert nil",
       [] { cocoa::send<void>(mutable_of({}), sel("insertObject:atIndex:"), nil, NSUInteger{0}); },
       "NSInvalidArgumentException",
       "*** -[__NSArrayM insertObject:atIndex:]: object cannot be nil"},
      {"subscript past the end",
       [] {
         (void)cocoa::send<id>(array_of({"a", "b", "c"}), sel("objectAtIndexedSubscript:"), 5UL);
       },
       "NSRangeException",
       "*** -[__NSArrayI objectAtIndexedSubscript:]: index 5 beyond bounds [0 .. 2]"},
      {"immutable literal with nil",
       [&] {
         // The message goes to NSArray, yet the reason names __NSPlaceholderArray and
         // initWithObjects:count:, where the elements are checked. The mutable row expects the
         // same text, so the reason does not tell which class was asked.
         cocoa::send<id>(cls("NSArray"), sel("arrayWithObjects:count:"),
                         static_cast<const id *>(none), NSUInteger{3});
       },
       "NSInvalidArgumentException",
       "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object from "
       "objects[1]"},
      {"mutable literal with nil",
       [&] {
         cocoa::send<id>(cls("NSMutableArray"), sel("arrayWithObjects:count:"),
                         static_cast<const id *>(none), NSUInteger{3});
       },
       "NSInvalidArgumentException",
       "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object from "
       "objects[1]"},
      {"initWithObjects:count: with nil",
       [&] {
         // alloc and init are sent separately here, and the reason is the same as for the class
         // method.
         id made = cocoa::send<id>(cls("NSMutableArray"), sel("alloc"));
         cocoa::send<id>(made, sel("initWithObjects:count:"), static_cast<const id *>(none),
                         NSUInteger{3});
       },
       "NSInvalidArgumentException",
       "*** -[__NSPlaceholderArray initWithObjects:count:]: attempt to insert nil object from "
       "objects[1]"},
  };
  for (const Row &row : rows) {
    // raised_by runs the body and gives back the exception, or nil when there was none. The
    // assertion that follows stops the test on nil, because the name and reason checks need an
    // exception to read.
    id e = raised_by(row.body);
    ASSERT_NE(e, nil) << row.what << ": nothing raised";
    EXPECT_EQ(name_of(e), row.name) << row.what;
    EXPECT_EQ(reason_of(e), row.reason) << row.what;
  }
}

TEST_F(NSArrayTest, MutableChanges) {
  // The inserts take the array from b, d to a, b, d, then to a, b, c, d. The last index, 4, equals
  // the count at that moment, which is the highest one allowed.
  id m = mutable_of({"b", "d"});
  cocoa::send<void>(m, sel("insertObject:atIndex:"), str("a"), NSUInteger{0});
  cocoa::send<void>(m, sel("insertObject:atIndex:"), str("c"), NSUInteger{2});
  cocoa::send<void>(m, sel("insertObject:atIndex:"), str("e"), NSUInteger{4});  // appends
  EXPECT_EQ(texts_of(m), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Removing index 1 takes out "b" and moves the later elements down by one, so the "f" added next
  // lands at index 4 again.
  cocoa::send<void>(m, sel("removeObjectAtIndex:"), NSUInteger{1});
  cocoa::send<void>(m, sel("addObject:"), str("f"));
  EXPECT_EQ(texts_of(m), (std::vector<std::string>{"a", "c", "d", "e", "f"}));
  cocoa::send<void>(m, sel("removeAllObjects"));
  EXPECT_EQ(count_of(m), 0u);
}

// The enumerator answers the elements in order, then nil for good; it keeps its array alive,
// and a change of the array while it is in use raises.
TEST_F(NSArrayTest, EnumeratorWalksInOrderAndNoticesChanges) {
  id enumerator = nil;
  {
    id array = objc_retain(array_of({"x", "y", "z"}));
    enumerator = objc_retain(cocoa::send<id>(array, sel("objectEnumerator")));
    objc_release(array);
  }
  // nil can end this loop without hiding an element, because an array refuses nil elements. The
  // loop uses up the first nil, so the check after it is a second request past the end.
  std::vector<std::string> seen;
  while (id o = cocoa::send<id>(enumerator, sel("nextObject"))) seen.push_back(utf8(o));
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(cocoa::send<id>(enumerator, sel("nextObject")), nil) << "nil again after the end";
  EXPECT_TRUE(cocoa::send<BOOL>(enumerator, sel("isKindOfClass:"), cls("NSEnumerator")));
  objc_release(enumerator);

  id m = mutable_of({"a", "b"});
  // One step is taken before the change, so the enumerator is already under way when addObject:
  // alters the array. The exception is expected from the next nextObject, not from addObject:
  // itself.
  id walking = cocoa::send<id>(m, sel("objectEnumerator"));
  EXPECT_EQ(utf8(cocoa::send<id>(walking, sel("nextObject"))), "a");
  cocoa::send<void>(m, sel("addObject:"), str("c"));
  id e = raised_by([&] { (void)cocoa::send<id>(walking, sel("nextObject")); });
  ASSERT_NE(e, nil);
  EXPECT_EQ(name_of(e), "NSGenericException");
  // The reason contains the array's address, so the text has to be built at run time. The fixed
  // part is 65 characters and a 64-bit address adds at most 18, which fits in the 128 bytes.
  char expected[128];
  snprintf(expected, sizeof expected,
           "*** Collection <__NSArrayM: %p> was mutated while being enumerated.",
           static_cast<void *>(m));
  EXPECT_EQ(reason_of(e), expected);
  id empty = cocoa::send<id>(cls("NSArray"), sel("array"));
  EXPECT_EQ(cocoa::send<id>(cocoa::send<id>(empty, sel("objectEnumerator")), sel("nextObject")),
            nil);
}

// ---- Sorting with a function.

struct SortContext {
  // Counts the comparisons, so a sort that did not ask the function at all would be noticed.
  int calls = 0;
  // Starts true and is combined with each call's result, so one wrong pointer leaves it false for
  // the rest of the sort.
  bool contextSeen = true;
  // The test sets this to the address of the context itself before sorting. The struct must then
  // stay where it is: a copy would carry the address of the old one.
  void *expected = nullptr;
};

// Orders by the first character only, so "a2" and "a1" are equal: stability shows.
NSInteger by_first_character(id a, id b, void *context) {
  auto *c = static_cast<SortContext *>(context);
  ++c->calls;
  c->contextSeen = c->contextSeen && context == c->expected;
  char x = utf8(a)[0], y = utf8(b)[0];
  return x < y ? NSOrderedAscending : (x > y ? NSOrderedDescending : NSOrderedSame);
}

TEST_F(NSArrayTest, SortUsingFunctionIsStableAndPassesTheContext) {
  // Within each letter the digits rise in the input, so a stable sort must give rising digits
  // again: a1, a2, a3, then the b and c groups.
  id m = mutable_of({"b1", "a1", "c1", "b2", "a2", "c2", "a3", "b3"});
  SortContext context;
  context.expected = &context;
  cocoa::send<void>(m, sel("sortUsingFunction:context:"), &by_first_character,
                    static_cast<void *>(&context));
  EXPECT_EQ(texts_of(m),
            (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2"}));
  EXPECT_GT(context.calls, 0);
  EXPECT_TRUE(context.contextSeen) << "the context must reach every call unchanged";

  // Here "a2" comes before "a1", and the result must keep that order. A sort by the whole text
  // would swap them, so this input tells stability from a plain text order.
  id fixed = array_of({"c", "a2", "b", "a1"});
  SortContext other;
  other.expected = &other;
  id sorted = cocoa::send<id>(fixed, sel("sortedArrayUsingFunction:context:"), &by_first_character,
                              static_cast<void *>(&other));
  EXPECT_EQ(texts_of(sorted), (std::vector<std::string>{"a2", "a1", "b", "c"}));
  EXPECT_STREQ(object_getClassName(sorted), "__NSArrayI");
  EXPECT_EQ(texts_of(fixed), (std::vector<std::string>{"c", "a2", "b", "a1"}))
      << "the receiver is not changed";
  EXPECT_EQ(texts_of(cocoa::send<id>(cocoa::send<id>(cls("NSArray"), sel("array")),
                                     sel("sortedArrayUsingFunction:context:"), &by_first_character,
                                     static_cast<void *>(&other))),
            std::vector<std::string>{});
}

// A function that answers at random must neither crash the sort nor lose or repeat elements.
NSInteger at_random(id, id, void *context) {
  auto *rng = static_cast<std::mt19937 *>(context);
  // The remainder is 0, 1 or 2, and the cast to a signed type comes before the subtraction. A draw
  // of 9 gives 0 and then -1; subtracting while still unsigned would wrap to a huge number.
  return static_cast<NSInteger>((*rng)() % 3) - 1;
}

TEST_F(NSArrayTest, SortSurvivesAnInconsistentFunction) {
  std::vector<id> items;
  // The 200 texts are all different, so a lost element and a repeated one both show up in the
  // comparison at the end.
  for (int i = 0; i < 200; ++i) items.push_back(str(std::to_string(i).c_str()));
  id m = cocoa::send<id>(cls("NSMutableArray"), sel("arrayWithObjects:count:"),
                         static_cast<const id *>(items.data()), NSUInteger{items.size()});
  // The seed is fixed, and std::mt19937 has a sequence set by the standard, so a given sort gets
  // the same answers on each run.
  std::mt19937 rng(7);
  cocoa::send<void>(m, sel("sortUsingFunction:context:"), &at_random, static_cast<void *>(&rng));
  std::vector<std::string> after = texts_of(m);
  // The order after such a sort means nothing, so both lists are put in text order before they are
  // compared. "10" comes before "2" there, which does no harm as both sides follow the same rule.
  std::sort(after.begin(), after.end());
  std::vector<std::string> expected;
  for (id s : items) expected.push_back(utf8(s));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

NSInteger raising(id, id, void *) {
  // raise:format: takes variable arguments, so it is sent through send_variadic with the types of
  // the fixed ones given. The format has no specifiers and so becomes the reason as it stands.
  cocoa::send_variadic<void, id, id>(cls("NSException"), sel("raise:format:"),
                                     NSInvalidArgumentException, str("no order"));
  return NSOrderedSame;
}

// The context is the very array being sorted, so it is emptied in the middle of the sort, while
// the sort is still using its elements.
NSInteger changing(id, id, void *context) {
  cocoa::send<void>(static_cast<id>(context), sel("removeAllObjects"));
  return NSOrderedSame;
}

// An exception from the function leaves the array as it was; a function that changes the array
// it sorts gets the mutated-collection exception, and nothing is over-released either way.
TEST_F(NSArrayTest, SortFunctionThatRaisesOrChangesTheArray) {
  // The elements start in reverse order, so an array left as it was can be told from one that was
  // sorted.
  id m = mutable_of({"c", "b", "a"});
  id e = raised_by([&] {
    cocoa::send<void>(m, sel("sortUsingFunction:context:"), &raising, static_cast<void *>(nullptr));
  });
  ASSERT_NE(e, nil);
  EXPECT_EQ(reason_of(e), "no order");
  EXPECT_EQ(texts_of(m), (std::vector<std::string>{"c", "b", "a"}));

  id changed = objc_retain(mutable_of({"y", "x"}));
  e = raised_by([&] {
    cocoa::send<void>(changed, sel("sortUsingFunction:context:"), &changing,
                      static_cast<void *>(changed));
  });
  ASSERT_NE(e, nil);
  EXPECT_EQ(name_of(e), "NSGenericException");
  // The removal made by the function stands: the sort must not write its elements back into the
  // array.
  EXPECT_EQ(count_of(changed), 0u);
  objc_release(changed);
}

// ---- Equality and joining.

TEST_F(NSArrayTest, EqualityByElements) {
  id abc = array_of({"a", "b", "c"});
  // Different string objects of the same text, in an array of another concrete class.
  id same = mutable_of({"a", "b", "c"});
  struct Row {
    const char *what;
    id other;
    BOOL expected;
  };
  // The rows that expect NO cover a different count, the same elements in another order, nil, and
  // an object of another kind. The last two must answer NO and not raise, even through
  // isEqualToArray:.
  const Row rows[] = {
      {"itself", abc, YES},
      {"same strings, mutable", same, YES},
      {"shorter", array_of({"a", "b"}), NO},
      {"other order", array_of({"a", "c", "b"}), NO},
      {"nil", nil, NO},
      {"not an array", str("abc"), NO},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(cocoa::send<BOOL>(abc, sel("isEqualToArray:"), row.other), row.expected) << row.what;
    EXPECT_EQ(cocoa::send<BOOL>(abc, sel("isEqual:"), row.other), row.expected) << row.what;
  }
  // Equal objects must have equal hashes, or an array used as a dictionary key could not be found
  // through an equal array of another class.
  EXPECT_EQ(cocoa::send<NSUInteger>(abc, sel("hash")), cocoa::send<NSUInteger>(same, sel("hash")));
  EXPECT_TRUE(cocoa::send<BOOL>(cocoa::send<id>(cls("NSArray"), sel("array")),
                                sel("isEqualToArray:"), mutable_of({})));
}

TEST_F(NSArrayTest, ComponentsJoinedByString) {
  // The separator goes between elements and not after the last: three elements take two
  // separators, one takes none, and an empty array gives the empty string.
  EXPECT_EQ(
      utf8(cocoa::send<id>(array_of({"a", "b", "c"}), sel("componentsJoinedByString:"), str(", "))),
      "a, b, c");
  EXPECT_EQ(utf8(cocoa::send<id>(array_of({"solo"}), sel("componentsJoinedByString:"), str("-"))),
            "solo");
  EXPECT_EQ(utf8(cocoa::send<id>(cocoa::send<id>(cls("NSArray"), sel("array")),
                                 sel("componentsJoinedByString:"), str("-"))),
            "");
}

// ---- References held on the elements.

TEST_F(NSArrayTest, ElementsLiveAsLongAsAnArrayHoldsThem) {
  // Other NSObject instances may be alive already, so the checks compare with this starting count
  // and not with zero.
  long before = cocoa::testing::live_objects("NSObject");
  id a = cocoa::send<id>(cls("NSObject"), sel("new"));
  id b = cocoa::send<id>(cls("NSObject"), sel("new"));
  id items[] = {a, b};
  // Made with alloc and init, not with a class method, so the test owns the array and the release
  // below takes effect at once. An autoreleased array could keep its elements until its pool is
  // drained.
  id array =
      cocoa::send<id>(cocoa::send<id>(cls("NSMutableArray"), sel("alloc")),
                      sel("initWithObjects:count:"), static_cast<const id *>(items), NSUInteger{2});
  id copy = cocoa::send<id>(array, sel("copy"));
  objc_release(a);
  objc_release(b);
  EXPECT_EQ(cocoa::testing::live_objects("NSObject"), before + 2) << "both arrays hold them";
  // The mutable array gives up a through the removal and b through its own release. Both objects
  // then depend on the copy alone, which is why b has a retain count of 1.
  cocoa::send<void>(array, sel("removeObjectAtIndex:"), NSUInteger{0});
  objc_release(array);
  EXPECT_EQ(cocoa::testing::live_objects("NSObject"), before + 2) << "the copy still holds both";
  EXPECT_EQ(cocoa::send<NSUInteger>(b, sel("retainCount")), 1u);
  objc_release(copy);
  EXPECT_EQ(cocoa::testing::live_objects("NSObject"), before);
}

}  // namespace
