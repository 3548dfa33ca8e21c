// host_objects.cpp: GetObjectAsNSObject, the chain of tests as ordered tables.
#include "bridge/host_objects.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "bridge/dictionaries.h"
#include "bridge/folder_items.h"
#include "bridge/string_views.h"
#include "cocoa/foundation.h"
#include "cocoa/geometry.h"
#include "plugin/diagnostics.h"
#include "plugin/seam.h"
#include "plugin/selectors.h"

namespace {

// The start of the instance data: a wrapper's handle, or a value object's record.
const unsigned char *DataOf(REALobject object) {
  return reinterpret_cast<const unsigned char *>(object) + kREALobjectDataOffset;
}
// Copies the leading bytes of the instance data out as a Record. The caller chooses the type and
// nothing here compares it with the object's class, so the class test has to come first.
template <class Record>
Record RecordOf(REALobject object) {
  Record record;
  // A byte copy instead of a cast pointer, so the read does not depend on the instance data being
  // aligned for Record.
  std::memcpy(&record, DataOf(object), sizeof record);
  return record;
}
// The word is passed on unchecked: a wrapper that holds a nil handle converts to nil.
id HandleOf(REALobject object) {
  return RecordOf<id>(object);
}

// A trace label is the host class name without its suffix "ZVK".
int LabelLength(const char *hostClass) {
  // The 3 is the length of the suffix: "NSURLZVK" has 8 characters, so the label is the first 5,
  // "NSURL". The result is an int because the traces use it as the precision of %.*s. Names in
  // both tables have to keep a three-character suffix for this to hold.
  return static_cast<int>(std::strlen(hostClass)) - 3;
}

// Group 1: a copy of the block's bytes; nil for a block without bytes.
id MemoryBlockData(REALobject block) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "MemoryBlock");
  rbData view(block);  // holds the block until the copy is made, or an exception unwinds
  // The size is tested while still signed. After the cast below, a negative size would be a huge
  // NSUInteger length.
  if (!view.data || view.size <= 0) return nil;
  // dataWithBytes:length: copies, so the NSData stays valid after view lets go of the block. A
  // maker that only kept the pointer would leave it aimed at storage the host may free.
  return zvk::msg<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"), view.data,
                      static_cast<NSUInteger>(view.size));
}

// Group 4: wrapper classes of the family, each tested against a reference looked up once.
CachedClassRef gCachedWrapperClasses[] = {
    {"NSURLZVK"},
    {"NSPathComponentCellZVK"},
    {"NSPathCellZVK"},
    {"NSPathControlZVK"},
    {"NSPipeZVK"},
    {"NSTaskZVK"},
    {"NSFileHandleZVK"},
    {"NSClipViewZVK"},
    {"NSAnimationZVK"},
    {"NSCoderZVK"},
    {"NSTimeZoneZVK"},
    {"NSDateComponentsZVK"},
    {"NSAnimationContextZVK"},
    {"NSTimerZVK"},
    {"NSBoxZVK"},
    {"NSComboBoxZVK"},
    {"NSImageViewZVK"},
    {"NSPopUpButtonZVK"},
    {"NSTextFieldZVK"},
    {"NSSearchFieldCellZVK"},
    {"NSSecureTextFieldZVK"},
    {"NSSecureTextFieldCellZVK"},
    {"NSApplicationZVK"},
    {"NSSearchFieldZVK"},
    {"NSTabViewZVK"},
    {"NSTabViewItemZVK"},
    {"NSStepperZVK"},
    {"NSURLRequestZVK"},
    {"NSURLDownloadZVK"},
    {"NSURLConnectionZVK"},
    {"NSFontPanelZVK"},
    {"NSFontManagerZVK"},
    {"NSImageZVK"},
    {"NSImageRepZVK"},
    {"NSAffineTransformZVK"},
    {"NSFontZVK"},
    {"NSToolbarItemZVK"},
    {"NSShadowZVK"},
    {"NSToolbarZVK"},
    {"NSScreenZVK"},
    {"NSCharacterSetZVK"},
    {"NSTextStorageZVK"},
    {"NSColorZVK"},
    {"NSAttributedStringZVK"},
    {"NSAssertionHandlerZVK"},
    {"NSMenuZVK"},
    {"NSFontDescriptorZVK"},
    {"NSMenuItemZVK"},
    {"NSErrorZVK"},
    {"NSViewControllerZVK"},
    {"NSWindowControllerZVK"},
    {"NSHTTPCookieZVK"},
    {"NSHTTPCookieStorageZVK"},
    {"NSPasteboardZVK"},
    {"NSBundleZVK"},
    {"NSEnumeratorZVK"},
    {"NSDirectoryEnumeratorZVK"},
    {"NSRunningApplicationZVK"},
    {"NSURLCacheZVK"},
    {"NSCellZVK"},
    {"NSFileManagerZVK"},
    {"NSSoundZVK"},
    {"NSBezierPathZVK"},
    {"NSCursorZVK"},
    {"NSEventZVK"},
    {"NSIndexSetZVK"},
    {"NSCalendarZVK"},
    {"NSViewZVK"},
    {"NSWindowZVK"},
    {"NSColorListZVK"},
    {"NSColorSpaceZVK"},
    {"NSTableColumnZVK"},
    {"NSUndoManagerZVK"},
    {"NSScrollerZVK"},
    {"NSResponderZVK"},
    {"NSFileWrapperZVK"},
    {"NSTextAttachmentZVK"},
    {"NSTextFieldCellZVK"},
    {"NSTextZVK"},
    {"NSTableHeaderViewZVK"},
    {"NSOperationZVK"},
    {"NSNotificationZVK"},
    {"NSNotificationCenterZVK"},
    {"NSDistributedNotificationCenterZVK"},
    {"QuartzFilterZVK"},
    {"QCCompositionRepositoryZVK"},
    {"QCCompositionZVK"},
    {"NSUserDefaultsZVK"},
    {"NSDockTileZVK"},
    {"NSLocaleZVK"},
    {"NSAppleEventDescriptorZVK"},
    {"NSAppleScriptZVK"},
    {"NSTableViewZVK"},
    {"NSLayoutManagerZVK"},
    {"NSTextContainerZVK"},
    {"NSTextViewZVK"},
    {"NSTextTabZVK"},
    {"NSTextListZVK"},
    {"NSParagraphStyleZVK"},
    {"NSDraggingImageComponentZVK"},
    {"NSPasteboardItemZVK"},
    {"NSRunLoopZVK"},
    {"NSMetadataQueryZVK"},
    {"NSMetadataItemZVK"},
    {"NSPredicateZVK"},
    {"NSCompoundPredicateZVK"},
    {"NSSortDescriptorZVK"},
    {"NSMetadataQueryResultGroupZVK"},
    {"NSComparisonPredicateZVK"},
    {"NSExpressionZVK"},
    {"NSTextBlockZVK"},
    {"NSTextTableBlockZVK"},
    {"NSTextTableZVK"},
};

// Stops the build when a row is added or dropped without a new count. Each row of this table leads
// to the same result, the handle, so if an object passes the test of several rows, their order
// changes only the label that is traced.
static_assert(std::size(gCachedWrapperClasses) == 113);

// Groups 5 to 18: classes asked of the host by name at every test, in test order.
enum class Match : uint8_t {
  TracedHandle,  // the handle, traced with the label
  Size,          // NSValue valueWithSize: of the record
  Rect,          // valueWithRect:
  Range,         // valueWithRange:
  Point,         // valueWithPoint:
  CMTime,        // the class method of another part on NSValue, taking the host object
  Handle,        // the handle, without trace
};

// One class test and what a match yields. Only the CMTime case of ByNameResult reads the selector,
// so a new row of that kind must name one; the other rows leave it null.
struct ByNameRow {
  const char *hostClass;
  Match match;
  const char *selector = nullptr;  // for CMTime rows
};

// Unlike the cached table, these rows keep no class reference, so a class the host gains later is
// still found. In exchange, an object that matches none of them costs a lookup by name for every
// row.
const ByNameRow kByNameRows[] = {
    {"WebUIDelegateZVK", Match::TracedHandle},
    {"WebResourceLoadDelegateZVK", Match::TracedHandle},
    {"WebFrameLoadDelegateZVK", Match::TracedHandle},
    {"WebDownloadDelegateZVK", Match::TracedHandle},
    {"DRBurnZVK", Match::TracedHandle},
    {"PDFAnnotationZVK", Match::TracedHandle},
    {"PDFActionZVK", Match::TracedHandle},
    {"MPMediaItemArtworkZVK", Match::TracedHandle},
    {"MLMultiArrayZVK", Match::TracedHandle},
    {"MLModelDescriptionZVK", Match::TracedHandle},
    {"MLModelZVK", Match::TracedHandle},
    {"MLFeatureValueZVK", Match::TracedHandle},
    {"MLFeatureDescriptionZVK", Match::TracedHandle},
    {"MLDictionaryFeatureProviderZVK", Match::TracedHandle},
    {"NSSizeZVK", Match::Size},
    {"NSRectZVK", Match::Rect},
    {"NSRangeZVK", Match::Range},
    {"NSPointZVK", Match::Point},
    {"CGSizeZVK", Match::Size},
    {"CGRectZVK", Match::Rect},
    {"CGPointZVK", Match::Point},
    {"CMTimeMappingZVK", Match::CMTime, "valueWithCMTimeMappingZVK:"},
    {"CMTimeRangeZVK", Match::CMTime, "valueWithCMTimeRangeZVK:"},
    {"CMTimeZVK", Match::CMTime, "valueWithCMTimeZVK:"},
    {"WebPolicyDelegateZVK", Match::Handle},
    {"CFObjectZVK", Match::Handle},
    {"CGColorZVK", Match::Handle},
    {"CGFontZVK", Match::Handle},
    {"CGImageZVK", Match::Handle},
    {"CGColorSpaceZVK", Match::Handle},
    {"CGPathZVK", Match::Handle},
    {"CGContextZVK", Match::Handle},
    {"CGLayerZVK", Match::Handle},
    {"CNContactZVK", Match::Handle},
    {"CNGroupZVK", Match::Handle},
    {"CNSocialProfileZVK", Match::Handle},
    {"CNLabeledValueZVK", Match::Handle},
    {"CNPhoneNumberZVK", Match::Handle},
    {"CNInstantMessageAddressZVK", Match::Handle},
    {"CNContactRelationZVK", Match::Handle},
    {"CNContactPropertyZVK", Match::Handle},
    {"CNPostalAddressZVK", Match::Handle},
    {"CNContactStoreZVK", Match::Handle},
    {"NSPersonNameComponentsZVK", Match::Handle},
    {"CKUserIdentityZVK", Match::Handle},
    {"CKUserIdentityLookupInfoZVK", Match::Handle},
    {"CKSubscriptionZVK", Match::Handle},
    {"CKShareParticipantZVK", Match::Handle},
    {"CKShareMetadataZVK", Match::Handle},
    {"CKShareZVK", Match::Handle},
    {"CKServerChangeTokenZVK", Match::Handle},
    {"CKReferenceZVK", Match::Handle},
    {"CKRecordZoneSubscriptionZVK", Match::Handle},
    {"CKRecordZoneNotificationZVK", Match::Handle},
    {"CKRecordZoneZVK", Match::Handle},
    {"CKRecordZoneIDZVK", Match::Handle},
    {"CKRecordZVK", Match::Handle},
    {"CKRecordIDZVK", Match::Handle},
    {"CKQuerySubscriptionZVK", Match::Handle},
    {"CKQueryOperationZVK", Match::Handle},
    {"CKQueryNotificationZVK", Match::Handle},
    {"CKQueryZVK", Match::Handle},
    {"CKQueryCursorZVK", Match::Handle},
    {"CKOperationZVK", Match::Handle},
    {"CKNotificationZVK", Match::Handle},
    {"CKNotificationInfoZVK", Match::Handle},
    {"CKNotificationIDZVK", Match::Handle},
    {"CKModifySubscriptionsOperationZVK", Match::Handle},
    {"CKModifyRecordZonesOperationZVK", Match::Handle},
    {"CKModifyRecordsOperationZVK", Match::Handle},
    {"CKModifyBadgeOperationZVK", Match::Handle},
    {"CKMarkNotificationsReadOperationZVK", Match::Handle},
    {"CKLocationSortDescriptorZVK", Match::Handle},
    {"CKFetchWebAuthTokenOperationZVK", Match::Handle},
    {"CKFetchSubscriptionsOperationZVK", Match::Handle},
    {"CKFetchShareParticipantsOperationZVK", Match::Handle},
    {"CKFetchShareMetadataOperationZVK", Match::Handle},
    {"CKFetchRecordZonesOperationZVK", Match::Handle},
    {"CKFetchRecordZoneChangesOptionsZVK", Match::Handle},
    {"CKFetchRecordZoneChangesOperationZVK", Match::Handle},
    {"CKFetchRecordsOperationZVK", Match::Handle},
    {"CKFetchRecordChangesOperationZVK", Match::Handle},
    {"CKFetchNotificationChangesOperationZVK", Match::Handle},
    {"CKFetchDatabaseChangesOperationZVK", Match::Handle},
    {"CKDiscoverUserInfosOperationZVK", Match::Handle},
    {"CKDiscoverUserIdentitiesOperationZVK", Match::Handle},
    {"CKDiscoveredUserInfoZVK", Match::Handle},
    {"CKDiscoverAllUserIdentitiesOperationZVK", Match::Handle},
    {"CKDiscoverAllContactsOperationZVK", Match::Handle},
    {"CKDatabaseSubscriptionZVK", Match::Handle},
    {"CKDatabaseOperationZVK", Match::Handle},
    {"CKDatabaseNotificationZVK", Match::Handle},
    {"CKDatabaseZVK", Match::Handle},
    {"CKContainerZVK", Match::Handle},
    {"CKAssetZVK", Match::Handle},
    {"CKAcceptSharesOperationZVK", Match::Handle},
};

// The sum follows the runs of the table: 14 traced handles, 7 geometry values, 3 CMTime rows, then
// 2 + 70 = 72 untraced handles, 96 rows in all.
static_assert(std::size(kByNameRows) == 14 + 7 + 3 + 2 + 70);

// Record must be exactly the struct that the maker takes by value, because the call is typed from
// it. Size alone is not enough: NSRange and NSSize are both 16 bytes on 64-bit systems, but one
// holds integers and the other floating-point values, which travel in different registers.
template <class Record>
id Value(const char *maker, REALobject object) {
  return zvk::msg<id>(objc_getClass("NSValue"), Sel(maker), RecordOf<Record>(object));
}

// Produces the result of a row that has already matched. Call it only after REALObjectIsA has
// confirmed the row's class, since the cases that read instance data do so without a check of
// their own.
id ByNameResult(const ByNameRow &row, REALobject object) {
  switch (row.match) {
    case Match::TracedHandle:
      if (DebuggingEnabled)
        LogMessageX("%s%.*s %p", kDebugPrefix, LabelLength(row.hostClass), row.hostClass,
                    HandleOf(object));
      return HandleOf(object);
    // Serves the NSSizeZVK and the CGSizeZVK rows alike, as the two structs have the same layout
    // on 64-bit systems. The Rect and Point cases are shared between NS and CG rows in the same
    // way.
    case Match::Size:
      return Value<NSSize>("valueWithSize:", object);
    case Match::Rect:
      return Value<NSRect>("valueWithRect:", object);
    case Match::Range:
      return Value<NSRange>("valueWithRange:", object);
    case Match::Point:
      return Value<NSPoint>("valueWithPoint:", object);
    case Match::CMTime:
      // Hands over the host object itself and reads no record from it. If NSValue lacks the
      // method, the Objective-C runtime raises an unrecognized selector exception, which goes
      // through to the caller.
      return zvk::msg<id>(objc_getClass("NSValue"), Sel(row.selector), object);
    case Match::Handle:
      return HandleOf(object);
  }
  // Each enumerator returns inside the switch, so this is reached only by a value outside the
  // enum. Leaving out a default case lets the compiler warn when a new Match has no case.
  return nil;
}

// Group 19: any other host object, carried by a ZVKREALobjectWrapper.
id Wrapped(REALobject object) {
  Class wrapper = objc_getClass("ZVKREALobjectWrapper");
  // Traced before the nil test, so that the log also shows when the class is absent, as a null
  // pointer.
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "ZVKREALobjectWrapperClass", static_cast<void *>(wrapper));
  if (!wrapper) return nil;
  return zvk::msg<id>(wrapper, Sel("wrap:"), object);
}

}  // namespace

bool REALObjectIsA(REALobject object, const char *className) {
  REALclassRef ref = host::REALGetClassRef(className);
  // Without a reference the && stops here, and the host is not asked to test against a null class.
  return ref && host::REALObjectIsA(object, ref);
}

// The order of the tests is part of the result: content conversions first, then the cached
// classes, the by-name table, and last the generic wrapper. The first match returns at once even
// when its conversion yields nil, so an empty MemoryBlock ends as nil and is not wrapped.
id GetObjectAsNSObject(REALobject object) {
  if (REALObjectIsA(object, "MemoryBlock")) return MemoryBlockData(object);
  // Whatever answers TrueItem is taken for a FolderItem.
  if (host::REALLoadObjectMethod(object, "TrueItem(Index as integer) as FolderItem")) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "FolderItem");
    // A path that cannot be made a URL gives nil here, and that is final: the later tests are not
    // tried.
    return NewNSURLfile(object);
  }
  if (REALObjectIsA(object, "Dictionary")) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Dictionary");
    return NewNSDictionary(object);
  }
  // Taken by reference because IsInstance stores the looked-up class in the row. A copy would lose
  // it, and the host would be asked again for each object.
  for (CachedClassRef &cached : gCachedWrapperClasses) {
    // Lookups happen only as far as the loop gets. If the first object to come here matches
    // "NSPipeZVK", the fifth row, the other 108 rows stay without a lookup until some object
    // passes that point.
    if (!cached.IsInstance(object)) continue;
    id handle = HandleOf(object);
    if (DebuggingEnabled) {
      LogMessageX("%s%.*s", kDebugPrefix, LabelLength(cached.name), cached.name);
      LogMessageX("%s%.*s %p", kDebugPrefix, LabelLength(cached.name), cached.name, handle);
    }
    return handle;
  }
  // Here the order of rows can change the result, not just the trace: an object that passes two
  // tests gets the conversion of the earlier row.
  for (const ByNameRow &row : kByNameRows)
    if (REALObjectIsA(object, row.hostClass)) return ByNameResult(row, object);
  return Wrapped(object);
}
