// NSSortDescriptorZVK through the loaded plugin: the makers and constructors, what the
// descriptors report, and comparisons, including the ones Cocoa refuses.
#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "exception_support.h"
#include "xhost/delegates.h"
#include "xhost/variant.h"

namespace sorttest {
namespace {

using exceptiontest::ExceptionTest;
using exceptiontest::Show;
using exceptiontest::Text;
using ::testing::HasSubstr;

// Descriptors are made through shared methods or constructors, and Compare then sends two variants
// through them and reads -1, 0 or 1. Host code can take part in a comparison in two ways, as a
// Comparator event of a subclass or as a delegate; the free functions here play both parts and
// record their calls in file-level vectors, which have to be emptied before a test counts on them.
// A Cocoa exception during a comparison is expected as a host exception, except when it comes from
// the event, where it is logged and the answer is 0.
constexpr const char *kClass = "NSSortDescriptorZVK";
// Both values travel as variants, so this one declaration serves numbers, texts and nil alike.
constexpr const char *kCompare = "compareObject(obj1 as variant, obj2 as variant) as Integer";

using SortDescriptorClass = ExceptionTest;

// Calls one of the makers that take just a key and a direction. A null key becomes a
// default-constructed String, and the descriptor then reports nil as its key.
xhost::Object Shared(const char *declaration, const char *key, bool ascending) {
  return xhost::Host::get().callShared<xhost::Object>(
      kClass, declaration, key ? xhost::String(key) : xhost::String(), RBBoolean{ascending});
}

// An empty Object passes nil. Host exceptions are not caught here, so tests of refused comparisons
// can catch them around this call.
int64_t Compare(const xhost::Object &d, const xhost::Object &a, const xhost::Object &b) {
  return d.call<int64_t>(kCompare, a, b);
}

// The five makers take the same arguments and differ in the selector they fix, so the selector
// read back shows which Cocoa comparison each one chose.
TEST_F(SortDescriptorClass, MakersReportTheirKeyDirectionAndSelector) {
  struct Row {
    const char *declaration;
    const char *key;
    bool ascending;
    const char *selector;
  } rows[] = {
      {"sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK", "name",
       true, "compare:"},
      {"sortDescriptorWithKeyWithLocalizedCaseInsensitiveCompare(key as string, ascending as "
       "boolean) as NSSortDescriptorZVK",
       "name", false, "localizedCaseInsensitiveCompare:"},
      {"sortDescriptorWithKeyWithCaseInsensitiveCompare(key as string, ascending as boolean) as "
       "NSSortDescriptorZVK",
       "self", true, "caseInsensitiveCompare:"},
      {"sortDescriptorWithKeyWithLocalizedCompare(key as string, ascending as boolean) as "
       "NSSortDescriptorZVK",
       nullptr, true, "localizedCompare:"},
      {"sortDescriptorWithKeyWithCompare(key as string, ascending as boolean) as "
       "NSSortDescriptorZVK",
       "length", false, "compare:"},
  };
  for (const Row &row : rows) {
    xhost::Object d = Shared(row.declaration, row.key, row.ascending);
    ASSERT_TRUE(d) << row.declaration;
    // Show puts a text in quotes and writes a missing one as a bare nil, so a key that happened to
    // read nil could not pass for no key.
    EXPECT_EQ(Show(Text(d, "key")), row.key ? Show(std::string(row.key)) : "nil") << row.selector;
    EXPECT_EQ(d.property<RBBoolean>("ascending") != 0, row.ascending) << row.selector;
    EXPECT_EQ(Show(Text(d, "selector")), Show(std::string(row.selector)));
  }
  // Here the caller names the selector, where the makers above imply it.
  xhost::Object named = xhost::Host::get().callShared<xhost::Object>(
      kClass,
      "sortDescriptorWithKeyWithSelector(key as string, ascending as boolean, SelectorName as "
      "String) as NSSortDescriptorZVK",
      xhost::String("self"), RBBoolean{true}, xhost::String("compare:"));
  EXPECT_EQ(Show(Text(named, "selector")), "\"compare:\"");
}

// The key self makes a value stand for itself, so plain numbers and strings can be sorted without
// an object that has properties.
TEST_F(SortDescriptorClass, ComparesValuesThroughTheKey) {
  xhost::Object ascending =
      Shared("sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK",
             "self", true);
  // The rows pin down what Options changes: abc and ABC are expected to compare as the same, which
  // a plain compare: would not answer.
  xhost::Object options = xhost::Host::get().callShared<xhost::Object>(
      kClass,
      "sortDescriptorWithKeyWithCompare(key as string, ascending as boolean, Options as Integer) "
      "as NSSortDescriptorZVK",
      xhost::String("self"), RBBoolean{true}, int64_t{1});
  // Reversing gives a second descriptor with the same key and the opposite direction. 1 against 2
  // gives -1 on the original and 1 here, while equal values stay at 0.
  xhost::Object reversed =
      ascending.call<xhost::Object>("reversedSortDescriptor as NSSortDescriptorZVK");
  ASSERT_TRUE(reversed);
  EXPECT_EQ(reversed.property<RBBoolean>("ascending"), 0);
  EXPECT_EQ(Show(Text(reversed, "key")), "\"self\"");

  auto n = [](int64_t v) { return xhost::newVariantInteger(v); };
  auto s = [](const char *t) { return xhost::newVariant(xhost::String(t)); };
  struct Row {
    // Points at a local of this test, so a descriptor can serve several rows without being made
    // again.
    const xhost::Object *descriptor;
    xhost::Object a, b;
    int64_t expected;
  } rows[] = {
      {&ascending, n(1), n(2), -1},   {&ascending, n(2), n(1), 1},
      {&ascending, n(2), n(2), 0},    {&reversed, n(1), n(2), 1},
      {&reversed, n(2), n(2), 0},     {&options, s("b"), s("A"), 1},
      {&options, s("A"), s("b"), -1}, {&options, s("abc"), s("ABC"), 0},
  };
  for (const Row &row : rows) EXPECT_EQ(Compare(*row.descriptor, row.a, row.b), row.expected);
}

// Three things can be refused: a nil value, a key the value does not have, and a selector the
// value does not answer. Each descriptor is made without complaint, and the refusal comes with the
// comparison.
TEST_F(SortDescriptorClass, RefusedComparisonsBecomeHostExceptions) {
  xhost::Object bySelf =
      Shared("sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK",
             "self", true);
  xhost::Object byMissingKey =
      Shared("sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK",
             "noSuchKey", true);
  xhost::Object byNothing = xhost::Host::get().callShared<xhost::Object>(
      kClass,
      "sortDescriptorWithKeyWithSelector(key as string, ascending as boolean, SelectorName as "
      "String) as NSSortDescriptorZVK",
      xhost::String("self"), RBBoolean{true}, xhost::String("noSuchComparison:"));
  // The selector name is not checked against any class when the descriptor is made, as the values
  // to be compared are not known yet.
  ASSERT_TRUE(byNothing) << "the descriptor is made";
  struct Row {
    const xhost::Object *descriptor;
    xhost::Object a, b;
    // A part of the text is enough, because Cocoa puts details such as the object's address into
    // these messages.
    const char *messagePart;
  } rows[] = {
      {&bySelf, xhost::newVariantInteger(1), xhost::Object(), "nil argument"},
      {&byMissingKey, xhost::newVariantInteger(1), xhost::newVariantInteger(2),
       "not key value coding-compliant for the key noSuchKey"},
      {&byNothing, xhost::newVariantInteger(1), xhost::newVariantInteger(2),
       "unrecognized selector"},
      {&bySelf, xhost::newVariantInteger(1), xhost::newVariant(xhost::String("a")),
       "unrecognized selector"},
  };
  for (const Row &row : rows) {
    try {
      // The answer is dropped on purpose. Getting past this call means that the comparison was not
      // refused, which is the failure.
      Compare(*row.descriptor, row.a, row.b);
      ADD_FAILURE() << "no host exception for " << row.messagePart;
    } catch (const xhost::HostException &e) {
      EXPECT_EQ(e.className(), "NSExceptionZVK");
      EXPECT_THAT(e.message(), HasSubstr(row.messagePart));
    }
  }
}

// A constructor fills the new object itself, where a shared maker returns one. Without a selector
// name it settles on compare:.
TEST_F(SortDescriptorClass, ConstructorsMakeOneRegisteredDescriptor) {
  xhost::Object plain = host().newObject(kClass, "Constructor(key as string, ascending as boolean)",
                                         xhost::String("length"), RBBoolean{false});
  EXPECT_EQ(Show(Text(plain, "key")), "\"length\"");
  EXPECT_EQ(Show(Text(plain, "selector")), "\"compare:\"");
  xhost::Object named = host().newObject(
      kClass, "Constructor(key as string, ascending as boolean, SelectorName as String)",
      xhost::String("self"), RBBoolean{true}, xhost::String("caseInsensitiveCompare:"));
  EXPECT_EQ(Show(Text(named, "selector")), "\"caseInsensitiveCompare:\"");
  // Ignoring case, B comes after a and the answer is 1. A plain compare: would give -1, since
  // capitals sort before small letters, so the named selector is really in use.
  EXPECT_EQ(
      Compare(named, xhost::newVariant(xhost::String("B")), xhost::newVariant(xhost::String("a"))),
      1);
  // The second call uses another key and direction, so a descriptor replaced despite the exception
  // would show in the key read afterwards.
  try {
    plain.call<void>("Constructor(key as string, ascending as boolean)", xhost::String("other"),
                     RBBoolean{true});
    ADD_FAILURE() << "a second constructor call went through";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "UnsupportedOperationException");
    EXPECT_EQ(e.message(), "Constructor called too often. Object is already initialized.");
  }
  EXPECT_EQ(Show(Text(plain, "key")), "\"length\"") << "the object is unchanged";
}

// Host code's Comparator events. Each call is written down with the texts of both values.
std::vector<std::string> comparatorCalls;

// Answers 1 whatever the values are, so a result that differs from the natural order must have
// come from here. The entry has the form "1,2", which also records the order of the two arguments.
RBInteger AlwaysDescending(REALobject, REALobject first, REALobject second) {
  comparatorCalls.push_back(xhost::variantText(xhost::Object::borrow(first)) + "," +
                            xhost::variantText(xhost::Object::borrow(second)));
  return 1;
}

// Writes its entry before raising, since nothing after the raise runs. The 1 at the end differs
// from the 0 its test expects, so a raise without effect would be noticed.
RBInteger RaisingComparator(REALobject, REALobject, REALobject) {
  comparatorCalls.push_back("raising");
  xhost::Host::get().callShared<void>(
      "NSExceptionZVK", "RaiseException(name as string, reason as string, userInfo as dictionary)",
      xhost::String("NSGenericException"), xhost::String("raised by the comparator"),
      xhost::Object());
  return 1;
}

// Defines three host subclasses of the descriptor class: one whose event answers, one whose event
// raises and one without the event.
class EventComparator : public ExceptionTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the subclasses are defined in the host it
    // prepares.
    ExceptionTest::SetUp();
    // The vector is global and outlives a test, so entries of an earlier test would spoil the
    // counts.
    comparatorCalls.clear();
    // The handler is passed as an untyped pointer. The compiler cannot check its signature, which
    // has to stay at three objects in and one RBInteger out.
    host().defineSubclass({"DescendingSorter",
                           kClass,
                           {{"Comparator", reinterpret_cast<void *>(&AlwaysDescending)}}});
    host().defineSubclass(
        {"RaisingSorter", kClass, {{"Comparator", reinterpret_cast<void *>(&RaisingComparator)}}});
    host().defineSubclass({"PlainSorter", kClass, {}});
  }
  // Goes through the constructor so that the object is of the given subclass and its event can
  // take part. Key and direction are the same for all three, which leaves the event as the
  // difference.
  xhost::Object Make(const char *className) {
    return host().newObject(className, "Constructor(key as string, ascending as boolean)",
                            xhost::String("self"), RBBoolean{true});
  }
};

// By value 1 against 2 would give -1, so the expected 1 proves that the event decided.
TEST_F(EventComparator, IsCalledOncePerComparisonWithBothValues) {
  xhost::Object sorter = Make("DescendingSorter");
  EXPECT_EQ(Compare(sorter, xhost::newVariantInteger(1), xhost::newVariantInteger(2)), 1);
  // Text against a number is a pair that compare: may refuse. The event receives both values as
  // they are, and no Cocoa comparison gets in the way.
  EXPECT_EQ(Compare(sorter, xhost::newVariant(xhost::String("a")), xhost::newVariantInteger(7)), 1);
  EXPECT_EQ(comparatorCalls, (std::vector<std::string>{"1,2", "a,7"}));
  // A subclass without the event gets a plain key descriptor.
  xhost::Object plain = Make("PlainSorter");
  // The same pair now gives the natural -1, and the call count stays at 2.
  EXPECT_EQ(Compare(plain, xhost::newVariantInteger(1), xhost::newVariantInteger(2)), -1);
  EXPECT_EQ(comparatorCalls.size(), 2u);
}

// The reversed descriptor shares the event of the object it came from but does not keep that
// object alive.
TEST_F(EventComparator, AReversedDescriptorOutlivingItsObjectNoLongerCallsIt) {
  xhost::Object sorter = Make("DescendingSorter");
  xhost::Object reversed =
      sorter.call<xhost::Object>("reversedSortDescriptor as NSSortDescriptorZVK");
  // The event answers 1 and the reversal turns it into -1, so the event was reached through the
  // reversed descriptor.
  EXPECT_EQ(Compare(reversed, xhost::newVariantInteger(1), xhost::newVariantInteger(2)), -1);
  EXPECT_EQ(comparatorCalls.size(), 1u);
  // Gives up the test's reference, which destroys the sorter while its reversed descriptor lives
  // on.
  sorter.reset();
  // With the object gone there is no event to ask, and the values count as the same instead of
  // falling back to their natural order, which would not be 0.
  EXPECT_EQ(Compare(reversed, xhost::newVariantInteger(1), xhost::newVariantInteger(2)), 0);
  EXPECT_EQ(comparatorCalls.size(), 1u) << "host code of a destroyed object was called";
}

// The exception stops at the event: the comparing call returns normally with 0, and the log line
// is the remaining trace of it. A delegate behaves differently, as the test further down shows.
TEST_F(EventComparator, ACocoaExceptionFromTheEventIsLoggedAndAnswersSame) {
  xhost::Object sorter = Make("RaisingSorter");
  EXPECT_EQ(Compare(sorter, xhost::newVariantInteger(1), xhost::newVariantInteger(2)), 0);
  EXPECT_EQ(comparatorCalls, std::vector<std::string>{"raising"});
  EXPECT_TRUE(logged("raised by the comparator"));
}

// Host code's NSComparatorDelegateZVK: writes down the tag of each call and orders by text.
std::vector<REALobject> delegateTags;

// Keeps the tag as a bare pointer, because the test asks whether it is the same object and not
// what it contains. The order is that of the texts, so a against b gives -1.
RBInteger ByText(REALobject, REALobject first, REALobject second, REALobject tag) {
  delegateTags.push_back(tag);
  std::string a = xhost::variantText(xhost::Object::borrow(first));
  std::string b = xhost::variantText(xhost::Object::borrow(second));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The tag has a default in the declaration, yet the calls here pass it explicitly, with an empty
// Object for nil.
constexpr const char *kWithDelegate =
    "sortDescriptorWithKeyComparator(key as string, ascending as boolean, Comparator as "
    "NSComparatorDelegateZVK, tag as variant = nil) as NSSortDescriptorZVK";

TEST_F(SortDescriptorClass, DelegateGetsTheSameTagOnEveryCallAndStaysAlive) {
  // This fixture does not empty the vector, unlike the one for events, so the test does it.
  delegateTags.clear();
  // Held until the end of the test, so that the pointers recorded by the delegate can be compared
  // with a living object.
  xhost::Object tag = xhost::newVariant(xhost::String("tag"));
  xhost::Object tagged;
  xhost::Object untagged;
  {
    // Declared in an inner scope so that the test's own reference is gone before the first
    // comparison.
    xhost::Object delegate = xhost::newDelegate(reinterpret_cast<void *>(&ByText));
    tagged = host().callShared<xhost::Object>(kClass, kWithDelegate, xhost::String("self"),
                                              RBBoolean{false}, delegate, tag);
    untagged = host().callShared<xhost::Object>(kClass, kWithDelegate, xhost::String("self"),
                                                RBBoolean{true}, delegate, xhost::Object());
  }
  // The descriptors hold the delegate: it is still called after the caller dropped it.
  auto s = [](const char *t) { return xhost::newVariant(xhost::String(t)); };
  // The delegate answers -1 for a against b, and the descending direction flips it to 1. The
  // delegate itself knows nothing of the direction.
  EXPECT_EQ(Compare(tagged, s("a"), s("b")), 1);  // descending
  EXPECT_EQ(Compare(tagged, s("b"), s("a")), -1);
  EXPECT_EQ(Compare(untagged, s("a"), s("b")), -1);
  // One entry per comparison, in call order: two from the tagged descriptor, then a null from the
  // one made with a nil tag.
  EXPECT_EQ(delegateTags, (std::vector<REALobject>{tag.get(), tag.get(), nullptr}));
  // Without a delegate the descriptor is made and compares as the same.
  xhost::Object none = host().callShared<xhost::Object>(
      kClass, kWithDelegate, xhost::String("self"), RBBoolean{true}, xhost::Object(), tag);
  ASSERT_TRUE(none);
  // The two texts differ, so 0 shows that a missing delegate means no ordering at all rather than
  // a comparison by key.
  EXPECT_EQ(Compare(none, s("a"), s("b")), 0);
}

// Raises in the same way as the event handler above but keeps no record, because its test looks at
// the exception alone.
RBInteger RaisingDelegate(REALobject, REALobject, REALobject, REALobject) {
  xhost::Host::get().callShared<void>(
      "NSExceptionZVK", "RaiseException(name as string, reason as string, userInfo as dictionary)",
      xhost::String("NSGenericException"), xhost::String("raised by the delegate"),
      xhost::Object());
  return 1;
}

// The delegate comparator is not guarded: a Cocoa exception from its host code ends the
// comparison and reaches host code as the comparing call's exception, with the values given back.
TEST_F(SortDescriptorClass, ACocoaExceptionFromTheDelegateEndsTheComparison) {
  xhost::Object delegate = xhost::newDelegate(reinterpret_cast<void *>(&RaisingDelegate));
  xhost::Object d = host().callShared<xhost::Object>(kClass, kWithDelegate, xhost::String("self"),
                                                     RBBoolean{true}, delegate, xhost::Object());
  // With the same kind of exception an event would yield 0 here. Callers that sort with a delegate
  // must therefore be ready to catch.
  try {
    Compare(d, xhost::newVariantInteger(1), xhost::newVariantInteger(2));
    ADD_FAILURE() << "the delegate's exception vanished";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "NSExceptionZVK");
    EXPECT_THAT(e.message(), HasSubstr("raised by the delegate"));
  }
}

// Hosts before 2013.0 take no delegates: the class comes without its last shared method and
// without its delegate.
class SortDescriptorOnAnOldHost : public ExceptionTest {
 protected:
  // The version is set in the configuration, before the plugin registers its classes, because the
  // registration depends on it.
  void configure(xhost::Config &config) override { config.hostVersion = 2012.5; }
};

TEST_F(SortDescriptorOnAnOldHost, IsRegisteredWithoutDelegateSupport) {
  // Looks at the registered class record itself, since a missing method is a matter of the tables
  // and not of a call's result.
  REALclassDefinition *d = exceptiontest::ClassRecord(plugin(), kClass);
  ASSERT_NE(d, nullptr);
  // Seven are left: the five makers with a fixed selector, the one with a selector name and the
  // one with Options.
  EXPECT_EQ(d->sharedMethodCount, 7);
  // Index 6 is the last of the seven entries. Checking its text as well makes sure that the
  // delegate maker was the one left out and not another.
  EXPECT_STRNE(d->sharedMethods[6].declaration, kWithDelegate);
  EXPECT_EQ(d->delegateCount, 0);
  EXPECT_EQ(d->delegates, nullptr);
  // Leaving out the delegate must not disturb the rest: a key descriptor is still made and puts 3
  // after 2.
  xhost::Object made =
      Shared("sortDescriptorWithKey(key as string, ascending as boolean) as NSSortDescriptorZVK",
             "self", true);
  EXPECT_EQ(Compare(made, xhost::newVariantInteger(3), xhost::newVariantInteger(2)), 1);
}

}  // namespace
}  // namespace sorttest
