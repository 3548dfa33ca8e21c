// factories.h: the wrapper factories: a Cocoa object in, the host wrapper object that stands
// for it out.
//
// A wrapper is a host object whose instance data (byte 48) begins with the handle, the Cocoa
// object held with one retain. The factories reuse the wrapper the registry holds for the object
// (registry.h) or make a new one and register it:
//   - the fixed factories, one per row of QUILL_WRAPPER_CLASSES, each making wrappers of exactly
//     one host class (Cocoa class name + "ZVK"), all of them one routine, NewFixedWrapperZVK;
//   - the generic factory NewNSObjectZVK, which names the host class after the object's run-time
//     class and walks up the superclass chain until the host knows a class of that name, and its
//     form with a required Cocoa class; NewNSViewZVK is that form with NSView.
//
// Owner: every result is a host object carrying one reference for the caller (a wrapper found in
// the registry has been locked once more). Nil when the host has no class to make, and for nil.
// Cocoa exceptions are not caught here: callers run the factories inside their guarded region.
// Threads: the host's calling thread; the registry is used without a lock.
#ifndef QUILL_REGISTRY_FACTORIES_H
#define QUILL_REGISTRY_FACTORIES_H

#include <cstddef>
#include <cstdint>

#include "cocoa/objc.h"
#include "rb_abi.h"

// The wrapper class table: X(Cocoa class, kind). Host class and factory follow from the name by
// one rule (NSImage -> host class NSImageZVK -> NewNSImageZVK). Two rows behave differently:
//   NilFirst:  nil gives nil before any other step but the first trace (NSSortDescriptor);
//   ErrorRow:  traces "NewNSErrorInternal", and while debugging writes the error to the system
//              log first (NSError).
// clang-format off
#define QUILL_WRAPPER_CLASSES(X) \
  X(NSAffineTransform, Plain)                  \
  X(NSAnimation, Plain)                        \
  X(NSAnimationContext, Plain)                 \
  X(NSAppleEventDescriptor, Plain)             \
  X(NSAppleScript, Plain)                      \
  X(NSApplication, Plain)                      \
  X(NSAssertionHandler, Plain)                 \
  X(NSBezierPath, Plain)                       \
  X(NSBox, Plain)                              \
  X(NSBundle, Plain)                           \
  X(NSCalendar, Plain)                         \
  X(NSCharacterSet, Plain)                     \
  X(NSClipView, Plain)                         \
  X(NSCoder, Plain)                            \
  X(NSColor, Plain)                            \
  X(NSColorList, Plain)                        \
  X(NSColorSpace, Plain)                       \
  X(NSComboBox, Plain)                         \
  X(NSComparisonPredicate, Plain)              \
  X(NSCompoundPredicate, Plain)                \
  X(NSCursor, Plain)                           \
  X(NSDateComponents, Plain)                   \
  X(NSDirectoryEnumerator, Plain)              \
  X(NSDistributedNotificationCenter, Plain)    \
  X(NSDockTile, Plain)                         \
  X(NSDraggingImageComponent, Plain)           \
  X(NSEnumerator, Plain)                       \
  X(NSError, ErrorRow)                         \
  X(NSEvent, Plain)                            \
  X(NSExpression, Plain)                       \
  X(NSFileHandle, Plain)                       \
  X(NSFileManager, Plain)                      \
  X(NSFileWrapper, Plain)                      \
  X(NSFont, Plain)                             \
  X(NSFontDescriptor, Plain)                   \
  X(NSFontManager, Plain)                      \
  X(NSFontPanel, Plain)                        \
  X(NSHTTPCookie, Plain)                       \
  X(NSHTTPCookieStorage, Plain)                \
  X(NSImage, Plain)                            \
  X(NSImageView, Plain)                        \
  X(NSLayoutManager, Plain)                    \
  X(NSLocale, Plain)                           \
  X(NSMenu, Plain)                             \
  X(NSMenuItem, Plain)                         \
  X(NSMetadataItem, Plain)                     \
  X(NSMetadataQuery, Plain)                    \
  X(NSMetadataQueryResultGroup, Plain)         \
  X(NSNotification, Plain)                     \
  X(NSOperation, Plain)                        \
  X(NSParagraphStyle, Plain)                   \
  X(NSPasteboard, Plain)                       \
  X(NSPasteboardItem, Plain)                   \
  X(NSPathCell, Plain)                         \
  X(NSPathComponentCell, Plain)                \
  X(NSPathControl, Plain)                      \
  X(NSPipe, Plain)                             \
  X(NSPopUpButton, Plain)                      \
  X(NSPredicate, Plain)                        \
  X(NSRunLoop, Plain)                          \
  X(NSRunningApplication, Plain)               \
  X(NSScreen, Plain)                           \
  X(NSScroller, Plain)                         \
  X(NSSearchField, Plain)                      \
  X(NSSearchFieldCell, Plain)                  \
  X(NSSecureTextField, Plain)                  \
  X(NSSecureTextFieldCell, Plain)              \
  X(NSShadow, Plain)                           \
  X(NSSortDescriptor, NilFirst)                \
  X(NSSound, Plain)                            \
  X(NSStepper, Plain)                          \
  X(NSTabView, Plain)                          \
  X(NSTabViewItem, Plain)                      \
  X(NSTableColumn, Plain)                      \
  X(NSTableHeaderView, Plain)                  \
  X(NSTableView, Plain)                        \
  X(NSTask, Plain)                             \
  X(NSTextAttachment, Plain)                   \
  X(NSTextContainer, Plain)                    \
  X(NSTextField, Plain)                        \
  X(NSTextList, Plain)                         \
  X(NSTextStorage, Plain)                      \
  X(NSTextTab, Plain)                          \
  X(NSTimeZone, Plain)                         \
  X(NSTimer, Plain)                            \
  X(NSToolbar, Plain)                          \
  X(NSToolbarItem, Plain)                      \
  X(NSURLCache, Plain)                         \
  X(NSURLConnection, Plain)                    \
  X(NSURLDownload, Plain)                      \
  X(NSURLRequest, Plain)                       \
  X(NSUndoManager, Plain)                      \
  X(NSUserDefaults, Plain)                     \
  X(NSUserNotification, Plain)                 \
  X(NSViewController, Plain)                   \
  X(NSWindowController, Plain)                 \
  X(QCComposition, Plain)                      \
  X(QCCompositionRepository, Plain)            \
  X(QuartzFilter, Plain)
// clang-format on

enum class WrapperKind : uint8_t { Plain, NilFirst, ErrorRow };

// One row: the Cocoa class the factory is for, the host class of its wrappers, its trace label.
struct WrapperRow {
  const char *cocoaClass;
  const char *hostClass;
  const char *label;
  WrapperKind kind;
};

// Row numbers, in table order.
enum class WrapperId : uint16_t {
#define QUILL_WRAPPER_ID(name, kind) name,
  QUILL_WRAPPER_CLASSES(QUILL_WRAPPER_ID)
#undef QUILL_WRAPPER_ID
      Count
};

extern const WrapperRow kWrapperRows[static_cast<size_t>(WrapperId::Count)];

inline const WrapperRow &WrapperRowOf(WrapperId row) {
  return kWrapperRows[static_cast<size_t>(row)];
}

// The fixed factory of one row: the registered wrapper of object whatever its host class, or a
// new wrapper of the row's host class, registered. Nil for nil and when the host has no object
// of that class.
REALobject NewFixedWrapperZVK(const WrapperRow &row, id object);

// The 99 fixed factories by name (NewNSImageZVK, NewNSErrorZVK, ...).
#define QUILL_WRAPPER_FACTORY(name, kind)                             \
  inline REALobject New##name##ZVK(id object) {                       \
    return NewFixedWrapperZVK(WrapperRowOf(WrapperId::name), object); \
  }
QUILL_WRAPPER_CLASSES(QUILL_WRAPPER_FACTORY)
#undef QUILL_WRAPPER_FACTORY

// The generic factory: the registered wrapper of object, or a new wrapper of the most specific
// host class named after object's class or one of its superclasses, registered. Nil when the
// host knows none of them.
REALobject NewNSObjectZVK(id object);

// The same, but nil unless object is of the class required (nil required: as above), and a
// registered wrapper is reused only when it is of the required class's host class; otherwise a
// new wrapper is made and replaces it in the registry.
REALobject NewNSObjectZVK(id object, Class required);

// The generic factory with the required class NSView (looked up by name on every call).
REALobject NewNSViewZVK(id view);

// The host class name tried for a Cocoa class: "<name>ZVK", cut to 198 characters.
inline constexpr size_t kHostClassNameBufferSize = 199;

#endif  // QUILL_REGISTRY_FACTORIES_H
