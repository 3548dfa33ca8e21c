// exception_support.h: what the tests of the Cocoa exception classes share: small Cocoa functions,
// a fixture whose warm-up runs the plugin's Cocoa start-up, and host records by name.
#ifndef QUILL_TESTS_PLUGIN_EXCEPTION_SUPPORT_H
#define QUILL_TESTS_PLUGIN_EXCEPTION_SUPPORT_H

#include <optional>
#include <string>

#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "plugin_fixture.h"
#include "xhost/calls.h"

namespace exceptiontest {

inline SEL Sel(const char *name) {
  return sel_registerName(name);
}
// An autoreleased NSString.
inline id Str(const char *text) {
  return cocoa::send<id>(objc_getClass("NSString"), Sel("stringWithUTF8String:"), text);
}
inline std::string Utf8(id s) {
  const char *p = cocoa::send<const char *>(s, Sel("UTF8String"));
  return p ? p : "<nil>";
}

// Runs body and answers the Cocoa exception it raised (autoreleased), or nil.
template <class Body>
id CocoaExceptionOf(Body &&body) {
  try {
    body();
  } catch (const objc_thrown_exception &thrown) {
    return objc_autorelease(objc_retain(thrown.exception));
  }
  return nil;
}

// A raised (so with a call stack) NSRangeException, autoreleased.
inline id RaisedRangeException() {
  return CocoaExceptionOf([] {
    id empty = cocoa::send<id>(objc_getClass("NSArray"), Sel("array"));
    cocoa::send<id>(empty, Sel("objectAtIndex:"), NSUInteger{5});
  });
}
inline constexpr const char *kRangeReason =
    "*** -[__NSArray0 objectAtIndex:]: index 5 beyond bounds for empty NSArray";

// A host string property as text; nullopt for nil.
inline std::optional<std::string> Text(const xhost::Object &o, const char *property) {
  xhost::String s = o.property<xhost::String>(property);
  if (!s) return std::nullopt;
  return s.bytes();
}
inline std::string Show(const std::optional<std::string> &s) {
  return s ? "\"" + *s + "\"" : "nil";
}

// The definition record a plugin registered under this class name; nil if none.
inline REALclassDefinition *ClassRecord(const xhost::LoadedPlugin &plugin, const char *name) {
  for (REALclassDefinition *d : plugin.classes)
    if (d->name && std::string(d->name) == name) return d;
  return nullptr;
}

// The plugin's Cocoa start-up (registry, uncaught-exception handler) runs in the warm-up, by
// the first NSExceptionZVK, so that its one-time objects exist before the balance starts.
class ExceptionTest : public PluginTest {
 protected:
  void warmUp() override { host().newObject("NSExceptionZVK"); }
};

}  // namespace exceptiontest

#endif  // QUILL_TESTS_PLUGIN_EXCEPTION_SUPPORT_H
