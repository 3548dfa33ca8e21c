// The host class "MemoryBlock": bytes and size through the entry points, the class by name, and
// objects that are no block.
#include "host_fixture.h"
#include "xhost/memory_block.h"

namespace hosttest {
namespace {

using MemoryBlockTest = HostTest;

TEST_F(MemoryBlockTest, PointerAndSizeReachTheBlocksOwnBytes) {
  // The length is given because the literal holds a NUL; without it the string would end after
  // "ab".
  xhost::Object block = xhost::newMemoryBlock(std::string("ab\0c", 4));
  EXPECT_EQ(block.className(), "MemoryBlock");
  EXPECT_EQ(api.REALMemoryBlockGetSize(block.get()), 4);
  auto *p = static_cast<char *>(api.REALMemoryBlockGetPtr(block.get()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 4), std::string("ab\0c", 4));
  // Written through the raw pointer and read back through memoryBlockBytes, which shows the change
  // because both use the same storage.
  p[3] = 'd';
  EXPECT_EQ(xhost::memoryBlockBytes(block), std::string("ab\0d", 4))
      << "the pointer is the block's storage, not a copy";
  EXPECT_EQ(api.REALMemoryBlockGetPtr(block.get()), p) << "the same storage each time";
}

TEST_F(MemoryBlockTest, NewInstanceMakesAnEmptyBlockOfTheHostClass) {
  REALobject raw = api.REALnewInstance("memoryblock");
  ASSERT_NE(raw, nullptr);
  xhost::Object block = xhost::Object::adopt(raw);
  EXPECT_EQ(api.REALMemoryBlockGetSize(block.get()), 0);
  // An empty block has size 0 but a pointer that is not null, so null remains the sign of an
  // object that is no block.
  EXPECT_NE(api.REALMemoryBlockGetPtr(block.get()), nullptr) << "an empty block has a pointer";
  REALclassRef ref = api.REALGetClassRef("MemoryBlock");
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(api.REALObjectIsA(block.get(), ref));
  xhost::Object other = host().newObject("RuntimeException");
  EXPECT_FALSE(api.REALObjectIsA(other.get(), ref));
}

TEST_F(MemoryBlockTest, ObjectsThatAreNoBlockHaveNoBytes) {
  xhost::Object o = host().newObject("RuntimeException");
  // The entry points answer null and 0 for a foreign or null object, while the test helper
  // memoryBlockBytes throws a CallError, so a mistake in a test is not taken for an empty block.
  EXPECT_EQ(api.REALMemoryBlockGetPtr(o.get()), nullptr);
  EXPECT_EQ(api.REALMemoryBlockGetSize(o.get()), 0);
  EXPECT_EQ(api.REALMemoryBlockGetPtr(nullptr), nullptr);
  EXPECT_EQ(api.REALMemoryBlockGetSize(nullptr), 0);
  EXPECT_THROW(xhost::memoryBlockBytes(o), xhost::CallError);
  EXPECT_THROW(xhost::memoryBlockBytes(xhost::Object()), xhost::CallError);
}

TEST_F(MemoryBlockTest, ALeakedBlockShowsInTheBalanceAndADeadOneStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  xhost::Object block = xhost::newMemoryBlock("xyz");
  REALobject raw = block.get();
  // Raises the count to 2, so the block survives block.reset() with one reference that no handle
  // holds, which the balance then counts as a leak.
  api.REALLockObject(raw);
  block.reset();
  EXPECT_EQ(host().balance().text(), "1 MemoryBlock");
  // Releases the last reference. The balance is clean again, and raw is now a dead block that the
  // size call must refuse by name.
  api.REALUnlockObject(raw);
  EXPECT_TRUE(host().balance().clean());
  EXPECT_DEATH(api.REALMemoryBlockGetSize(raw), "REALMemoryBlockGetSize of a dead MemoryBlock");
}

}  // namespace
}  // namespace hosttest
