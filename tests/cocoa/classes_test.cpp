// Classes: lookup by name, superclass chains, class tests, classes and methods made at run time.
#include <cstring>
#include <string>
#include <vector>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

using ClassesTest = CocoaTest;

// Checks how the runtime finds classes and methods, first by reading its tables and then by
// changing them. chain_of follows superclass links until the root's nil, so its list starts with
// the class itself and is empty for nil. Other tests compare metaclasses, membership and method
// lookup, then register a new class, add and replace methods on existing ones, and switch
// frameworks off. Added classes and methods are not taken away again, so their names must stay
// unused elsewhere, whereas a framework switched off is switched on again before the test ends.
std::vector<std::string> chain_of(Class c) {
  std::vector<std::string> names;
  for (; c != nil; c = class_getSuperclass(c)) names.push_back(class_getName(c));
  return names;
}

TEST_F(ClassesTest, SuperclassChainsEndAtTheRoot) {
  struct Row {
    const char *cls;
    std::vector<std::string> chain;
  };
  const Row rows[] = {
      {"NSObject", {"NSObject"}},
      {"__NSCFConstantString",
       {"__NSCFConstantString", "__NSCFString", "NSMutableString", "NSString", "NSObject"}},
      {"__NSArrayM", {"__NSArrayM", "NSMutableArray", "NSArray", "NSObject"}},
      {"NSSecureTextField",
       {"NSSecureTextField", "NSTextField", "NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSWindow", {"NSWindow", "NSResponder", "NSObject"}},
      {"NSColorSpace", {"NSColorSpace", "NSObject"}},
  };
  for (const Row &row : rows) {
    ASSERT_NE(cls(row.cls), nil) << row.cls;
    EXPECT_EQ(chain_of(cls(row.cls)), row.chain) << row.cls;
  }
  EXPECT_EQ(cls("NSNoSuchClass"), nil);
  EXPECT_EQ(objc_getMetaClass("NSNoSuchClass"), nil);
}

TEST_F(ClassesTest, MetaclassesMirrorTheChainAndEndInTheRoot) {
  Class meta = objc_getMetaClass("NSView");
  ASSERT_NE(meta, nil);
  // A metaclass carries the same name as its class, so the name alone can't tell them apart.
  EXPECT_TRUE(class_isMetaClass(meta));
  EXPECT_STREQ(class_getName(meta), "NSView");
  EXPECT_EQ(object_getClass(as_id(cls("NSView"))), meta);
  EXPECT_EQ(class_getSuperclass(meta), objc_getMetaClass("NSResponder"));
  // The root metaclass's superclass is the root class, so classes answer NSObject's
  // instance methods.
  EXPECT_EQ(class_getSuperclass(objc_getMetaClass("NSObject")), cls("NSObject"));
  // The class message sent to a class answers that class itself, whereas object_getClass above
  // goes one level up to the metaclass.
  EXPECT_EQ(cocoa::send<Class>(cls("NSView"), sel("class")), cls("NSView"));
  EXPECT_EQ(cocoa::send<Class>(cls("NSView"), sel("superclass")), cls("NSResponder"));
}

TEST_F(ClassesTest, ClassTestsOnInstancesAndClasses) {
  id s = str("x");
  struct Row {
    id object;
    const char *cls;
    BOOL kind, member;
  };
  // s is an instance of __NSCFString. Its superclasses count for isKindOfClass: but not for
  // isMemberOfClass:, and __NSCFConstantString, which is a subclass, counts for neither.
  const Row rows[] = {
      {s, "__NSCFString", YES, YES},
      {s, "NSString", YES, NO},
      {s, "NSObject", YES, NO},
      {s, "NSArray", NO, NO},
      {s, "__NSCFConstantString", NO, NO},
      {as_id(cls("NSSecureTextField")), "NSObject", YES, NO},  // a class is an NSObject
  };
  for (const Row &row : rows) {
    EXPECT_EQ(cocoa::send<BOOL>(row.object, sel("isKindOfClass:"), cls(row.cls)), row.kind)
        << object_getClassName(row.object) << " isKindOfClass: " << row.cls;
    EXPECT_EQ(cocoa::send<BOOL>(row.object, sel("isMemberOfClass:"), cls(row.cls)), row.member)
        << object_getClassName(row.object) << " isMemberOfClass: " << row.cls;
  }
  id className = cocoa::send<id>(s, sel("className"));
  EXPECT_EQ(utf8(className), "__NSCFString");
  EXPECT_STREQ(object_getClassName(s), "__NSCFString");
  EXPECT_STREQ(object_getClassName(nil), "nil");
}

TEST_F(ClassesTest, RespondsToSelectorOnBothSides) {
  id s = str("x");
  EXPECT_TRUE(cocoa::send<BOOL>(s, sel("respondsToSelector:"), sel("length")));
  EXPECT_FALSE(cocoa::send<BOOL>(s, sel("respondsToSelector:"), sel("stringWithUTF8String:")));
  EXPECT_TRUE(
      cocoa::send<BOOL>(cls("NSString"), sel("respondsToSelector:"), sel("stringWithUTF8String:")));
  // respondsToSelector: sent to a class looks at its class methods, so length is refused here;
  // instancesRespondToSelector: asks about the instance methods.
  EXPECT_FALSE(cocoa::send<BOOL>(cls("NSString"), sel("respondsToSelector:"), sel("length")));
  EXPECT_TRUE(
      cocoa::send<BOOL>(cls("NSString"), sel("instancesRespondToSelector:"), sel("length")));
  EXPECT_TRUE(class_respondsToSelector(objc_getMetaClass("NSException"), sel("raise:format:")));
  // Class methods live on the metaclass, so the class itself, asked about its instance methods,
  // says no.
  EXPECT_FALSE(class_respondsToSelector(cls("NSException"), sel("raise:format:")));
}

// A wrapper class as the plugin makes one: an ivar, an -init and a -dealloc that call super.
struct Holder {
  // Bytes from the start of an object to its ivar. It stays 0 until the test reads the real offset
  // after registration; with 0, value would address the object's header.
  static ptrdiff_t offset;
  static int deallocs;
  static id &value(id self) {
    return *reinterpret_cast<id *>(reinterpret_cast<char *>(self) + offset);
  }
  static id initWith(id self, SEL, id v) {
    // Names the class that implements the method, so the search starts above it. With the class of
    // self instead, a subclass instance would find this method again and never get out.
    self = cocoa::send_super<id>(self, cls("TestHolder"), sel("init"));
    // The holder owns its value, hence the retain, which dealloc balances. init may answer nil,
    // and then there is no slot to write to.
    if (self != nil) value(self) = objc_retain(v);
    return self;
  }
  static id get(id self, SEL) { return value(self); }
  static void dealloc(id self, SEL) {
    // Must come before super's dealloc, which frees the memory the ivar lies in.
    objc_release(value(self));
    ++deallocs;
    cocoa::send_super<void>(self, cls("TestHolder"), sel("dealloc"));
  }
};
ptrdiff_t Holder::offset = 0;
int Holder::deallocs = 0;

TEST_F(ClassesTest, ClassMadeAtRunTimeWithAnIvarAndMethods) {
  Class c = objc_allocateClassPair(cls("NSObject"), "TestHolder", 0);
  ASSERT_NE(c, nil);
  EXPECT_EQ(objc_allocateClassPair(cls("NSObject"), "TestHolder", 0), nil) << "name taken";
  // The alignment is given as a power of two: 3 means 1 << 3 = 8 bytes, which the offset check
  // below confirms. Ivars can be added only between allocation and registration, since the
  // instance layout is fixed afterwards.
  ASSERT_TRUE(class_addIvar(c, "o", sizeof(id), 3, "@"));
  EXPECT_FALSE(class_addIvar(c, "o", sizeof(id), 3, "@")) << "second ivar of one name";
  class_addMethod(c, sel("initWithValue:"), reinterpret_cast<IMP>(Holder::initWith), "@24@0:8@16");
  class_addMethod(c, sel("value"), reinterpret_cast<IMP>(Holder::get), "@16@0:8");
  class_addMethod(c, sel("dealloc"), reinterpret_cast<IMP>(Holder::dealloc), "v16@0:8");
  EXPECT_EQ(cls("TestHolder"), nil) << "visible before registration";
  objc_registerClassPair(c);
  EXPECT_EQ(cls("TestHolder"), c);
  EXPECT_FALSE(class_addIvar(c, "late", 8, 3, "q")) << "ivar added after registration";

  Ivar ivar = class_getInstanceVariable(c, "o");
  ASSERT_NE(ivar, nullptr);
  EXPECT_STREQ(ivar_getName(ivar), "o");
  // Must be set before the first instance is initialised, because initWith, get and dealloc all
  // find the ivar through it.
  Holder::offset = ivar_getOffset(ivar);
  EXPECT_GE(static_cast<size_t>(Holder::offset), sizeof(objc_object));
  EXPECT_EQ(Holder::offset % 8, 0);
  // The slot must fit inside the instance: with an offset of 8 and an 8-byte id, that takes at
  // least 16 bytes.
  EXPECT_GE(class_getInstanceSize(c), static_cast<size_t>(Holder::offset) + sizeof(id));

  id payload = str("payload");
  id h = cocoa::send<id>(cocoa::send<id>(c, sel("alloc")), sel("initWithValue:"), payload);
  EXPECT_EQ(cocoa::send<id>(h, sel("value")), payload);
  EXPECT_EQ(cocoa::testing::live_objects("TestHolder"), 1);
  EXPECT_EQ(cocoa::send<BOOL>(h, sel("isKindOfClass:"), cls("NSObject")), YES);
  Holder::deallocs = 0;
  objc_release(h);
  EXPECT_EQ(Holder::deallocs, 1);
  EXPECT_EQ(cocoa::testing::live_objects("TestHolder"), 0);
}

const char *first(id, SEL) {
  return "first";
}
const char *second(id, SEL) {
  return "second";
}

TEST_F(ClassesTest, FirstLibraryToAddASelectorKeepsIt) {
  Class meta = objc_getMetaClass("NSException");
  SEL s = sel("TestSharedServiceZVK");
  EXPECT_TRUE(class_addMethod(meta, s, reinterpret_cast<IMP>(first), "r*16@0:8"));
  // Adding fails when this very class already has the selector and leaves the first method in
  // place, as the send below shows.
  EXPECT_FALSE(class_addMethod(meta, s, reinterpret_cast<IMP>(second), "r*16@0:8"));
  EXPECT_STREQ(cocoa::send<const char *>(cls("NSException"), s), "first");
  EXPECT_STREQ(method_getTypeEncoding(class_getClassMethod(cls("NSException"), s)), "r*16@0:8");

  // Replacing does overwrite, and answers the implementation that was there before.
  EXPECT_EQ(class_replaceMethod(meta, s, reinterpret_cast<IMP>(second), "r*16@0:8"),
            reinterpret_cast<IMP>(first));
  EXPECT_STREQ(cocoa::send<const char *>(cls("NSException"), s), "second");
  // A subclass may still add its own: the rule is per class.
  EXPECT_TRUE(
      class_addMethod(objc_getMetaClass("NSObject"), s, reinterpret_cast<IMP>(first), "r*16@0:8"));
  // NSException's own method is found before the one on NSObject; NSString has none of its own and
  // inherits NSObject's.
  EXPECT_STREQ(cocoa::send<const char *>(cls("NSException"), s), "second");
  EXPECT_STREQ(cocoa::send<const char *>(cls("NSString"), s), "first");
}

TEST_F(ClassesTest, SelectorsAreInterned) {
  // Built in two pieces so that the text lies at another address than the literal; equal selectors
  // then prove that the content is what counts.
  std::string name = "made";
  name += "AtRunTime:";
  EXPECT_EQ(sel_registerName(name.c_str()), sel_registerName("madeAtRunTime:"));
  EXPECT_NE(sel_registerName(name.c_str()), sel_registerName("madeAtRunTime"));
  EXPECT_STREQ(sel_getName(sel("madeAtRunTime:")), "madeAtRunTime:");
}

TEST_F(ClassesTest, SwitchingAFrameworkOffHidesItsClasses) {
  // Fetched while the framework is on, since it serves below to show that a class already held
  // stays usable and that a later lookup gives the same pointer.
  Class view = cls("NSView");
  ASSERT_NE(view, nil);
  cocoa::testing::set_framework_enabled("AppKit", false);
  EXPECT_EQ(cls("NSView"), nil);
  EXPECT_EQ(objc_lookUpClass("NSAlert"), nil);
  EXPECT_EQ(objc_getMetaClass("NSColor"), nil);
  EXPECT_NE(cls("NSString"), nil) << "Foundation stays";
  EXPECT_STREQ(class_getName(class_getSuperclass(view)), "NSResponder")
      << "a class already in hand keeps its chain";
  cocoa::testing::set_framework_enabled("AppKit", true);
  EXPECT_EQ(cls("NSView"), view);

  // Frameworks switch one by one.
  ASSERT_NE(cls("QCComposition"), nil);
  cocoa::testing::set_framework_enabled("Quartz", false);
  EXPECT_EQ(cls("QCComposition"), nil);
  EXPECT_EQ(cls("NSView"), view);
  EXPECT_FALSE(cocoa::testing::framework_enabled("Quartz"));
  EXPECT_TRUE(cocoa::testing::framework_enabled("AppKit"));
  cocoa::testing::set_framework_enabled("Quartz", true);
}

}  // namespace
