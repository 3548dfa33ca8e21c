// Registration: the instance-data offsets written into forSystemUse, event identifiers, and
// what each plugin's record keeps.
#include <cstring>

#include "host_fixture.h"

namespace hosttest {
namespace {

class RegistrationTest : public HostTest {};

// The offset of each class's own data: right after the header without a host superclass (a
// plugin subclass shares its plugin superclass's data), after the host's exception data for a
// class deriving from a host class.
TEST_F(RegistrationTest, WritesInstanceDataOffsets) {
  static REALclassDefinition root = classDef("Root", nullptr, 24);
  static REALclassDefinition leaf = classDef("Leaf", "root", 8);  // names ignore case
  static REALclassDefinition error = classDef("MyError", "RuntimeException", 8);
  static REALclassDefinition bounds = classDef("MyBounds", "OutOfBoundsException", 8);
  static REALclassDefinition deeper = classDef("MyDeeper", "MyError", 40);
  gClasses = {&root, &leaf, &error, &bounds, &deeper};
  loadCrafted();
  struct Row {
    REALclassDefinition *def;
    intptr_t offset;
  } rows[] = {{&root, 48}, {&leaf, 48}, {&error, 80}, {&bounds, 80}, {&deeper, 80}};
  for (const Row &r : rows) EXPECT_EQ(r.def->forSystemUse, r.offset) << r.def->name;
  // A subclass's block holds its superclass's data too (Root's 24 bytes, rounded to 32, in a
  // Leaf of 8); the sanitizer build catches a block that is too short.
  xhost::Object o = host().newObject("Leaf");
  std::memset(reinterpret_cast<char *>(o.get()) + leaf.forSystemUse, 0x5A, 32);
  xhost::Object e = host().newObject("MyDeeper");
  std::memset(reinterpret_cast<char *>(e.get()) + deeper.forSystemUse, 0x5A, 48);
  EXPECT_FALSE(e.property<xhost::String>("Message"));
}

// A subclass registered before its superclass: its layout waits, and is settled (forSystemUse
// rewritten) when the superclass arrives; until then it cannot be instantiated.
TEST_F(RegistrationTest, SubclassBeforeSuperclassIsSettledLater) {
  static REALclassDefinition sub = classDef("Sub", "Base", 16);
  gClasses = {&sub};
  loadCrafted("first");
  EXPECT_EQ(sub.forSystemUse, 48);
  EXPECT_EQ(api.REALnewInstance("Sub"), nullptr);
  static REALclassDefinition base = classDef("Base", "RuntimeException", 16);
  gClasses = {&base};
  loadCrafted("second");
  EXPECT_EQ(base.forSystemUse, 80);
  EXPECT_EQ(sub.forSystemUse, 80);
  xhost::Object o = host().newObject("Sub");
  EXPECT_TRUE(api.REALObjectIsA(o.get(), api.REALGetClassRef("RuntimeException")));
}

void onPing(REALobject) {}

// Interface version 9 gets a pointer to a host record whose second word is the identifier;
// later versions the identifier itself. GetEventInstance answers the nearest implementation.
TEST_F(RegistrationTest, EventIdentifiersByInterfaceVersionAndImplementations) {
  static REALevent oldEvents[] = {{"Ping()", 0, 0, nullptr}};
  static REALclassDefinition oldClass = classDef("OldStyle", nullptr, 0);
  oldClass.events = oldEvents;
  oldClass.eventCount = 1;
  gInterfaceVersion = 9;
  gClasses = {&oldClass};
  loadCrafted("v9");

  static REALevent newEvents[] = {{"Ping()", 0, 0, nullptr}, {"Pong(x as Integer)", 0, 0, nullptr}};
  static REALclassDefinition newClass = classDef("NewStyle", nullptr, 0);
  newClass.events = newEvents;
  newClass.eventCount = 2;
  gInterfaceVersion = 13;
  gClasses = {&newClass};
  loadCrafted("v13");

  intptr_t oldId = reinterpret_cast<const intptr_t *>(oldEvents[0].forSystemUse)[1];
  intptr_t pingId = newEvents[0].forSystemUse, pongId = newEvents[1].forSystemUse;
  EXPECT_NE(oldId, pingId);
  EXPECT_NE(pingId, pongId);

  host().defineSubclass({"OldHandler", "OldStyle", {{"ping", reinterpret_cast<void *>(&onPing)}}});
  host().defineSubclass({"NewHandler", "NewStyle", {{"Ping", reinterpret_cast<void *>(&onPing)}}});
  host().defineSubclass({"NewHandlerSub", "NewHandler", {}});
  xhost::Object oldHandler = host().newObject("OldHandler");
  xhost::Object newSub = host().newObject("NewHandlerSub");
  xhost::Object bare = host().newObject("NewStyle");
  void *ping = reinterpret_cast<void *>(&onPing);
  EXPECT_EQ(api.REALGetEventInstance(oldHandler.get(), oldId), ping);
  EXPECT_EQ(api.REALGetEventInstance(newSub.get(), pingId), ping);     // inherited implementation
  EXPECT_EQ(api.REALGetEventInstance(newSub.get(), pongId), nullptr);  // not implemented
  EXPECT_EQ(api.REALGetEventInstance(bare.get(), pingId), nullptr);
  EXPECT_EQ(api.REALGetEventInstance(oldHandler.get(), pingId), nullptr);  // another class's event
  EXPECT_DEATH(api.REALGetEventInstance(bare.get(), 7), "which is no event identifier");
  EXPECT_THROW(host().defineSubclass({"Bad", "NewStyle", {{"Nope", ping}}}), xhost::CallError);
}

// The same class name from a second plugin: the first answers; the second is recorded and
// still gets its offset.
TEST_F(RegistrationTest, DuplicateClassNamesKeepTheFirst) {
  static REALclassDefinition first = classDef("Twin", nullptr, 16);
  gClasses = {&first};
  loadCrafted("one");
  static REALclassDefinition second = classDef("Twin", "RuntimeException", 16);
  gClasses = {&second};
  const xhost::LoadedPlugin &two = loadCrafted("two");
  EXPECT_EQ(two.duplicateClasses, std::vector<std::string>{"Twin"});
  EXPECT_EQ(second.forSystemUse, 80);
  xhost::Object o = host().newObject("Twin");
  EXPECT_FALSE(api.REALObjectIsA(o.get(), api.REALGetClassRef("RuntimeException")));
  ASSERT_EQ(two.classes.size(), 1u);
  EXPECT_EQ(two.classes[0], &second);
}

class WithheldClassTest : public HostTest {
  void configure(xhost::Config &c) override { c.withheldClasses = {"OutOfMemoryException"}; }
};

TEST_F(WithheldClassTest, WithheldHostClassIsNotThere) {
  EXPECT_EQ(api.REALnewInstance("OutOfMemoryException"), nullptr);
  EXPECT_EQ(api.REALGetClassRef("outofmemoryexception"), nullptr);
  REALobject other = api.REALnewInstance("outofboundsexception");
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(api.REALObjectIsA(other, api.REALGetClassRef("RuntimeException")));
  api.REALUnlockObject(other);
  EXPECT_THROW(host().newObject("OutOfMemoryException"), xhost::CallError);
}

}  // namespace
}  // namespace hosttest
