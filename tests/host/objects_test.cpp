// Host objects and strings: lifetime, constructor and destructor order, accounting, and the stop
// on a dead object or string.
#include <cstring>

#include "host_fixture.h"

namespace hosttest {
namespace {

std::vector<std::string> gOrder;
bool gDataWasZero = true;

bool zeroFrom(REALobject o, intptr_t offset, size_t size) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(o) + offset;
  for (size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

REALclassDefinition gBase = classDef("Base", "RuntimeException", 16);
REALclassDefinition gDerived = classDef("Derived", "Base", 16);

void baseConstructor(REALobject o) {
  gDataWasZero = gDataWasZero && zeroFrom(o, gBase.forSystemUse, 16);
  gOrder.push_back("Base()");
}
void derivedConstructor(REALobject o) {
  gDataWasZero = gDataWasZero && zeroFrom(o, gDerived.forSystemUse, 16);
  gOrder.push_back("Derived()");
}
void baseDestructor(REALobject) {
  gOrder.push_back("~Base");
}
void derivedDestructor(REALobject o) {
  // A destructor may lock and unlock its object without ending it a second time.
  xhost::Object keep = xhost::Object::borrow(o);
  gOrder.push_back("~Derived");
}

class ObjectTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gBase.constructor = &baseConstructor;
    gBase.destructor = &baseDestructor;
    gDerived.constructor = &derivedConstructor;
    gDerived.destructor = &derivedDestructor;
    gClasses = {&gBase, &gDerived};
    loadCrafted();
  }
};

TEST_F(ObjectTest, ConstructorsFromTheRootDestructorsFromTheLeaf) {
  REALobject o = api.REALnewInstance("derived");
  ASSERT_NE(o, nullptr);
  const auto *h = reinterpret_cast<const REALobjectHeader *>(o);
  EXPECT_EQ(h->refCount, 1);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"Base()", "Derived()"}));
  EXPECT_TRUE(gDataWasZero);
  api.REALLockObject(o);
  EXPECT_EQ(h->refCount, 2);
  api.REALUnlockObject(o);
  EXPECT_EQ(host().liveObjects("Derived"), 1);
  api.REALUnlockObject(o);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"Base()", "Derived()", "~Derived", "~Base"}));
  EXPECT_EQ(host().liveObjects("Derived"), 0);
  EXPECT_EQ(host().objectsMade("Derived"), 1);
  EXPECT_EQ(host().objectsMade("Base"), 0);
}

// The host's own exception data lies before the plugin class's: writing the plugin's data at
// forSystemUse does not touch Message.
TEST_F(ObjectTest, PluginDataFollowsHostClassData) {
  xhost::Object o = host().newObject("Base");
  xhost::String text("hello");
  ASSERT_TRUE(api.REALSetPropValueString(o.get(), "Message", text.get()));
  std::memset(reinterpret_cast<char *>(o.get()) + gBase.forSystemUse, 0xFF, 16);
  EXPECT_EQ(o.property<xhost::String>("message").bytes(), "hello");
}

// What is left alive is named by class, apart from what the test's handles hold.
TEST_F(ObjectTest, BalanceNamesWhatNoHandleHolds) {
  xhost::Object held = host().newObject("Base");
  REALobject leaked1 = api.REALnewInstance("Derived");
  REALobject leaked2 = api.REALnewInstance("Derived");
  REALstring loose = api.REALBuildString("x", 1);
  xhost::String heldText("kept");
  // A string held in a host-managed field of a held object counts as held.
  ASSERT_TRUE(api.REALSetPropValueString(held.get(), "Reason", heldText.get()));
  heldText.reset();
  xhost::Balance b = host().balance();
  EXPECT_EQ(b.text(), "2 Derived, 1 string");
  api.REALUnlockObject(leaked1);
  api.REALUnlockObject(leaked2);
  api.REALUnlockString(loose);
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
  held.reset();
  EXPECT_EQ(host().liveStrings(), 0);  // the Reason went with its object
}

TEST_F(ObjectTest, DeadObjectStopsTheRun) {
  REALobject o = api.REALnewInstance("Derived");
  api.REALUnlockObject(o);
  // Where it died is reported too: the first release is usually the fault.
  EXPECT_DEATH(api.REALUnlockObject(o),
               "REALUnlockObject of a dead Derived(.|\n)*released for the last time at");
  EXPECT_DEATH(api.REALLockObject(o), "REALLockObject of a dead Derived");
  EXPECT_DEATH(api.REALSetPropValueInteger(o, "ErrorNumber", 1),
               "property access of a dead Derived");
  int notAnObject = 0;
  EXPECT_DEATH(api.REALLockObject(reinterpret_cast<REALobject>(&notAnObject)), "no host object");
}

// A handle whose reference the plugin released behind its back: the handle's release is the
// one too many.
TEST_F(ObjectTest, OverReleaseUnderAHandleStopsTheRun) {
  EXPECT_DEATH(
      {
        xhost::Object o = host().newObject("Base");
        api.REALUnlockObject(o.get());
      },
      "dead Base");
}

TEST_F(ObjectTest, StringsCountTheirReferences) {
  REALstring raw = api.REALBuildString("\xA5x", 2);
  REALstring tagged = api.REALBuildStringWithEncoding("ab", 2, xhost::kEncodingUTF8);
  EXPECT_EQ(api.REALGetStringEncoding(raw), xhost::kEncodingRawBytes);
  EXPECT_EQ(api.REALGetStringEncoding(tagged), xhost::kEncodingUTF8);
  EXPECT_EQ(xhost::String::borrow(raw).bytes(), "\xA5x");
  EXPECT_EQ(api.REALBuildString(nullptr, 3), nullptr);
  EXPECT_EQ(host().liveStrings(), 2);
  api.REALLockString(raw);
  api.REALUnlockString(raw);
  api.REALUnlockString(raw);
  api.REALUnlockString(tagged);
  EXPECT_EQ(host().liveStrings(), 0);
  EXPECT_DEATH(api.REALUnlockString(raw), "REALUnlockString of a dead host string");
  EXPECT_DEATH(api.REALLockString(tagged), "REALLockString of a dead host string");
}

}  // namespace
}  // namespace hosttest
