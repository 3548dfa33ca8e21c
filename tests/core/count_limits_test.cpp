// count_limits_test.cpp: tables at and past each count limit. Past the limit a table is
// reported; from 10001 on its records are not examined at all. Every table here is real and as
// long as its count, so a check that reads a record shows up as a log line, not as a crash.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "plugin/checks.h"
#include "plugin/host_api.h"

namespace coretest {
namespace {

// Its address is what matters: a non-null function pointer for records that must pass the function
// check.
void Member() {}
void *const kFunction = reinterpret_cast<void *>(&Member);

using Lines = std::vector<std::string>;

// Name, version and flags are set, and each table is null with count 0, which draws no log line. A
// test attaches just the table it is about, so the lines it expects come from that table alone.
REALclassDefinition BareClass() {
  REALclassDefinition d = {};
  d.version = 15;
  d.name = "TestZVK";
  d.mFlags = 4;
  return d;
}

// n methods without faults but the last, which has no function: a line for it proves that the
// records were examined.
std::vector<REALmethodDefinition> Methods(size_t n) {
  // n has to be at least 1, since back() on an empty vector is undefined.
  std::vector<REALmethodDefinition> methods(n, {kFunction, nullptr, "m()", 4, 0, 0, nullptr});
  methods.back().function = nullptr;
  return methods;
}

// The tests build tables of a chosen length, register a class that points to them and compare the
// whole log. Most put one faulty record at the very end: its line proves that the check walked the
// full table, and its absence that the table was skipped. The fault is in the last record, so the
// index in a message is the count less one. TakeLog empties the log after each case, which lets
// one test run several counts.
class CountLimits : public CoreTest {};

// The limit for methods is 1000. A count of 1000 draws no count line, 1001 and 10000 draw one and
// the last method is still examined, and at 10001 the out-of-range line takes the place of the
// line for the nil function.
TEST_F(CountLimits, Methods) {
  const struct {
    size_t count;
    Lines expected;
  } cases[] = {
      {1000, {"Error: The method TestZVK.m() has nil function."}},
      {1001,
       {"Error: The class TestZVK has the wrong methodCount value: 1001",
        "Error: The method TestZVK.m() has nil function."}},
      {10000,
       {"Error: The class TestZVK has the wrong methodCount value: 10000",
        "Error: The method TestZVK.m() has nil function."}},
      {10001,
       {"Error: The class TestZVK has the wrong methodCount value: 10001",
        "Error: method count out of range for TestZVK: 10001."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<REALmethodDefinition> methods = Methods(c.count);
    REALclassDefinition d = BareClass();
    d.methods = methods.data();
    d.methodCount = static_cast<int64_t>(methods.size());
    // methods and d live in the loop body, while the fake host may keep a pointer to d. The loop
    // therefore looks at the log and not at registered().
    MyREALRegisterClass(&d);
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

// Constants have a higher limit than methods: 4000 passes and 4001 is reported. The cut at 10001
// is the same. A constant without declaration has no name to show, so its index stands in: with
// 4000 records the last one is TestZVK.3999.
TEST_F(CountLimits, ConstantsAllowFourThousand) {
  const struct {
    size_t count;
    Lines expected;
  } cases[] = {
      {4000, {"Error: The constant TestZVK.3999 has nil declaration."}},
      {4001,
       {"Error: The class TestZVK has the wrong constantCount value: 4001",
        "Error: The constant TestZVK.4000 has nil declaration."}},
      {10001,
       {"Error: The class TestZVK has the wrong constantCount value: 10001",
        "Error: constant count out of range for TestZVK: 10001."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<REALconstant> constants(c.count, {"k as Integer = 1", nullptr, 0, 0, nullptr});
    // All the other records share one valid declaration, so just the last can draw a line.
    constants.back().declaration = nullptr;
    REALclassDefinition d = BareClass();
    d.constants = constants.data();
    d.constantCount = static_cast<int64_t>(constants.size());
    MyREALRegisterClass(&d);
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

// Three oversized tables in one class show the order of the work: the count lines for all three
// come first, then the out-of-range lines. Counts are thus compared for the whole record before
// the single tables are turned to.
TEST_F(CountLimits, PropertiesEventsDelegatesOutOfRange) {
  std::vector<REALproperty> properties(10001, {nullptr, "p", "Integer", 2, 0, kFunction, kFunction,
                                               0, nullptr, 0, nullptr, 0, nullptr});
  std::vector<REALevent> events(10001, {nullptr, 0, 0, nullptr});
  // These records have 0 for flags, which the delegate check warns about when it examines them, so
  // an examined table would add lines to the expected log.
  std::vector<REALdelegate> delegates(10001, {nullptr, 0, 0, 0, nullptr});
  REALclassDefinition d = BareClass();
  d.properties = properties.data();
  d.propertyCount = 10001;
  d.events = events.data();
  d.eventCount = 10001;
  d.delegates = delegates.data();
  d.delegateCount = 10001;
  MyREALRegisterClass(&d);
  EXPECT_EQ(TakeLog(), (Lines{"Error: The class TestZVK has the wrong propertyCount value: 10001",
                              "Error: The class TestZVK has the wrong eventCount value: 10001",
                              "Error: The class TestZVK has the wrong delegateCount value: 10001",
                              "Error: property count out of range for TestZVK: 10001.",
                              "Error: event count out of range for TestZVK: 10001.",
                              "Error: delegate count out of range for TestZVK: 10001."}));
}

// The same limits one level down, for the attributes of a method: 1000 passes, 1001 is reported
// and still examined, 10001 is not examined. The owner in the attribute lines is put together from
// class and method, TestZVK.m(), and the index counts from 0, so 1000 records end at index 999.
TEST_F(CountLimits, MemberAttributes) {
  const struct {
    size_t count;
    Lines expected;
  } cases[] = {
      {1000, {"Error: TestZVK.m() has an attribute without name! Index: 999"}},
      {1001,
       {"Error: The method TestZVK.m() has the wrong attributeCount value: 1001",
        "Error: TestZVK.m() has an attribute without name! Index: 1000"}},
      {10001,
       {"Error: The method TestZVK.m() has the wrong attributeCount value: 10001",
        "Error: attribute count out of range for TestZVK.m(): 10001."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<REALattribute> attributes(c.count, {"a", "b"});
    attributes.back().name = nullptr;
    // The one method is itself without faults, so each expected line comes from its attribute
    // table.
    REALmethodDefinition method[1] = {
        {kFunction, nullptr, "m()", 4, 0, static_cast<int64_t>(c.count), attributes.data()}};
    REALclassDefinition d = BareClass();
    d.methods = method;
    d.methodCount = 1;
    MyREALRegisterClass(&d);
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

// A class's own attributes draw one line more than a method's, the one about the class extension.
// In the out-of-range line the part before the dot is empty, hence .TestZVK. None of the 10001
// records has a name, so examining them would fill the log.
TEST_F(CountLimits, ClassAttributesOutOfRange) {
  std::vector<REALattribute> attributes(10001, {nullptr, nullptr});
  REALclassDefinition d = BareClass();
  d.attributes = attributes.data();
  d.attributeCount = 10001;
  MyREALRegisterClass(&d);
  EXPECT_EQ(TakeLog(), (Lines{"Error: The class TestZVK has the wrong attributeCount value: 10001",
                              "Error: The class extension TestZVK has wrong attributes: 10001",
                              "Error: attribute count out of range for .TestZVK: 10001."}));
}

// The member checks on their own, as the module registration uses them: nil tables report each
// index for methods and constants only.
TEST_F(CountLimits, MemberChecksOnNilTables) {
  // Each null table is passed with count 2, so a check that followed the pointer would read
  // through null. Methods and constants report indexes 0 and 1 instead, and properties and
  // delegates stay silent.
  CheckMethods("Owner", nullptr, 2);
  CheckConstants("Owner", nullptr, 2);
  CheckProperties("Owner", nullptr, 2);
  CheckDelegates("Owner", nullptr, 2);
  // With count 0 there is no index to report, so this call adds nothing to the expected lines.
  CheckMethods("Owner", nullptr, 0);
  EXPECT_EQ(TakeLog(),
            (Lines{"Error: method Owner.0 is NULL.", "Error: method Owner.1 is NULL.",
                   "Error: Constant Owner.0 is NULL.", "Error: Constant Owner.1 is NULL."}));
}

}  // namespace
}  // namespace coretest
