// Host objects and strings: lifetime, constructor and destructor order, accounting, the stop
// on a dead object or string, the quarantine of dead ones, and references from many threads.
#include <cstring>
#include <thread>

#include "xhost/delegates.h"
#include "xhost/memory_block.h"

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
// Destructors that get their object's count wrong.
REALclassDefinition gKeeper = classDef("Keeper", nullptr, 0);
REALclassDefinition gDropper = classDef("Dropper", nullptr, 0);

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

void keeperDestructor(REALobject o) {
  entry<void (*)(REALobject)>("REALLockObject")(o);
}
void dropperDestructor(REALobject o) {
  entry<void (*)(REALobject)>("REALUnlockObject")(o);
}

class ObjectTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gBase.constructor = &baseConstructor;
    gBase.destructor = &baseDestructor;
    gDerived.constructor = &derivedConstructor;
    gDerived.destructor = &derivedDestructor;
    gKeeper.destructor = &keeperDestructor;
    gDropper.destructor = &dropperDestructor;
    gClasses = {&gBase, &gDerived, &gKeeper, &gDropper};
    loadCrafted();
  }
};

// A small quarantine, so that the tests reach its end.
class QuarantineTest : public ObjectTest {
 protected:
  static constexpr size_t kKept = 4;
  void configure(xhost::Config &config) override { config.quarantine = kKept; }
};

// A quarantine of none: a dead block is freed at once, and its address is soon a new block's.
class NoQuarantineTest : public ObjectTest {
 protected:
  void configure(xhost::Config &config) override { config.quarantine = 0; }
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

// A destructor must leave its object's count at 0: keeping a reference, or dropping one it never
// took, stops the run naming the class.
TEST_F(ObjectTest, DestructorThatMiscountsStopsTheRun) {
  EXPECT_DEATH(api.REALUnlockObject(api.REALnewInstance("Keeper")),
               "a Keeper was locked by its destructor and kept alive");
  EXPECT_DEATH(api.REALUnlockObject(api.REALnewInstance("Dropper")),
               "REALUnlockObject of a Dropper that holds no reference");
}

// The newest dead objects and strings stay zombies up to the quarantine's size, the oldest of
// them included; older ones are freed. One that died under a handle stays for good, so the
// handle's own release is still caught however many die after it.
TEST_F(QuarantineTest, TheNewestDeadStayCaught) {
  std::vector<REALobject> objects;
  std::vector<REALstring> strings;
  for (size_t i = 0; i < 2 * kKept; ++i) {
    objects.push_back(api.REALnewInstance("Derived"));
    strings.push_back(api.REALBuildString("x", 1));
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    api.REALUnlockObject(objects[i]);
    api.REALUnlockString(strings[i]);
  }
  EXPECT_EQ(host().liveObjects("Derived"), 0);
  EXPECT_EQ(host().liveStrings(), 0);
  for (size_t i : {objects.size() - kKept, objects.size() - 1}) {
    EXPECT_DEATH(api.REALLockObject(objects[i]), "REALLockObject of a dead Derived");
    EXPECT_DEATH(api.REALLockString(strings[i]), "REALLockString of a dead host string");
  }
  EXPECT_DEATH(
      {
        xhost::Object held = host().newObject("Base");
        api.REALUnlockObject(held.get());
        for (size_t i = 0; i < 2 * kKept; ++i) api.REALUnlockObject(api.REALnewInstance("Base"));
      },
      "an xhost::Object handle of a dead Base");
}

// What a host class keeps beside its objects goes with them: a new object at a freed object's
// address starts as a new one.
TEST_F(NoQuarantineTest, AnAddressUsedAgainStartsClean) {
  struct Case {
    const char *className;
    xhost::Object (*make)();
    bool (*fresh)(const Entries &, REALobject);
  };
  const Case cases[] = {
      {"MemoryBlock", [] { return xhost::newMemoryBlock("dead bytes"); },
       [](const Entries &e, REALobject o) { return e.REALMemoryBlockGetSize(o) == 0; }},
      {"Delegate", [] { return xhost::newDelegate(reinterpret_cast<void *>(&keeperDestructor)); },
       [](const Entries &e, REALobject o) { return e.REALGetDelegateInvoker(o) == nullptr; }},
  };
  int reusedCases = 0;
  for (const Case &c : cases) {
    REALobject dead = c.make().get();  // the handle was its only reference: freed at once
    bool reused = false;
    for (int attempt = 0; attempt < 100 && !reused; ++attempt) {
      xhost::Object o = xhost::Object::adopt(api.REALnewInstance(c.className));
      reused = o.get() == dead;
      if (reused) {
        EXPECT_TRUE(c.fresh(api, o.get())) << "a new " << c.className << " has the dead one's";
      }
    }
    reusedCases += reused;
  }
  if (reusedCases == 0) GTEST_SKIP() << "the allocator gave no freed address back";
}

// References taken and dropped on several threads at once (the plugin's uncaught-exception
// handler and sort comparators call the host off the main thread) all count, and objects and
// strings made and dropped meanwhile on every thread pass through the live sets and the small
// quarantine without losing or freeing a live one.
TEST_F(QuarantineTest, ReferencesFromManyThreadsAllCount) {
  xhost::Object o = host().newObject("Derived");
  xhost::String text("shared");
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        api.REALLockObject(o.get());
        api.REALLockString(text.get());
        xhost::Object copy = o;
        if (i % 8 == 0) {
          REALobject own = api.REALnewInstance("RuntimeException");
          REALstring message = api.REALBuildString("message", 7);
          api.REALSetPropValueString(own, "Message", message);
          api.REALUnlockString(message);
          api.REALUnlockObject(own);
        }
        api.REALUnlockString(text.get());
        api.REALUnlockObject(o.get());
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(o.refCount(), 1);
  EXPECT_EQ(text.refCount(), 1);
  EXPECT_EQ(host().liveObjects("Derived"), 1);
  EXPECT_EQ(host().liveObjects("RuntimeException"), 0);
  EXPECT_EQ(host().objectsMade("RuntimeException"), kThreads * kRounds / 8);
  EXPECT_EQ(host().liveStrings(), 1);
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
}

// Objects and strings made and dropped on several threads at once, each thread keeping some of
// them: the balance finds every one kept, once, and none of those dropped (the live sets reuse
// freed slots while other threads take and give them).
TEST_F(QuarantineTest, EveryValueKeptOnManyThreadsIsInTheBalance) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 5000;
  constexpr int kKeptEach = 50;
  std::vector<std::vector<REALobject>> keptObjects(kThreads);
  std::vector<std::vector<REALstring>> keptStrings(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        REALobject o = api.REALnewInstance("RuntimeException");
        REALstring str = api.REALBuildString("x", 1);
        if (i % (kRounds / kKeptEach) == 0) {
          keptObjects[t].push_back(o);
          keptStrings[t].push_back(str);
        } else {
          api.REALUnlockObject(o);
          api.REALUnlockString(str);
        }
      }
    });
  for (std::thread &t : threads) t.join();
  xhost::Balance b = host().balance();
  EXPECT_EQ(b.objects["RuntimeException"], kThreads * kKeptEach) << b.text();
  EXPECT_EQ(b.strings, kThreads * kKeptEach) << b.text();
  for (int t = 0; t < kThreads; ++t) {
    for (REALobject o : keptObjects[t]) api.REALUnlockObject(o);
    for (REALstring str : keptStrings[t]) api.REALUnlockString(str);
  }
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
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
  EXPECT_DEATH(api.REALGetStringEncoding(tagged), "REALGetStringEncoding of a dead host string");
  int notAString = 0;
  EXPECT_DEATH(api.REALLockString(reinterpret_cast<REALstring>(&notAString)), "no host string");
}

}  // namespace
}  // namespace hosttest
