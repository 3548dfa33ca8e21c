// The host class "Delegate": the invoker REALGetDelegateInvoker answers is the function the
// delegate was made with, called with the delegate object first; objects that are no delegate
// have none.
#include "host_fixture.h"
#include "xhost/delegates.h"

namespace hosttest {
namespace {

using DelegatesTest = HostTest;

// A delegate here is made from a plain function address, which can't capture anything, so addTen
// reports the object it was passed through this global.
REALobject gSeen = nullptr;

int64_t addTen(REALobject self, int64_t x) {
  gSeen = self;
  return x + 10;
}
// Takes and returns a double, to show that invokers with a different signature go through the same
// untyped pointer.
double half(REALobject, double x) {
  return x / 2;
}

TEST_F(DelegatesTest, TheInvokerIsTheDelegatesFunctionCalledWithTheDelegateFirst) {
  xhost::Object add = xhost::newDelegate(reinterpret_cast<void *>(&addTen));
  xhost::Object halve = xhost::newDelegate(reinterpret_cast<void *>(&half));
  EXPECT_EQ(add.className(), "Delegate");
  void *invoker = api.REALGetDelegateInvoker(add.get());
  ASSERT_EQ(invoker, reinterpret_cast<void *>(&addTen));
  // Cleared so that the check after the call can't pass on a value left from earlier.
  gSeen = nullptr;
  // The void pointer carries no signature; the caller must cast it back to the function's exact
  // type and pass the delegate itself first.
  EXPECT_EQ(reinterpret_cast<int64_t (*)(REALobject, int64_t)>(invoker)(add.get(), 32), 42);
  EXPECT_EQ(gSeen, add.get());
  void *other = api.REALGetDelegateInvoker(halve.get());
  ASSERT_EQ(other, reinterpret_cast<void *>(&half)) << "each delegate keeps its own invoker";
  EXPECT_EQ(reinterpret_cast<double (*)(REALobject, double)>(other)(halve.get(), 5), 2.5);
  EXPECT_EQ(xhost::delegateInvoker(add), invoker);
  REALclassRef ref = api.REALGetClassRef("Delegate");
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(api.REALObjectIsA(add.get(), ref));
}

TEST_F(DelegatesTest, NilAndObjectsThatAreNoDelegateHaveNoInvoker) {
  xhost::Object o = host().newObject("RuntimeException");
  EXPECT_EQ(api.REALGetDelegateInvoker(o.get()), nullptr);
  EXPECT_EQ(api.REALGetDelegateInvoker(nullptr), nullptr);
  xhost::Object empty = xhost::Object::adopt(api.REALnewInstance("Delegate"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(api.REALGetDelegateInvoker(empty.get()), nullptr) << "made with no routine";
  // For the same objects the entry point answers null, but the host-side helper throws.
  EXPECT_THROW(xhost::delegateInvoker(o), xhost::CallError);
  EXPECT_THROW(xhost::delegateInvoker(xhost::Object()), xhost::CallError);
}

TEST_F(DelegatesTest, AKeptDelegateShowsInTheBalanceAndADeadOneStopsTheRun) {
  // The threadsafe style runs the death test in a freshly started copy of the test program, which
  // avoids forking with threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  xhost::Object d = xhost::newDelegate(reinterpret_cast<void *>(&addTen));
  REALobject raw = d.get();
  // This extra reference keeps the delegate alive through d.reset(), so the balance still counts
  // it until the unlock.
  api.REALLockObject(raw);
  d.reset();
  EXPECT_EQ(host().balance().text(), "1 Delegate");
  api.REALUnlockObject(raw);
  EXPECT_TRUE(host().balance().clean());
  EXPECT_DEATH(api.REALGetDelegateInvoker(raw), "PluginGetDelegateInvoker of a dead Delegate");
}

}  // namespace
}  // namespace hosttest
