// cocoa_to_variant.cpp: NewVariantFromNSObject, its fixed order of tests, and the ordered tables
// of its class chain and of the classes it looks up by name once.
#include "bridge/cocoa_to_variant.h"

#include <cstring>

#include "bridge/arrays.h"
#include "bridge/dates.h"
#include "bridge/dictionaries.h"
#include "bridge/folder_items.h"
#include "bridge/memory_blocks.h"
#include "bridge/numbers.h"
#include "bridge/strings.h"
#include "classes/geometry/geometry_classes.h"
#include "classes/geometry/value_class.h"
#include "cocoa/foundation.h"
#include "cocoa/geometry.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "registry/cf_factories.h"
#include "registry/factories.h"
#include "registry/registry.h"

namespace {

// What a class of the chain hands the object to.
enum class ChainKind : uint8_t {
  Fixed,    // the fixed factory of the class's row in the wrapper class table
  Generic,  // the generic factory, the class required
  View,     // NewNSViewZVK
};

struct ChainRow {
  const char *className;
  ChainKind kind;
  WrapperId row;  // Fixed only
};

#define FIXED(name) \
  { #name, ChainKind::Fixed, WrapperId::name }
#define GENERIC(name) \
  { #name, ChainKind::Generic, WrapperId::Count }
#define VIEW(name) \
  { #name, ChainKind::View, WrapperId::Count }

// The class chain, in the order the classes are tested. A class that comes later than one of
// its superclasses is reached only through the generic entries' walk from the object's class.
const ChainRow kClassChain[] = {
    FIXED(NSPathComponentCell),
    FIXED(NSPathCell),
    FIXED(NSPathControl),
    FIXED(NSPipe),
    FIXED(NSTask),
    FIXED(NSFileHandle),
    FIXED(NSClipView),
    FIXED(NSAnimation),
    FIXED(NSCoder),
    FIXED(NSTimeZone),
    FIXED(NSDateComponents),
    FIXED(NSAnimationContext),
    FIXED(NSTimer),
    FIXED(NSBox),
    FIXED(NSComboBox),
    FIXED(NSImageView),
    FIXED(NSPopUpButton),
    FIXED(NSTextField),
    FIXED(NSSearchFieldCell),
    FIXED(NSSecureTextField),
    FIXED(NSSecureTextFieldCell),
    FIXED(NSApplication),
    FIXED(NSSearchField),
    FIXED(NSTabView),
    FIXED(NSTabViewItem),
    FIXED(NSStepper),
    FIXED(NSURLRequest),
    FIXED(NSURLDownload),
    FIXED(NSURLConnection),
    FIXED(NSFontPanel),
    FIXED(NSFontManager),
    FIXED(NSImage),
    GENERIC(NSImageRep),
    FIXED(NSShadow),
    FIXED(NSAffineTransform),
    FIXED(NSFont),
    FIXED(NSToolbarItem),
    FIXED(NSToolbar),
    FIXED(NSScreen),
    FIXED(NSCharacterSet),
    FIXED(NSTextStorage),
    FIXED(NSColor),
    GENERIC(NSAttributedString),
    FIXED(NSAssertionHandler),
    FIXED(NSMenu),
    FIXED(NSFontDescriptor),
    FIXED(NSMenuItem),
    FIXED(NSError),
    FIXED(NSViewController),
    FIXED(NSTextList),
    FIXED(NSWindowController),
    FIXED(NSHTTPCookie),
    FIXED(NSHTTPCookieStorage),
    FIXED(NSPasteboard),
    FIXED(NSBundle),
    FIXED(NSEnumerator),
    FIXED(NSDirectoryEnumerator),
    FIXED(NSRunningApplication),
    FIXED(NSURLCache),
    GENERIC(NSCell),
    FIXED(NSFileManager),
    FIXED(NSSound),
    FIXED(NSBezierPath),
    FIXED(NSCursor),
    FIXED(NSEvent),
    GENERIC(NSIndexSet),
    FIXED(NSCalendar),
    VIEW(NSView),
    GENERIC(NSWindow),
    FIXED(NSColorList),
    FIXED(NSColorSpace),
    FIXED(NSTableColumn),
    FIXED(NSUndoManager),
    FIXED(NSScroller),
    GENERIC(NSResponder),
    GENERIC(NSTextFieldCell),
    GENERIC(NSText),
    FIXED(NSTableHeaderView),
    FIXED(NSOperation),
    FIXED(NSNotification),
    GENERIC(NSNotificationCenter),
    FIXED(NSDistributedNotificationCenter),
    FIXED(NSUserDefaults),
    FIXED(NSDockTile),
    FIXED(NSLocale),
    FIXED(NSAppleEventDescriptor),
    FIXED(NSAppleScript),
    FIXED(NSTableView),
    FIXED(NSLayoutManager),
    FIXED(NSTextContainer),
    GENERIC(NSTextView),
    FIXED(NSTextTab),
    FIXED(NSParagraphStyle),
    FIXED(NSPasteboardItem),
    FIXED(NSRunLoop),
    FIXED(NSMetadataQuery),
    FIXED(NSMetadataItem),
    FIXED(NSPredicate),
    FIXED(NSCompoundPredicate),
    FIXED(NSSortDescriptor),
    FIXED(NSMetadataQueryResultGroup),
    FIXED(NSComparisonPredicate),
    FIXED(NSFileWrapper),
    FIXED(NSTextAttachment),
    FIXED(NSExpression),
    GENERIC(NSTextBlock),
    GENERIC(NSTextTableBlock),
    GENERIC(NSTextTable),
};
static_assert(sizeof kClassChain / sizeof kClassChain[0] == 108, "the class chain has 108 rows");

#undef FIXED
#undef GENERIC
#undef VIEW

// The classes looked up by name once, on first use, each to its fixed factory; a class the
// running system lacks stays nil and is skipped for good.
struct NamedClass {
  const char *className;
  WrapperId row;
};
const NamedClass kNamedClasses[] = {
    {"NSUserNotification", WrapperId::NSUserNotification},
    {"NSDraggingImageComponent", WrapperId::NSDraggingImageComponent},
    {"QuartzFilter", WrapperId::QuartzFilter},
    {"QCComposition", WrapperId::QCComposition},
    {"QCCompositionRepository", WrapperId::QCCompositionRepository},
};
constexpr size_t kNamedClassCount = sizeof kNamedClasses / sizeof kNamedClasses[0];

Class gNamedClasses[kNamedClassCount] = {};
bool gNamedClassesLooked = false;
Class gObjectWrapperClass = nullptr;
bool gObjectWrapperClassLooked = false;

// The NSValue encodings, compared as whole strings in this order.
enum class ValueKind : uint8_t { Rect, Size, Point, Range, CMTime, CMTimeRange, CMTimeMapping };
struct ValueRow {
  const char *encoding;
  ValueKind kind;
  const char *selector;  // the other part's reader of the CMTime rows
};
const ValueRow kValueRows[] = {
    {"{CGRect={CGPoint=dd}{CGSize=dd}}", ValueKind::Rect, nullptr},
    {"{CGSize=dd}", ValueKind::Size, nullptr},
    {"{CGPoint=dd}", ValueKind::Point, nullptr},
    {"{_NSRange=QQ}", ValueKind::Range, nullptr},
    {"{?=qiIq}", ValueKind::CMTime, "CMTimeValueZVK"},
    {"{?={?=qiIq}{?=qiIq}}", ValueKind::CMTimeRange, "CMTimeRangeValueZVK"},
    {"{?={?={?=qiIq}{?=qiIq}}{?={?=qiIq}{?=qiIq}}}", ValueKind::CMTimeMapping,
     "CMTimeMappingValueZVK"},
};

// Selectors, made once.
struct Selectors {
  SEL null = sel_registerName("null");
  SEL isKindOfClass = sel_registerName("isKindOfClass:");
  SEL respondsToSelector = sel_registerName("respondsToSelector:");
  SEL className = sel_registerName("className");
  SEL isFileURL = sel_registerName("isFileURL");
  SEL fileSystemRepresentation = sel_registerName("fileSystemRepresentation");
  SEL absoluteString = sel_registerName("absoluteString");
  SEL objCType = sel_registerName("objCType");
  SEL rectValue = sel_registerName("rectValue");
  SEL sizeValue = sel_registerName("sizeValue");
  SEL pointValue = sel_registerName("pointValue");
  SEL rangeValue = sel_registerName("rangeValue");
  SEL unwrap = sel_registerName("unwrap");
  SEL cfTypeID = sel_registerName("_cfTypeID");
};
const Selectors &Sels() {
  static const Selectors selectors;
  return selectors;
}

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

bool IsKindOf(id object, Class cls) {
  return cls && zvk::msg<BOOL>(object, Sels().isKindOfClass, cls) != NO;
}

bool IsKindOf(id object, const char *className) {
  return IsKindOf(object, objc_getClass(className));
}

void Trace(const char *label) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, label);
}

void Trace(const char *label, const void *pointer) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, label, pointer);
}

// A host string as a String Variant owned by the caller; the string is released. A nil string
// is boxed as the host's empty string; nil when the host cannot box.
REALobject StringVariant(REALstring string) {
  REALobject variant = host::REALNewVariantString(string);
  if (string) host::REALUnlockString(string);
  return variant;
}

REALobject StringVariantOf(id cocoaString) {
  return StringVariant(CFString2RBString(reinterpret_cast<CFStringRef>(cocoaString)));
}

// Step 4: a file URL becomes the FolderItem of its path when the host can make one; any other
// URL, and a file URL without one, becomes the String of its absolute form.
REALobject URLVariant(id url) {
  const Selectors &s = Sels();
  if (zvk::msg<BOOL>(url, s.isFileURL)) {
    REALobject item = nullptr;
    const char *path = zvk::msg<const char *>(url, s.fileSystemRepresentation);
    REALstring pathString =
        path ? REALBuildUnicodeString(path, static_cast<int64_t>(std::strlen(path)),
                                      kCFStringEncodingUTF8)
             : nullptr;
    if (pathString) {
      rbFreeLater releasePath(nullptr, &pathString);
      item = rbGetTrueFolderItem(pathString, kPathModeNative);
    } else {
      item = CFURL2RBFile(reinterpret_cast<CFURLRef>(url));
    }
    Trace("NSURL as folderitem", item);
    if (item) return item;
  }
  REALobject variant = StringVariantOf(zvk::msg<id>(url, s.absoluteString));
  Trace("NSURL as string", variant);
  return variant;
}

// Step 16: the geometry records become new value objects; the CMTime records whatever the part
// that knows them answers; every other encoding nil.
REALobject ValueVariant(id value) {
  const Selectors &s = Sels();
  const char *encoding = zvk::msg<const char *>(value, s.objCType);
  if (DebuggingEnabled)
    LogMessageX("%s%s %s", kDebugPrefix, "NSValue type", encoding ? encoding : "");
  if (!encoding) return nullptr;
  for (const ValueRow &row : kValueRows) {
    if (std::strcmp(encoding, row.encoding) != 0) continue;
    switch (row.kind) {
      case ValueKind::Rect:
        return valueclass::NewValueObject(kNSRectClassName, zvk::msg<NSRect>(value, s.rectValue));
      case ValueKind::Size:
        return valueclass::NewValueObject(kNSSizeClassName, zvk::msg<NSSize>(value, s.sizeValue));
      case ValueKind::Point:
        return valueclass::NewValueObject(kNSPointClassName,
                                          zvk::msg<NSPoint>(value, s.pointValue));
      case ValueKind::Range:
        return valueclass::NewValueObject(kNSRangeClassName,
                                          zvk::msg<NSRange>(value, s.rangeValue));
      default: {
        SEL reader = sel_registerName(row.selector);
        if (!zvk::msg<BOOL>(value, s.respondsToSelector, reader)) return nullptr;
        return zvk::msg<REALobject>(value, reader);
      }
    }
  }
  return nullptr;
}

// Step 13: the first class of the chain the object is of decides its factory.
bool ClassChainVariant(id object, REALobject &result) {
  for (const ChainRow &row : kClassChain) {
    Class cls = objc_getClass(row.className);
    if (!cls) {
      if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "Class is nil", row.className);
      continue;
    }
    if (!IsKindOf(object, cls)) continue;
    Trace(row.className, object);
    switch (row.kind) {
      case ChainKind::Fixed:
        result = NewFixedWrapperZVK(WrapperRowOf(row.row), object);
        break;
      case ChainKind::Generic:
        result = NewNSObjectZVK(object, cls);
        break;
      case ChainKind::View:
        result = NewNSViewZVK(object);
        break;
    }
    return true;
  }
  return false;
}

// Step 14.
bool NamedClassVariant(id object, REALobject &result) {
  if (!gNamedClassesLooked) {
    gNamedClassesLooked = true;
    for (size_t i = 0; i < kNamedClassCount; ++i)
      gNamedClasses[i] = objc_getClass(kNamedClasses[i].className);
  }
  for (size_t i = 0; i < kNamedClassCount; ++i) {
    if (!IsKindOf(object, gNamedClasses[i])) continue;
    result = NewFixedWrapperZVK(WrapperRowOf(kNamedClasses[i].row), object);
    return true;
  }
  return false;
}

Class ObjectWrapperClass() {
  if (!gObjectWrapperClassLooked) {
    gObjectWrapperClassLooked = true;
    gObjectWrapperClass = objc_getClass("ZVKREALobjectWrapper");
  }
  return gObjectWrapperClass;
}

// Step 18: an object that answers a non-zero Core Foundation type identifier gets a Core
// Foundation wrapper. A Cocoa exception here is logged and gives nil; it does not reach the host.
REALobject CFObjectVariant(id object) {
  const Selectors &s = Sels();
  if (!zvk::msg<BOOL>(object, s.respondsToSelector, s.cfTypeID)) return nullptr;
  REALobject result = nullptr;
  zvk::guard(
      [&] {
        CFTypeID typeID = zvk::msg<CFTypeID>(object, s.cfTypeID);
        if (typeID == 0) return;
        if (DebuggingEnabled)
          LogMessageX("%s%s %lu, %lu", kDebugPrefix, "cfTypeID", typeID, CFGetTypeID(object));
        result = NewCFObjectZVK(object);
      },
      [](id exception) {
        NSLog(NSStr(CFSTR("Got NSException on detecting CFType in ZVK Plugin: %@\n")), exception);
      });
  return result;
}

}  // namespace

REALobject NewVariantFromNSObject(id object) {
  const Selectors &s = Sels();
  Trace("NewVariantFromNSObject", object);
  if (DebuggingEnabled)
    NSLog(NSStr(CFSTR("v: %@ class: %@ \n")), object, zvk::msg<id>(object, s.className));
  if (!object) return nullptr;

  if (object == zvk::msg<id>(objc_getClass("NSNull"), s.null)) {
    Trace("NSNull...");
    return nullptr;
  }
  REALobject found = FindInstance(object);
  Trace("Cache", found);
  if (found) return found;

  if (IsKindOf(object, "NSURL")) return URLVariant(object);
  if (IsKindOf(object, "NSString")) {
    Trace("NSString...");
    return StringVariantOf(object);
  }
  if (IsKindOf(object, "NSData")) {
    Trace("NSData...");
    return NSDataRB(object);
  }
  if (IsKindOf(object, "NSArray")) {
    Trace("NSArray...");
    return NSArrayToVariantArray(object);
  }
  if (IsKindOf(object, "NSSet")) {
    Trace("NSSet...");
    return NSSetToVariantArray(object);
  }
  if (object == reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanFalse))) {
    Trace("kCFBooleanFalse...");
    return host::REALNewVariantBoolean(0);
  }
  if (object == reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanTrue))) {
    Trace("kCFBooleanTrue...");
    return host::REALNewVariantBoolean(1);
  }
  if (IsKindOf(object, "NSNumber")) {
    Trace("NSNumber...");
    return NSNumberToVariant(object);
  }
  if (IsKindOf(object, "NSDate")) return NSDateRB(object);
  if (IsKindOf(object, "NSDictionary")) return NSDictionaryRB(object);

  REALobject result = nullptr;
  if (ClassChainVariant(object, result)) return result;
  if (NamedClassVariant(object, result)) return result;
  if (IsKindOf(object, ObjectWrapperClass())) return zvk::msg<REALobject>(object, s.unwrap);
  if (IsKindOf(object, "NSValue")) return ValueVariant(object);
  if (REALobject wrapper = NewNSObjectZVK(object)) return wrapper;
  return CFObjectVariant(object);
}
