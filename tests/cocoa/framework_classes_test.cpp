// The classes the plugin's wrapper factories and conversion order name: each exists, can be
// made with alloc/init and is told apart by its class, and sits under the superclass it has on
// the real system, so that isKindOfClass: picks what the conversion order expects.
#include <string>
#include <vector>

#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::sel;

// Adds nothing to the shared fixture; the separate type gives these tests a suite name of their
// own.
class FrameworkClassesTest : public cocoa_test::CocoaTest {};

// The Cocoa classes of the wrapper class table and of the conversion order's class chain.
const char *const kNamed[] = {
    "NSAffineTransform",
    "NSAnimation",
    "NSAnimationContext",
    "NSAppleEventDescriptor",
    "NSAppleScript",
    "NSApplication",
    "NSAssertionHandler",
    "NSBezierPath",
    "NSBox",
    "NSBundle",
    "NSCalendar",
    "NSCharacterSet",
    "NSClipView",
    "NSCoder",
    "NSColor",
    "NSColorList",
    "NSColorSpace",
    "NSComboBox",
    "NSComparisonPredicate",
    "NSCompoundPredicate",
    "NSCursor",
    "NSDateComponents",
    "NSDirectoryEnumerator",
    "NSDistributedNotificationCenter",
    "NSDockTile",
    "NSDraggingImageComponent",
    "NSEnumerator",
    "NSError",
    "NSEvent",
    "NSExpression",
    "NSFileHandle",
    "NSFileManager",
    "NSFileWrapper",
    "NSFont",
    "NSFontDescriptor",
    "NSFontManager",
    "NSFontPanel",
    "NSHTTPCookie",
    "NSHTTPCookieStorage",
    "NSImage",
    "NSImageView",
    "NSLayoutManager",
    "NSLocale",
    "NSMenu",
    "NSMenuItem",
    "NSMetadataItem",
    "NSMetadataQuery",
    "NSMetadataQueryResultGroup",
    "NSNotification",
    "NSOperation",
    "NSParagraphStyle",
    "NSPasteboard",
    "NSPasteboardItem",
    "NSPathCell",
    "NSPathComponentCell",
    "NSPathControl",
    "NSPipe",
    "NSPopUpButton",
    "NSPredicate",
    "NSRunLoop",
    "NSRunningApplication",
    "NSScreen",
    "NSScroller",
    "NSSearchField",
    "NSSearchFieldCell",
    "NSSecureTextField",
    "NSSecureTextFieldCell",
    "NSShadow",
    "NSSortDescriptor",
    "NSSound",
    "NSStepper",
    "NSTabView",
    "NSTabViewItem",
    "NSTableColumn",
    "NSTableHeaderView",
    "NSTableView",
    "NSTask",
    "NSTextAttachment",
    "NSTextContainer",
    "NSTextField",
    "NSTextList",
    "NSTextStorage",
    "NSTextTab",
    "NSTimeZone",
    "NSTimer",
    "NSToolbar",
    "NSToolbarItem",
    "NSURLCache",
    "NSURLConnection",
    "NSURLDownload",
    "NSURLRequest",
    "NSUndoManager",
    "NSUserDefaults",
    "NSUserNotification",
    "NSViewController",
    "NSWindowController",
    "QCComposition",
    "QCCompositionRepository",
    "QuartzFilter",
    // Only in the class chain.
    "NSImageRep",
    "NSAttributedString",
    "NSCell",
    "NSIndexSet",
    "NSView",
    "NSWindow",
    "NSResponder",
    "NSTextFieldCell",
    "NSText",
    "NSNotificationCenter",
    "NSTextView",
    "NSTextBlock",
    "NSTextTableBlock",
    "NSTextTable",
};

// Looks each name up in the runtime, makes an instance with plain alloc/init and compares the
// instance's class with the one asked for. The class name is streamed into every check, since one
// loop covers the whole table.
TEST_F(FrameworkClassesTest, EveryNamedClassCanBeMadeAndToldApart) {
  for (const char *name : kNamed) {
    Class c = cls(name);
    // A missing class ends the test here. Messages to nil answer nil, so going on would only show
    // up as a failed init and hide the real cause.
    ASSERT_NE(c, nullptr) << name;
    // alloc/init hands over a reference; autoreleasing it leaves the release to the surrounding
    // pool, also when an assertion below returns early.
    id obj = objc_autorelease(cocoa::send<id>(cocoa::send<id>(c, sel("alloc")), sel("init")));
    ASSERT_NE(obj, nil) << name;
    // The class itself, or the platform's concrete class right under it.
    Class made = object_getClass(obj);
    // A class cluster may answer with a private subclass, so one level of difference is accepted.
    // An instance two levels down, or one of an unrelated class, fails.
    EXPECT_TRUE(made == c || class_getSuperclass(made) == c)
        << name << " made a " << class_getName(made);
    // Asks through the message as well as the runtime functions, because callers that sort objects
    // by class use isKindOfClass:.
    EXPECT_TRUE(cocoa::send<BOOL>(obj, sel("isKindOfClass:"), c)) << name;
  }
}

// The superclass walks the conversion order and the generic factory rely on.
TEST_F(FrameworkClassesTest, SuperclassChainsAreThePlatforms) {
  // Each chain starts at the direct superclass and runs to NSObject; the class itself is left out.
  // Names such as NSControl, NSPanel and NSActionCell occur here but not in kNamed, so within
  // these tests only the chains check them.
  struct Row {
    const char *name;
    std::vector<std::string> chain;
  } rows[] = {
      {"NSSecureTextField", {"NSTextField", "NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSSearchField", {"NSTextField", "NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSComboBox", {"NSTextField", "NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSTableView", {"NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSPopUpButton", {"NSButton", "NSControl", "NSView", "NSResponder", "NSObject"}},
      {"NSTextView", {"NSText", "NSView", "NSResponder", "NSObject"}},
      {"NSFontPanel", {"NSPanel", "NSWindow", "NSResponder", "NSObject"}},
      {"NSWindowController", {"NSResponder", "NSObject"}},
      {"NSSecureTextFieldCell", {"NSTextFieldCell", "NSActionCell", "NSCell", "NSObject"}},
      {"NSPathComponentCell", {"NSTextFieldCell", "NSActionCell", "NSCell", "NSObject"}},
      {"NSPathCell", {"NSActionCell", "NSCell", "NSObject"}},
      {"NSDirectoryEnumerator", {"NSEnumerator", "NSObject"}},
      {"NSCompoundPredicate", {"NSPredicate", "NSObject"}},
      {"NSComparisonPredicate", {"NSPredicate", "NSObject"}},
      {"NSDistributedNotificationCenter", {"NSNotificationCenter", "NSObject"}},
      {"NSTextStorage", {"NSMutableAttributedString", "NSAttributedString", "NSObject"}},
      {"NSTextTable", {"NSTextBlock", "NSObject"}},
      {"NSTextTableBlock", {"NSTextBlock", "NSObject"}},
      {"NSBitmapImageRep", {"NSImageRep", "NSObject"}},
  };
  // Comparing whole vectors makes a missing, extra or reordered link fail, not just a wrong direct
  // parent.
  for (const Row &r : rows) {
    std::vector<std::string> chain;
    // The walk ends after NSObject, whose superclass is nullptr. For NSPathCell it collects
    // NSActionCell, NSCell and NSObject in that order. Reading the links from the runtime needs no
    // instance, so a class can be checked here without alloc/init.
    for (Class c = class_getSuperclass(cls(r.name)); c != nullptr; c = class_getSuperclass(c))
      chain.push_back(class_getName(c));
    EXPECT_EQ(chain, r.chain) << r.name;
  }
}

}  // namespace
