// NewVariantFromNSObject through +[NSDictionary ZVK_NewVariantFromNSObject:], as the other parts
// of the family call it: plain Foundation values become host values, geometry values the value
// classes, other objects wrappers of the class their place in the class chain gives them.
#include <string>

#include "conversion_fixture.h"
#include "xhost/arrays.h"
#include "xhost/memory_block.h"

namespace conversion {
namespace {

int64_t HandleOf(const xhost::Object &wrapper) {
  return wrapper.property<int64_t>("Handle");
}
int64_t Address(id object) {
  return reinterpret_cast<int64_t>(object);
}
// A class made at run time, deriving from superName.
Class MadeClass(const std::string &name, const char *superName) {
  if (Class existing = objc_getClass(name.c_str())) return existing;
  Class cls = objc_allocateClassPair(objc_getClass(superName), name.c_str(), 0);
  objc_registerClassPair(cls);
  return cls;
}
id NewOf(Class cls) {
  return Autoreleased(cocoa::send<id>(cocoa::send<id>(cls, Sel("alloc")), Sel("init")));
}

class CocoaToVariant : public ConversionTest {};

TEST_F(CocoaToVariant, NSDictionaryAnswersTheConverterSelectorsForTheWholeFamily) {
  loadTwin();
  Class dictionary = objc_getClass("NSDictionary");
  struct Service {
    const char *selector;
    const char *encoding;
  };
  const Service services[] = {
      {"ZVK_NSDictionaryRB:", "^{_REALdictionary=}24@0:8@16"},
      {"ZVK_NewNSDictionary:", "@24@0:8^{_REALdictionary=}16"},
      {"ZVK_GetVariantAsNSObject:", "@24@0:8^{REALobjectStruct=}16"},
      {"ZVK_NewVariantFromNSObject:", "^{REALobjectStruct=}24@0:8@16"},
      {"ZVK_CreateVariantArray:ReturnNilOnZeroCount:", "@28@0:8^{_REALarrayObject=}16c24"},
      {"ZVK_FillVariantArray:toArray:", "v32@0:8^{_REALarrayObject=}16@24"},
      {"ZVK_NSNumberToVariant:", "^{REALobjectStruct=}24@0:8@16"},
  };
  for (const Service &service : services) {
    EXPECT_TRUE(cocoa::send<BOOL>(dictionary, Sel("respondsToSelector:"), Sel(service.selector)))
        << service.selector;
    EXPECT_STREQ(method_getTypeEncoding(class_getClassMethod(dictionary, Sel(service.selector))),
                 service.encoding);
  }
}

TEST_F(CocoaToVariant, NilAndNSNullGiveNil) {
  EXPECT_EQ(Describe(Convert(nil)), "nil");
  EXPECT_EQ(Describe(Convert(cocoa::send<id>(objc_getClass("NSNull"), Sel("null")))), "nil");
}

TEST_F(CocoaToVariant, StringsBecomeStringVariants) {
  EXPECT_EQ(Describe(Convert(Str("h\xC3\xA9llo"))), "_VariantString h\xC3\xA9llo");
  xhost::Object empty = Convert(Str(""));
  EXPECT_EQ(Describe(empty), "_VariantString ") << "the host's empty string, boxed";
}

TEST_F(CocoaToVariant, DataBecomesAMemoryBlockOfItsBytesAndEmptyDataNil) {
  id data = cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                            static_cast<const void *>("ab\0cd"), NSUInteger{5});
  xhost::Object block = Convert(data);
  ASSERT_TRUE(block);
  EXPECT_EQ(block.className(), "MemoryBlock");
  EXPECT_EQ(xhost::memoryBlockBytes(block), std::string("ab\0cd", 5));
  EXPECT_EQ(Describe(Convert(cocoa::send<id>(objc_getClass("NSData"), Sel("data")))), "nil");
}

TEST_F(CocoaToVariant, GeometryValuesBecomeNewValueObjectsAndOtherValuesNil) {
  id rect =
      cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithRect:"), NSMakeRect(1, 2, 3, 4));
  xhost::Object first = Convert(rect);
  xhost::Object second = Convert(rect);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.className(), "NSRectZVK");
  EXPECT_NE(first.get(), second.get()) << "a new object for every conversion";
  EXPECT_EQ(first.property<double>("X"), 1);
  EXPECT_EQ(first.property<double>("Height"), 4);

  struct Case {
    id value;
    const char *className;
    const char *field;
    double expected;
  };
  const Case cases[] = {
      {cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithSize:"), NSSize{5, 6}), "NSSizeZVK",
       "Height", 6},
      {cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithPoint:"), NSPoint{7, 8}),
       "NSPointZVK", "X", 7},
      {cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithRange:"), NSMakeRange(9, 10)),
       "NSRangeZVK", "Length", 10},
  };
  for (const Case &c : cases) {
    xhost::Object value = Convert(c.value);
    ASSERT_TRUE(value) << c.className;
    EXPECT_EQ(value.className(), c.className);
    double field = std::string(c.className) == "NSRangeZVK" ? value.property<uint32_t>(c.field)
                                                            : value.property<double>(c.field);
    EXPECT_EQ(field, c.expected) << c.className;
  }

  // Records outside the table, and CMTime when no part answers CMTimeValueZVK.
  int64_t cmtime[3] = {1, 2, 3};
  for (id other : {cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithEdgeInsets:"),
                                   NSEdgeInsets{1, 2, 3, 4}),
                   cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithBytes:objCType:"),
                                   static_cast<const void *>(cmtime), "{?=qiIq}")})
    EXPECT_EQ(Describe(Convert(other)), "nil");
}

TEST_F(CocoaToVariant, ArraysBecomeObjectArraysOfTheirConvertedElements) {
  id elements[] = {Str("a"), NumberOf<int>("i", 2),
                   cocoa::send<id>(objc_getClass("NSNull"), Sel("null"))};
  id array = cocoa::send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"),
                             static_cast<id *>(elements), NSUInteger{3});
  xhost::Array converted = xhost::Array::adopt(Convert(array).release());
  ASSERT_EQ(converted.count(), 3);
  EXPECT_EQ(Describe(converted.at<xhost::Object>(0)), "_VariantString a");
  EXPECT_EQ(Describe(converted.at<xhost::Object>(1)), "_VariantInt64 2");
  EXPECT_EQ(Describe(converted.at<xhost::Object>(2)), "nil") << "NSNull arrives as nil";
  xhost::Array empty = xhost::Array::adopt(
      Convert(cocoa::send<id>(objc_getClass("NSArray"), Sel("array"))).release());
  EXPECT_EQ(empty.ubound(), -1) << "an empty host array, not nil";
}

TEST_F(CocoaToVariant, SetsBecomeObjectArraysInTheOrderOfAllObjects) {
  id elements[] = {Str("x"), Str("y")};
  id set = cocoa::send<id>(objc_getClass("NSSet"), Sel("setWithObjects:count:"),
                           static_cast<const id *>(elements), NSUInteger{2});
  id all = cocoa::send<id>(set, Sel("allObjects"));
  xhost::Array converted = xhost::Array::adopt(Convert(set).release());
  ASSERT_EQ(converted.count(), 2);
  for (int64_t i = 0; i < 2; ++i) {
    id expected = cocoa::send<id>(all, Sel("objectAtIndex:"), static_cast<NSUInteger>(i));
    EXPECT_EQ(
        Describe(converted.at<xhost::Object>(i)),
        std::string("_VariantString ") + cocoa::send<const char *>(expected, Sel("UTF8String")));
  }
}

// The class chain: the first class of the chain the object is of picks the wrapper.
TEST_F(CocoaToVariant, TheClassChainPicksTheWrapperClass) {
  struct Case {
    const char *cocoaClass;
    const char *wrapperClass;
  };
  const Case cases[] = {
      {"NSTextField", "NSTextFieldZVK"},
      {"NSSecureTextField", "NSTextFieldZVK"},  // matches the earlier NSTextField row
      {"NSSearchField", "NSTextFieldZVK"},
      {"NSColor", "NSColorZVK"},
      {"NSImage", "NSImageZVK"},
      {"NSFont", "NSFontZVK"},
      {"NSDirectoryEnumerator", "NSEnumeratorZVK"},  // matches NSEnumerator
      {"NSComparisonPredicate", "NSPredicateZVK"},
      {"NSTableView", "NSTableViewZVK"},  // the NSView row walks from the object's own class
      {"NSClipView", "nil"},              // its fixed row's host class is unknown here
      {"NSBox", "nil"},
      {"NSScrollView", "NSViewZVK"},
      {"NSWindow", "NSWindowZVK"},  // generic
      {"NSPanel", "NSWindowZVK"},
  };
  for (const Case &c : cases) {
    id object = New(c.cocoaClass);
    ASSERT_NE(object, nil) << c.cocoaClass;
    xhost::Object wrapper = Convert(object);
    EXPECT_EQ(wrapper ? wrapper.className() : "nil", c.wrapperClass) << c.cocoaClass;
    if (wrapper) {
      EXPECT_EQ(HandleOf(wrapper), Address(object)) << c.cocoaClass;
    }
  }
}

TEST_F(CocoaToVariant, ARegisteredWrapperComesBackAsItselfWithOneMoreReference) {
  id field = New("NSSecureTextField");
  xhost::Object first = Convert(field);
  ASSERT_TRUE(first);
  xhost::Object second = Convert(field);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(cocoa::send<NSUInteger>(field, Sel("retainCount")), NSUInteger{2})
      << "the pool's and the one wrapper's";

  // Whatever the object is: a string registered by another part comes back as its wrapper.
  id text = Str("registered");
  xhost::Object wrapper = host().newObject("NSViewZVK");
  wrapperpart::HandleOf(wrapper.get()) = objc_retain(text);
  auto registry = cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                                      Sel("GetInstancesDictionaryZVK"));
  CFDictionarySetValue(registry, text, wrapper.get());
  EXPECT_EQ(Convert(text).get(), wrapper.get());
}

TEST_F(CocoaToVariant, TheObjectWrapperGivesBackTheHostObjectItCarries) {
  xhost::Object carried = host().newObject("RuntimeException");
  id wrapper = cocoa::send<id>(objc_getClass("ZVKREALobjectWrapper"), Sel("wrap:"), carried.get());
  EXPECT_EQ(Convert(wrapper).get(), carried.get());
}

TEST_F(CocoaToVariant, ObjectsOfClassesInNoListGiveNilWhenTheHostKnowsNoAncestor) {
  Class plain = MadeClass("QuillPlainObject", "NSObject");
  EXPECT_EQ(Describe(Convert(NewOf(plain))), "nil");
}

// The generic factory names the host class "<class>ZVK" in 199 bytes: a class name of 196
// characters or more is cut, the cut name is unknown, and the walk goes on to the superclass.
class LongClassNames : public ConversionTest {
  std::vector<wrapperpart::ClassSpec> classes() override {
    auto classes = ConversionTest::classes();
    classes.push_back({std::string(195, 'A') + "ZVK"});
    classes.push_back({std::string(196, 'B') + "ZVK"});
    return classes;
  }
};

TEST_F(LongClassNames, NamesOf196CharactersAreCutAndTheWalkMovesOn) {
  xhost::Object fits = Convert(NewOf(MadeClass(std::string(195, 'A'), "NSWindow")));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits.className(), std::string(195, 'A') + "ZVK");
  xhost::Object cut = Convert(NewOf(MadeClass(std::string(196, 'B'), "NSWindow")));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut.className(), "NSWindowZVK");
}

// When the host knows a class named after NSObject itself, every object of the hierarchy gets a
// wrapper from the generic factory.
class WithNSObjectWrapper : public ConversionTest {
  std::vector<wrapperpart::ClassSpec> classes() override {
    auto classes = ConversionTest::classes();
    classes.push_back({"NSObjectZVK"});
    return classes;
  }
};

TEST_F(WithNSObjectWrapper, TheGenericFactoryTakesEveryOtherObject) {
  xhost::Object wrapper = Convert(NewOf(MadeClass("QuillPlainObject", "NSObject")));
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper.className(), "NSObjectZVK");
}

// A system without AppKit: no row of the chain that names an AppKit class matches, and an
// object of such a class (made while the switch was on) reaches the generic factory, whose walk
// goes by the object's own classes.
class WithoutAppKit : public ConversionTest {
  void configure(xhost::Config &) override {
    cocoa::testing::set_framework_enabled("AppKit", false);
  }
  void TearDown() override {
    ConversionTest::TearDown();
    cocoa::testing::set_framework_enabled("AppKit", true);
  }
};

TEST_F(WithoutAppKit, ClassesTheSystemLacksNeverMatch) {
  cocoa::testing::set_framework_enabled("AppKit", true);
  id clipView = New("NSClipView");  // with AppKit: its own fixed row, whose class is unknown here
  cocoa::testing::set_framework_enabled("AppKit", false);
  xhost::Object wrapper = Convert(clipView);
  EXPECT_EQ(wrapper ? wrapper.className() : "nil", "NSViewZVK");
}

// Another part answers CMTimeValueZVK for the values it knows: its answer is the result.
REALobject AnsweredCMTime(id, SEL) {
  return xhost::Host::get().newObject("RuntimeException").release();
}

TEST_F(CocoaToVariant, ACMTimeValueIsWhatThePartThatKnowsItAnswers) {
  int64_t cmtime[3] = {1, 2, 3};
  id value = cocoa::send<id>(objc_getClass("NSValue"), Sel("valueWithBytes:objCType:"),
                             static_cast<const void *>(cmtime), "{?=qiIq}");
  class_addMethod(objc_getClass("NSValue"), Sel("CMTimeValueZVK"),
                  reinterpret_cast<IMP>(&AnsweredCMTime), "^{REALobjectStruct=}16@0:8");
  xhost::Object answer = Convert(value);
  EXPECT_EQ(answer ? answer.className() : "nil", "RuntimeException");
}

// Before the plugin's Cocoa start-up has run, it is not attached to the registry: each
// conversion makes a wrapper of its own and records nothing.
class BeforeStartUp : public ConversionTest {
  void warmUp() override {
    wrapperpart::Load(host(), classes());
    // The registry exists (another part asked for it), but this part has not attached to it.
    cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                        Sel("GetInstancesDictionaryZVK"));
    void *pool = objc_autoreleasePoolPush();
    Convert(DateAt(0));
    objc_autoreleasePoolPop(pool);
  }
};

TEST_F(BeforeStartUp, EachConversionMakesItsOwnWrapper) {
  id color = New("NSColor");
  xhost::Object first = Convert(color);
  xhost::Object second = Convert(color);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
}

class HostWithoutObjects : public ConversionTest {
  void configure(xhost::Config &config) override { config.withheldEntries = {"StringToVariant"}; }
};

TEST_F(HostWithoutObjects, AHostThatCannotBoxStringsGivesNil) {
  EXPECT_EQ(Describe(Convert(Str("text"))), "nil");
}

}  // namespace
}  // namespace conversion
