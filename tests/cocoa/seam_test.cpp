// The plugin's porting seam over the stand-in: the guarded region and the forwarding sends.
#include <stdexcept>
#include <string>

#include "../../src/plugin/seam.h"
#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using SeamTest = CocoaTest;

TEST_F(SeamTest, GuardCatchesCocoaExceptionsOnly) {
  std::string seen;
  bool completed = zvk::guard(
      [] {
        (void)zvk::msg<id>(cocoa::send<id>(cls("NSArray"), sel("array")), sel("objectAtIndex:"),
                           NSUInteger{2});
      },
      [&](id e) {
        // Both texts are copied into a std::string here because the exception object is gone once
        // guard returns.
        seen = utf8(zvk::msg<id>(e, sel("name"))) + ": " + utf8(zvk::msg<id>(e, sel("reason")));
      });
  EXPECT_FALSE(completed);
  EXPECT_EQ(seen,
            "NSRangeException: *** -[__NSArray0 objectAtIndex:]: index 2 beyond bounds for empty "
            "NSArray");
  EXPECT_EQ(cocoa::testing::live_objects("NSException"), 0) << "released when the handling ended";

  int ran = 0;
  EXPECT_TRUE(zvk::guard([&] { ++ran; }, [](id) { ADD_FAILURE() << "nothing was raised"; }));
  EXPECT_EQ(ran, 1);

  EXPECT_THROW(zvk::guard([] { throw std::runtime_error("not Cocoa"); },
                          [](id) { ADD_FAILURE() << "a C++ exception is not a Cocoa one"; }),
               std::runtime_error);
}

TEST_F(SeamTest, SendsForwardToTheTypedSend) {
  id none = nil;
  EXPECT_EQ(zvk::msg<NSUInteger>(none, sel("length")), 0u);
  EXPECT_EQ(zvk::msg<NSUInteger>(str("four"), sel("length")), 4u);
  // The template arguments give the return type and the one fixed parameter; the text and 12L go
  // as variadic arguments, giving n=12.
  id made = zvk::msg_variadic<id, id>(cls("NSString"), sel("stringWithFormat:"), str("%@=%ld"),
                                      str("n"), 12L);
  EXPECT_EQ(utf8(made), "n=12");
  EXPECT_EQ(zvk::msg<Class>(cls("NSString"), sel("class")), cls("NSString"));
}

}  // namespace
