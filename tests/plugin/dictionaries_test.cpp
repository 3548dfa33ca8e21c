// NSDictionary to the host's Dictionary: every key and value converted as any Cocoa value is,
// nested dictionaries too, through the host Dictionary's members found by declaration.
#include "cocoa/cfdictionary.h"
#include "conversion_fixture.h"

namespace conversion {
namespace {

// A Cocoa dictionary of these pairs for the length of the test's pool.
id DictionaryOf(std::initializer_list<std::pair<id, id>> pairs) {
  // The type callbacks make the dictionary retain its keys and values, so an inner dictionary
  // lives as long as the outer one. A capacity of 0 sets no limit on the number of pairs.
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Setting a key that is already there replaces its value, so with duplicate keys the last pair
  // wins.
  for (const auto &[key, value] : pairs) CFDictionarySetValue(d, key, value);
  // The create call returned an owned reference. Handing it to the pool balances that, so callers
  // must not release the result.
  return Autoreleased(reinterpret_cast<id>(d));
}

// The host's lookup takes a Variant, so the key is boxed first. The result is text such as
// "_VariantInt64 3", or "nil" when the lookup gives no object.
std::string ValueOf(const xhost::Object &dictionary, const char *key) {
  xhost::Object k = xhost::newVariant(xhost::String(key));
  return Describe(dictionary.call<xhost::Object>("Value(key As Variant) As Variant", k));
}

using Dictionaries = ConversionTest;

TEST_F(Dictionaries, PairsAndNestedDictionariesArriveConverted) {
  // A CFBoolean is also an NSNumber, so this value checks that it arrives as a Boolean and not as
  // the number 1.
  id inner = DictionaryOf(
      {{Str("flag"), reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanTrue))}});
  id outer = DictionaryOf(
      {{Str("name"), Str("Quill")}, {Str("count"), NumberOf<int>("i", 3)}, {Str("inner"), inner}});
  xhost::Object converted = Convert(outer);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted.className(), "Dictionary");
  // Only the outer keys count: name, count and inner make 3, and the nested flag is not among
  // them.
  EXPECT_EQ(converted.property<int64_t>("KeyCount"), 3);
  EXPECT_EQ(ValueOf(converted, "name"), "_VariantString Quill");
  EXPECT_EQ(ValueOf(converted, "count"), "_VariantInt64 3");
  // The lookup is written out here because ValueOf returns only text, and the nested object itself
  // is needed to look up "flag" in it.
  xhost::Object k = xhost::newVariant(xhost::String("inner"));
  xhost::Object nested = converted.call<xhost::Object>("Value(key As Variant) As Variant", k);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested.className(), "Dictionary");
  EXPECT_EQ(ValueOf(nested, "flag"), "_VariantBoolean True");
}

// Unlike empty data, which converts to nil, an empty dictionary still gives an object.
TEST_F(Dictionaries, AnEmptyDictionaryGivesAnEmptyHostDictionary) {
  xhost::Object converted = Convert(DictionaryOf({}));
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted.property<int64_t>("KeyCount"), 0);
}

class DictionariesWithoutSetter : public ConversionTest {
  void configure(xhost::Config &config) override {
    // Only the assigning form of Value is withheld, so the host Dictionary can still be created.
    // The result is therefore an object with no keys, not nil.
    config.withheldMethods = {"Dictionary.Value(key As Variant, Assigns _value As Variant)"};
  }
};

TEST_F(DictionariesWithoutSetter, PairsAreDroppedAndNothingIsLeft) {
  xhost::Object converted = Convert(DictionaryOf({{Str("a"), Str("b")}}));
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted.property<int64_t>("KeyCount"), 0);
}

class DictionariesWithoutDictionaryClass : public ConversionTest {
  void configure(xhost::Config &config) override { config.withheldClasses = {"Dictionary"}; }
};

// With no class to create, there is no object to fill, so the whole result is nil, whatever pairs
// the source holds.
TEST_F(DictionariesWithoutDictionaryClass, GiveNil) {
  EXPECT_EQ(Describe(Convert(DictionaryOf({{Str("a"), Str("b")}}))), "nil");
}

}  // namespace
}  // namespace conversion
