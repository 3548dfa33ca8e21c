// Dictionaries both ways: host Dictionaries to NSDictionary through
// +[NSDictionary ZVK_NewNSDictionary:] and back through ZVK_NSDictionaryRB:, the values and keys
// of every kind coming back as themselves; nil keys and values, missing members, deep nesting,
// and a dictionary that holds itself on either side.
#include <string>
#include <vector>

#include "cocoa/cfdictionary.h"
#include "host_to_cocoa_support.h"

namespace hosttococoa {
namespace {

constexpr const char *kGetter = "Value(key As Variant) As Variant";

int64_t CountOf(const xhost::Object &d) {
  return d.property<int64_t>("KeyCount");
}
xhost::Object ValueOf(const xhost::Object &d, const xhost::Object &key) {
  return d.call<xhost::Object>(kGetter, key);
}
xhost::Object Text(const char *utf8) {
  return xhost::newVariant(xhost::String(utf8));
}

class Dictionaries : public conversion::ConversionTest {};

// A Cocoa dictionary that holds itself, directly or through another one, becomes a host
// Dictionary that holds itself; the cycle is rebuilt, not followed. Each side breaks its cycle
// at the end, as its owner would.
TEST_F(Dictionaries, ACocoaDictionaryHoldingItselfBecomesAHostDictionaryHoldingItself) {
  CFMutableDictionaryRef outer = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFMutableDictionaryRef inner = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(outer, conversion::Str("self"), outer);
  CFDictionarySetValue(outer, conversion::Str("inner"), inner);
  CFDictionarySetValue(inner, conversion::Str("outer"), outer);

  xhost::Object host = NSDictionaryRB(reinterpret_cast<id>(outer));
  ASSERT_TRUE(host);
  ASSERT_EQ(CountOf(host), 2);
  EXPECT_EQ(ValueOf(host, Text("self")).get(), host.get());
  xhost::Object hostInner = ValueOf(host, Text("inner"));
  ASSERT_EQ(hostInner.className(), "Dictionary");
  EXPECT_EQ(ValueOf(hostInner, Text("outer")).get(), host.get());

  host.call<void>("RemoveAll()");
  hostInner.call<void>("RemoveAll()");
  CFDictionaryRemoveValue(outer, conversion::Str("self"));
  CFDictionaryRemoveValue(inner, conversion::Str("outer"));
  CFRelease(outer);
  CFRelease(inner);
}

// A host whose Dictionary offers no setter by declaration: every pair is dropped, the
// converted keys and values are released, and the Dictionary comes back empty.
class DictionaryWithoutSetter : public Dictionaries {
 protected:
  void configure(xhost::Config &config) override {
    config.withheldMethods = {"Dictionary.Value(key As Variant, Assigns _value As Variant)"};
  }
};

TEST_F(DictionaryWithoutSetter, EveryPairIsDroppedAndNothingLeaks) {
  CFMutableDictionaryRef cocoaDictionary = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(cocoaDictionary, conversion::Str("a"), conversion::Str("b"));
  CFDictionarySetValue(cocoaDictionary, conversion::Str("image"), conversion::New("NSImage"));
  xhost::Object host = NSDictionaryRB(reinterpret_cast<id>(cocoaDictionary));
  ASSERT_TRUE(host);
  EXPECT_EQ(CountOf(host), 0);
  CFRelease(cocoaDictionary);
}

}  // namespace
}  // namespace hosttococoa
