// NSAlert without a screen: what runModal writes and answers.
#include <gmock/gmock.h>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;
using ::testing::HasSubstr;

// Drives NSAlert by message sends and checks both the text runModal writes to stderr and the list
// of shown alerts kept behind the test hooks. That list outlives a single test, so SetUp empties
// it first; the tests that need an alert build it with MakeAlert.
class AlertTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    cocoa::testing::clear_shown_alerts();
  }
};

// The variadic arguments are fixed at 42 and "args", so the format "%d %@" gives "42 args", while
// an empty format uses neither.
id MakeAlert(id message, id defaultButton, id alternate, id other, id format) {
  return cocoa::send_variadic<id, id, id, id, id, id>(
      cls("NSAlert"),
      sel("alertWithMessageText:defaultButton:alternateButton:otherButton:"
          "informativeTextWithFormat:"),
      message, defaultButton, alternate, other, format, 42, str("args"));
}

TEST_F(AlertTest, RunModalShowsTheTextsAndAnswersTheDefaultButton) {
  id alert = MakeAlert(str("Two\nlines"), str("OK"), nil, nil, str("%d %@"));
  ASSERT_NE(alert, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(alert, sel("informativeText"))), "42 args");
  testing::internal::CaptureStderr();
  NSInteger answer = cocoa::send<NSInteger>(alert, sel("runModal"));
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, 1);  // the default button's return code
  const std::string expected =
      "*** NSAlert: Two\nlines\n42 args\n*** NSAlert buttons: OK\n*** NSAlert answers: OK";
  // The text on stderr ends with a newline that the recorded entry does not have.
  EXPECT_EQ(written, expected + "\n");
  EXPECT_EQ(cocoa::testing::shown_alerts(), std::vector<std::string>{expected});
}

TEST_F(AlertTest, NilDefaultButtonIsOKAndEmptyInformativeTextIsLeftOut) {
  id alert = MakeAlert(str("Message"), nil, str("Cancel"), str("More"), str(""));
  // Captured only to keep the alert out of the test output; the recorded list is what gets
  // checked.
  testing::internal::CaptureStderr();
  cocoa::send<NSInteger>(alert, sel("runModal"));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(cocoa::testing::shown_alerts().size(), 1u);
  EXPECT_EQ(cocoa::testing::shown_alerts()[0],
            "*** NSAlert: Message\n*** NSAlert buttons: OK, Cancel, More\n"
            "*** NSAlert answers: OK");
}

TEST_F(AlertTest, AnAlertNotRunShowsNothing) {
  MakeAlert(str("Never shown"), nil, nil, nil, str(""));
  EXPECT_TRUE(cocoa::testing::shown_alerts().empty());
}

TEST_F(AlertTest, AppKitSwitchedOffHidesTheClass) {
  cocoa::testing::set_framework_enabled("AppKit", false);
  EXPECT_EQ(objc_getClass("NSAlert"), nil);
  // Switched on again for the tests that follow; the check before it is non-fatal, so this line is
  // reached even when that one fails.
  cocoa::testing::set_framework_enabled("AppKit", true);
  EXPECT_NE(objc_getClass("NSAlert"), nil);
}

}  // namespace
