// foundation.h: the Foundation C functions the plugin calls. Objects travel as id; classes and
// methods are reached by name through the run time (cocoa/objc.h) and the typed send.
#ifndef COCOA_FOUNDATION_H
#define COCOA_FOUNDATION_H

#include <cstdarg>

#include "cocoa/corefoundation.h"
#include "cocoa/objc.h"

extern "C" {

using NSInteger = long;
using NSUInteger = unsigned long;

// What every comparison answers (compare:, sort functions): the receiver or first argument
// comes before, with, or after the other.
using NSComparisonResult = NSInteger;
constexpr NSComparisonResult NSOrderedAscending = -1;
constexpr NSComparisonResult NSOrderedSame = 0;
constexpr NSComparisonResult NSOrderedDescending = 1;

// The option bits of NSString's compare:options: and its relatives (docs/string-compare.md).
using NSStringCompareOptions = NSUInteger;
constexpr NSStringCompareOptions NSCaseInsensitiveSearch = 1;
constexpr NSStringCompareOptions NSLiteralSearch = 2;
constexpr NSStringCompareOptions NSBackwardsSearch = 4;  // searches only; ignored by compare
constexpr NSStringCompareOptions NSAnchoredSearch = 8;   // searches only; ignored by compare
constexpr NSStringCompareOptions NSNumericSearch = 64;
constexpr NSStringCompareOptions NSDiacriticInsensitiveSearch = 128;
constexpr NSStringCompareOptions NSWidthInsensitiveSearch = 256;
constexpr NSStringCompareOptions NSForcedOrderingSearch = 512;
constexpr NSStringCompareOptions NSRegularExpressionSearch = 1024;  // ignored by compare

// The comparator of sortUsingFunction:context: and sortedArrayUsingFunction:context:; the
// context is passed through unchanged on every call.
using NSSortFunction = NSInteger (*)(id, id, void *);

// One line to the system log: the format understands %@ (an object's description, "(null)"
// for nil) and the printf conversions.
void NSLog(id format, ...);
void NSLogv(id format, va_list args);

// The size and alignment of the first type of an encoding (frame offsets after it skipped);
// answers the position after it. Either out pointer may be NULL.
const char *NSGetSizeAndAlignment(const char *typePtr, NSUInteger *sizep, NSUInteger *alignp);

// Dates and calendars. Intervals are seconds; the reference date is 2001-01-01 00:00:00 UTC.
using NSTimeInterval = double;
constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;
extern id const NSCalendarIdentifierGregorian;  // "gregorian": the one calendar made here
using NSCalendarUnit = NSUInteger;
constexpr NSCalendarUnit NSCalendarUnitEra = 1UL << 1;
constexpr NSCalendarUnit NSCalendarUnitYear = 1UL << 2;
constexpr NSCalendarUnit NSCalendarUnitMonth = 1UL << 3;
constexpr NSCalendarUnit NSCalendarUnitDay = 1UL << 4;
constexpr NSCalendarUnit NSCalendarUnitHour = 1UL << 5;
constexpr NSCalendarUnit NSCalendarUnitMinute = 1UL << 6;
constexpr NSCalendarUnit NSCalendarUnitSecond = 1UL << 7;
constexpr NSCalendarUnit NSCalendarUnitWeekday = 1UL << 9;
constexpr NSCalendarUnit NSCalendarUnitWeekdayOrdinal = 1UL << 10;
constexpr NSCalendarUnit NSCalendarUnitQuarter = 1UL << 11;
constexpr NSCalendarUnit NSCalendarUnitWeekOfMonth = 1UL << 12;
constexpr NSCalendarUnit NSCalendarUnitWeekOfYear = 1UL << 13;
constexpr NSCalendarUnit NSCalendarUnitYearForWeekOfYear = 1UL << 14;
constexpr NSCalendarUnit NSCalendarUnitNanosecond = 1UL << 15;
constexpr NSCalendarUnit NSCalendarUnitCalendar = 1UL << 20;
constexpr NSCalendarUnit NSCalendarUnitTimeZone = 1UL << 21;
constexpr NSInteger NSDateComponentUndefined = 0x7fffffffffffffffL;

// Zones survive only in signatures (allocWithZone:, copyWithZone:); every zone is the default.
struct _NSZone;
using NSZone = _NSZone;

// The names Foundation raises under; constant strings that live as long as the process.
extern id const NSGenericException;
extern id const NSRangeException;
extern id const NSInvalidArgumentException;
extern id const NSInternalInconsistencyException;
extern id const NSMallocException;

// The error domains and user-info keys of NSError, with the platform's values.
extern id const NSCocoaErrorDomain;
extern id const NSPOSIXErrorDomain;
extern id const NSOSStatusErrorDomain;
extern id const NSMachErrorDomain;
extern id const NSUnderlyingErrorKey;
extern id const NSLocalizedDescriptionKey;
extern id const NSLocalizedFailureReasonErrorKey;
extern id const NSLocalizedRecoverySuggestionErrorKey;
extern id const NSLocalizedRecoveryOptionsErrorKey;
extern id const NSRecoveryAttempterErrorKey;
extern id const NSStringEncodingErrorKey;
extern id const NSURLErrorKey;
extern id const NSFilePathErrorKey;
extern id const NSHelpAnchorErrorKey;
extern id const NSDebugDescriptionErrorKey;
extern id const kCFErrorDescriptionKey;  // the non-localized description of an error

// The uncaught-exception handler: called, on the thread that raised it, with an NSException
// that no handler caught, after the "*** Terminating app" line is logged. If it returns, the
// process aborts. nil installs none.
using NSUncaughtExceptionHandler = void(id exception);
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler *handler);
NSUncaughtExceptionHandler *NSGetUncaughtExceptionHandler(void);

// System. pthread_main_np answers 1 on the process's main thread, 0 on any other thread.
int pthread_main_np(void);
// Ends the process as exit(0) does: atexit handlers run and buffered output is flushed.
[[noreturn]] void ExitToShell(void);

}  // extern "C"

#endif  // COCOA_FOUNDATION_H
