// cocoa_test.h: the small shared fixture of the run-time tests.
#ifndef QUILL_TESTS_COCOA_COCOA_TEST_H
#define QUILL_TESTS_COCOA_COCOA_TEST_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/seam_abi.h"
#include "cocoa/testing.h"

namespace cocoa_test {

inline SEL sel(const char *name) {
  return sel_registerName(name);
}
inline Class cls(const char *name) {
  return objc_getClass(name);
}
inline id as_id(Class c) {
  return reinterpret_cast<id>(c);
}
// A CF object as the Cocoa object it is.
inline id ns(CFTypeRef cf) {
  return const_cast<id>(static_cast<const objc_object *>(cf));
}

// An autoreleased NSString.
inline id str(const char *utf8) {
  return cocoa::send<id>(cls("NSString"), sel("stringWithUTF8String:"), utf8);
}
inline std::string utf8(id s) {
  const char *p = cocoa::send<const char *>(s, sel("UTF8String"));
  return p == nullptr ? std::string("<nil>") : std::string(p);
}

// An exception's name and reason as text.
inline std::string name_of(id e) {
  return utf8(cocoa::send<id>(e, sel("name")));
}
inline std::string reason_of(id e) {
  return utf8(cocoa::send<id>(e, sel("reason")));
}

// Runs body and answers the exception it raised, kept by the caller's pool; nil if none.
inline id raised_by(const std::function<void()> &body) {
  try {
    body();
  } catch (const objc_thrown_exception &thrown) {
    return objc_autorelease(objc_retain(thrown.exception));
  }
  return nil;
}

// Every test runs inside an autorelease pool and ends by checking that, once the pool is
// popped, no Cocoa object is left alive beyond what was alive when it started.
class CocoaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    baseline_ = cocoa::testing::live_baseline();
    pool_ = objc_autoreleasePoolPush();
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    EXPECT_EQ(cocoa::testing::alive_beyond(baseline_), std::vector<std::string>{})
        << "Cocoa objects left alive (or released once too often) by the test";
  }

 private:
  cocoa::testing::Baseline baseline_;
  void *pool_ = nullptr;
};

}  // namespace cocoa_test

#endif  // QUILL_TESTS_COCOA_COCOA_TEST_H
