// Core Foundation and Core Text objects without a Cocoa class of the lists reach the last step
// of the conversion: a Core Foundation wrapper chosen by their type identifier, made new for each
// conversion, holding its own CFRetain. Bridged CF objects convert as their Cocoa classes do.
#include "conversion_fixture.h"

namespace conversion {
namespace {

id CF(const char *typeName) {
  return Autoreleased(
      reinterpret_cast<id>(const_cast<void *>(cocoa::testing::create_cf_object(typeName))));
}
std::string Outcome(const xhost::Object &value) {
  return value ? value.className() : "nil";
}

using CFObjects = ConversionTest;

TEST_F(CFObjects, TheTypeIdentifierPicksTheWrapperClass) {
  struct Case {
    const char *type;
    const char *expected;
  };
  const Case cases[] = {
      {"CFUUID", "CFUUIDZVK"},
      {"CTRunDelegate", "CFObjectZVK"},  // the host has no CTRunDelegateZVK here
      {"CFBundle", "CFObjectZVK"},
      {"CFOtherType", "CFObjectZVK"},
      {"CFTypeID1", "nil"},
      {"CFBag", "nil"},  // the host's CFBagZVK carries no marker: no CF wrapper class
      {"CFNull", "nil"},
      // Bridged objects convert as their Cocoa classes.
      {"CFString", "_VariantString"},
      {"CFData", "MemoryBlock"},
      {"CFNumber", "_VariantInt64"},
      {"CFBoolean", "_VariantBoolean"},
      {"CFURL", "_VariantString"},
      {"CTFont", "NSFontZVK"},  // a CTFont is an NSFont
  };
  for (const Case &c : cases) {
    id object = CF(c.type);
    ASSERT_NE(object, nil) << c.type;
    EXPECT_EQ(Outcome(Convert(object)), c.expected) << c.type;
  }
}

TEST_F(CFObjects, EachConversionMakesANewWrapperWithItsOwnRetain) {
  id uuid = CF("CFUUID");
  CFIndex before = CFGetRetainCount(uuid);
  xhost::Object first = Convert(uuid);
  xhost::Object second = Convert(uuid);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first.property<int64_t>("Handle"), reinterpret_cast<int64_t>(uuid));
  EXPECT_EQ(CFGetRetainCount(uuid), before + 2);
  first.reset();
  EXPECT_EQ(CFGetRetainCount(uuid), before + 1) << "the wrapper's destructor gives its retain back";
}

// An object whose _cfTypeID raises: the exception is logged, the answer is nil, and nothing
// reaches the host.
id RaisingTypeID(id, SEL) {
  id exception =
      cocoa::send<id>(objc_getClass("NSException"), Sel("exceptionWithName:reason:userInfo:"),
                      Str("TypeIDError"), Str("no type id today"), static_cast<id>(nullptr));
  objc_exception_throw(exception);
}

TEST_F(CFObjects, ACocoaExceptionWhileDetectingTheTypeIsLoggedAndGivesNil) {
  Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "QuillRaisingTypeID", 0);
  class_addMethod(cls, Sel("_cfTypeID"), reinterpret_cast<IMP>(&RaisingTypeID), "Q16@0:8");
  objc_registerClassPair(cls);
  id object = Autoreleased(cocoa::send<id>(cocoa::send<id>(cls, Sel("alloc")), Sel("init")));
  InCall result = ConvertInCall(object);
  EXPECT_FALSE(result.value);
  EXPECT_EQ(result.exception, "");
  EXPECT_TRUE(logged("Got NSException on detecting CFType in ZVK Plugin:"));
}

class CFObjectsWithoutBaseClass : public ConversionTest {
  std::vector<wrapperpart::ClassSpec> classes() override {
    return {{"CFUUIDZVK", wrapperpart::Kind::CF}};
  }
};

TEST_F(CFObjectsWithoutBaseClass, ATypeWithoutItsClassGivesNilWhenTheHostLacksCFObjectZVK) {
  EXPECT_EQ(Outcome(Convert(CF("CFUUID"))), "CFUUIDZVK");
  EXPECT_EQ(Outcome(Convert(CF("CTRunDelegate"))), "nil");
}

}  // namespace
}  // namespace conversion
