// NSError: domain, code and user info as given, the texts the platform derives from them
// (user info first, then the domain's own knowledge, then the default sentence), description,
// and the constants' values.
#include <cstdio>
#include <string>

#include "cocoa_test.h"

namespace {

using cocoa_test::as_id;
using cocoa_test::cls;
using cocoa_test::sel;
using cocoa_test::str;
using cocoa_test::utf8;

class ErrorsTest : public cocoa_test::CocoaTest {};

// The class constructor hands back an object the caller does not own, so tests using this helper
// never release the result. Passing nil as userInfo is allowed and means no dictionary at all.
id error(id domain, NSInteger code, id userInfo) {
  return cocoa::send<id>(as_id(cls("NSError")), sel("errorWithDomain:code:userInfo:"), domain, code,
                         userInfo);
}
// Callers write key then value, but the selector takes the object first, so the two are swapped in
// the send.
id info(id key, id value) {
  return cocoa::send<id>(as_id(cls("NSDictionary")), sel("dictionaryWithObject:forKey:"), value,
                         key);
}
// A nil result becomes the marker "<nil>", which lets table rows expect a missing text and keeps
// it distinct from an empty string.
std::string text(id error, const char *selector) {
  id s = cocoa::send<id>(error, sel(selector));
  return s == nil ? "<nil>" : utf8(s);
}
TEST_F(ErrorsTest, KeepsDomainCodeAndUserInfo) {
  id userInfo = info(str("k"), str("v"));
  // The braces give the code the type NSInteger; a bare -7 would be an int, narrower than the
  // selector's parameter on 64-bit targets.
  id e = cocoa::send<id>(cocoa::send<id>(as_id(cls("NSError")), sel("alloc")),
                         sel("initWithDomain:code:userInfo:"), str("MyDomain"), NSInteger{-7},
                         userInfo);
  EXPECT_EQ(text(e, "domain"), "MyDomain");
  EXPECT_EQ(cocoa::send<NSInteger>(e, sel("code")), -7);
  // Equality is checked by content, so the test holds whether the error keeps the same dictionary
  // or a copy.
  EXPECT_TRUE(cocoa::send<BOOL>(cocoa::send<id>(e, sel("userInfo")), sel("isEqual:"), userInfo));
  EXPECT_TRUE(cocoa::send<BOOL>(e, sel("isKindOfClass:"), cls("NSError")));
  // Balances the alloc above; the errors made by the helper need no such call.
  objc_release(e);
  EXPECT_EQ(cocoa::send<id>(error(str("D"), 1, nil), sel("userInfo")), nil);
}

// A description in the user info wins outright ("Mine"). Otherwise a failure reason follows the
// default sentence, taken from the user info ("Broken.") or from the domain, as POSIX code 2 gives
// "No such file or directory". With neither, the domain and code go in parentheses, and
// kCFErrorDescriptionKey only extends that part: "(D error 3 - raw)".
TEST_F(ErrorsTest, TextsFollowUserInfoThenDomainThenDefault) {
  struct Row {
    id domain;
    NSInteger code;
    id userInfo;
    const char *description;
    const char *failureReason;
  } rows[] = {
      {str("MyDomain"), 42, nil, "The operation couldn\u2019t be completed. (MyDomain error 42.)",
       "<nil>"},
      {NSCocoaErrorDomain, -999, nil,
       "The operation couldn\u2019t be completed. (Cocoa error -999.)", "<nil>"},
      {NSOSStatusErrorDomain, -43, nil,
       "The operation couldn\u2019t be completed. (OSStatus error -43.)", "<nil>"},
      {NSPOSIXErrorDomain, 2, nil,
       "The operation couldn\u2019t be completed. No such file or directory",
       "No such file or directory"},
      {str("D"), 1, info(NSLocalizedDescriptionKey, str("Mine")), "Mine", "<nil>"},
      {str("D"), 1, info(NSLocalizedFailureReasonErrorKey, str("Broken.")),
       "The operation couldn\u2019t be completed. Broken.", "Broken."},
      {str("D"), 3, info(kCFErrorDescriptionKey, str("raw")),
       "The operation couldn\u2019t be completed. (D error 3 - raw)", "<nil>"},
  };
  for (const Row &r : rows) {
    id e = error(r.domain, r.code, r.userInfo);
    EXPECT_EQ(text(e, "localizedDescription"), r.description) << r.code;
    EXPECT_EQ(text(e, "localizedFailureReason"), r.failureReason) << r.code;
  }
  // The recovery suggestion has no default sentence: it comes from the user info here, and without
  // one the result is nil.
  id e = error(str("D"), 1, info(NSLocalizedRecoverySuggestionErrorKey, str("Retry.")));
  EXPECT_EQ(text(e, "localizedRecoverySuggestion"), "Retry.");
  EXPECT_EQ(text(error(str("D"), 1, nil), "localizedRecoverySuggestion"), "<nil>");
}

TEST_F(ErrorsTest, DescriptionShowsDomainCodeTextAndUserInfo) {
  EXPECT_EQ(text(error(str("MyDomain"), 42, nil), "description"),
            "Error Domain=MyDomain Code=42 \"The operation couldn\u2019t be completed. "
            "(MyDomain error 42.)\"");
  EXPECT_EQ(text(error(str("D"), 1, info(NSLocalizedDescriptionKey, str("Mine"))), "description"),
            "Error Domain=D Code=1 \"Mine\" UserInfo={NSLocalizedDescription=Mine}");
  // A debug description leaves the quoted text at its default and shows up twice: in parentheses
  // after the quotes and again in the UserInfo dump.
  EXPECT_EQ(text(error(str("D"), 1, info(NSDebugDescriptionErrorKey, str("dbg"))), "description"),
            "Error Domain=D Code=1 \"The operation couldn\u2019t be completed. (D error 1.)\" "
            "(dbg) UserInfo={NSDebugDescription=dbg}");
}

// An underlying error prints with its address and its own description in braces.
TEST_F(ErrorsTest, DescriptionShowsAnUnderlyingErrorInBraces) {
  id inner = error(str("Inner"), 2, nil);
  // The dictionary must hold this very object, not a copy, since its pointer is part of the
  // expected text.
  std::string d = text(error(str("Outer"), 1, info(NSUnderlyingErrorKey, inner)), "description");
  char address[32];
  snprintf(address, sizeof address, "%p", static_cast<void *>(inner));
  // The address changes between runs, so the expected text is assembled here. Of the two closing
  // braces, the first ends the inner description and the second ends UserInfo.
  EXPECT_EQ(d, std::string("Error Domain=Outer Code=1 \"The operation couldn\u2019t be completed. "
                           "(Outer error 1.)\" UserInfo={NSUnderlyingError=") +
                   address + " {" + text(inner, "description") + "}}");
}

// Values can't be derived from the constants' names: NSURLErrorKey drops its suffix to give
// "NSURL", while NSStringEncodingErrorKey keeps it.
TEST_F(ErrorsTest, ConstantsHaveThePlatformsValues) {
  struct Row {
    id constant;
    const char *value;
  } rows[] = {
      {NSCocoaErrorDomain, "NSCocoaErrorDomain"},
      {NSPOSIXErrorDomain, "NSPOSIXErrorDomain"},
      {NSOSStatusErrorDomain, "NSOSStatusErrorDomain"},
      {NSMachErrorDomain, "NSMachErrorDomain"},
      {NSUnderlyingErrorKey, "NSUnderlyingError"},
      {NSLocalizedDescriptionKey, "NSLocalizedDescription"},
      {NSLocalizedFailureReasonErrorKey, "NSLocalizedFailureReason"},
      {NSLocalizedRecoverySuggestionErrorKey, "NSLocalizedRecoverySuggestion"},
      {NSLocalizedRecoveryOptionsErrorKey, "NSLocalizedRecoveryOptions"},
      {NSRecoveryAttempterErrorKey, "NSRecoveryAttempter"},
      {NSStringEncodingErrorKey, "NSStringEncodingErrorKey"},
      {NSURLErrorKey, "NSURL"},
      {NSFilePathErrorKey, "NSFilePath"},
  };
  for (const Row &r : rows) EXPECT_EQ(utf8(r.constant), r.value);
}

}  // namespace
