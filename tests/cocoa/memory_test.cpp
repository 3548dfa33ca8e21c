// Reference counts, autorelease pools per thread, live-object accounting, over-release.
#include <thread>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;
using cocoa::testing::live_objects;

using MemoryTest = CocoaTest;

// Returns an object with a retain count of 1 that the caller owns. Each call has to be paired with
// a release or an autorelease, or the live count stays raised.
id new_object() {
  return cocoa::send<id>(cls("NSObject"), sel("new"));
}
NSUInteger retain_count(id o) {
  return cocoa::send<NSUInteger>(o, sel("retainCount"));
}

TEST_F(MemoryTest, RetainReleaseAndAutoreleaseBalance) {
  // Later counts are compared with this starting value, so NSObject instances that are already
  // alive do not matter.
  const long before = live_objects("NSObject");
  id o = new_object();
  EXPECT_EQ(live_objects("NSObject"), before + 1);
  EXPECT_EQ(retain_count(o), 1u);
  EXPECT_EQ(cocoa::send<id>(o, sel("retain")), o);
  EXPECT_EQ(CFGetRetainCount(o), 2);
  // Undoes the retain that was sent as a message. The count goes 1, 2, 1 across both interfaces,
  // which shows that they work on the same count.
  CFRelease(o);
  EXPECT_EQ(retain_count(o), 1u);

  void *pool = objc_autoreleasePoolPush();
  // Hands the test's only reference to the pool, so no release follows; popping the pool is what
  // frees the object.
  EXPECT_EQ(cocoa::send<id>(o, sel("autorelease")), o);
  EXPECT_EQ(live_objects("NSObject"), before + 1) << "alive until its pool is popped";
  objc_autoreleasePoolPop(pool);
  EXPECT_EQ(live_objects("NSObject"), before);
}

TEST_F(MemoryTest, NestedPoolsReleaseOnlyTheirOwnObjects) {
  const long before = live_objects("NSObject");
  void *outer = objc_autoreleasePoolPush();
  objc_autorelease(new_object());
  void *inner = objc_autoreleasePoolPush();
  objc_autorelease(new_object());
  objc_autorelease(new_object());
  EXPECT_EQ(live_objects("NSObject"), before + 3);
  // One object is in the outer pool and two are in the inner one, so this pop takes the count from
  // before + 3 to before + 1.
  objc_autoreleasePoolPop(inner);
  EXPECT_EQ(live_objects("NSObject"), before + 1);

  // Popping an outer pool also pops the pools opened inside it.
  objc_autoreleasePoolPush();
  objc_autorelease(new_object());
  objc_autoreleasePoolPop(outer);
  EXPECT_EQ(live_objects("NSObject"), before);
}

TEST_F(MemoryTest, EachThreadHasItsOwnPools) {
  const long before = live_objects("NSObject");
  objc_autorelease(new_object());  // into this thread's pool (the fixture's)
  // The thread only records its counts here. They are checked after join, which also makes its
  // writes visible to this thread.
  long seenInside = -1, seenAfterPop = -1;
  std::thread([&] {
    void *pool = objc_autoreleasePoolPush();
    objc_autorelease(new_object());
    seenInside = live_objects("NSObject");
    objc_autoreleasePoolPop(pool);
    seenAfterPop = live_objects("NSObject");
  }).join();
  EXPECT_EQ(seenInside, before + 2);
  EXPECT_EQ(seenAfterPop, before + 1) << "the thread's pop released only the thread's object";

  // Pools a thread leaves open are popped when it ends.
  std::thread([] {
    objc_autoreleasePoolPush();
    objc_autorelease(new_object());
  }).join();
  // The one object left is the first one autoreleased in this test, which the fixture's pool still
  // holds.
  EXPECT_EQ(live_objects("NSObject"), before + 1);
}

TEST_F(MemoryTest, NSAutoreleasePoolObjectDrains) {
  const long before = live_objects("NSObject");
  id pool = cocoa::send<id>(cocoa::send<id>(cls("NSAutoreleasePool"), sel("alloc")), sel("init"));
  objc_autorelease(new_object());
  // The class method adds to the current pool, the one just initialised. The pool takes over the
  // reference from new_object, so draining it frees this object too.
  cocoa::send<void>(cls("NSAutoreleasePool"), sel("addObject:"), new_object());
  EXPECT_EQ(live_objects("NSObject"), before + 2);
  // This is an absolute count, not a difference, so no other NSAutoreleasePool object may be alive
  // at this point.
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 1);
  // Draining ends the pool object as well as its contents, so pool must not be released
  // afterwards.
  cocoa::send<void>(pool, sel("drain"));
  EXPECT_EQ(live_objects("NSObject"), before);
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 0);
}

// Releasing an outer pool object ends the pools opened inside it too, with their objects.
TEST_F(MemoryTest, ReleasingAnOuterPoolObjectEndsTheInnerOnes) {
  const long before = live_objects("NSObject");
  auto open = [] {
    return cocoa::send<id>(cocoa::send<id>(cls("NSAutoreleasePool"), sel("alloc")), sel("init"));
  };
  id outer = open();
  objc_autorelease(new_object());
  id middle = open();
  objc_autorelease(new_object());
  // The result is dropped because this third pool is never released directly; it ends with middle.
  open();
  objc_autorelease(new_object());
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 3);
  // Three pools hold one object each. Releasing middle ends it and the pool opened after it,
  // leaving outer and its single object.
  cocoa::send<void>(middle, sel("release"));
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 1);
  EXPECT_EQ(live_objects("NSObject"), before + 1);
  id inner = open();
  objc_autorelease(new_object());
  // Also ends inner, so that pointer must not be sent a message or released after this line.
  cocoa::send<void>(outer, sel("release"));
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 0);
  EXPECT_EQ(live_objects("NSObject"), before);
  (void)inner;
}

// Leaks on purpose, so it runs without the fixture's balance check.
TEST(MemoryNoPool, AutoreleaseWithoutAPoolWarnsAndLeaks) {
  // Both counters are read beforehand because the test checks how much they grow, not their
  // totals.
  const long leaksBefore = cocoa::testing::autoreleased_without_pool();
  const long before = live_objects("NSObject");
  ::testing::internal::CaptureStderr();
  id leaked = nil;
  // A new thread starts with no pool in place. The leaked object outlives the thread, and its
  // address is needed for the expected message.
  std::thread([&] { leaked = objc_autorelease(new_object()); }).join();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(cocoa::testing::autoreleased_without_pool(), leaksBefore + 1);
  EXPECT_EQ(live_objects("NSObject"), before + 1);
  char expected[160];
  snprintf(expected, sizeof expected,
           "Object %p of class NSObject autoreleased with no pool in place - just leaking",
           static_cast<void *>(leaked));
  EXPECT_NE(err.find("MISSING POOLS"), std::string::npos) << err;
  EXPECT_NE(err.find(expected), std::string::npos) << err;
}

TEST_F(MemoryTest, LiveCountsAndBalanceReportByClass) {
  cocoa::testing::Baseline base = cocoa::testing::live_baseline();
  id a = new_object();
  id s = cocoa::send<id>(cocoa::send<id>(cls("NSString"), sel("alloc")), sel("initWithUTF8String:"),
                         "x");
  // The string is counted under its concrete class, not the NSString it was allocated through. The
  // vectors are compared element by element, so the order of the classes matters.
  EXPECT_EQ(cocoa::testing::alive_beyond(base),
            (std::vector<std::string>{"NSObject: +1", "__NSCFString: +1"}));
  objc_release(a);
  objc_release(s);
  // A class whose count is back at its baseline drops out of the list instead of appearing as +0.
  EXPECT_EQ(cocoa::testing::alive_beyond(base), std::vector<std::string>{});
  // Constant strings are never counted.
  const long total = cocoa::testing::live_objects_total();
  (void)CFSTR("a constant made here");
  EXPECT_EQ(cocoa::testing::live_objects_total(), total);
}

// -dealloc that releases self once more: the count is already 0.
void over_releasing_dealloc(id self, SEL) {
  objc_release(self);
}

TEST_F(MemoryTest, OverReleaseStopsTheProcessNamingTheClass) {
  // The statement runs in a child process, so its over-release cannot disturb this process's
  // counts. The pattern is a regular expression matched against the child's stderr, hence the
  // escaped brackets.
  EXPECT_DEATH(
      {
        id o = new_object();
        objc_release(o);
        objc_release(o);
      },
      "-\\[NSObject release\\]: message sent to deallocated instance");
  // Shows that the check covers ordinary messages such as length, not just release.
  EXPECT_DEATH(
      {
        id s = cocoa::send<id>(cocoa::send<id>(cls("NSString"), sel("alloc")),
                               sel("initWithUTF8String:"), "gone");
        objc_release(s);
        (void)cocoa::send<NSUInteger>(s, sel("length"));
      },
      "-\\[__NSCFString length\\]: message sent to deallocated instance");
  // The class is registered in the child only. The object starts with a count of 1; the release
  // here takes it to 0 and runs dealloc, whose own release then finds 0 and stops the process.
  EXPECT_DEATH(
      {
        Class c = objc_allocateClassPair(cls("NSObject"), "OverReleaser", 0);
        class_addMethod(c, sel("dealloc"), reinterpret_cast<IMP>(over_releasing_dealloc),
                        "v16@0:8");
        objc_registerClassPair(c);
        objc_release(cocoa::send<id>(c, sel("new")));
      },
      "-\\[OverReleaser release\\]: over-release of 0x[0-9a-f]+: its retain count is already 0");
}

}  // namespace
