// conversion_fixture.h: the plugin in the simulated host beside a part that registers the
// wrapper classes, and small makers of Cocoa values for the conversion tests.
#ifndef TESTS_PLUGIN_CONVERSION_FIXTURE_H
#define TESTS_PLUGIN_CONVERSION_FIXTURE_H

#include <string>
#include <vector>

#include "cocoa/foundation.h"
#include "cocoa/geometry.h"
#include "cocoa/msgsend.h"
#include "plugin_fixture.h"
#include "wrapper_part.h"
#include "xhost/calls.h"
#include "xhost/variant.h"

namespace conversion {

using wrapperpart::Convert;
using wrapperpart::Sel;

// Cocoa values for the length of the test's autorelease pool.
inline id Autoreleased(id owned) {
  return objc_autorelease(owned);
}
// An NSDate of seconds since 1970.
inline id DateAt(double secondsSince1970) {
  return cocoa::send<id>(objc_getClass("NSDate"), Sel("dateWithTimeIntervalSinceReferenceDate:"),
                         secondsSince1970 - 978307200.0);
}
inline id Str(const char *utf8) {
  return cocoa::send<id>(objc_getClass("NSString"), Sel("stringWithUTF8String:"), utf8);
}
inline id New(const char *className) {
  Class cls = objc_getClass(className);
  return Autoreleased(cocoa::send<id>(cocoa::send<id>(cls, Sel("alloc")), Sel("init")));
}
inline id NumberOf(const char *code, const void *bytes, size_t size) {
  return Autoreleased(cocoa::testing::new_number_of_type(code, bytes, size));
}
template <class T>
id NumberOf(const char *code, T value) {
  return NumberOf(code, &value, sizeof value);
}

// What a host value is, for the tables: its class and its text as the host's readers give it.
inline std::string Describe(const xhost::Object &value) {
  if (!value) return "nil";
  return value.className() + " " + xhost::variantText(value);
}

// The conversion inside a call from the host, as plugin functions run it: the exception it left
// pending, as "Class: message", or "" for none.
struct InCall {
  xhost::Object value;
  std::string exception;
};
inline InCall ConvertInCall(id object) {
  InCall result;
  try {
    xhost::detail::CallScope scope;
    result.value = Convert(object);
    scope.raisePending();
  } catch (const xhost::HostException &e) {
    result.exception = e.className() + ": " + e.message();
  }
  return result;
}

class ConversionTest : public PluginTest {
 protected:
  // Attaches the plugin to the registry (the class constructor of NSExceptionZVK runs the Cocoa
  // start-up) and lets it make its calendar, which it keeps for the process.
  void warmUp() override {
    PluginTest::warmUp();
    host().newObject("NSExceptionZVK");
    wrapperpart::Load(host(), classes());
    void *pool = objc_autoreleasePoolPush();
    Convert(cocoa::send<id>(objc_getClass("NSDate"), Sel("date")));
    objc_autoreleasePoolPop(pool);
  }
  virtual std::vector<wrapperpart::ClassSpec> classes() { return wrapperpart::StandardClasses(); }
};

}  // namespace conversion

#endif  // TESTS_PLUGIN_CONVERSION_FIXTURE_H
