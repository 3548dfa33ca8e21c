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
constexpr size_t kChainCount = sizeof kClassChain / sizeof kClassChain[0];
static_assert(kChainCount == 108, "the class chain has 108 rows");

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

// Which test of the order an object of some class meets first, after the tests of identity and
// of the registry: a fact of its class alone, found with isKindOfClass: in the order of the tests.
enum class Step : uint8_t {
  URL,
  String,
  Data,
  Array,
  Set,
  Number,  // the two CF Booleans are told apart by identity before this one
  Date,
  Dictionary,
  Chain,  // row: the class chain's row
  Named,  // row: the named class
  ObjectWrapper,
  Value,
  Rest,  // the generic factory, then the Core Foundation detection
};
struct Decision {
  Step step;
  uint8_t row;
};

Class ObjectWrapperClass();

// The tests of steps 4 to 16 whose answer depends on the object's class only, in their order.
Decision DecideByTests(id object) {
  struct Simple {
    const char *className;
    Step step;
  };
  static const Simple kBefore[] = {
      {"NSURL", Step::URL},   {"NSString", Step::String},
      {"NSData", Step::Data}, {"NSArray", Step::Array},
      {"NSSet", Step::Set},   {"NSNumber", Step::Number},
      {"NSDate", Step::Date}, {"NSDictionary", Step::Dictionary},
  };
  for (const Simple &test : kBefore)
    if (IsKindOf(object, test.className)) return {test.step, 0};

  for (size_t i = 0; i < kChainCount; ++i) {
    const ChainRow &row = kClassChain[i];
    Class cls = objc_getClass(row.className);
    if (!cls) {
      if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "Class is nil", row.className);
      continue;
    }
    if (IsKindOf(object, cls)) return {Step::Chain, static_cast<uint8_t>(i)};
  }
  if (!gNamedClassesLooked) {
    gNamedClassesLooked = true;
    for (size_t i = 0; i < kNamedClassCount; ++i)
      gNamedClasses[i] = objc_getClass(kNamedClasses[i].className);
  }
  for (size_t i = 0; i < kNamedClassCount; ++i)
    if (IsKindOf(object, gNamedClasses[i])) return {Step::Named, static_cast<uint8_t>(i)};
  if (IsKindOf(object, ObjectWrapperClass())) return {Step::ObjectWrapper, 0};
  if (IsKindOf(object, "NSValue")) return {Step::Value, 0};
  return {Step::Rest, 0};
}

// The decision for each class met, kept for the process: a class's place in the order does not
// change, since classes are not taken out of the run time, and finding it again would cost up
// to 120 lookups by name for every object that reaches the generic factory. Direct-mapped by the
// class's address; a class that meets another in its slot is decided again. While debugging the
// tests run every time, so that every object's traces are written.
struct DecisionSlot {
  Class cls;
  Decision decision;
};
DecisionSlot gDecisions[512] = {};

Decision Decide(id object) {
  if (DebuggingEnabled) return DecideByTests(object);
  Class cls = object_getClass(object);
  DecisionSlot &slot = gDecisions[(reinterpret_cast<uintptr_t>(cls) >> 4) % 512];
  if (slot.cls != cls) slot = {cls, DecideByTests(object)};
  return slot.decision;
}

// Step 13: the factory of the chain's row.
REALobject ChainVariant(id object, const ChainRow &row) {
  Trace(row.className, object);
  switch (row.kind) {
    case ChainKind::Fixed:
      return NewFixedWrapperZVK(WrapperRowOf(row.row), object);
    case ChainKind::Generic:
      return NewNSObjectZVK(object, objc_getClass(row.className));
    case ChainKind::View:
      break;
  }
  return NewNSViewZVK(object);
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

  // The shared NSNull lives as long as the process.
  static id null = zvk::msg<id>(objc_getClass("NSNull"), s.null);
  if (object == null) {
    Trace("NSNull...");
    return nullptr;
  }
  REALobject found = FindInstance(object);
  Trace("Cache", found);
  if (found) return found;

  Decision decision = Decide(object);
  if (decision.step > Step::Set) {
    if (object == reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanFalse))) {
      Trace("kCFBooleanFalse...");
      return host::REALNewVariantBoolean(0);
    }
    if (object == reinterpret_cast<id>(const_cast<__CFBoolean *>(kCFBooleanTrue))) {
      Trace("kCFBooleanTrue...");
      return host::REALNewVariantBoolean(1);
    }
  }
  switch (decision.step) {
    case Step::URL:
      return URLVariant(object);
    case Step::String:
      Trace("NSString...");
      return StringVariantOf(object);
    case Step::Data:
      Trace("NSData...");
      return NSDataRB(object);
    case Step::Array:
      Trace("NSArray...");
      return NSArrayToVariantArray(object);
    case Step::Set:
      Trace("NSSet...");
      return NSSetToVariantArray(object);
    case Step::Number:
      Trace("NSNumber...");
      return NSNumberToVariant(object);
    case Step::Date:
      return NSDateRB(object);
    case Step::Dictionary:
      return NSDictionaryRB(object);
    case Step::Chain:
      return ChainVariant(object, kClassChain[decision.row]);
    case Step::Named:
      return NewFixedWrapperZVK(WrapperRowOf(kNamedClasses[decision.row].row), object);
    case Step::ObjectWrapper:
      return zvk::msg<REALobject>(object, s.unwrap);
    case Step::Value:
      return ValueVariant(object);
    case Step::Rest:
      break;
  }
  if (REALobject wrapper = NewNSObjectZVK(object)) return wrapper;
  return CFObjectVariant(object);
}
