// dates.cpp: NewNSDate (both forms) and NSDateRB over the process's Gregorian calendar.
#include "bridge/dates.h"

#include <cmath>

#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"
#include "plugin/selectors.h"

namespace {

// The units NSDateRB asks for: era, year, month, day, hour, minute, second, nanosecond and the
// time zone.
constexpr NSUInteger kDateUnits = 0x2080FE;

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

void DebugLog(CFStringRef format, id value) {
  if (DebuggingEnabled) NSLog(NSStr(format), value);
}

// Made on first use, retained and kept for the life of the process.
id CalendarGregorian() {
  static id calendar = nullptr;
  if (!calendar) {
    id made = zvk::msg<id>(objc_getClass("NSCalendar"), Sel("calendarWithIdentifier:"),
                           NSCalendarIdentifierGregorian);
    calendar = zvk::msg<id>(made, Sel("retain"));
  }
  return calendar;
}

RBInteger IntegerProperty(REALobject object, const char *name) {
  RBInteger value = 0;
  if (!host::REALGetPropValueInteger(object, name, &value)) value = 0;
  return value;
}

// The instant that the host object's six fields name in a zone of this fixed offset.
id DateOfFields(REALobject object, NSInteger offsetSeconds) {
  id zone =
      zvk::msg<id>(objc_getClass("NSTimeZone"), Sel("timeZoneForSecondsFromGMT:"), offsetSeconds);
  DebugLog(CFSTR("tz: %@\n"), zone);
  static const char *const kFields[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
  static const char *const kSetters[] = {
      "setYear:", "setMonth:", "setDay:", "setHour:", "setMinute:", "setSecond:"};
  NSInteger fields[6];
  for (int i = 0; i < 6; ++i) fields[i] = IntegerProperty(object, kFields[i]);
  id components = zvk::msg<id>(
      zvk::msg<id>(zvk::msg<id>(objc_getClass("NSDateComponents"), Sel("alloc")), Sel("init")),
      Sel("autorelease"));
  zvk::msg<void>(components, Sel("setTimeZone:"), zone);
  for (int i = 0; i < 6; ++i) zvk::msg<void>(components, Sel(kSetters[i]), fields[i]);
  DebugLog(CFSTR("dc: %@\n"), components);
  id date = zvk::msg<id>(CalendarGregorian(), Sel("dateFromComponents:"), components);
  DebugLog(CFSTR("d: %@\n"), date);
  return date;
}

}  // namespace

// Days from 1970-01-01 to a Gregorian date (proleptic; months and days as given, in range).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The offset of a date-time's zone at the date-time's own instant: its wall-clock fields read as
// GMT, less the instant. False when the host cannot give the instant or a field is out of range.
bool OffsetAtInstant(REALobject dateTime, NSInteger &offset) {
  double instant = 0;
  if (!host::REALGetPropValueDouble(dateTime, "SecondsFrom1970", &instant)) return false;
  RBInteger f[6];
  static const char *const kFields[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
  for (int i = 0; i < 6; ++i)
    if (!host::REALGetPropValueInteger(dateTime, kFields[i], &f[i])) return false;
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31) return false;
  int64_t wall = DaysFromCivil(f[0], f[1], f[2]) * 86400 + f[3] * 3600 + f[4] * 60 + f[5];
  offset = static_cast<NSInteger>(wall - static_cast<int64_t>(std::floor(instant)));
  return true;
}

id NewNSDateFromDateTime(REALobject dateTime) {
  if (!dateTime) return nil;
  NSInteger offset = 0;
  // The zone's SecondsFromGMT is its offset at the present moment; a date-time of another season
  // would name an instant an hour away from its own. The offset at its instant comes first.
  if (OffsetAtInstant(dateTime, offset)) return DateOfFields(dateTime, offset);
  REALobject zone = nullptr;
  if (host::REALGetPropValueObject(dateTime, "TimeZone", &zone) && zone) {
    RBInteger seconds = 0;
    if (host::REALGetPropValueInteger(zone, "SecondsFromGMT", &seconds)) {
      offset = seconds;
    } else if (DebuggingEnabled) {
      LogMessageX("%s%s", kDebugPrefix, "SecondsFromGMT getter failed.");
    }
    host::REALUnlockObject(zone);
  } else if (DebuggingEnabled) {
    LogMessageX("%s%s", kDebugPrefix, "TimeZone getter failed.");
  }
  return DateOfFields(dateTime, offset);
}

id NewNSDate(REALobject date) {
  if (!date) return nil;
  double hours = 0;
  if (!host::REALGetPropValueDouble(date, "GMTOffset", &hours)) hours = 0;
  // std::lround rounds halves away from zero.
  int32_t seconds = static_cast<int32_t>(std::lround(hours * 3600.0));
  if (DebuggingEnabled) LogMessageX("%s%s %d", kDebugPrefix, "GMTOffsetSeconds", seconds);
  return DateOfFields(date, seconds);
}

REALobject NSDateRB(id date) {
  if (!date) return nullptr;
  id components = zvk::msg<id>(CalendarGregorian(), Sel("components:fromDate:"), kDateUnits, date);
  DebugLog(CFSTR("dc: %@\n"), components);
  long long year = zvk::msg<NSInteger>(components, Sel("year"));
  long long month = zvk::msg<NSInteger>(components, Sel("month"));
  long long day = zvk::msg<NSInteger>(components, Sel("day"));
  long long second = zvk::msg<NSInteger>(components, Sel("second"));
  long long minute = zvk::msg<NSInteger>(components, Sel("minute"));
  long long hour = zvk::msg<NSInteger>(components, Sel("hour"));
  id zone = zvk::msg<id>(components, Sel("timeZone"));
  DebugLog(CFSTR("tz: %@\n"), zone);
  // The zone's offset at the converted instant, not at the present moment: the fields above are
  // the instant's, and a Date whose offset came from another season would name an instant an
  // hour away from it.
  double offset =
      static_cast<double>(zvk::msg<NSInteger>(zone, Sel("secondsFromGMTForDate:"), date)) / 3600.0;
  if (DebuggingEnabled) {
    LogMessageX("%s%s %f", kDebugPrefix, "GMTOffsetHours", offset);
    LogMessageX("%s%s %lld, %lld, %lld, %lld, %lld, %lld", kDebugPrefix, "NewDate", year, month,
                day, hour, minute, second);
    LogMessageX("%s%s %f", kDebugPrefix, "GMTOffsetHours", offset);
  }

  REALobject hostDate = host::REALnewInstance("Date");
  if (!hostDate) return nullptr;
  using Constructor = void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger, RBInteger,
                               RBInteger, double);
  if (auto constructor = reinterpret_cast<Constructor>(
          host::REALLoadObjectMethod(hostDate, kDateConstructorDeclaration))) {
    constructor(hostDate, year, month, day, hour, minute, second, offset);
    return hostDate;
  }
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "Date Constructor 2 missing!?");
  // Day first to a day every month has, so that writing the month cannot carry into the next.
  host::REALSetPropValueInteger(hostDate, "Day", 3);
  host::REALSetPropValueDouble(hostDate, "GMTOffset", offset);
  host::REALSetPropValueInteger(hostDate, "Year", year);
  host::REALSetPropValueInteger(hostDate, "Month", month);
  host::REALSetPropValueInteger(hostDate, "Day", day);
  host::REALSetPropValueInteger(hostDate, "Hour", hour);
  host::REALSetPropValueInteger(hostDate, "Minute", minute);
  host::REALSetPropValueInteger(hostDate, "Second", second);
  return hostDate;
}
