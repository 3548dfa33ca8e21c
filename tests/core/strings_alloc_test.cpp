// strings_alloc_test.cpp: a CF string of up to 99 UTF-16 units becomes a host string without a
// heap allocation in the plugin's code.
//
// How it is counted: malloc, realloc and operator new of this binary count the allocations
// whose call stack first reaches code of this binary (quill_core) rather than libxhost.so or
// libcocoa.so (strings_alloc_counter.h); so the host's allocation of the result string, and what
// the stand-in Core Foundation allocates inside CFStringGetLength and CFStringGetBytes, are not
// counted, while anything the plugin allocates, itself or through the C++ library, is. calloc,
// this binary's own for the allocation-failure tests, is counted by arming it to fail every
// call in the window and reading how many failures were used: a calloc made by anyone there
// would also have made the conversion fail.
#include <string>
#include <vector>

#include "bridge/strings.h"
#include "calloc_failure.h"
#include "strings_alloc_counter.h"
#include "strings_fixture.h"

namespace coretest {
namespace {

constexpr int kArmed = 1 << 20;

struct Counted {
  int64_t allocations;
  int callocs;
};

template <class Body>
Counted Count(Body &&body) {
  FailCallocs(0, kArmed);
  StartCountingAllocations();
  body();
  const int64_t allocations = StopCountingAllocations();
  const int callocs = kArmed - PendingCallocFailures();
  FailCallocs(0, 0);
  return {allocations, callocs};
}

std::u16string Repeat(std::u16string_view piece, size_t times) {
  std::u16string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(StringsTest, ShortStringsMakeNoHeapAllocationInThePlugin) {
  if (!AllocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the allocator";
  Start(2019.0);
  const std::vector<std::u16string> texts = {
      u"a",
      std::u16string(u"ab\0cd", 5),
      Repeat(u"x", 99),
      Repeat(u"\u20ac", 99),
      Repeat(u"\U0001F600", 49) + u"z",
  };
  // The first conversion fills the plugin's host entry slots, through the test's resolver.
  CFHolder warmUp = MakeCF(u"warm");
  xhost::String::adopt(CFString2RBString(warmUp.get()));

  for (const std::u16string &text : texts) {
    SCOPED_TRACE(Hex(text.substr(0, 4)) + ", " + std::to_string(text.size()) + " units");
    CFHolder cf = MakeCF(text);
    REALstring result = nullptr;
    Counted counted = Count([&] { result = CFString2RBString(cf.get()); });
    xhost::String s = xhost::String::adopt(result);
    ASSERT_TRUE(s) << "the conversion failed";
    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted.callocs, 0);
  }
}

// The counter itself: it sees an allocation of this binary, none inside the host or the stand-in
// Core Foundation, and the heap path's buffer.
TEST_F(StringsTest, AllocationCounterSeesThePluginsSideOnly) {
  if (!AllocationCountingAvailable()) GTEST_SKIP() << "the sanitizer owns the allocator";
  Start(2019.0);
  CFHolder warmUp = MakeCF(u"warm");
  xhost::String::adopt(CFString2RBString(warmUp.get()));

  // A direct call of the operator: a compiler may leave out a new-expression whose result is
  // deleted unused, but not this.
  void *mine = nullptr;
  Counted own = Count([&] { mine = ::operator new(sizeof(int)); });
  ::operator delete(mine);
  EXPECT_EQ(own.allocations, 1);

  std::string *text = nullptr;
  Counted throughLibrary =
      Count([&] { text = new std::string(100, 'x'); });  // the buffer comes from libstdc++ code
  delete text;
  EXPECT_EQ(throughLibrary.allocations, 2);

  // Without calloc armed: the stand-in makes its objects with calloc.
  const std::u16string units = Repeat(u"y", 200);
  StartCountingAllocations();
  CFHolder made(CFStringCreateWithCharacters(kCFAllocatorDefault,
                                             reinterpret_cast<const UniChar *>(units.data()), 200));
  EXPECT_EQ(StopCountingAllocations(), 0) << "an allocation inside libcocoa was counted";
  ASSERT_TRUE(made);
  EXPECT_EQ(CFGetRetainCount(made.get()), 1);

  CFHolder longText = MakeCF(Repeat(u"h", 100));
  REALstring none = nullptr;
  Counted heap = Count([&] { none = CFString2RBString(longText.get()); });
  EXPECT_EQ(none, nullptr) << "its calloc was armed to fail";
  EXPECT_EQ(heap.callocs, 1);
}

}  // namespace
}  // namespace coretest
