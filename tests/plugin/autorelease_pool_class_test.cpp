// NSAutoreleasePoolZVK through the loaded plugin: a host object scopes a Cocoa autorelease pool,
// and objects destroyed in any order release each pool once, with what was autoreleased into it.
#include <string>

#include "exception_support.h"

namespace exceptiontest {
namespace {

using cocoa::testing::live_objects;
using PoolClass = ExceptionTest;

id NewObject() {
  return cocoa::send<id>(cocoa::send<id>(objc_getClass("NSObject"), Sel("alloc")), Sel("init"));
}
xhost::Object OpenPool() {
  return xhost::Host::get().newObject("NSAutoreleasePoolZVK", "Constructor");
}

TEST_F(PoolClass, ReleasesWhatWasAutoreleasedWhenDestroyedNotEarlier) {
  const long before = live_objects("NSObject");
  {
    xhost::Object pool = OpenPool();
    EXPECT_EQ(live_objects("NSAutoreleasePool"), 1);
    objc_autorelease(NewObject());
    EXPECT_EQ(live_objects("NSObject"), before + 1);
  }
  EXPECT_EQ(live_objects("NSObject"), before);
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 0);
}

// Destroying an object that never ran Constructor sends nothing to Cocoa.
TEST_F(PoolClass, AnObjectWithoutConstructorHasNoPool) {
  {
    xhost::Object empty = host().newObject("NSAutoreleasePoolZVK");
    EXPECT_EQ(empty.property<int64_t>("Handle"), 0);
  }
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 0);
}

TEST_F(PoolClass, ASecondConstructorRaisesAndKeepsTheFirstPool) {
  xhost::Object pool = OpenPool();
  int64_t first = pool.property<int64_t>("Handle");
  try {
    pool.call<void>("Constructor");
    ADD_FAILURE() << "nothing raised";
  } catch (const xhost::HostException &raised) {
    EXPECT_EQ(raised.className(), "UnsupportedOperationException");
    EXPECT_EQ(raised.message(), "Constructor called too often. Object is already initialized.");
  }
  EXPECT_EQ(pool.property<int64_t>("Handle"), first);
  EXPECT_EQ(live_objects("NSAutoreleasePool"), 1);
}

// Pools nest: destroying an outer object releases the inner pools with it; the inner objects,
// destroyed later, send nothing more. Each order of destruction ends every pool exactly once.
TEST_F(PoolClass, ObjectsDestroyedInAnyOrderEndEachPoolOnce) {
  struct Row {
    const char *what;
    int order[3];         // which object is destroyed first, second, third (0 outermost)
    long poolsLeft[3];    // pools open after each destruction
    long objectsLeft[3];  // autoreleased objects alive after each destruction
  } rows[] = {
      {"innermost first", {2, 1, 0}, {2, 1, 0}, {2, 1, 0}},
      {"outermost first", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
      {"middle first", {1, 2, 0}, {1, 1, 0}, {1, 1, 0}},
  };
  for (const Row &row : rows) {
    const long before = live_objects("NSObject");
    xhost::Object pools[3];
    for (xhost::Object &pool : pools) {
      pool = OpenPool();
      objc_autorelease(NewObject());
    }
    for (int step = 0; step < 3; ++step) {
      pools[row.order[step]] = xhost::Object();
      EXPECT_EQ(live_objects("NSAutoreleasePool"), row.poolsLeft[step]) << row.what << step;
      EXPECT_EQ(live_objects("NSObject"), before + row.objectsLeft[step]) << row.what << step;
    }
  }
}

}  // namespace
}  // namespace exceptiontest
