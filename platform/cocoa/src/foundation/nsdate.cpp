// nsdate.cpp: NSDate, NSTimeZone, NSCalendar and NSDateComponents over ICU, with the real
// platform's classes:
//   NSDate > __NSDate              (CFDate)
//   NSTimeZone > __NSTimeZone      (CFTimeZone)
//   NSCalendar > __NSCFCalendar    (CFCalendar)
//   NSDateComponents
// A date is seconds since 2001-01-01 00:00:00 UTC. A zone is an ICU zone: a fixed offset kept
// to the second, or a named zone with its daylight-saving rules. A calendar is ICU's Gregorian
// calendar (lenient, with ICU's default Julian change-over, as CFCalendar keeps it) in a zone.
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Converts between points in time and civil dates, with ICU doing the zone and calendar
// arithmetic. A date is a bare double, a zone object owns an ICU zone and its name, and a calendar
// retains a zone object and builds one ICU calendar, which with_icu_calendar locks and sets for a
// conversion. calendar_components splits a date into an NSDateComponents and
// calendar_date_from_components joins one back. ICU counts milliseconds from 1970, so both
// directions shift by kSince1970. The system zone is shared by the whole process behind its own
// lock.
constexpr CFTypeID kCFDateTypeID = 42;
constexpr CFTypeID kCFTimeZoneTypeID = 43;
constexpr CFTypeID kCFCalendarTypeID = 58;
// Seconds from 1970-01-01 to 2001-01-01 UTC: 31 years with 8 leap days are 11323 days, times
// 86400.
constexpr double kSince1970 = 978307200.0;
// Marks a field that has not been set. Zero and negative numbers are usable field values, so they
// cannot play this part.
constexpr NSInteger kUndefined = NSDateComponentUndefined;

// ---- Dates.

struct DateObject : objc_object {
  double interval;  // seconds since the reference date
};

double interval_of(id date) {
  return static_cast<DateObject *>(date)->interval;
}

Class concrete_date_class() {
  static Class c = cls("__NSDate");
  return c;
}

id new_date(double interval) {
  id date = class_createInstance(concrete_date_class(), 0);
  static_cast<DateObject *>(date)->interval = interval;
  return date;
}

double now_interval() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The whole seconds are shifted first, which a double holds exactly, and the fraction is added
  // to the smaller number.
  return static_cast<double>(ts.tv_sec) - kSince1970 + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ---- Zones.

struct ZoneObject : objc_object {
  icu::TimeZone *zone;  // owned
  std::string *name;    // owned
  // Chooses the abbreviation: a fixed zone is written as its offset from GMT, a named one asks ICU
  // for its short name.
  bool fixed;
};

const icu::TimeZone &zone_of(id zone) {
  return *static_cast<ZoneObject *>(zone)->zone;
}

std::string to_utf8(const icu::UnicodeString &s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// GMT+0100, GMT-0530, GMT: the offset rounded to the minute.
std::string fixed_name(long seconds) {
  // Rounds to the nearest minute, halves away from zero: 5430 seconds are 90.5 minutes, become 91
  // and print as GMT+0131.
  long minutes = std::lround(static_cast<double>(seconds) / 60.0);
  // An offset of less than 30 seconds either way is also named GMT, though the zone itself keeps
  // the seconds.
  if (minutes == 0) return "GMT";
  char text[64];
  // The sign is printed on its own and the digits come from the absolute value: -19800 seconds are
  // -330 minutes, giving '-', 05 and 30. Dividing the negative number would put a second sign into
  // the text.
  snprintf(text, sizeof text, "GMT%c%02ld%02ld", minutes < 0 ? '-' : '+', std::labs(minutes) / 60,
           std::labs(minutes) % 60);
  return text;
}

// GMT+1, GMT+5:30, GMT-4, GMT.
std::string offset_abbreviation(long seconds) {
  long minutes = std::lround(static_cast<double>(seconds) / 60.0);
  if (minutes == 0) return "GMT";
  char text[64];
  // 19800 seconds are 330 minutes, so h is 5 and m is 30, giving GMT+5:30. -14400 seconds leave m
  // at 0 and give GMT-4.
  long h = std::labs(minutes) / 60, m = std::labs(minutes) % 60;
  if (m == 0) {
    snprintf(text, sizeof text, "GMT%c%ld", minutes < 0 ? '-' : '+', h);
  } else {
    snprintf(text, sizeof text, "GMT%c%ld:%02ld", minutes < 0 ? '-' : '+', h, m);
  }
  return text;
}

// Takes ownership of zone, which zone_dealloc later deletes, and hands the caller an owned object.
id new_zone(icu::TimeZone *zone, std::string name, bool fixed) {
  static Class zone_class = cls("__NSTimeZone");
  id made = class_createInstance(zone_class, 0);
  auto *z = static_cast<ZoneObject *>(made);
  z->zone = zone;
  z->name = new std::string(std::move(name));
  z->fixed = fixed;
  return made;
}

constexpr long kMaxOffset = 18 * 3600;

// +1 fixed zone, or nil beyond ±18 hours.
id make_fixed_zone(long seconds) {
  // The limit is tested before the conversion to milliseconds, which then stays within 64,800,000
  // and fits ICU's 32-bit offset.
  if (seconds > kMaxOffset || seconds < -kMaxOffset) return nullptr;
  std::string name = fixed_name(seconds);
  // The ICU zone gets the exact seconds. The rounding to minutes touches the name alone, so two
  // zones with one name can differ by some seconds.
  auto *zone = new icu::SimpleTimeZone(static_cast<int32_t>(seconds * 1000),
                                       icu::UnicodeString::fromUTF8(name));
  return new_zone(zone, name, true);
}

// The GMT and UTC forms: GMT, GMT±H, GMT±HH, GMT±HHMM, GMT±H:MM, GMT±HH:MM ('.' for ':' too),
// hours up to 18, 18 only with 00 minutes. Answers false for anything else.
bool parse_gmt_form(const std::string &name, long &seconds) {
  // The prefix test is case-sensitive. A name that fails it may still be one ICU knows, which
  // make_named_zone tries next.
  if (name.rfind("GMT", 0) != 0 && name.rfind("UTC", 0) != 0) return false;
  std::string rest = name.substr(3);
  if (rest.empty()) {
    seconds = 0;
    return true;
  }
  if (rest[0] != '+' && rest[0] != '-') return false;
  int sign = rest[0] == '-' ? -1 : 1;
  std::string digits = rest.substr(1);
  std::string h, m;
  size_t sep = digits.find_first_of(":.");
  if (sep != std::string::npos) {
    h = digits.substr(0, sep);
    m = digits.substr(sep + 1);
    // Minutes after a separator need both digits, so GMT+5:30 passes and GMT+5:3 does not.
    if (m.size() != 2) return false;
  } else if (digits.size() <= 2) {
    h = digits;
  } else if (digits.size() == 4) {
    h = digits.substr(0, 2);
    m = digits.substr(2);
  } else {
    // Three digits, or more than four, have no agreed split into hours and minutes.
    return false;
  }
  // Refuses a sign with nothing after it, a missing hour as in GMT+:30, and an hour of three
  // digits before a separator.
  if (h.empty() || h.size() > 2) return false;
  // Checking the characters first means std::stol below sees one or two plain digits, so it cannot
  // throw or accept a second sign.
  for (char c : h + m)
    if (c < '0' || c > '9') return false;
  long hours = std::stol(h), minutes = m.empty() ? 0 : std::stol(m);
  if (hours > 18 || minutes > 59 || (hours == 18 && minutes != 0)) return false;
  // GMT-5:30 gives -1 * (5 * 3600 + 30 * 60), which is -19800.
  seconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

// +1 zone of an Olson ID or a GMT/UTC form; nil for a name ICU does not know.
id make_named_zone(const std::string &name) {
  if (name.empty()) return nullptr;
  long seconds = 0;
  // A zone made this way takes the normal form of its name, not the text asked for: UTC becomes
  // GMT and UTC+1 becomes GMT+0100.
  if (parse_gmt_form(name, seconds)) return make_fixed_zone(seconds);
  // A GMT or UTC form outside the accepted ones names no zone, though ICU would read it.
  if ((name.rfind("GMT", 0) == 0 || name.rfind("UTC", 0) == 0) && name.size() > 3 &&
      (name[3] == '+' || name[3] == '-'))
    return nullptr;
  icu::TimeZone *zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name));
  // For an ID it does not know, ICU answers a stand-alone unknown zone rather than null. That zone
  // has offset 0 and would pass for GMT if it were not caught here.
  if (zone == nullptr || *zone == icu::TimeZone::getUnknown()) {
    delete zone;
    return nullptr;
  }
  // A named zone keeps the name as it was asked for, even where ICU treats that ID as an alias of
  // another.
  return new_zone(zone, name, false);
}

// The system zone, in the platform's order: TZFILE, TZ (a leading ':' is not stripped), the
// /etc/localtime link's target below the zoneinfo directory, localtime()'s abbreviation, GMT.
id find_system_zone() {
  for (const char *variable : {"TZFILE", "TZ"}) {
    const char *value = getenv(variable);
    if (value == nullptr) continue;
    // A variable that is set but names no zone does not end the search; the next source is tried.
    if (id zone = make_named_zone(value)) return zone;
  }
  char target[4096];
  // readlink does not terminate the text, so one byte of the buffer is held back for the zero
  // written below.
  ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    std::string path = target;
    size_t at = path.find("zoneinfo/");
    if (at != std::string::npos) {
      // 9 is the length of "zoneinfo/": /usr/share/zoneinfo/Europe/Berlin leaves Europe/Berlin.
      if (id zone = make_named_zone(path.substr(at + 9))) return zone;
    }
  }
  time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) != nullptr && local.tm_zone != nullptr) {
    if (id zone = make_named_zone(local.tm_zone)) return zone;
  }
  // Offset 0 is within the limit, so this last step yields a zone and the search as a whole does
  // not answer nil.
  return make_fixed_zone(0);
}

struct SystemZone {
  std::mutex lock;
  id zone = nullptr;        // immortal once made; a reset makes the next use look again
  std::vector<id> retired;  // zones a reset replaced: still valid for whoever holds them
};
SystemZone &system_zone_state() {
  // Allocated once and not destroyed, so the lock and the zones are still usable while other
  // static objects are torn down at exit.
  static SystemZone *s = new SystemZone;
  return *s;
}

id system_zone() {
  SystemZone &s = system_zone_state();
  // The lock is held during the search as well, so two threads arriving together get one zone
  // rather than each making its own.
  std::lock_guard guard(s.lock);
  if (s.zone == nullptr) {
    s.zone = find_system_zone();
    // Callers receive the zone without a reference of their own, which works because it outlives
    // them even after a reset.
    cocoa::rt::make_immortal(s.zone);
  }
  return s.zone;
}

// Offsets in whole seconds at an instant, daylight saving included.
void offsets_at(id zone, double interval, int32_t &raw, int32_t &dst) {
  if (!std::isfinite(interval)) {  // no instant: the zone's standard offset
    raw = zone_of(zone).getRawOffset();
    dst = 0;
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  // Rounds down rather than toward zero, so an instant before 1970 falls into the millisecond that
  // contains it: -0.5 becomes -1, not 0.
  double ms = std::floor((interval + kSince1970) * 1000.0);
  // The false says that ms is a UTC instant. As local wall time it could be ambiguous around a
  // daylight-saving change.
  zone_of(zone).getOffset(ms, false, raw, dst, status);
  if (U_FAILURE(status)) raw = dst = 0;
}

long seconds_from_gmt_at(id zone, double interval) {
  int32_t raw = 0, dst = 0;
  offsets_at(zone, interval, raw, dst);
  // ICU's two parts are milliseconds and are added before rounding: 3600000 standard plus 3600000
  // daylight give 7200 seconds.
  return std::lround((raw + dst) / 1000.0);
}

std::string abbreviation_at(id zone, double interval) {
  auto *z = static_cast<ZoneObject *>(zone);
  long seconds = seconds_from_gmt_at(zone, interval);
  if (z->fixed) return offset_abbreviation(seconds);
  int32_t raw = 0, dst = 0;
  // The total offset does not tell whether daylight saving is in force, so the parts are fetched
  // again to choose between the standard and the daylight name.
  offsets_at(zone, interval, raw, dst);
  icu::UnicodeString shortName;
  z->zone->getDisplayName(dst != 0, icu::TimeZone::SHORT, icu::Locale("en_US"), shortName);
  std::string text = to_utf8(shortName);
  return text.empty() ? offset_abbreviation(seconds) : text;
}

// ---- Calendars.

// The ICU calendar is made on first use and kept, set to the zone of the last conversion (which
// it holds a copy of, so that no zone object is kept alive by it). The lock serialises the
// conversions of one calendar.
struct CalendarObject : objc_object {
  id timeZone;  // retained
  icu::Calendar *icu;
  // Held by pointer because instances are raw zeroed memory with no C++ constructor run on them.
  // It is null until an initializer makes it.
  std::mutex *lock;
};

// A lenient Gregorian calendar of ICU's in zone, at 0.
std::unique_ptr<icu::Calendar> icu_calendar(id zone) {
  static const icu::Locale *locale = new icu::Locale("en_US@calendar=gregorian");
  UErrorCode status = U_ZERO_ERROR;
  // createInstance takes ownership of the zone passed to it, so it gets a clone and the zone
  // object keeps its own.
  std::unique_ptr<icu::Calendar> cal(
      icu::Calendar::createInstance(zone_of(zone).clone(), *locale, status));
  if (U_FAILURE(status))
    cocoa::rt::fatal("ICU made no Gregorian calendar (%s)", u_errorName(status));
  cal->setLenient(true);
  return cal;
}

// ---- Date components.

enum Field : int {
  kEra,
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kNanosecond,
  kWeekday,
  kWeekdayOrdinal,
  kQuarter,
  kWeekOfMonth,
  kWeekOfYear,
  kYearForWeekOfYear,
  kFieldCount
};

struct ComponentsObject : objc_object {
  NSInteger fields[kFieldCount];
  id calendar;  // retained
  id timeZone;  // retained
};

ComponentsObject *components(id self) {
  return static_cast<ComponentsObject *>(self);
}

id new_components() {
  static Class components_class = cls("NSDateComponents");
  id made = class_createInstance(components_class, 0);
  // A new instance is all zeros, and zero would read as a field that was set.
  for (NSInteger &f : components(made)->fields) f = kUndefined;
  return made;
}

// The calendar unit bit of each field, and the ICU field it is read from.
struct UnitField {
  NSUInteger unit;
  Field field;
  UCalendarDateFields icu;
  int offset;  // added to ICU's value (months count from 0 there)
};
// The quarter, nanosecond, calendar and time zone are not listed because calendar_components fills
// them by other means.
constexpr UnitField kUnitFields[] = {
    {1u << 1, kEra, UCAL_ERA, 0},
    {1u << 2, kYear, UCAL_YEAR, 0},
    {1u << 3, kMonth, UCAL_MONTH, 1},
    {1u << 4, kDay, UCAL_DATE, 0},
    {1u << 5, kHour, UCAL_HOUR_OF_DAY, 0},
    {1u << 6, kMinute, UCAL_MINUTE, 0},
    {1u << 7, kSecond, UCAL_SECOND, 0},
    {1u << 9, kWeekday, UCAL_DAY_OF_WEEK, 0},
    {1u << 10, kWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, 0},
    {1u << 12, kWeekOfMonth, UCAL_WEEK_OF_MONTH, 0},
    {1u << 13, kWeekOfYear, UCAL_WEEK_OF_YEAR, 0},
    {1u << 14, kYearForWeekOfYear, UCAL_YEAR_WOY, 0},
};
// Units without a row above: the quarter is worked out from the month, the nanosecond from the
// fraction of the date, and the last two attach an object instead of a number.
constexpr NSUInteger kUnitQuarter = 1u << 11;
constexpr NSUInteger kUnitNanosecond = 1u << 15;
constexpr NSUInteger kUnitCalendar = 1u << 20;
constexpr NSUInteger kUnitTimeZone = 1u << 21;

void set_retained(id &slot, id value) {
  id old = slot;
  // The new value is retained before the old one is released. If both are the same object and this
  // slot holds its last reference, the other order would destroy it.
  slot = objc_retain(value);
  objc_release(old);
}

// Runs use on the calendar's ICU calendar, set to zone, under the calendar's lock.
template <class Use>
auto with_icu_calendar(id self, id zone, Use use) {
  auto *c = static_cast<CalendarObject *>(self);
  // Held until use returns. The mutex is not recursive, so use must not start another conversion
  // on the same calendar.
  std::lock_guard guard(*c->lock);
  if (c->icu == nullptr) {
    c->icu = icu_calendar(zone).release();
  } else if (!(c->icu->getTimeZone() == zone_of(zone))) {
    // The zone can differ from the last call, either through setTimeZone: or because date
    // components brought their own.
    c->icu->setTimeZone(zone_of(zone));
  }
  return use(*c->icu);
}

// A date ICU cannot place (NaN, an infinity) has no components: nil.
id calendar_components(id self, SEL, NSUInteger units, id date) {
  if (date == nullptr || !std::isfinite(interval_of(date))) return nullptr;
  id zone = static_cast<CalendarObject *>(self)->timeZone;
  double since1970 = interval_of(date) + kSince1970;
  // Rounding down keeps the fraction positive before 1970: -0.25 gives a whole second of -1 and a
  // fraction of 0.75, which matches the second ICU reports.
  double whole = std::floor(since1970);
  UErrorCode status = U_ZERO_ERROR;
  id made = new_components();
  ComponentsObject *c = components(made);
  with_icu_calendar(self, zone, [&](icu::Calendar &cal) {
    // ICU works in milliseconds. What is lost below that returns through the nanosecond field,
    // computed from the original double.
    cal.setTime(std::floor(since1970 * 1000.0), status);
    for (const UnitField &u : kUnitFields) {
      if ((units & u.unit) == 0) continue;
      // ICU leaves a failed status as it is and later calls do nothing with it, so one check after
      // the loop covers these reads. October comes as 9 and is stored as 10.
      c->fields[u.field] = cal.get(u.icu, status) + u.offset;
    }
    // ICU months start at 0, so March gives 2 / 3 + 1 = 1 and April gives 3 / 3 + 1 = 2.
    if ((units & kUnitQuarter) != 0) c->fields[kQuarter] = cal.get(UCAL_MONTH, status) / 3 + 1;
  });
  if ((units & kUnitNanosecond) != 0) {
    double nanos = std::round((since1970 - whole) * 1e9);
    // Rounding can reach a full second, as with a fraction of 0.9999999999. The second field has
    // already been read and cannot take a carry, so the value stops at 999999999.
    c->fields[kNanosecond] = nanos >= 1e9 ? 999999999 : static_cast<NSInteger>(nanos);
  }
  if ((units & kUnitCalendar) != 0) set_retained(c->calendar, self);
  if ((units & kUnitTimeZone) != 0) set_retained(c->timeZone, zone);
  if (U_FAILURE(status)) {
    // The object has not been autoreleased yet, so the failure path has to release it, along with
    // a calendar or zone attached above.
    objc_release(made);
    return nullptr;
  }
  return autorelease(made);
}

// Unset fields count as year 1, January, day 1, 00:00:00; the components' zone, when set,
// replaces the calendar's. ICU's lenient arithmetic carries every field over (month 13, day 0,
// second 75, negative values). Values ICU cannot hold (beyond 32 bits) give nil.
id calendar_date_from_components(id self, SEL, id comps) {
  if (comps == nullptr) return nullptr;
  ComponentsObject *c = components(comps);
  id zone = c->timeZone != nullptr ? c->timeZone : static_cast<CalendarObject *>(self)->timeZone;
  // Besides the nanosecond, these are the fields that place the date. A weekday, week or quarter
  // set on the components is not read.
  struct Setting {
    Field field;
    UCalendarDateFields icu;
    NSInteger fallback;
    int offset;
  } settings[] = {
      {kEra, UCAL_ERA, 1, 0},       {kYear, UCAL_YEAR, 1, 0},        {kMonth, UCAL_MONTH, 1, -1},
      {kDay, UCAL_DATE, 1, 0},      {kHour, UCAL_HOUR_OF_DAY, 0, 0}, {kMinute, UCAL_MINUTE, 0, 0},
      {kSecond, UCAL_SECOND, 0, 0},
  };
  int32_t values[std::size(settings)];
  for (size_t i = 0; i < std::size(settings); ++i) {
    NSInteger v = c->fields[settings[i].field];
    // The fallback is in the components' own counting and the offset then turns it into ICU's: an
    // unset month is 1 - 1 = 0, which is January.
    v = (v == kUndefined ? settings[i].fallback : v) + settings[i].offset;
    // Tested before the narrowing cast, which would otherwise turn a huge value into an unrelated
    // date.
    if (v < INT32_MIN || v > INT32_MAX) return nullptr;
    values[i] = static_cast<int32_t>(v);
  }
  UErrorCode status = U_ZERO_ERROR;
  UDate ms = with_icu_calendar(self, zone, [&](icu::Calendar &cal) {
    // The ICU calendar still holds the fields of its last conversion, milliseconds included.
    // Without this they would mix into the new date.
    cal.clear();
    for (size_t i = 0; i < std::size(settings); ++i) cal.set(settings[i].icu, values[i]);
    // Setting a field merely records it. The arithmetic happens in getTime, so this is where an
    // error shows up.
    return cal.getTime(status);
  });
  if (U_FAILURE(status)) return nullptr;
  // Nanoseconds are added outside ICU, which resolves milliseconds. They need not be below one
  // second: 1500000000 moves the date on by 1.5 seconds.
  double interval = ms / 1000.0 - kSince1970;
  if (c->fields[kNanosecond] != kUndefined)
    interval += static_cast<double>(c->fields[kNanosecond]) * 1e-9;
  return autorelease(new_date(interval));
}

}  // namespace

id gregorian_identifier() {
  return constant_string("gregorian");
}

namespace {

id make_calendar(id identifier) {
  if (identifier == nullptr || utf8_of(identifier) != "gregorian") return nullptr;
  id made = class_createInstance(cls("__NSCFCalendar"), 0);
  // The calendar keeps the system zone of this moment. A later reset of the system zone does not
  // change it.
  static_cast<CalendarObject *>(made)->timeZone = objc_retain(system_zone());
  // Each way of initializing a calendar has to make the lock, since with_icu_calendar uses it
  // without a test.
  static_cast<CalendarObject *>(made)->lock = new std::mutex;
  return made;
}

// ---- NSDate methods.

id date_alloc(id, SEL, NSZone *) {
  // Allocation on NSDate already answers the concrete class, so the init methods can fill in the
  // object they are given.
  return class_createInstance(concrete_date_class(), 0);
}
id date_now(id, SEL) {
  return autorelease(new_date(now_interval()));
}
id date_since_reference(id, SEL, double seconds) {
  return autorelease(new_date(seconds));
}
id date_since_1970(id, SEL, double seconds) {
  // 0 seconds since 1970 is stored as -978307200.
  return autorelease(new_date(seconds - kSince1970));
}
id date_since_now(id, SEL, double seconds) {
  return autorelease(new_date(now_interval() + seconds));
}
id date_init(id self, SEL) {
  static_cast<DateObject *>(self)->interval = now_interval();
  return self;
}
id date_init_since_reference(id self, SEL, double seconds) {
  static_cast<DateObject *>(self)->interval = seconds;
  return self;
}
id date_init_since_1970(id self, SEL, double seconds) {
  static_cast<DateObject *>(self)->interval = seconds - kSince1970;
  return self;
}
double date_interval(id self, SEL) {
  return interval_of(self);
}
double date_interval_1970(id self, SEL) {
  return interval_of(self) + kSince1970;
}
BOOL date_is_equal(id self, SEL, id other) {
  static Class date_class = cls("NSDate");
  if (self == other) return YES;
  // The intervals are compared exactly, without a tolerance. A NaN date is equal to itself by
  // identity but not to another NaN date.
  return is_kind_of(other, date_class) && interval_of(self) == interval_of(other) ? YES : NO;
}
NSComparisonResult date_compare(id self, SEL, id other) {
  if (other == nullptr) {
    raise(NSInvalidArgumentException, "*** -[__NSDate compare:]: nil argument");
  }
  // Any object answering timeIntervalSinceReferenceDate compares; others raise the
  // unrecognized-selector exception.
  double a = interval_of(self),
         b = cocoa::send<double>(other, sel("timeIntervalSinceReferenceDate"));
  // If either side is NaN, both comparisons are false and the answer is NSOrderedSame.
  return a < b ? NSOrderedAscending : a > b ? NSOrderedDescending : NSOrderedSame;
}
NSUInteger date_hash(id self, SEL) {
  // Drops the fraction, so equal dates hash alike and dates within the same second collide. Going
  // through a signed type gives dates before 2001 a defined conversion.
  return static_cast<NSUInteger>(static_cast<long>(interval_of(self)));
}

// Always UTC: 2001-01-01 00:00:00 +0000, the year padded to four digits, no fraction.
// A date that is no number of seconds (NaN, an infinity) prints as that number ("nan", "inf").
id date_description(id self, SEL) {
  if (!std::isfinite(interval_of(self))) {
    double t = interval_of(self);
    return constant_string(std::isnan(t) ? "nan" : t > 0 ? "inf" : "-inf");
  }
  // Made once, on the first description, and immortal because later calls go on using it.
  static id utc = [] {
    id z = make_fixed_zone(0);
    cocoa::rt::make_immortal(z);
    return z;
  }();
  // Each description builds its own ICU calendar, so it needs no lock.
  std::unique_ptr<icu::Calendar> cal = icu_calendar(utc);
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(std::floor((interval_of(self) + kSince1970) * 1000.0), status);
  long year = cal->get(UCAL_YEAR, status);
  // Era 0 is BC, where ICU counts years upward from 1. 1 BC becomes year 0 and 2 BC becomes -1,
  // printed as -0001.
  if (cal->get(UCAL_ERA, status) == 0) year = 1 - year;
  char text[64];
  snprintf(text, sizeof text, "%s%04ld-%02d-%02d %02d:%02d:%02d +0000", year < 0 ? "-" : "",
           std::labs(year), cal->get(UCAL_MONTH, status) + 1, cal->get(UCAL_DATE, status),
           cal->get(UCAL_HOUR_OF_DAY, status), cal->get(UCAL_MINUTE, status),
           cal->get(UCAL_SECOND, status));
  return autorelease(make_string_utf8(text));
}

std::span<const MethodRecord> kDateClassMethods() {
  static const MethodRecord table[] = {
      {"allocWithZone:", imp(date_alloc), "@24@0:8^{_NSZone=}16"},
      {"date", imp(date_now), "@16@0:8"},
      {"dateWithTimeIntervalSinceReferenceDate:", imp(date_since_reference), "@24@0:8d16"},
      {"dateWithTimeIntervalSince1970:", imp(date_since_1970), "@24@0:8d16"},
      {"dateWithTimeIntervalSinceNow:", imp(date_since_now), "@24@0:8d16"},
  };
  return table;
}
std::span<const MethodRecord> kDateMethods() {
  static const MethodRecord table[] = {
      {"init", imp(date_init), "@16@0:8"},
      {"initWithTimeIntervalSinceReferenceDate:", imp(date_init_since_reference), "@24@0:8d16"},
      {"initWithTimeIntervalSince1970:", imp(date_init_since_1970), "@24@0:8d16"},
      {"timeIntervalSinceReferenceDate", imp(date_interval), "d16@0:8"},
      {"timeIntervalSince1970", imp(date_interval_1970), "d16@0:8"},
      {"isEqual:", imp(date_is_equal), "c24@0:8@16"},
      {"isEqualToDate:", imp(date_is_equal), "c24@0:8@16"},
      {"compare:", imp(date_compare), "q24@0:8@16"},
      {"hash", imp(date_hash), "Q16@0:8"},
      {"description", imp(date_description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}

// ---- NSTimeZone methods.

id zone_for_seconds(id, SEL, NSInteger seconds) {
  return autorelease(make_fixed_zone(seconds));
}
id zone_with_name(id, SEL, id name) {
  return autorelease(make_named_zone(utf8_of(name)));
}
id zone_system(id, SEL) {
  return system_zone();
}
void zone_reset_system(id, SEL) {
  SystemZone &s = system_zone_state();
  std::lock_guard guard(s.lock);
  if (s.zone != nullptr) s.retired.push_back(s.zone);
  // Clearing the pointer makes the next system_zone call search again. Calendars made earlier go
  // on with the zone they retained.
  s.zone = nullptr;
}
// A zone made with alloc/init is the system zone (there is no empty zone).
id zone_init(id self, SEL) {
  // The object from alloc has no ICU zone and no name yet. zone_dealloc copes with that, because
  // deleting a null pointer does nothing.
  objc_release(self);
  return system_zone();
}
id zone_name(id self, SEL) {
  return autorelease(make_string_utf8(*static_cast<ZoneObject *>(self)->name));
}
NSInteger zone_seconds(id self, SEL) {
  return seconds_from_gmt_at(self, now_interval());
}
NSInteger zone_seconds_for_date(id self, SEL, id date) {
  // A nil date stands for the present moment, here and in the other methods that take a date.
  return seconds_from_gmt_at(self, date == nullptr ? now_interval() : interval_of(date));
}
double zone_dst_offset(id self, SEL, id date) {
  int32_t raw = 0, dst = 0;
  offsets_at(self, date == nullptr ? now_interval() : interval_of(date), raw, dst);
  return dst / 1000.0;
}
BOOL zone_is_dst(id self, SEL, id date) {
  // Calls the method's function directly. It does not look at its selector, so null will do.
  return zone_dst_offset(self, nullptr, date) != 0 ? YES : NO;
}
id zone_abbreviation(id self, SEL) {
  return autorelease(make_string_utf8(abbreviation_at(self, now_interval())));
}
id zone_abbreviation_for_date(id self, SEL, id date) {
  return autorelease(make_string_utf8(
      abbreviation_at(self, date == nullptr ? now_interval() : interval_of(date))));
}
// "Europe/Berlin (GMT+1) offset 3600", with " (Daylight)" while daylight saving is in force.
id zone_description(id self, SEL) {
  // The time is read once so that the abbreviation, the offset and the daylight mark describe the
  // same instant, even next to a change-over.
  double now = now_interval();
  int32_t raw = 0, dst = 0;
  offsets_at(self, now, raw, dst);
  std::string text = *static_cast<ZoneObject *>(self)->name + " (" + abbreviation_at(self, now) +
                     ") offset " + std::to_string(seconds_from_gmt_at(self, now));
  if (dst != 0) text += " (Daylight)";
  return autorelease(make_string_utf8(text));
}
BOOL zone_is_equal(id self, SEL, id other) {
  static Class zone_class = cls("NSTimeZone");
  if (self == other) return YES;
  if (!is_kind_of(other, zone_class)) return NO;
  // Both tests are needed. Zones of 3600 and 3610 seconds are both named GMT+0100 but differ in
  // their rules, while two named zones can share rules under different names.
  return *static_cast<ZoneObject *>(self)->name == *static_cast<ZoneObject *>(other)->name &&
                 zone_of(self).hasSameRules(zone_of(other))
             ? YES
             : NO;
}
NSUInteger zone_hash(id self, SEL) {
  // Equal zones have equal names, so hashing the name is enough. Fixed zones that round to the
  // same name collide.
  return std::hash<std::string>()(*static_cast<ZoneObject *>(self)->name);
}
void zone_dealloc(id self, SEL) {
  auto *z = static_cast<ZoneObject *>(self);
  delete z->zone;
  delete z->name;
  z->zone = nullptr;
  z->name = nullptr;
  cocoa::send_super<void>(self, cls("NSTimeZone"), sel("dealloc"));
}

std::span<const MethodRecord> kZoneClassMethods() {
  static const MethodRecord table[] = {
      {"timeZoneForSecondsFromGMT:", imp(zone_for_seconds), "@24@0:8q16"},
      {"timeZoneWithName:", imp(zone_with_name), "@24@0:8@16"},
      {"systemTimeZone", imp(zone_system), "@16@0:8"},
      {"defaultTimeZone", imp(zone_system), "@16@0:8"},
      {"localTimeZone", imp(zone_system), "@16@0:8"},
      {"resetSystemTimeZone", imp(zone_reset_system), "v16@0:8"},
  };
  return table;
}
std::span<const MethodRecord> kZoneMethods() {
  static const MethodRecord table[] = {
      {"init", imp(zone_init), "@16@0:8"},
      {"name", imp(zone_name), "@16@0:8"},
      {"secondsFromGMT", imp(zone_seconds), "q16@0:8"},
      {"secondsFromGMTForDate:", imp(zone_seconds_for_date), "q24@0:8@16"},
      {"daylightSavingTimeOffsetForDate:", imp(zone_dst_offset), "d24@0:8@16"},
      {"isDaylightSavingTimeForDate:", imp(zone_is_dst), "c24@0:8@16"},
      {"abbreviation", imp(zone_abbreviation), "@16@0:8"},
      {"abbreviationForDate:", imp(zone_abbreviation_for_date), "@24@0:8@16"},
      {"description", imp(zone_description), "@16@0:8"},
      {"isEqual:", imp(zone_is_equal), "c24@0:8@16"},
      {"isEqualToTimeZone:", imp(zone_is_equal), "c24@0:8@16"},
      {"hash", imp(zone_hash), "Q16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(zone_dealloc), "v16@0:8"},
  };
  return table;
}

// ---- NSCalendar methods.

id calendar_with_identifier(id, SEL, id identifier) {
  return autorelease(make_calendar(identifier));
}
id calendar_current(id, SEL) {
  // Each call makes a new calendar, so setting the time zone of one leaves the others as they
  // were.
  return autorelease(make_calendar(gregorian_identifier()));
}
id calendar_alloc(id, SEL, NSZone *) {
  // The time zone and lock are still null at this point. The calendar can convert nothing until
  // one of its init methods has run.
  return class_createInstance(cls("__NSCFCalendar"), 0);
}
id calendar_init_with_identifier(id self, SEL, id identifier) {
  if (identifier == nullptr || utf8_of(identifier) != "gregorian") {
    // An init that answers nil has to give up the object it was called on, since the caller no
    // longer has a reference to release.
    objc_release(self);
    return nullptr;
  }
  static_cast<CalendarObject *>(self)->timeZone = objc_retain(system_zone());
  static_cast<CalendarObject *>(self)->lock = new std::mutex;
  return self;
}
id calendar_init(id self, SEL) {
  return calendar_init_with_identifier(self, nullptr, gregorian_identifier());
}
id calendar_identifier(id, SEL) {
  return gregorian_identifier();
}
id calendar_time_zone(id self, SEL) {
  return static_cast<CalendarObject *>(self)->timeZone;
}
void calendar_set_time_zone(id self, SEL, id zone) {
  // nil selects the system zone, so the field is not left null for the conversions that
  // dereference it. The ICU calendar is adjusted at the next conversion.
  set_retained(static_cast<CalendarObject *>(self)->timeZone,
               zone != nullptr ? zone : system_zone());
}
NSUInteger calendar_first_weekday(id, SEL) {
  // Weekdays are numbered from 1 for Sunday, as in ICU, which is why the weekday row in
  // kUnitFields needs no offset. The answer does not depend on the locale.
  return 1;
}
void calendar_dealloc(id self, SEL) {
  auto *c = static_cast<CalendarObject *>(self);
  objc_release(c->timeZone);
  // Null if the calendar never converted anything. ICU holds its own copy of the zone, so
  // releasing the zone object first does no harm.
  delete c->icu;
  delete c->lock;
  c->timeZone = nullptr;
  c->icu = nullptr;
  c->lock = nullptr;
  cocoa::send_super<void>(self, cls("NSCalendar"), sel("dealloc"));
}

std::span<const MethodRecord> kCalendarClassMethods() {
  static const MethodRecord table[] = {
      {"calendarWithIdentifier:", imp(calendar_with_identifier), "@24@0:8@16"},
      {"currentCalendar", imp(calendar_current), "@16@0:8"},
      {"allocWithZone:", imp(calendar_alloc), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}
std::span<const MethodRecord> kCalendarMethods() {
  static const MethodRecord table[] = {
      {"init", imp(calendar_init), "@16@0:8"},
      {"initWithCalendarIdentifier:", imp(calendar_init_with_identifier), "@24@0:8@16"},
      {"calendarIdentifier", imp(calendar_identifier), "@16@0:8"},
      {"timeZone", imp(calendar_time_zone), "@16@0:8"},
      {"setTimeZone:", imp(calendar_set_time_zone), "v24@0:8@16"},
      {"firstWeekday", imp(calendar_first_weekday), "Q16@0:8"},
      {"components:fromDate:", imp(calendar_components), "@32@0:8Q16@24"},
      {"dateFromComponents:", imp(calendar_date_from_components), "@24@0:8@16"},
      {"dealloc", imp(calendar_dealloc), "v16@0:8"},
  };
  return table;
}

// ---- NSDateComponents methods.

id components_init(id self, SEL) {
  // alloc gives zeroed fields, which would otherwise count as era 0, year 0 and so on when a date
  // is made from them.
  for (NSInteger &f : components(self)->fields) f = kUndefined;
  return self;
}
// The field index is a template argument because a method receives no more than its object and
// selector. Each instantiation is a separate function that the method table can point to.
template <int F>
NSInteger get_field(id self, SEL) {
  return components(self)->fields[F];
}
template <int F>
void set_field(id self, SEL, NSInteger value) {
  components(self)->fields[F] = value;
}
id components_time_zone(id self, SEL) {
  return components(self)->timeZone;
}
void components_set_time_zone(id self, SEL, id zone) {
  // Setting nil takes the zone away again, and a conversion then uses the calendar's own zone.
  set_retained(components(self)->timeZone, zone);
}
id components_calendar(id self, SEL) {
  return components(self)->calendar;
}
void components_set_calendar(id self, SEL, id calendar) {
  set_retained(components(self)->calendar, calendar);
}

// "<NSDateComponents: 0x…> {" then one line a set field, in the platform's words.
id components_description(id self, SEL) {
  // Indexed by Field, so the labels must stay in the order of that enum.
  static const char *const kLabels[kFieldCount] = {"Era",          "Calendar Year",
                                                   "Month",        "Day",
                                                   "Hour",         "Minute",
                                                   "Second",       "Nanosecond",
                                                   "Weekday",      "Weekday Ordinal",
                                                   "Quarter",      "Week of Month",
                                                   "Week of Year", "Year for Week of Year"};
  ComponentsObject *c = components(self);
  char head[64];
  snprintf(head, sizeof head, "<NSDateComponents: %p> {", static_cast<void *>(self));
  std::string text = head;
  if (c->calendar != nullptr)
    text += "\n    Calendar: " + utf8_of(cocoa::send<id>(c->calendar, sel("calendarIdentifier")));
  if (c->timeZone != nullptr)
    text += "\n    TimeZone: " + utf8_of(cocoa::send<id>(c->timeZone, sel("description")));
  for (int f = 0; f < kFieldCount; ++f) {
    if (c->fields[f] == kUndefined) continue;
    text += "\n    " + std::string(kLabels[f]) + ": " + std::to_string(c->fields[f]);
    // Goes with the month whenever one is set. The components store no leap-month flag, so the
    // value is constant.
    if (f == kMonth) text += "\n    Leap Month: 0";
  }
  return autorelease(make_string_utf8(text));
}

void components_dealloc(id self, SEL) {
  ComponentsObject *c = components(self);
  objc_release(c->calendar);
  objc_release(c->timeZone);
  c->calendar = c->timeZone = nullptr;
  cocoa::send_super<void>(self, cls("NSDateComponents"), sel("dealloc"));
}

// Expands to two table rows, getter and setter, from a single field argument, so the pair cannot
// end up on different fields.
#define COCOA_FIELD(getter, setter, field)      \
  {getter, imp(get_field<field>), "q16@0:8"}, { \
    setter, imp(set_field<field>), "v24@0:8q16" \
  }

std::span<const MethodRecord> kComponentsMethods() {
  static const MethodRecord table[] = {
      {"init", imp(components_init), "@16@0:8"},
      COCOA_FIELD("era", "setEra:", kEra),
      COCOA_FIELD("year", "setYear:", kYear),
      COCOA_FIELD("month", "setMonth:", kMonth),
      COCOA_FIELD("day", "setDay:", kDay),
      COCOA_FIELD("hour", "setHour:", kHour),
      COCOA_FIELD("minute", "setMinute:", kMinute),
      COCOA_FIELD("second", "setSecond:", kSecond),
      COCOA_FIELD("nanosecond", "setNanosecond:", kNanosecond),
      COCOA_FIELD("weekday", "setWeekday:", kWeekday),
      COCOA_FIELD("weekdayOrdinal", "setWeekdayOrdinal:", kWeekdayOrdinal),
      COCOA_FIELD("quarter", "setQuarter:", kQuarter),
      COCOA_FIELD("weekOfMonth", "setWeekOfMonth:", kWeekOfMonth),
      COCOA_FIELD("weekOfYear", "setWeekOfYear:", kWeekOfYear),
      COCOA_FIELD("yearForWeekOfYear", "setYearForWeekOfYear:", kYearForWeekOfYear),
      {"timeZone", imp(components_time_zone), "@16@0:8"},
      {"setTimeZone:", imp(components_set_time_zone), "v24@0:8@16"},
      {"calendar", imp(components_calendar), "@16@0:8"},
      {"setCalendar:", imp(components_set_calendar), "v24@0:8@16"},
      {"description", imp(components_description), "@16@0:8"},
      {"dealloc", imp(components_dealloc), "v16@0:8"},
  };
  return table;
}
#undef COCOA_FIELD

}  // namespace

id make_zone_for_seconds(long seconds) {
  // The caller owns the result, which is nil beyond 18 hours either way.
  return make_fixed_zone(seconds);
}

id make_date(double interval) {
  return new_date(interval);
}
double date_interval_of(id date) {
  return interval_of(date);
}

void register_dates() {
  // Each public class is registered before the concrete class that inherits from it. Methods and
  // instance size belong to the public one, and the concrete one adds neither.
  register_class({"NSDate", "NSObject", "Foundation", sizeof(DateObject), kCFDateTypeID,
                  kDateMethods(), kDateClassMethods()});
  register_class({"__NSDate", "NSDate", "CoreFoundation", 0, 0, {}, {}});
  register_class({"NSTimeZone", "NSObject", "Foundation", sizeof(ZoneObject), kCFTimeZoneTypeID,
                  kZoneMethods(), kZoneClassMethods()});
  register_class({"__NSTimeZone", "NSTimeZone", "CoreFoundation", 0, 0, {}, {}});
  register_class({"NSCalendar", "NSObject", "Foundation", sizeof(CalendarObject), kCFCalendarTypeID,
                  kCalendarMethods(), kCalendarClassMethods()});
  register_class({"__NSCFCalendar", "NSCalendar", "CoreFoundation", 0, 0, {}, {}});
  register_class({"NSDateComponents",
                  "NSObject",
                  "Foundation",
                  sizeof(ComponentsObject),
                  0,
                  kComponentsMethods(),
                  {}});
}

}  // namespace cocoa::fn

extern "C" {

id const NSCalendarIdentifierGregorian = cocoa::fn::gregorian_identifier();

CFTypeID CFDateGetTypeID(void) {
  return cocoa::fn::kCFDateTypeID;
}
CFTypeID CFTimeZoneGetTypeID(void) {
  return cocoa::fn::kCFTimeZoneTypeID;
}
CFTypeID CFCalendarGetTypeID(void) {
  return cocoa::fn::kCFCalendarTypeID;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
  // This can be the first call into the library, and the date class must be registered before
  // concrete_date_class looks it up and keeps the answer.
  cocoa::rt::ensure_bootstrap();
  // The date is not autoreleased, so the caller has to release it.
  return reinterpret_cast<CFDateRef>(cocoa::fn::make_date(at));
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) {
  // A NULL date stops the program with a message instead of being read.
  if (date == nullptr) cocoa::rt::fatal("CFDateGetAbsoluteTime() called with NULL");
  return cocoa::fn::date_interval_of(const_cast<id>(reinterpret_cast<const objc_object *>(date)));
}

}  // extern "C"
