// module_checks_test.cpp: the global module and the one-by-one registration on crafted records,
// against the fake host: what the module record holds, what its checks report, how its flags
// are adapted.
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "plugin/checks.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"

namespace coretest {
namespace {

// Gives the records a non-null function address, as the function checks demand.
void Member() {}
void *const kFunction = reinterpret_cast<void *>(&Member);

using Lines = std::vector<std::string>;

// The tests take the registration apart. RegisterGlobalModule is run whole and the record that
// reached the fake host is inspected, then CheckModule, which reports faults, and FixModule, which
// adapts flags, are each called alone on crafted records. The last test covers the other way in,
// RegisterGlobalMethods, which hands over methods singly and no module. Results are read from the
// log, from registered() or from the changed records themselves.
class ModuleChecks : public CoreTest {};

TEST_F(ModuleChecks, ModuleHoldsMarkedCopiesAndTheDebuggingProperty) {
  // The second entry's flags show both steps of the adapting: 0x30C with 0x10 added is 0x31C, and
  // without the bits 0x308 that leaves the expected 0x14. The first goes from 0x04 to 0x14 by the
  // added bit alone.
  REALmethodDefinition methods[2] = {{kFunction, nullptr, "Foo()", 4, 0, 0, nullptr},
                                     {kFunction, nullptr, "Bar()", 0x30C, 0, 0, nullptr}};
  RegisterGlobalModule(methods);

  EXPECT_EQ(TakeLog(), Lines{});
  ASSERT_EQ(registered().modules.size(), 1u);
  REALmoduleDefinition *m = registered().modules[0];
  // The host is given the global record itself, so it can still be read after RegisterGlobalModule
  // has returned.
  EXPECT_EQ(m, NewModule);
  // The interface version that the fixture derived from host version 2019.0.
  EXPECT_EQ(m->version, 13u);
  ASSERT_NE(m->name, nullptr);
  EXPECT_STREQ(m->name, "QuillGlobalsZVK");
  EXPECT_EQ(m->flags, 4u);
  ASSERT_EQ(m->methodCount, 2u);
  // The methods must be a copy: their flags are changed on the way, and the caller's table has to
  // stay as it was.
  ASSERT_NE(m->methods, methods);
  EXPECT_STREQ(m->methods[0].declaration, "Foo()");
  EXPECT_EQ(m->methods[0].function, kFunction);
  EXPECT_EQ(m->methods[0].mFlags, 0x14u);
  // 0x10 added, then rule 1 for a host before 2020.02.
  EXPECT_EQ(m->methods[1].mFlags, 0x14u);
  EXPECT_EQ(methods[0].mFlags, 4u) << "the table itself keeps its flags";
  EXPECT_EQ(methods[1].mFlags, 0x30Cu);
  // Unlike the methods, the property table is handed over as it is, without a copy.
  EXPECT_EQ(m->properties, DebuggingSharedProperties);
  EXPECT_EQ(m->propertyCount, 1u);

  // Everything else stays zero.
  REALmoduleDefinition expected = {};
  // The fields checked above are copied over, so the byte comparison can fail only on the others.
  // If the registration starts to fill another field, it has to be added here.
  expected.version = m->version;
  expected.name = m->name;
  expected.methods = m->methods;
  expected.methodCount = m->methodCount;
  expected.properties = m->properties;
  expected.propertyCount = m->propertyCount;
  expected.flags = m->flags;
  EXPECT_EQ(std::memcmp(m, &expected, sizeof expected), 0);
}

// With no functions the method pointer has to be null as well, since CheckModule reports a table
// that has count 0. The module is registered all the same, because it still carries the Debugging
// property.
TEST_F(ModuleChecks, EmptyFunctionTableGivesNoMethodTable) {
  RegisterGlobalModule({});
  EXPECT_EQ(TakeLog(), Lines{});
  ASSERT_EQ(registered().modules.size(), 1u);
  EXPECT_EQ(registered().modules[0]->methods, nullptr);
  EXPECT_EQ(registered().modules[0]->methodCount, 0u);
  EXPECT_EQ(registered().modules[0]->propertyCount, 1u);
}

// A module without faults; cases break one thing at a time.
struct ModuleUnderTest {
  REALmethodDefinition methods[1] = {{kFunction, nullptr, "Foo()", 4, 0, 0, nullptr}};
  // A copy of the shared record, so a case could change it without touching the plugin's own
  // table.
  REALproperty properties[1] = {DebuggingSharedProperties[0]};
  // Has no declaration and is therefore faulty. The constructor leaves constants, delegates and
  // enums unattached, and a case attaches them when it wants their lines.
  REALconstant constants[1] = {{nullptr, nullptr, 0, 0, nullptr}};
  REALdelegate delegates[1] = {{"D()", 0, 0, 0, nullptr}};
  REALenum enums[1] = {{"Kind", "Integer", 0, 0, nullptr, 0, 0, nullptr}};
  REALmoduleDefinition m = {};

  // m points into the arrays of this same object, so a copied ModuleUnderTest would still refer to
  // the arrays of the original. Each case builds its own in place.
  ModuleUnderTest() {
    m.name = "TestModule";
    m.methods = methods;
    m.methodCount = 1;
    m.properties = properties;
    m.propertyCount = 1;
    m.flags = 4;
  }
};

// Pointer and count of a table have to agree: a null table with a count and a table with count 0
// are both reported. The count lines concern the module record, and faults inside the tables
// follow after them.
TEST_F(ModuleChecks, FaultsOfAModuleRecord) {
  const struct {
    const char *what;
    std::function<void(ModuleUnderTest &)> change;
    Lines expected;
  } cases[] = {
      {"no faults", [](ModuleUnderTest &) {}, {}},
      {"no name",
       [](ModuleUnderTest &s) { s.m.name = nullptr; },
       {"Error: A module without name."}},
      {"property table nil with a count",
       [](ModuleUnderTest &s) { s.m.properties = nullptr; },
       {"Error: The module TestModule has the wrong propertyCount value: 1"}},
      {"method table with count 0",
       [](ModuleUnderTest &s) { s.m.methodCount = 0; },
       {"Error: The module TestModule has the wrong methodCount value: 0"}},
      {"method table nil with count 2",
       [](ModuleUnderTest &s) {
         // A null method table draws a line for each index on top of the count line, which the
         // null property table in the case above does not.
         s.m.methods = nullptr;
         s.m.methodCount = 2;
       },
       {"Error: The module TestModule has the wrong methodCount value: 2",
        "Error: method TestModule.0 is NULL.", "Error: method TestModule.1 is NULL."}},
      {"structures, enums, attributes, delegates nil with counts: in this order",
       [](ModuleUnderTest &s) {
         // The counts are set in the reverse of the expected order, so the order of the lines can
         // only come from CheckModule.
         s.m.delegateCount = 1;
         s.m.attributeCount = 2;
         s.m.enumCount = 3;
         s.m.structureCount = 4;
       },
       {"Error: The module TestModule has the wrong structureCount value: 4",
        "Error: The module TestModule has the wrong enumCount value: 3",
        "Error: The module TestModule has the wrong attributeCount value: 2",
        "Error: The module TestModule has the wrong delegateCount value: 1"}},
      {"enum table with count 0",
       [](ModuleUnderTest &s) { s.m.enums = s.enums; },
       {"Error: The module TestModule has the wrong enumCount value: 0"}},
      {"member faults",
       [](ModuleUnderTest &s) {
         // The function is cleared in the subject's own array, which m.methods already points to,
         // so m needs no change for it.
         s.methods[0].function = nullptr;
         s.m.constants = s.constants;
         s.m.constantCount = 1;
         s.m.delegates = s.delegates;
         s.m.delegateCount = 1;
       },
       {"Error: The method TestModule.Foo() has nil function.",
        "Error: The constant TestModule.0 has nil declaration.",
        "Warning: The delegate TestModule.D() has 0 for flags."}},
      {"console-unsafe module: the Debugging property is reported too",
       [](ModuleUnderTest &s) { s.m.flags = 0x8; },
       {"ZVK Debug: Console-safe method in console-unsafe module:  TestModule, Foo()",
        "ZVK Debug: Console-safe property in console-unsafe module:  TestModule, Debugging"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, so one change cannot leak into the next.
    ModuleUnderTest subject;
    c.change(subject);
    CheckModule(&subject.m);
    EXPECT_EQ(TakeLog(), c.expected);
  }
}

// The limit of 1000 holds for modules too: 1001 methods are reported and still examined. The last
// one lacks its declaration, so its index 1000 stands in for the name.
TEST_F(ModuleChecks, MethodCountPastTheLimitIsReportedAndExamined) {
  std::vector<REALmethodDefinition> methods(1001, {kFunction, nullptr, "m()", 4, 0, 0, nullptr});
  methods.back().declaration = nullptr;
  REALmoduleDefinition m = {};
  m.name = "TestModule";
  m.methods = methods.data();
  m.methodCount = methods.size();
  m.flags = 4;
  CheckModule(&m);
  EXPECT_EQ(TakeLog(), (Lines{"Error: The module TestModule has the wrong methodCount value: 1001",
                              "Error: The method TestModule.1000 has nil declaration."}));
}

// An entry whose flags name no group gets 0x40, and one that already has 0x10, 0x24 or 0x80 is
// left alone. The flag rules for the interface version come after that.
TEST_F(ModuleChecks, FixModuleAddsTheDefaultGroupAndAdaptsFlags) {
  REALmethodDefinition methods[5] = {{kFunction, nullptr, "a()", 0, 0, 0, nullptr},
                                     {kFunction, nullptr, "b()", 0x10, 0, 0, nullptr},
                                     {kFunction, nullptr, "c()", 0x24, 0, 0, nullptr},
                                     {kFunction, nullptr, "d()", 0x80, 0, 0, nullptr},
                                     {kFunction, nullptr, "e()", 0x40000, 0, 0, nullptr}};
  REALproperty properties[2] = {
      {nullptr, "p", "Integer", 0, 0, kFunction, kFunction, 0, nullptr, 0, nullptr, 0, nullptr},
      DebuggingSharedProperties[0]};
  // The first enum has the same starting flags as method e(), which shows the difference: the enum
  // keeps 0x40000 and the method loses it.
  REALenum enums[2] = {{"E", "Integer", 0x40000, 0, nullptr, 0, 0, nullptr},
                       {"F", "Integer", 0x80, 0, nullptr, 0, 0, nullptr}};
  REALmoduleDefinition m = {};
  m.name = "TestModule";
  m.methods = methods;
  m.methodCount = 5;
  m.properties = properties;
  m.propertyCount = 2;
  m.enums = enums;
  m.enumCount = 2;
  // Replaces the 13 from SetUp and has to be set before FixModule, which writes it into the record
  // and adapts flags for it.
  CurrentREALControlVersion = 12;
  FixModule(&m);

  const uint32_t methodFlags[5] = {methods[0].mFlags, methods[1].mFlags, methods[2].mFlags,
                                   methods[3].mFlags, methods[4].mFlags};
  // a() goes from 0 to 0x40, and the next three keep their flags. e() first gets the group bit,
  // 0x40040, and the rule for version 12 then turns 0x40000 into 0x04, which gives 0x44.
  const uint32_t expectedMethodFlags[5] = {0x40, 0x10, 0x24, 0x80, 0x44};
  EXPECT_EQ(std::vector<uint32_t>(methodFlags, methodFlags + 5),
            std::vector<uint32_t>(expectedMethodFlags, expectedMethodFlags + 5));
  EXPECT_EQ(properties[0].flags, 0x40u);
  // The shared property already has a group, so 0x26 stays.
  EXPECT_EQ(properties[1].flags, 0x26u);
  // Enums get the group bit only: the flag rules are for methods and properties.
  EXPECT_EQ(enums[0].flags, 0x40040u);
  EXPECT_EQ(enums[1].flags, 0x80u);
  // The module came in with flags 0 and was given 4. The second run below starts from 0x8 to show
  // that a value already set is not replaced.
  EXPECT_EQ(m.flags, 4u);
  EXPECT_EQ(m.version, 12u);
  EXPECT_EQ(TakeLog(), Lines{});

  m.flags = 0x8;
  FixModule(&m);
  EXPECT_EQ(m.flags, 0x8u) << "a module's own flags are kept";
}

// FixModule walks the tables to change flags, so a null table with a count has to be skipped. Each
// is reported and the next one is still looked at. The lines appear although the fixture has
// switched debugging off.
TEST_F(ModuleChecks, FixModuleReportsNilTablesWithCounts) {
  REALmoduleDefinition m = {};
  m.name = "TestModule";
  m.methodCount = 1;
  m.propertyCount = 2;
  m.enumCount = 3;
  FixModule(&m);
  EXPECT_EQ(TakeLog(), (Lines{"ZVK Debug: Error: method array is nil while count is not zero!",
                              "ZVK Debug: Error: property array is nil while count is not zero!",
                              "ZVK Debug: Error: enum array is nil while count is not zero!"}));
}

TEST_F(ModuleChecks, OneByOneRegistrationChecksEachMethodAndRegistersItInOrder) {
  // Just past the point where attributes are still examined, so Big() draws the count line and the
  // out-of-range line.
  std::vector<REALattribute> many(10001, {"a", "b"});
  REALattribute nameless[1] = {{nullptr, "v"}};
  REALmethodDefinition methods[6] = {
      {kFunction, nullptr, "Foo()", 4, 0, 0, nullptr},
      {kFunction, nullptr, nullptr, 4, 0, 0, nullptr},
      {nullptr, nullptr, "Qux()", 4, 0, 0, nullptr},
      {kFunction, nullptr, "Bar()", 4, 0, 1, nullptr},
      {kFunction, nullptr, "Baz()", 4, 0, 1, nameless},
      {kFunction, nullptr, "Big()", 4, 0, 10001, many.data()},
  };
  // Foo() is without faults, and each of the others breaks one thing, so the log can be matched to
  // the table from top to bottom. There is no owner here, which is why the attribute lines start
  // with a dot, as in .Baz().
  RegisterGlobalMethods(methods);
  EXPECT_EQ(TakeLog(), (Lines{"Error: A method without declaration.",
                              "Error: The method Qux() has no function.",
                              "Error: The method Bar() has the wrong attributeCount value: 1",
                              "Error: .Baz() has an attribute without name! Index: 0",
                              "Error: The method Big() has the wrong attributeCount value: 10001",
                              "Error: attribute count out of range for .Big(): 10001."}));
  // All six arrive, the faulty ones too: the checks report a fault but do not hold a method back.
  ASSERT_EQ(registered().methods.size(), 6u);
  // The host gets the addresses of the caller's own entries and no copies, so on this path the
  // table has to live as long as the host uses it.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(registered().methods[i], &methods[i]) << i;
  EXPECT_TRUE(registered().modules.empty());
}

}  // namespace
}  // namespace coretest
