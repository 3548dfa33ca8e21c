// Blocks as objects, NSSortDescriptor through key-value reading, and sorting arrays by
// descriptors.
#include <string>
#include <vector>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using SortDescriptorTest = CocoaTest;

// Exercises blocks as objects, then sort descriptors alone, then arrays sorted by them. Holding is
// the state a block captures: each copy retains one object, so that object's retain count shows
// how many copies of the state are alive. Its counter shows how often a comparator ran. The
// descriptor tests compare pairs directly through compareObject:toObject:, which reads the key
// from both objects, applies the selector or block and inverts the answer when descending; the
// array tests rely on the same steps.
id num(long long v) {
  return cocoa::send<id>(cls("NSNumber"), sel("numberWithLongLong:"), v);
}
NSUInteger retain_count(id obj) {
  return cocoa::send<NSUInteger>(obj, sel("retainCount"));
}

// A comparator's captured state: holds one object (retained by every copy) and counts calls.
struct Holding {
  id held;
  // Points at the test's own counter, so calls made through different copies of the state add up
  // in one place and compare can stay const. The counter must outlive the blocks.
  long *calls;
  NSComparisonResult answer;
  Holding(id h, long *c, NSComparisonResult a) : held(objc_retain(h)), calls(c), answer(a) {}
  Holding(const Holding &o) : held(objc_retain(o.held)), calls(o.calls), answer(o.answer) {}
  // A memberwise assignment would take over held without a retain, and the two destructors would
  // then release it twice.
  Holding &operator=(const Holding &) = delete;
  ~Holding() { objc_release(held); }
  NSComparisonResult compare(id, id) const {
    ++*calls;
    return answer;
  }
};
using HoldingBlock = cocoa::ComparatorBlock<Holding>;

TEST_F(SortDescriptorTest, CopiedBlockHoldsWhatItCapturedUntilReleased) {
  id held = cocoa::send<id>(cls("NSObject"), sel("new"));
  long calls = 0;
  id copy = nil;
  {
    // The temporary's retain ends with this statement, which leaves one reference in the block
    // beside the test's own.
    HoldingBlock block(Holding(held, &calls, NSOrderedAscending));
    EXPECT_EQ(retain_count(held), 2u);  // ours and the stack block's
    // Copying a stack block makes a separate heap block with its own copy of Holding, hence the
    // third reference.
    copy = cocoa::send<id>(block.get(), sel("copy"));
    EXPECT_NE(copy, block.get());
    EXPECT_EQ(retain_count(held), 3u);
    EXPECT_EQ(cocoa::send<id>(copy, sel("copy")), copy);  // a heap block's copy is itself
    // Pays for the second copy, which only added a reference to the heap block. The first copy's
    // reference remains, so the block outlives this scope.
    objc_release(copy);
  }
  EXPECT_EQ(retain_count(held), 2u);  // the stack block gave its reference back
  EXPECT_STREQ(object_getClassName(copy), "__NSMallocBlock__");
  objc_release(copy);
  EXPECT_EQ(retain_count(held), 1u);
  objc_release(held);
}

// One comparison: the selector goes to first's value for the key, with second's value as its
// argument. A nil key compares the objects themselves.
struct CompareRow {
  const char *key;  // nullptr: a nil key
  bool ascending;
  const char *selector;
  id first, second;
  NSComparisonResult expected;
};

TEST_F(SortDescriptorTest, CompareObjectReadsTheKeyAndAppliesTheSelector) {
  id dictA =
      cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithObject:forKey:"), num(5), str("n"));
  id dictB =
      cocoa::send<id>(cls("NSDictionary"), sel("dictionaryWithObject:forKey:"), num(7), str("n"));
  // Under length, zz gives 2 and aaa gives 3, so the pair ascends although the texts alone would
  // descend. For n, 7 against 5 descends. A descending descriptor swaps the two unequal answers
  // and leaves NSOrderedSame alone.
  const CompareRow rows[] = {
      {"self", true, "compare:", num(1), num(2), NSOrderedAscending},
      {"self", true, "compare:", num(2), num(1), NSOrderedDescending},
      {"self", true, "compare:", num(2), num(2), NSOrderedSame},
      {"self", false, "compare:", num(1), num(2), NSOrderedDescending},
      {"self", false, "compare:", num(2), num(2), NSOrderedSame},
      {nullptr, true, "compare:", str("a"), str("b"), NSOrderedAscending},
      {"length", true, "compare:", str("zz"), str("aaa"), NSOrderedAscending},
      {"n", true, "compare:", dictB, dictA, NSOrderedDescending},
      {"self", true, "caseInsensitiveCompare:", str("b"), str("A"), NSOrderedDescending},
      {"self", true, "localizedCaseInsensitiveCompare:", str("ABC"), str("abc"), NSOrderedSame},
      {"self", true, "localizedCompare:", str("a"), str("B"), NSOrderedAscending},
      {"self", true, "compare:", nil, num(1), NSOrderedSame},  // a message to nil
  };
  for (const CompareRow &row : rows) {
    id d = cocoa::send<id>(
        cls("NSSortDescriptor"), sel("sortDescriptorWithKey:ascending:selector:"),
        row.key == nullptr ? nil : str(row.key), BOOL{row.ascending}, sel(row.selector));
    EXPECT_EQ(
        cocoa::send<NSComparisonResult>(d, sel("compareObject:toObject:"), row.first, row.second),
        row.expected)
        << (row.key ? row.key : "nil") << " " << row.selector << " ascending " << row.ascending;
  }
}

TEST_F(SortDescriptorTest, DefaultsAndReversal) {
  // alloc and init hand over a reference, released at the end; the reversed descriptor is not
  // owned here and gets no release.
  id d = cocoa::send<id>(cocoa::send<id>(cls("NSSortDescriptor"), sel("alloc")),
                         sel("initWithKey:ascending:"), str("length"), BOOL{YES});
  EXPECT_STREQ(sel_getName(cocoa::send<SEL>(d, sel("selector"))), "compare:");
  id r = cocoa::send<id>(d, sel("reversedSortDescriptor"));
  EXPECT_NE(r, d);
  EXPECT_EQ(cocoa::send<BOOL>(r, sel("ascending")), NO);
  EXPECT_EQ(utf8(cocoa::send<id>(r, sel("key"))), "length");
  EXPECT_EQ(cocoa::send<SEL>(r, sel("selector")), sel("compare:"));
  objc_release(d);
}

TEST_F(SortDescriptorTest, BadKeysAndSelectorsRaiseWhenComparing) {
  struct Row {
    const char *key;
    const char *selector;
    const char *name;
    const char *reasonPart;
  } rows[] = {
      {"nothing", "compare:", "NSUnknownKeyException",
       "valueForUndefinedKey:]: this class is not key value coding-compliant for the key nothing."},
      {"self", "noSuchComparison:", "NSInvalidArgumentException", "unrecognized selector"},
  };
  for (const Row &row : rows) {
    // Built outside raised_by: a bad key or selector is accepted at creation and raises only when
    // a comparison uses it. The key nothing fails while the value is read; self reads fine, and
    // then the number does not know noSuchComparison:.
    id d =
        cocoa::send<id>(cls("NSSortDescriptor"), sel("sortDescriptorWithKey:ascending:selector:"),
                        str(row.key), BOOL{YES}, sel(row.selector));
    id e = raised_by([&] {
      cocoa::send<NSComparisonResult>(d, sel("compareObject:toObject:"), num(1), num(2));
    });
    ASSERT_NE(e, nil) << row.key;
    EXPECT_EQ(name_of(e), row.name);
    EXPECT_NE(reason_of(e).find(row.reasonPart), std::string::npos) << reason_of(e);
  }
}

TEST_F(SortDescriptorTest, ComparatorDescriptorKeepsItsCopyOfTheBlock) {
  id held = cocoa::send<id>(cls("NSObject"), sel("new"));
  long calls = 0;
  id d = nil;
  {
    HoldingBlock block(Holding(held, &calls, NSOrderedAscending));
    d = cocoa::send<id>(cocoa::send<id>(cls("NSSortDescriptor"), sel("alloc")),
                        sel("initWithKey:ascending:comparator:"), str("self"), BOOL{YES},
                        block.get());
    EXPECT_NE(cocoa::send<id>(d, sel("comparator")), block.get());
  }
  id r = cocoa::send<id>(d, sel("reversedSortDescriptor"));
  EXPECT_EQ(cocoa::send<id>(r, sel("comparator")), cocoa::send<id>(d, sel("comparator")));
  // Released before the comparison, so the reversed descriptor must keep the shared block alive by
  // its own reference.
  objc_release(d);
  // The block answers ascending whatever it is given; r is descending and turns that round.
  EXPECT_EQ(cocoa::send<NSComparisonResult>(r, sel("compareObject:toObject:"), num(1), num(2)),
            NSOrderedDescending);
  EXPECT_EQ(calls, 1);
  objc_release(held);
}

std::vector<std::string> texts(id array) {
  std::vector<std::string> out;
  NSUInteger n = cocoa::send<NSUInteger>(array, sel("count"));
  for (NSUInteger i = 0; i < n; ++i)
    out.push_back(utf8(
        cocoa::send<id>(cocoa::send<id>(array, sel("objectAtIndex:"), i), sel("description"))));
  return out;
}

TEST_F(SortDescriptorTest, ArraysSortByDescriptorsInTurn) {
  id items[] = {str("bb"), str("a"), str("ccc"), str("B"), str("dd")};
  id array = cocoa::send<id>(cls("NSArray"), sel("arrayWithObjects:count:"), items, NSUInteger{5});
  id byLength = cocoa::send<id>(cls("NSSortDescriptor"), sel("sortDescriptorWithKey:ascending:"),
                                str("length"), BOOL{NO});
  id byText = cocoa::send<id>(cls("NSSortDescriptor"), sel("sortDescriptorWithKey:ascending:"),
                              str("self"), BOOL{YES});
  id both[] = {byLength, byText};
  id descriptors =
      cocoa::send<id>(cls("NSArray"), sel("arrayWithObjects:count:"), both, NSUInteger{2});
  id sorted = cocoa::send<id>(array, sel("sortedArrayUsingDescriptors:"), descriptors);
  // Length goes first, longest to shortest: ccc, then bb and dd, then B and a. Ties fall to the
  // text, where B (0x42) precedes a (0x61).
  EXPECT_EQ(texts(sorted), (std::vector<std::string>{"ccc", "bb", "dd", "B", "a"}));
  id none = cocoa::send<id>(cls("NSArray"), sel("array"));
  EXPECT_EQ(texts(cocoa::send<id>(array, sel("sortedArrayUsingDescriptors:"), none)), texts(array));

  id mutableCopy = cocoa::send<id>(array, sel("mutableCopy"));
  cocoa::send<void>(mutableCopy, sel("sortUsingDescriptors:"), descriptors);
  EXPECT_EQ(texts(mutableCopy), texts(sorted));
  objc_release(mutableCopy);
}

}  // namespace

namespace {

using namespace cocoa_test;

// compare: between values of different kinds raises rather than reading the other object as
// one of its own kind.
TEST_F(SortDescriptorTest, MixedKindsRaiseInCompare) {
  id one = cocoa::send<id>(cls("NSNumber"), sel("numberWithLongLong:"), 1LL);
  id date = cocoa::send<id>(cls("NSDate"), sel("dateWithTimeIntervalSinceReferenceDate:"), 5.0);
  // Each reason names the message that the receiver's compare: sent to the other object: a number
  // asks for its objCType, a string for its length, a date for its interval.
  struct Row {
    id receiver, other;
    const char *reasonPart;
  } rows[] = {
      {one, str("a"), "objCType]: unrecognized selector"},
      {str("a"), one, "length]: unrecognized selector"},
      {date, one, "timeIntervalSinceReferenceDate]: unrecognized selector"},
  };
  for (const Row &row : rows) {
    id e = raised_by(
        [&] { cocoa::send<NSComparisonResult>(row.receiver, sel("compare:"), row.other); });
    ASSERT_NE(e, nil) << row.reasonPart;
    EXPECT_EQ(name_of(e), "NSInvalidArgumentException");
    EXPECT_NE(reason_of(e).find(row.reasonPart), std::string::npos) << reason_of(e);
  }
}

}  // namespace
