// Core Foundation and Core Text types: one distinct id per type, objects of every type with the
// platform's classes, _cfTypeID only where the platform answers it, and NSSet.
#include <set>
#include <string>

#include "cocoa/cfdictionary.h"
#include "cocoa/coretext.h"
#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::ns;
using cocoa_test::sel;
using cocoa_test::str;
using cocoa_test::utf8;

// Asks what type an object has through several routes and checks that the answers agree. The main
// test walks a table, makes an object by name for each row, and compares the type's own id
// function with CFGetTypeID and with the _cfTypeID message. The other tests look at the same
// bridge from the Objective-C side, through class membership, method lookup and NSSet. Objects
// from create_cf_object are owned by the test and need CFRelease, while strings and sets are left
// to the fixture's pool.
class CFTypesTest : public cocoa_test::CocoaTest {};

struct TypeRow {
  const char *name;
  CFTypeID (*typeID)();
  const char *className;  // the class of the object create_cf_object makes
};
// In the order of the plugin's Core Foundation type table.
const TypeRow kTypes[] = {
    {"CFNull", CFNullGetTypeID, "NSNull"},
    {"CFURL", CFURLGetTypeID, "NSURL"},
    {"CFDictionary", CFDictionaryGetTypeID, "__NSCFDictionary"},
    {"CFString", CFStringGetTypeID, "__NSCFString"},
    {"CFNumber", CFNumberGetTypeID, "__NSCFNumber"},
    {"CFArray", CFArrayGetTypeID, "__NSSingleObjectArrayI"},
    {"CFBoolean", CFBooleanGetTypeID, "__NSCFBoolean"},
    {"CFData", CFDataGetTypeID, "NSConcreteData"},
    {"CFCharacterSet", CFCharacterSetGetTypeID, "__NSCFCharacterSet"},
    {"CFBundle", CFBundleGetTypeID, "__NSCFType"},
    {"CFSet", CFSetGetTypeID, "__NSSetI"},
    {"CFBag", CFBagGetTypeID, "__NSCFType"},
    {"CFUUID", CFUUIDGetTypeID, "__NSCFType"},
    {"CFTimeZone", CFTimeZoneGetTypeID, "__NSTimeZone"},
    {"CFDate", CFDateGetTypeID, "__NSDate"},
    {"CFAttributedString", CFAttributedStringGetTypeID, "__NSCFAttributedString"},
    {"CFError", CFErrorGetTypeID, "__NSCFError"},
    {"CTFont", CTFontGetTypeID, "NSCTFont"},
    {"CTFontCollection", CTFontCollectionGetTypeID, "__NSCFType"},
    {"CTFrame", CTFrameGetTypeID, "__NSCFType"},
    {"CTFramesetter", CTFramesetterGetTypeID, "__NSCFType"},
    {"CTGlyphInfo", CTGlyphInfoGetTypeID, "__NSCFType"},
    {"CTLine", CTLineGetTypeID, "__NSCFType"},
    {"CTParagraphStyle", CTParagraphStyleGetTypeID, "__NSCFType"},
    {"CTRun", CTRunGetTypeID, "__NSCFType"},
    {"CTTypesetter", CTTypesetterGetTypeID, "__NSCFType"},
    {"CTRunDelegate", CTRunDelegateGetTypeID, "__NSCFType"},
};

TEST_F(CFTypesTest, EveryTypeHasItsOwnIdAndObjects) {
  std::set<CFTypeID> ids;
  for (const TypeRow &t : kTypes) {
    CFTypeID expected = t.typeID();
    // Id 1 is what a plain object without a type of its own reports, so the id of a row must lie
    // above it.
    EXPECT_GT(expected, 1u) << t.name;
    EXPECT_TRUE(ids.insert(expected).second) << t.name << " shares its id " << expected;
    CFTypeRef made = cocoa::testing::create_cf_object(t.name);
    ASSERT_NE(made, nullptr) << t.name;
    EXPECT_EQ(CFGetTypeID(made), expected) << t.name;
    // Compares the exact class and not the public one: the CFArray row expects
    // __NSSingleObjectArrayI. Several types share __NSCFType, so the class name alone can't
    // identify a type.
    EXPECT_STREQ(object_getClassName(ns(made)), t.className) << t.name;
    // Checked before the send below, because sending an unimplemented selector raises an
    // exception, which would skip the release and end the loop.
    ASSERT_TRUE(cocoa::send<BOOL>(ns(made), sel("respondsToSelector:"), sel("_cfTypeID")))
        << t.name;
    EXPECT_EQ(cocoa::send<CFTypeID>(ns(made), sel("_cfTypeID")), expected) << t.name;
    EXPECT_FALSE(utf8(cocoa::send<id>(ns(made), sel("description"))).empty()) << t.name;
    CFRelease(made);
  }
  // This object has id 1, so it can't be a table row: the loop demands more than 1.
  CFTypeRef one = cocoa::testing::create_cf_object("CFTypeID1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(CFGetTypeID(one), 1u);
  EXPECT_EQ(cocoa::send<CFTypeID>(ns(one), sel("_cfTypeID")), 1u);
  CFRelease(one);
  CFTypeRef other = cocoa::testing::create_cf_object("CFOtherType");
  ASSERT_NE(other, nullptr);
  // Works only after the loop has filled ids: a count of 0 means this id belongs to no row of the
  // table.
  EXPECT_EQ(ids.count(CFGetTypeID(other)), 0u);
  EXPECT_NE(CFGetTypeID(other), 1u);
  CFRelease(other);
  EXPECT_EQ(cocoa::testing::create_cf_object("CFNoSuchType"), nullptr);
  EXPECT_EQ(cocoa::testing::create_cf_object(nullptr), nullptr);
}

TEST_F(CFTypesTest, BridgedObjectsAreOfTheirFoundationClasses) {
  struct Row {
    const char *name;
    const char *foundationClass;
  } rows[] = {
      {"CFCharacterSet", "NSCharacterSet"},
      {"CFAttributedString", "NSAttributedString"},
      {"CFError", "NSError"},
      {"CFTimeZone", "NSTimeZone"},
      {"CFSet", "NSSet"},
      {"CFArray", "NSArray"},
  };
  for (const Row &r : rows) {
    CFTypeRef made = cocoa::testing::create_cf_object(r.name);
    // isKindOfClass: follows the superclass chain, so the __NSSetI object made for CFSet passes as
    // NSSet, where an exact comparison of names would fail.
    EXPECT_TRUE(cocoa::send<BOOL>(ns(made), sel("isKindOfClass:"), cls(r.foundationClass)))
        << r.name;
    CFRelease(made);
  }
  CFTypeRef uuid = cocoa::testing::create_cf_object("CFUUID");
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test;
  // the address that follows can differ from run to run.
  EXPECT_EQ(utf8(cocoa::send<id>(ns(uuid), sel("description"))).rfind("<CFUUID 0x", 0), 0u);
  CFRelease(uuid);
}

TEST_F(CFTypesTest, OnlyCFTypesAnswerCFTypeID) {
  SEL cfTypeID = sel("_cfTypeID");
  struct Row {
    const char *className;
    bool answers;
  } rows[] = {
      {"NSObject", false},
      {"NSValue", false},
      {"NSView", false},
      {"NSFont", true},  // bridged with CTFont
      {"NSDateComponents", false},
      {"NSString", true},
      {"NSArray", true},
      {"NSMutableArray", true},
      {"NSDictionary", true},
      {"NSNumber", true},
      {"NSData", true},
      {"NSDate", true},
      {"NSURL", true},
      {"NSTimeZone", true},
      {"NSCalendar", true},
      {"NSSet", true},
      {"NSNull", true},
      {"NSError", true},
      {"NSTextStorage", true},
      {"__NSCFType", true},
  };
  for (const Row &r : rows) {
    // Asks the class, so no instance is needed, and inherited methods count as well. The
    // comparison with NO turns the BOOL into the bool that the row holds.
    EXPECT_EQ(
        cocoa::send<BOOL>(cls(r.className), sel("instancesRespondToSelector:"), cfTypeID) != NO,
        r.answers)
        << r.className;
  }
  // A plain object still has a type id for CFGetTypeID: 1.
  id plain = objc_autorelease(cocoa::send<id>(cls("NSObject"), sel("new")));
  EXPECT_EQ(CFGetTypeID(plain), 1u);
}

TEST_F(CFTypesTest, SetsHoldEachElementOnce) {
  // The two "a" strings come from separate calls and are equal by content, so the set must drop
  // one: four go in, three come out.
  id items[] = {str("a"), str("b"), str("a"), str("c")};
  id set = cocoa::send<id>(cls("NSSet"), sel("setWithObjects:count:"),
                           static_cast<const id *>(items), NSUInteger{4});
  EXPECT_STREQ(object_getClassName(set), "__NSSetI");
  EXPECT_EQ(cocoa::send<NSUInteger>(set, sel("count")), 3u);
  EXPECT_TRUE(cocoa::send<BOOL>(set, sel("containsObject:"), str("c")));
  EXPECT_FALSE(cocoa::send<BOOL>(set, sel("containsObject:"), str("d")));
  id all = cocoa::send<id>(set, sel("allObjects"));
  // Pins the order as well as the content: elements are expected in the order of first insertion,
  // and the enumerator below must walk them the same way.
  EXPECT_EQ(utf8(cocoa::send<id>(all, sel("componentsJoinedByString:"), str(","))), "a,b,c");
  id e = cocoa::send<id>(set, sel("objectEnumerator"));
  std::string walked;
  for (id o = cocoa::send<id>(e, sel("nextObject")); o != nil;
       o = cocoa::send<id>(e, sel("nextObject")))
    walked += utf8(o);
  EXPECT_EQ(walked, "abc");
  EXPECT_EQ(utf8(cocoa::send<id>(set, sel("description"))), "{(\n    a,\n    b,\n    c\n)}");
  EXPECT_EQ(CFGetTypeID(set), CFSetGetTypeID());
  id mutableSet = cocoa::send<id>(cls("NSMutableSet"), sel("set"));
  EXPECT_STREQ(object_getClassName(mutableSet), "__NSSetM");
  // The count passed is 2, so nil here is an element and not an end mark; its index, 1, is the one
  // the message names.
  id withNil[] = {str("a"), nil};
  id raised = cocoa_test::raised_by([&] {
    cocoa::send<id>(cls("NSSet"), sel("setWithObjects:count:"), static_cast<const id *>(withNil),
                    NSUInteger{2});
  });
  EXPECT_EQ(cocoa_test::reason_of(raised),
            "*** -[__NSPlaceholderSet initWithObjects:count:]: attempt to insert nil object from "
            "objects[1]");
}

}  // namespace
