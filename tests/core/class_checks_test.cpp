// class_checks_test.cpp: MyREALRegisterClass on crafted class definitions: every fault it must
// report, with the exact line, and the adaptations the host gets (flags, data size, version).
#include <functional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "plugin/checks.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

namespace coretest {
namespace {

// Builds a class definition that draws no log line, breaks it case by case, registers it and
// compares the log and the record left behind. Table tests hand their cases to Check, which makes
// a fresh ClassUnderTest for each, applies the change and calls MyREALRegisterClass, which edits
// the record in place. Other tests call it directly to look at version, data size and flags
// afterwards. The outcome also depends on globals set before the call: rbversion_rbversion selects
// the flag rules, CurrentREALControlVersion is written into the record, and without gpartname
// nothing is registered.
void Member() {}
void *const kFunction = reinterpret_cast<void *>(&Member);
void *const kStd = kREALstandardAccessor;

using Lines = std::vector<std::string>;

// A class without faults: one method, one standard-accessor property at offset 0 in 16 bytes
// of instance data, members that are not console-safe. Cases break one thing at a time.
struct ClassUnderTest {
  // Bar() lies beyond the default methodCount of 1, so it joins the class only when a case raises
  // the count to 2. Until then it shows whether a pass over the table runs too far.
  REALmethodDefinition methods[2] = {{kFunction, nullptr, "Foo()", 0, 0, 0, nullptr},
                                     {kFunction, nullptr, "Bar()", 0, 0, 0, nullptr}};
  REALmethodDefinition sharedMethods[1] = {{kFunction, nullptr, "Make()", 0, 0, 0, nullptr}};
  // Both accessors are the standard one, which is what makes the check treat param as an offset
  // into the instance data.
  REALproperty properties[1] = {
      {nullptr, "Width", "Integer", 2, 0, kStd, kStd, 0, nullptr, 0, nullptr, 0, nullptr}};
  REALproperty sharedProperties[2] = {
      {nullptr, "Scale", "Integer", 2, 0, kFunction, kFunction, 0, nullptr, 0, nullptr, 0, nullptr},
      DebuggingSharedProperties[0]};
  REALconstant constants[1] = {{"kLimit as Integer = 4", nullptr, 0, 0, nullptr}};
  REALevent events[1] = {{"Changed()", 0, 0, nullptr}};
  REALeventInstance eventInstances[1] = {{"Changed", kFunction}};
  REALdelegate delegates[1] = {{"Compare(a as Integer) as Integer", 1, 0, 0, nullptr}};
  REALenum enums[1] = {{"Kind", "Integer", 0, 0, nullptr, 0, 0, nullptr}};
  REALattribute attributes[2] = {{"Hidden", ""}, {"Deprecated", "Use Bar"}};
  const char *enumEntries[1] = {"One"};
  // Starts zeroed, so a table the constructor does not link is null with count 0, a pair the count
  // rule accepts. A case that needs shared methods, constants, events or delegates must set both
  // the pointer and the count, or it gets a count error on top of its own.
  REALclassDefinition def = {};

  // def points into this object's own arrays, so a copy would still refer to the tables of the
  // original. Build a subject in place and pass it by reference, as Check does.
  ClassUnderTest() {
    // The check compares with 15; registration then replaces it with the interface version.
    def.version = 15;
    def.name = "TestZVK";
    def.dataSize = 16;
    def.properties = properties;
    def.propertyCount = 1;
    def.methods = methods;
    def.methodCount = 1;
    def.mFlags = 4;
  }
};

struct ClassCase {
  const char *what;
  std::function<void(ClassUnderTest &)> change;
  Lines expected;
  // Comes last and has a default, so a case names a host version just when it needs one other than
  // 2019.0.
  double hostVersion = 2019.0;
};

class ClassChecks : public CoreTest {
 protected:
  // Registers each case's class and compares the log with the expected lines; every class is
  // registered, whatever it was found to hold.
  void Check(const std::vector<ClassCase> &cases) {
    for (const ClassCase &c : cases) {
      SCOPED_TRACE(c.what);
      // Set for every case, so that one run on 2020.02 does not leave its version to the next.
      rbversion_rbversion = c.hostVersion;
      ClassUnderTest subject;
      c.change(subject);
      // Drops lines logged earlier, so that the comparison below sees this case's lines alone.
      TakeLog();
      // With an empty list, the size check below means one class for this case. It also drops the
      // pointer to the previous case's subject, which no longer exists.
      registered() = {};
      MyREALRegisterClass(&subject.def);
      // Compares the whole log: a missing line, an extra line or a different order fails the case.
      EXPECT_EQ(TakeLog(), c.expected);
      // Guards the index on the next line. A failure here returns from Check, so the remaining
      // cases of the table are not run.
      ASSERT_EQ(registered().classes.size(), 1u);
      // The host must get the caller's own record, not a copy, because the adaptations are written
      // into that record.
      EXPECT_EQ(registered().classes[0], &subject.def);
    }
  }
};

TEST_F(ClassChecks, CleanClassLogsNothingAndIsRegisteredWithTheInterfaceVersion) {
  ClassUnderTest subject;
  // A value other than 15 shows that the version handed to the host comes from this global and is
  // not kept from the record.
  CurrentREALControlVersion = 10;
  MyREALRegisterClass(&subject.def);
  EXPECT_EQ(TakeLog(), Lines{});
  ASSERT_EQ(registered().classes.size(), 1u);
  EXPECT_EQ(subject.def.version, 10u);
  // Neither value needs adapting: 16 is already a multiple of sixteen, and 4 holds none of the
  // bits the host-version rules rewrite.
  EXPECT_EQ(subject.def.dataSize, 16);
  EXPECT_EQ(subject.def.mFlags, 4u);
}

TEST_F(ClassChecks, RecordFaults) {
  // The iOS warning depends on flags and host together: 0x400 alone warns on 2019.0 but not on
  // 2020.02, and 0x404, with the console-safe bit 4 added, is silent on 2019.0 too. The data-size
  // warning depends on the superclass: NSControlZVK with 16 bytes draws it, RuntimeException with
  // the same 16 bytes does not.
  Check({
      {"version 14",
       [](ClassUnderTest &s) { s.def.version = 14; },
       {"Error: The class TestZVK has the wrong kCurrentREALControlVersion: 14 vs. 15"}},
      {"no name",
       [](ClassUnderTest &s) { s.def.name = nullptr; },
       {"Error: A class without name."}},
      {"forSystemUse already set",
       [](ClassUnderTest &s) { s.def.forSystemUse = 48; },
       {"Error: The class TestZVK has the wrong forSystemUse value: 48"}},
      {"subclass of a family class with data",
       [](ClassUnderTest &s) { s.def.superName = "NSControlZVK"; },
       {"Warning: The subclass TestZVK of NSControlZVK has data size: 16"}},
      {"subclass of a family class without data",
       [](ClassUnderTest &s) {
         s.def.superName = "NSControlZVK";
         s.def.dataSize = 0;
         // The property has to go as well, since its standard accessors would have its offset
         // measured against a size of 0.
         s.def.properties = nullptr;
         s.def.propertyCount = 0;
       },
       {}},
      {"subclass of a host class with data",
       [](ClassUnderTest &s) { s.def.superName = "RuntimeException"; },
       {}},
      {"iOS-only class on 2019.0",
       [](ClassUnderTest &s) { s.def.mFlags = 0x400; },
       {"Warning: iOS only class registered for old Xojo: TestZVK"}},
      {"iOS-only class on 2020.02", [](ClassUnderTest &s) { s.def.mFlags = 0x400; }, {}, 2020.02},
      {"iOS and console-safe class on 2019.0", [](ClassUnderTest &s) { s.def.mFlags = 0x404; }, {}},
  });
}

TEST_F(ClassChecks, VersionErrorStillRegistersWithTheInterfaceVersion) {
  ClassUnderTest subject;
  subject.def.version = 14;
  MyREALRegisterClass(&subject.def);
  ASSERT_EQ(registered().classes.size(), 1u);
  // 13 is neither the faulty 14 nor the 15 the check asks for: the error does not stop
  // registration, and the version is overwritten all the same.
  EXPECT_EQ(subject.def.version, 13u);
}

TEST_F(ClassChecks, WithoutPartNameNothingIsRegisteredOrChanged) {
  ClassUnderTest subject;
  // Both values are ones registration would change: 17 would be rounded up to 32, and the 0x40000
  // bit would be cleared from the flags. Finding them intact below proves that the routine left
  // before any rewriting.
  subject.def.dataSize = 17;
  subject.def.mFlags = 0x40004;
  gpartname = nullptr;
  MyREALRegisterClass(&subject.def);
  EXPECT_EQ(TakeLog(), Lines{"Error: gpartname is nil!? TestZVK"});
  EXPECT_TRUE(registered().classes.empty());
  EXPECT_EQ(subject.def.version, 15u);
  EXPECT_EQ(subject.def.dataSize, 17);
  EXPECT_EQ(subject.def.mFlags, 0x40004u);
}

TEST_F(ClassChecks, CountRuleOnEveryTableInOrder) {
  // A table pointer and its count must agree: null goes with 0, and a table goes with a count
  // above 0. The cases break this from both sides. After the count error the method, shared-method
  // and constant checks still walk the count and report each null entry, while a null property,
  // event, delegate or shared-property table gives the count line alone.
  Check({
      {"property table nil with a count",
       [](ClassUnderTest &s) { s.def.properties = nullptr; },
       {"Error: The class TestZVK has the wrong propertyCount value: 1"}},
      {"method table with count 0",
       [](ClassUnderTest &s) { s.def.methodCount = 0; },
       {"Error: The class TestZVK has the wrong methodCount value: 0"}},
      {"method table nil with count 2: reported, then each index",
       [](ClassUnderTest &s) {
         // With count 2 the log holds three lines: the count error, then one for index 0 and one
         // for index 1. The walk must test the table for null before reading an entry.
         s.def.methods = nullptr;
         s.def.methodCount = 2;
       },
       {"Error: The class TestZVK has the wrong methodCount value: 2",
        "Error: method TestZVK.0 is NULL.", "Error: method TestZVK.1 is NULL."}},
      {"event table nil with a count",
       [](ClassUnderTest &s) { s.def.eventCount = 1; },
       {"Error: The class TestZVK has the wrong eventCount value: 1"}},
      {"event-instance table with count 0",
       [](ClassUnderTest &s) { s.def.eventInstances = s.eventInstances; },
       {"Error: The class TestZVK has the wrong eventInstanceCount value: 0"}},
      {"constant table nil with a count",
       [](ClassUnderTest &s) { s.def.constantCount = 1; },
       {"Error: The class TestZVK has the wrong constantCount value: 1",
        "Error: Constant TestZVK.0 is NULL."}},
      {"shared-property table nil with a count",
       [](ClassUnderTest &s) { s.def.sharedPropertyCount = 3; },
       {"Error: The class TestZVK has the wrong sharedPropertyCounttionCount value: 3"}},
      {"shared-method table nil with a count",
       [](ClassUnderTest &s) { s.def.sharedMethodCount = 1; },
       {"Error: The class TestZVK has the wrong sharedMethodCount value: 1",
        "Error: method TestZVK.0 is NULL."}},
      {"attribute table nil with a count: reported twice",
       [](ClassUnderTest &s) { s.def.attributeCount = 1; },
       {"Error: The class TestZVK has the wrong attributeCount value: 1",
        "Error: The class extension TestZVK has wrong attributes: 1"}},
      {"delegate table nil with a count",
       [](ClassUnderTest &s) { s.def.delegateCount = 1; },
       {"Error: The class TestZVK has the wrong delegateCount value: 1"}},
      {"enum table with count 0",
       [](ClassUnderTest &s) { s.def.enums = s.enums; },
       {"Error: The class TestZVK has the wrong enumCount value: 0"}},
      {"two tables wrong: in table order",
       [](ClassUnderTest &s) {
         // The enum fault is made first but expected second: the lines follow the order in which
         // the tables are checked, not the order of the changes.
         s.def.enumCount = 1;
         s.def.properties = nullptr;
       },
       {"Error: The class TestZVK has the wrong propertyCount value: 1",
        "Error: The class TestZVK has the wrong enumCount value: 1"}},
  });
}

TEST_F(ClassChecks, MemberFaults) {
  // A message names the member by its text if it can and by its index otherwise: a method without
  // function is TestZVK.Foo(), one without declaration is TestZVK.0. A property without type is
  // also named by index, although its name is set.
  Check({
      {"method without declaration",
       [](ClassUnderTest &s) { s.methods[0].declaration = nullptr; },
       {"Error: The method TestZVK.0 has nil declaration."}},
      {"method without function",
       [](ClassUnderTest &s) { s.methods[0].function = nullptr; },
       {"Error: The method TestZVK.Foo() has nil function."}},
      {"shared method without function",
       [](ClassUnderTest &s) {
         // Shared methods get the same wording as instance methods, so the declaration Make() is
         // what tells them apart in the log.
         s.sharedMethods[0].function = nullptr;
         s.def.sharedMethods = s.sharedMethods;
         s.def.sharedMethodCount = 1;
       },
       {"Error: The method TestZVK.Make() has nil function."}},
      {"property without name",
       [](ClassUnderTest &s) { s.properties[0].name = nullptr; },
       {"Error: The property TestZVK.0 has nil name."}},
      {"property without getter",
       [](ClassUnderTest &s) { s.properties[0].getter = nullptr; },
       {"Error: The property TestZVK.Width has nil getter."}},
      {"property without type",
       [](ClassUnderTest &s) { s.properties[0].type = nullptr; },
       {"Error: The property TestZVK.0 has nil type."}},
      {"Double with standard getter and custom setter",
       [](ClassUnderTest &s) {
         // Getter and setter are judged separately. The custom setter satisfies its half of the
         // rule, so the getter is the one reported; the next case leaves both standard and gets
         // two lines, and its lower-case "double" is recognised as well.
         s.properties[0].type = "Double";
         s.properties[0].setter = kFunction;
       },
       {"Error: The property TestZVK.Width needs custom getter."}},
      {"double with both standard",
       [](ClassUnderTest &s) { s.properties[0].type = "double"; },
       {"Error: The property TestZVK.Width needs custom getter.",
        "Error: The property TestZVK.Width needs custom setter."}},
      {"DOUBLE with custom accessors",
       [](ClassUnderTest &s) {
         // With both accessors custom, the type asks for nothing more.
         s.properties[0].type = "DOUBLE";
         s.properties[0].getter = kFunction;
         s.properties[0].setter = kFunction;
       },
       {}},
      {"shared Double with standard accessors",
       [](ClassUnderTest &s) {
         // The Double rule covers shared properties too. Scale has custom accessors by default, so
         // both are switched to the standard one here.
         s.sharedProperties[0].type = "Double";
         s.sharedProperties[0].getter = kStd;
         s.sharedProperties[0].setter = kStd;
         s.def.sharedProperties = s.sharedProperties;
         s.def.sharedPropertyCount = 1;
       },
       {"Error: The property TestZVK.Scale needs custom getter.",
        "Error: The property TestZVK.Scale needs custom setter."}},
      {"property with editor",
       [](ClassUnderTest &s) { s.properties[0].editor = kFunction; },
       {"Error: The property TestZVK.Width has editor."}},
      {"property enum entries nil with a count",
       [](ClassUnderTest &s) { s.properties[0].enumCount = 2; },
       {"Error: The property TestZVK.Width has wrong enumCount: 2"}},
      {"property enum entries with count 0",
       [](ClassUnderTest &s) { s.properties[0].enumEntries = s.enumEntries; },
       {"Error: The property TestZVK.Width has wrong enumCount: 0"}},
      {"property attributes nil with a count",
       [](ClassUnderTest &s) { s.properties[0].attributeCount = 1; },
       {"Error: The property TestZVK.Width has attributes: 1"}},
      {"method attributes without name and without value",
       [](ClassUnderTest &s) {
         // Each attribute has one fault, so the two lines show that the walk goes on after the
         // first. The second line can print the name Deprecated, as just its value is missing.
         s.attributes[0].name = nullptr;
         s.attributes[1].value = nullptr;
         s.methods[0].attributes = s.attributes;
         s.methods[0].attributeCount = 2;
       },
       {"Error: TestZVK.Foo() has an attribute without name! Index: 0",
        "Error: TestZVK.Foo() has an attribute without value! Name: Deprecated Index: 1"}},
      {"method attributes with count 0",
       [](ClassUnderTest &s) { s.methods[0].attributes = s.attributes; },
       {"Error: The method TestZVK.Foo() has the wrong attributeCount value: 0"}},
      {"constant without declaration",
       [](ClassUnderTest &s) {
         s.constants[0].declaration = nullptr;
         s.def.constants = s.constants;
         s.def.constantCount = 1;
       },
       {"Error: The constant TestZVK.0 has nil declaration."}},
      {"constant attributes nil with a count",
       [](ClassUnderTest &s) {
         // The attributes pointer stays null, so a count of 1 breaks the same pointer-and-count
         // rule at member level. The message carries the constant's full declaration, value
         // included.
         s.constants[0].attributeCount = 1;
         s.def.constants = s.constants;
         s.def.constantCount = 1;
       },
       {"Error: The constant TestZVK.kLimit as Integer = 4 has the wrong attributeCount value: 1"}},
      {"event without declaration",
       [](ClassUnderTest &s) {
         s.events[0].declaration = nullptr;
         s.def.events = s.events;
         s.def.eventCount = 1;
       },
       {"Error: The event TestZVK.0 has nil declaration."}},
      {"event attributes nil with a count",
       [](ClassUnderTest &s) {
         s.events[0].attributeCount = 1;
         s.def.events = s.events;
         s.def.eventCount = 1;
       },
       {"Error: The event TestZVK.Changed() has the wrong attributeCount value: 1"}},
      {"delegate with flags 0",
       [](ClassUnderTest &s) {
         // The default flags value of 1 avoids this line. It is a warning, unlike the errors for a
         // missing declaration or a wrong attribute count.
         s.delegates[0].flags = 0;
         s.def.delegates = s.delegates;
         s.def.delegateCount = 1;
       },
       {"Warning: The delegate TestZVK.Compare(a as Integer) as Integer has 0 for flags."}},
      {"delegate without declaration",
       [](ClassUnderTest &s) {
         s.delegates[0].declaration = nullptr;
         s.def.delegates = s.delegates;
         s.def.delegateCount = 1;
       },
       {"Error: The delegate TestZVK.0 has nil declaration."}},
      {"delegate attributes nil with a count",
       [](ClassUnderTest &s) {
         s.delegates[0].attributeCount = 1;
         s.def.delegates = s.delegates;
         s.def.delegateCount = 1;
       },
       {"Error: The delegate TestZVK.Compare(a as Integer) as Integer has the wrong "
        "attributeCount value: 1"}},
      {"class attributes without name and without value",
       [](ClassUnderTest &s) {
         // The same two faults as in the method case, now on the class itself. The owner part
         // before the dot is empty, hence ".TestZVK" where a method gives "TestZVK.Foo()".
         s.attributes[0].name = nullptr;
         s.attributes[1].value = nullptr;
         s.def.attributes = s.attributes;
         s.def.attributeCount = 2;
       },
       {"Error: .TestZVK has an attribute without name! Index: 0",
        "Error: .TestZVK has an attribute without value! Name: Deprecated Index: 1"}},
  });
}

TEST_F(ClassChecks, StandardAccessorOffsets) {
  // Two checks apply to a property with a standard accessor. Alignment is reported once per
  // standard accessor, so 13 gives two lines when both are standard; the size check reports once
  // per property. The last accepted offset lies four bytes before the end of the data: 12 in 16
  // bytes passes, 13 does not. The offset is the low 32 bits of param, read as signed, so
  // 0x10000000C counts as 12 and -8 stays negative.
  Check({
      {"offset 13 in 16 bytes: unaligned for each standard accessor, and too big",
       [](ClassUnderTest &s) { s.properties[0].param = 13; },
       {"Error: The property TestZVK.Width has unaligned offset 13.",
        "Error: The property TestZVK.Width has unaligned offset 13.",
        "Error: Offset for variable too big: TestZVK.Width 13 16"}},
      {"offset 12 in 16 bytes", [](ClassUnderTest &s) { s.properties[0].param = 12; }, {}},
      {"offset 13 with a custom getter and standard setter",
       [](ClassUnderTest &s) {
         // One standard accessor is left, so there is one alignment line instead of two, and the
         // size is still checked.
         s.properties[0].param = 13;
         s.properties[0].getter = kFunction;
       },
       {"Error: The property TestZVK.Width has unaligned offset 13.",
        "Error: Offset for variable too big: TestZVK.Width 13 16"}},
      {"offset 13 with custom accessors",
       [](ClassUnderTest &s) {
         // Without a standard accessor param is not taken as an offset, so neither check runs on
         // the same 13.
         s.properties[0].param = 13;
         s.properties[0].getter = kFunction;
         s.properties[0].setter = kFunction;
       },
       {}},
      {"offset 12 in 15 bytes: too big against the size before rounding",
       [](ClassUnderTest &s) {
         // 12 + 4 = 16 exceeds 15, yet it would fit once the size is rounded up to 16. The offset
         // check therefore has to run before the rounding.
         s.properties[0].param = 12;
         s.def.dataSize = 15;
       },
       {"Error: Offset for variable too big: TestZVK.Width 12 15"}},
      {"offset read as 32 bits: 0x10000000C is 12",
       [](ClassUnderTest &s) { s.properties[0].param = int64_t{0x10000000C}; },
       {}},
      {"negative offset -8 lies below the data: not too big",
       [](ClassUnderTest &s) { s.properties[0].param = -8; },
       {}},
      {"shared properties are not measured against the instance data",
       [](ClassUnderTest &s) {
         // 64 lies far beyond the 16 bytes of instance data, so a line would appear if shared
         // properties went through the size check.
         s.sharedProperties[0].getter = kStd;
         s.sharedProperties[0].param = 64;
         s.def.sharedProperties = s.sharedProperties;
         s.def.sharedPropertyCount = 1;
       },
       {}},
  });
}

TEST_F(ClassChecks, ConsoleSafeMembersOfAConsoleUnsafeClass) {
  // The cases below hold this lambda by reference, which works because Check runs them before the
  // test body ends.
  auto consoleSafeMembers = [](ClassUnderTest &s) {
    s.methods[0].mFlags = 4;    // console-safe
    s.methods[1].mFlags = 0xC;  // 0x8 set as well: not console-safe
    s.def.methodCount = 2;
    s.sharedMethods[0].mFlags = 4;
    s.def.sharedMethods = s.sharedMethods;
    s.def.sharedMethodCount = 1;
    // 6 and 0x24 both contain bit 4 beside other bits, so the check must test the bit and not
    // compare the whole word.
    s.properties[0].flags = 6;
    s.sharedProperties[0].flags = 0x24;
    s.def.sharedProperties = s.sharedProperties;  // Scale and Debugging
    // The count takes in the shared Debugging entry, which must give no line; the lists below name
    // Scale alone.
    s.def.sharedPropertyCount = 2;
  };
  Check({
      {"class flags 0x8",
       [&](ClassUnderTest &s) {
         // The helper gives five members the console-safe bit or a near miss. With class flags
         // 0x8, four lines are expected, and Bar() with 0xC is passed over.
         consoleSafeMembers(s);
         s.def.mFlags = 0x8;
       },
       {"ZVK Debug: Console-safe method in console-unsafe class:  TestZVK, Foo()",
        "ZVK Debug: Console-safe shared method in console-unsafe class:  TestZVK, Make()",
        "ZVK Debug: Console-safe property in console-unsafe class:  TestZVK, Width",
        "ZVK Debug: Console-safe shared property in console-unsafe class:  TestZVK, Scale"}},
      {"an instance property named Debugging is reported",
       [&](ClassUnderTest &s) {
         consoleSafeMembers(s);
         s.properties[0].name = "Debugging";
         // 0x100 counts as console-unsafe as well: what matters is that the flags are set to
         // something without bit 4. Flags of 0 are treated as unspecified in the last case and
         // draw no line.
         s.def.mFlags = 0x100;
         // Has to come after the helper, which sets methodCount to 2. Pointer and count are
         // cleared together to keep the count rule satisfied.
         s.def.methodCount = 0;
         s.def.methods = nullptr;
         s.def.sharedMethodCount = 0;
         s.def.sharedMethods = nullptr;
       },
       {"ZVK Debug: Console-safe property in console-unsafe class:  TestZVK, Debugging",
        "ZVK Debug: Console-safe shared property in console-unsafe class:  TestZVK, Scale"}},
      {"console-safe class flags 4", [&](ClassUnderTest &s) { consoleSafeMembers(s); }, {}},
      {"class flags 0",
       [&](ClassUnderTest &s) {
         consoleSafeMembers(s);
         s.def.mFlags = 0;
       },
       {}},
  });
}

TEST_F(ClassChecks, DataSizeIsRoundedToSixteen) {
  // Sizes go up to the next multiple of sixteen: 17 becomes 32 and 33 becomes 48. 16 stays as it
  // is, and 0 stays 0 instead of becoming 16.
  const struct {
    int64_t size, expected;
  } cases[] = {{1, 16}, {8, 16}, {16, 16}, {17, 32}, {0, 0}, {33, 48}};
  for (const auto &c : cases) {
    ClassUnderTest subject;
    // Without the property no offset is measured, so small sizes such as 0 and 1 add no line to
    // the log checked at the end.
    subject.def.properties = nullptr;
    subject.def.propertyCount = 0;
    subject.def.dataSize = c.size;
    MyREALRegisterClass(&subject.def);
    EXPECT_EQ(subject.def.dataSize, c.expected) << "data size " << c.size;
  }
  // Read once after the loop, so it covers all the sizes: rounding is done without a message.
  EXPECT_EQ(TakeLog(), Lines{});
}

// The flag rules by host version, on a bare word and on every flags word of a class.
TEST_F(ClassChecks, FlagsAreRewrittenForTheHostVersion) {
  // Before 2020.02, a word with 0x300 but not 0x400 loses 0x300 and 0x8 and gains 0x4: 0x308
  // becomes 0x4 on 2019.0, while 0x708 stays. The 0x40000 bit is dropped in every row that has it,
  // and from 2010.029 on it leaves 0x4 in its place: 0x40008 becomes 0xC there but 0x8 on
  // 2010.028. The rows sit on both sides of each version limit.
  const struct {
    uint32_t flags;
    double hostVersion;
    uint32_t expected;
  } cases[] = {
      {0x30C, 2019.0, 0x4},      {0x30C, 2020.01, 0x4},    {0x30C, 2020.02, 0x30C},
      {0x308, 2019.0, 0x4},      {0x708, 2019.0, 0x708},   {0x708, 2020.02, 0x708},
      {0x40008, 2015.0, 0xC},    {0x40008, 2010.029, 0xC}, {0x40008, 2010.028, 0x8},
      {0x40008, 2010.0, 0x8},    {0x40008, 2020.02, 0xC},  {0x4030C, 2019.0, 0x4},
      {0x4030C, 2020.02, 0x30C}, {0x4030C, 2009.0, 0x4},   {0x4, 2019.0, 0x4},
      {0x84, 2005.0, 0x84},      {0x40000, 2010.0, 0x0},   {0x26, 2019.0, 0x26},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << "flags 0x" << c.flags << " on host " << std::dec << c.hostVersion);
    // Has to precede both the direct call and the registration, since each rewrites flags for the
    // version held here.
    rbversion_rbversion = c.hostVersion;
    EXPECT_EQ(FixFlagsWord(c.flags), c.expected);

    ClassUnderTest subject;
    // The same word goes into the class and four kinds of member, so a table left out of the
    // rewriting shows up under its own label.
    subject.def.mFlags = c.flags;
    subject.methods[0].mFlags = c.flags;
    subject.sharedMethods[0].mFlags = c.flags;
    subject.def.sharedMethods = subject.sharedMethods;
    subject.def.sharedMethodCount = 1;
    subject.properties[0].flags = c.flags;
    subject.sharedProperties[0].flags = c.flags;
    subject.def.sharedProperties = subject.sharedProperties;
    subject.def.sharedPropertyCount = 1;
    MyREALRegisterClass(&subject.def);
    EXPECT_EQ(subject.def.mFlags, c.expected) << "class";
    EXPECT_EQ(subject.methods[0].mFlags, c.expected) << "method";
    EXPECT_EQ(subject.sharedMethods[0].mFlags, c.expected) << "shared method";
    EXPECT_EQ(subject.properties[0].flags, c.expected) << "property";
    EXPECT_EQ(subject.sharedProperties[0].flags, c.expected) << "shared property";
    // methodCount is 1, so the second entry must keep its initial 0.
    EXPECT_EQ(subject.methods[1].mFlags, 0u) << "outside the method count";
  }
}

TEST_F(ClassChecks, FixFlagsLeavesEmptyTablesAlone) {
  // A host below 2020.02, so that 0x30C is a word the rules would change; on 2020.02 it would stay
  // the same and the test would prove nothing.
  rbversion_rbversion = 2019.0;
  REALmethodDefinition methods[1] = {{kFunction, nullptr, "Foo()", 0x30C, 0, 0, nullptr}};
  REALproperty properties[1] = {
      {nullptr, "Width", "Integer", 0x30C, 0, kStd, kStd, 0, nullptr, 0, nullptr, 0, nullptr}};
  FixFlags(methods, 0);
  // A negative count must be treated like 0 and not turn into a huge unsigned one.
  FixFlags(methods, -1);
  FixFlags(properties, 0);
  // The casts choose between the method and the property form of FixFlags, which a bare nullptr
  // could not. The count of 1 makes the null pointer itself the reason to stop.
  FixFlags(static_cast<REALmethodDefinition *>(nullptr), 1);
  FixFlags(static_cast<REALproperty *>(nullptr), 1);
  EXPECT_EQ(methods[0].mFlags, 0x30Cu);
  EXPECT_EQ(properties[0].flags, 0x30Cu);
  // The counter-check: the same tables with count 1 do change from 0x30C to 0x4, so the unchanged
  // words above are due to the counts.
  FixFlags(methods, 1);
  FixFlags(properties, 1);
  EXPECT_EQ(methods[0].mFlags, 0x4u);
  EXPECT_EQ(properties[0].flags, 0x4u);
}

}  // namespace
}  // namespace coretest
