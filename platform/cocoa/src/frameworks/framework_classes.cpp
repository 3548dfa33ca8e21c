// framework_classes.cpp: classes that other frameworks contribute by name only, so that class
// lookups, isKindOfClass: and superclass walks behave as on the real system. A row is
// (name, superclass, framework); rows come in an order where each superclass is already there.
// Classes that later gain behaviour (NSAlert, NSColor) get their methods added to the class
// registered here. Switching a framework off (testing.h) hides its rows from objc_getClass.
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Seeds the runtime with classes known only by name, superclass and framework, and lets other code
// give a few of them a body afterwards. Control runs in two stages: register_framework_classes
// walks the constant table once from top to bottom and hands each row to register_class, then code
// such as register_colors calls framework_class_with_storage to find a registered class by name
// and enlarge its instances before adding methods. The stages share no variable here; the link
// between them is the runtime's class lookup, so the second stage fails fatally if the first has
// not run.
struct FrameworkClass {
  // Rows hold pointers to string literals, which live for the whole run, so a name stays valid
  // wherever the pointer ends up.
  const char *name;
  // Given by name, so the row itself can't show whether the class exists. It is either an earlier
  // row or a class from outside this table, as NSObject and NSEnumerator are.
  const char *superclass;
  // Set per row and independent of the superclass: NSTextStorage is tagged AppKit although its
  // superclass NSMutableAttributedString is tagged Foundation.
  const char *framework;
};

// Order matters across the group headings too: NSTextStorage, among the AppKit rows, needs
// NSMutableAttributedString from the Foundation rows. Put a new subclass anywhere below its
// superclass; sorting the table alphabetically would put NSButton ahead of NSControl and break
// this.
constexpr FrameworkClass kFrameworkClasses[] = {
    // Foundation classes the plugin tests by class that have no behaviour here yet.
    {"NSAffineTransform", "NSObject", "Foundation"},
    {"NSAppleEventDescriptor", "NSObject", "Foundation"},
    {"NSAppleScript", "NSObject", "Foundation"},
    {"NSAssertionHandler", "NSObject", "Foundation"},
    {"NSAttributedString", "NSObject", "Foundation"},
    {"NSMutableAttributedString", "NSAttributedString", "Foundation"},
    {"NSBundle", "NSObject", "Foundation"},
    {"NSCharacterSet", "NSObject", "Foundation"},
    {"NSMutableCharacterSet", "NSCharacterSet", "Foundation"},
    {"NSCoder", "NSObject", "Foundation"},
    {"NSArchiver", "NSCoder", "Foundation"},
    {"NSKeyedArchiver", "NSCoder", "Foundation"},
    {"NSDirectoryEnumerator", "NSEnumerator", "Foundation"},
    {"NSExpression", "NSObject", "Foundation"},
    {"NSFileHandle", "NSObject", "Foundation"},
    {"NSFileManager", "NSObject", "Foundation"},
    {"NSFileWrapper", "NSObject", "Foundation"},
    {"NSHTTPCookie", "NSObject", "Foundation"},
    {"NSHTTPCookieStorage", "NSObject", "Foundation"},
    {"NSIndexSet", "NSObject", "Foundation"},
    {"NSMutableIndexSet", "NSIndexSet", "Foundation"},
    {"NSLocale", "NSObject", "Foundation"},
    {"NSMetadataItem", "NSObject", "Foundation"},
    {"NSMetadataQuery", "NSObject", "Foundation"},
    {"NSMetadataQueryResultGroup", "NSObject", "Foundation"},
    {"NSNotification", "NSObject", "Foundation"},
    {"NSNotificationCenter", "NSObject", "Foundation"},
    {"NSDistributedNotificationCenter", "NSNotificationCenter", "Foundation"},
    {"NSOperation", "NSObject", "Foundation"},
    {"NSBlockOperation", "NSOperation", "Foundation"},
    {"NSPipe", "NSObject", "Foundation"},
    {"NSPredicate", "NSObject", "Foundation"},
    {"NSCompoundPredicate", "NSPredicate", "Foundation"},
    {"NSComparisonPredicate", "NSPredicate", "Foundation"},
    {"NSRunLoop", "NSObject", "Foundation"},
    {"NSSortDescriptor", "NSObject", "Foundation"},
    {"NSTask", "NSObject", "Foundation"},
    {"NSTimer", "NSObject", "Foundation"},
    {"NSURLCache", "NSObject", "Foundation"},
    {"NSURLConnection", "NSObject", "Foundation"},
    {"NSURLDownload", "NSObject", "Foundation"},
    {"NSURLRequest", "NSObject", "Foundation"},
    {"NSMutableURLRequest", "NSURLRequest", "Foundation"},
    {"NSUndoManager", "NSObject", "Foundation"},
    {"NSUserDefaults", "NSObject", "Foundation"},
    {"NSUserNotification", "NSObject", "Foundation"},
    // AppKit: responders, views and controls.
    {"NSResponder", "NSObject", "AppKit"},
    {"NSApplication", "NSResponder", "AppKit"},
    {"NSWindow", "NSResponder", "AppKit"},
    {"NSPanel", "NSWindow", "AppKit"},
    {"NSFontPanel", "NSPanel", "AppKit"},
    {"NSWindowController", "NSResponder", "AppKit"},
    {"NSViewController", "NSResponder", "AppKit"},
    {"NSView", "NSResponder", "AppKit"},
    {"NSControl", "NSView", "AppKit"},
    {"NSButton", "NSControl", "AppKit"},
    {"NSPopUpButton", "NSButton", "AppKit"},
    {"NSTextField", "NSControl", "AppKit"},
    {"NSSecureTextField", "NSTextField", "AppKit"},
    {"NSSearchField", "NSTextField", "AppKit"},
    {"NSComboBox", "NSTextField", "AppKit"},
    {"NSImageView", "NSControl", "AppKit"},
    {"NSStepper", "NSControl", "AppKit"},
    {"NSPathControl", "NSControl", "AppKit"},
    {"NSScroller", "NSControl", "AppKit"},
    {"NSTableView", "NSControl", "AppKit"},
    {"NSOutlineView", "NSTableView", "AppKit"},
    {"NSText", "NSView", "AppKit"},
    {"NSTextView", "NSText", "AppKit"},
    {"NSBox", "NSView", "AppKit"},
    {"NSClipView", "NSView", "AppKit"},
    {"NSScrollView", "NSView", "AppKit"},
    {"NSTabView", "NSView", "AppKit"},
    {"NSTableHeaderView", "NSView", "AppKit"},
    // AppKit: cells.
    {"NSCell", "NSObject", "AppKit"},
    {"NSActionCell", "NSCell", "AppKit"},
    {"NSTextFieldCell", "NSActionCell", "AppKit"},
    {"NSSecureTextFieldCell", "NSTextFieldCell", "AppKit"},
    {"NSSearchFieldCell", "NSTextFieldCell", "AppKit"},
    {"NSPathCell", "NSActionCell", "AppKit"},
    {"NSPathComponentCell", "NSTextFieldCell", "AppKit"},
    // AppKit: drawing, text and the rest.
    {"NSImage", "NSObject", "AppKit"},
    {"NSImageRep", "NSObject", "AppKit"},
    {"NSBitmapImageRep", "NSImageRep", "AppKit"},
    {"NSColor", "NSObject", "AppKit"},
    {"NSColorSpace", "NSObject", "AppKit"},
    {"NSColorList", "NSObject", "AppKit"},
    {"NSFont", "NSObject", "AppKit"},
    {"NSFontDescriptor", "NSObject", "AppKit"},
    {"NSFontManager", "NSObject", "AppKit"},
    {"NSAlert", "NSObject", "AppKit"},
    {"NSBezierPath", "NSObject", "AppKit"},
    {"NSCursor", "NSObject", "AppKit"},
    {"NSEvent", "NSObject", "AppKit"},
    {"NSMenu", "NSObject", "AppKit"},
    {"NSMenuItem", "NSObject", "AppKit"},
    {"NSScreen", "NSObject", "AppKit"},
    {"NSPasteboard", "NSObject", "AppKit"},
    {"NSPasteboardItem", "NSObject", "AppKit"},
    {"NSSound", "NSObject", "AppKit"},
    {"NSShadow", "NSObject", "AppKit"},
    {"NSDockTile", "NSObject", "AppKit"},
    {"NSToolbar", "NSObject", "AppKit"},
    {"NSToolbarItem", "NSObject", "AppKit"},
    {"NSTableColumn", "NSObject", "AppKit"},
    {"NSTabViewItem", "NSObject", "AppKit"},
    {"NSAnimation", "NSObject", "AppKit"},
    {"NSAnimationContext", "NSObject", "AppKit"},
    {"NSRunningApplication", "NSObject", "AppKit"},
    {"NSDraggingImageComponent", "NSObject", "AppKit"},
    {"NSParagraphStyle", "NSObject", "AppKit"},
    {"NSLayoutManager", "NSObject", "AppKit"},
    {"NSTextContainer", "NSObject", "AppKit"},
    {"NSTextAttachment", "NSObject", "AppKit"},
    {"NSTextTab", "NSObject", "AppKit"},
    {"NSTextList", "NSObject", "AppKit"},
    {"NSTextBlock", "NSObject", "AppKit"},
    {"NSTextTable", "NSTextBlock", "AppKit"},
    {"NSTextTableBlock", "NSTextBlock", "AppKit"},
    {"NSTextStorage", "NSMutableAttributedString", "AppKit"},
    {"NSMutableParagraphStyle", "NSParagraphStyle", "AppKit"},
    {"NSViewAnimation", "NSAnimation", "AppKit"},
    {"NSGraphicsContext", "NSObject", "AppKit"},
    {"NSWorkspace", "NSObject", "AppKit"},
    {"NSStatusBar", "NSObject", "AppKit"},
    {"NSStatusItem", "NSObject", "AppKit"},
    // Quartz: compositions and filters, absent from newer systems.
    {"QCComposition", "NSObject", "Quartz"},
    {"QCCompositionRepository", "NSObject", "Quartz"},
    {"QuartzFilter", "NSObject", "Quartz"},
    // PDFKit.
    {"PDFDocument", "NSObject", "PDFKit"},
    {"PDFPage", "NSObject", "PDFKit"},
    {"PDFAnnotation", "NSObject", "PDFKit"},
    {"PDFAction", "NSObject", "PDFKit"},
};

}  // namespace

// Enlarges the existing class in place and returns it, so the caller can add methods to the same
// object that lookups find. Only this class's own size is written; subclasses registered earlier
// are not visited. Call it before any instance is created, since an object allocated at the
// smaller size has no room for the new fields.
Class framework_class_with_storage(const char *name, size_t instanceSize) {
  Class c = cls(name);
  // Stops on a misspelt name or a call made too early. The next line dereferences c, so this
  // relies on fatal not returning.
  if (c == nullptr) cocoa::rt::fatal("%s is missing from the framework class table", name);
  // The size only ever grows: a class at 8 bytes asked for 56 becomes 56, and a later request for
  // 24 leaves it at 56, so one caller can't cut off fields another depends on.
  if (c->instanceSize < instanceSize) c->instanceSize = instanceSize;
  return c;
}

// Needs NSObject and NSEnumerator registered beforehand, and must itself run before
// register_colors.
void register_framework_classes() {
  // Array order is registration order, which brings NSResponder, NSView, NSControl and NSTextField
  // in before NSSecureTextField.
  for (const FrameworkClass &row : kFrameworkClasses) {
    // The zeros and empty lists add nothing beyond the row's three strings; storage and methods
    // come later, for the classes that need them.
    register_class({row.name, row.superclass, row.framework, 0, 0, {}, {}});
  }
}

}  // namespace cocoa::fn
