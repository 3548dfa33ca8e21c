// dates.h: dates between the host and Cocoa, as calendar fields and an offset from GMT.
//
// The host's "Date" carries six Integer fields and GMTOffset in hours; its date-time class the
// same fields and a TimeZone whose SecondsFromGMT gives the offset. NewNSDate builds date
// components in a zone of that fixed offset and asks the Gregorian calendar for the instant;
// NSDateRB reads the instant's fields in the calendar's zone (the default zone when the calendar
// was made) and takes that zone's offset at the instant itself, so that fields and offset name
// the same instant on both sides of a daylight-saving change. Fractions of a second are not
// carried.
//
// No guarded region of their own: callers run them inside theirs. The calendar is made on first
// use and kept for the process; any thread the host calls from, without a lock.
#ifndef QUILL_BRIDGE_DATES_H
#define QUILL_BRIDGE_DATES_H

#include "cocoa/objc.h"
#include "rb_abi.h"

// The host's Date constructor with every field, looked up by declaration.
inline constexpr const char kDateConstructorDeclaration[] =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, Minute as "
    "Integer, Second as Integer, GMTOffset as Double)";

// An autoreleased NSDate for the host date-time object (its TimeZone's SecondsFromGMT as the
// offset, 0 when it cannot be read); nil for nil.
id NewNSDateFromDateTime(REALobject dateTime);

// An autoreleased NSDate for the host "Date" (its GMTOffset in hours, rounded to whole seconds,
// halves away from zero); nil for nil.
id NewNSDate(REALobject date);

// A new host "Date" (one reference for the caller) of the instant's fields and offset; nil when
// the host cannot make a Date.
REALobject NSDateRB(id date);

#endif  // QUILL_BRIDGE_DATES_H
