// dates.cpp: the host classes "Date", "DateTime" and "TimeZone", computed with ICU's Gregorian
// calendar (lenient, with ICU's default Julian change-over in 1582).
//
// Date, the older class, is a wall-clock time and an offset: its data is TotalSeconds (seconds
// since 1904-01-01 00:00:00 of its own wall clock) and GMTOffset (hours). Its six fields are read
// from TotalSeconds as if it were GMT, and writing one recomputes TotalSeconds leniently
// (Month = 13 is January of the next year). Writing GMTOffset keeps the instant: the wall clock
// moves with the offset. New Date is now, in the default zone's offset at this moment.
//
// DateTime is an instant and a zone: SecondsFrom1970 and a TimeZone object it holds (released
// when it dies); its fields are that instant's in that zone, daylight saving included. It is
// read-only, as the host's is. New DateTime is now, in the default zone.
//
// TimeZone is an identifier: an Olson name ("Europe/Berlin") or a fixed offset ("GMT+0100", as
// Cocoa names fixed zones). Its SecondsFromGMT is the offset at the present moment, as the host
// reports it; Abbreviation is ICU's short name, "GMT+1" when ICU has none. The default zone is
// ICU's, which follows TZ.
#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "internal.h"
#include "xhost/calls.h"
#include "xhost/dates.h"
#include "xhost/variant.h"

namespace xhost::detail {
namespace {

constexpr double kSeconds1904To1970 = 2082844800.0;

HostClass *gDate = nullptr;
HostClass *gDateTime = nullptr;
HostClass *gTimeZone = nullptr;

// ---------------------------------------------------------------------------------------------
// ICU.

std::u16string utf16(std::string_view s) {
  return std::u16string(s.begin(), s.end());  // zone identifiers are ASCII
}

std::string ascii(const UChar *s, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
  return out;
}

// A Gregorian calendar in the zone (ICU identifier); fatal when ICU cannot make one.
struct Calendar {
  explicit Calendar(std::string_view zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string id = utf16(zone);
    cal = ucal_open(reinterpret_cast<const UChar *>(id.data()), static_cast<int32_t>(id.size()),
                    "en_US_POSIX", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
      fatal("ucal_open(%.*s): %s", int(zone.size()), zone.data(), u_errorName(status));
  }
  ~Calendar() { ucal_close(cal); }
  Calendar(const Calendar &) = delete;
  Calendar &operator=(const Calendar &) = delete;
  UCalendar *cal = nullptr;
};

struct Fields {
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t dayOfWeek = 0, dayOfYear = 0, nanosecond = 0;
};

int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The fields of an instant (seconds since 1970) in the zone.
Fields fieldsAt(double seconds1970, std::string_view zone) {
  Calendar c(zone);
  UErrorCode status = U_ZERO_ERROR;
  double whole = std::floor(seconds1970);
  ucal_setMillis(c.cal, whole * 1000.0, &status);
  auto get = [&](UCalendarDateFields f) {
    return static_cast<int64_t>(ucal_get(c.cal, f, &status));
  };
  Fields out;
  out.year = get(UCAL_EXTENDED_YEAR);
  out.month = get(UCAL_MONTH) + 1;
  out.day = get(UCAL_DATE);
  out.hour = get(UCAL_HOUR_OF_DAY);
  out.minute = get(UCAL_MINUTE);
  out.second = get(UCAL_SECOND);
  out.dayOfWeek = get(UCAL_DAY_OF_WEEK);
  out.dayOfYear = get(UCAL_DAY_OF_YEAR);
  out.nanosecond = static_cast<int64_t>(std::llround((seconds1970 - whole) * 1e9));
  if (U_FAILURE(status)) fatal("ucal_get: %s", u_errorName(status));
  return out;
}

// The instant (seconds since 1970) of the fields in the zone; out-of-range fields carry over.
double instantOf(const Fields &f, std::string_view zone) {
  Calendar c(zone);
  UErrorCode status = U_ZERO_ERROR;
  ucal_clear(c.cal);
  ucal_set(c.cal, UCAL_EXTENDED_YEAR, clamp32(f.year));
  ucal_set(c.cal, UCAL_MONTH, clamp32(f.month - 1));
  ucal_set(c.cal, UCAL_DATE, clamp32(f.day));
  ucal_set(c.cal, UCAL_HOUR_OF_DAY, clamp32(f.hour));
  ucal_set(c.cal, UCAL_MINUTE, clamp32(f.minute));
  ucal_set(c.cal, UCAL_SECOND, clamp32(f.second));
  UDate millis = ucal_getMillis(c.cal, &status);
  if (U_FAILURE(status)) fatal("ucal_getMillis: %s", u_errorName(status));
  return millis / 1000.0 + static_cast<double>(f.nanosecond) / 1e9;
}

// The zone's offset from GMT at the instant, daylight saving included.
int64_t offsetAt(std::string_view zone, double seconds1970) {
  Calendar c(zone);
  UErrorCode status = U_ZERO_ERROR;
  ucal_setMillis(c.cal, std::floor(seconds1970) * 1000.0, &status);
  int64_t ms =
      ucal_get(c.cal, UCAL_ZONE_OFFSET, &status) + ucal_get(c.cal, UCAL_DST_OFFSET, &status);
  if (U_FAILURE(status)) fatal("ucal_get offset: %s", u_errorName(status));
  return ms / 1000;
}

double nowSeconds() {
  return std::floor(ucal_getNow() / 1000.0);
}

// ICU's default zone (from TZ), "GMT" when it knows none.
std::string defaultZone() {
  UChar buf[128];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucal_getDefaultTimeZone(buf, 128, &status);
  std::string id = U_FAILURE(status) ? std::string() : ascii(buf, n);
  return id.empty() || id == "Etc/Unknown" ? "GMT" : id;
}

// Whether ICU knows the identifier (an Olson name or a GMT offset form).
bool knownZone(std::string_view id) {
  if (id.empty()) return false;
  std::u16string u = utf16(id);
  UChar buf[128];
  UErrorCode status = U_ZERO_ERROR;
  UBool system = false;
  ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar *>(u.data()),
                              static_cast<int32_t>(u.size()), buf, 128, &system, &status);
  return U_SUCCESS(status);
}

// "GMT", "GMT+0100", "GMT-0530": Cocoa's name of a fixed zone, minutes rounded.
std::string fixedZoneName(int64_t seconds) {
  int64_t minutes = std::llround(static_cast<double>(seconds) / 60.0);
  if (minutes == 0) return "GMT";
  char buf[48];
  int64_t a = minutes < 0 ? -minutes : minutes;
  std::snprintf(buf, sizeof buf, "GMT%c%02lld%02lld", minutes < 0 ? '-' : '+',
                static_cast<long long>(a / 60), static_cast<long long>(a % 60));
  return buf;
}

// "GMT+1", "GMT+5:30", "GMT-4", "GMT": the short form of an offset.
std::string shortOffsetName(int64_t seconds) {
  int64_t minutes = seconds / 60;
  if (minutes == 0) return "GMT";
  int64_t a = minutes < 0 ? -minutes : minutes;
  std::string s = std::string("GMT") + (minutes < 0 ? "-" : "+") + std::to_string(a / 60);
  if (a % 60) {
    char buf[24];
    std::snprintf(buf, sizeof buf, ":%02lld", static_cast<long long>(a % 60));
    s += buf;
  }
  return s;
}

std::string abbreviationOf(std::string_view zone) {
  Calendar c(zone);
  UErrorCode status = U_ZERO_ERROR;
  ucal_setMillis(c.cal, ucal_getNow(), &status);
  bool dst = ucal_inDaylightTime(c.cal, &status);
  UChar buf[64];
  int32_t n = ucal_getTimeZoneDisplayName(c.cal, dst ? UCAL_SHORT_DST : UCAL_SHORT_STANDARD,
                                          "en_US", buf, 64, &status);
  std::string name = U_SUCCESS(status) ? ascii(buf, n) : std::string();
  if (name.empty() || name.find("GMT") == 0 || name.find("UTC") == 0)
    return shortOffsetName(offsetAt(zone, nowSeconds()));
  return name;
}

// "2024-02-29 13:05:09"; years outside 0..9999 as they are.
std::string sqlDateTime(const Fields &f, bool withTime) {
  char buf[160];
  if (withTime)
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(f.year), static_cast<long long>(f.month),
                  static_cast<long long>(f.day), static_cast<long long>(f.hour),
                  static_cast<long long>(f.minute), static_cast<long long>(f.second));
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(f.year),
                  static_cast<long long>(f.month), static_cast<long long>(f.day));
  return buf;
}

REALstring newString(const std::string &s) {
  return textString(s.data(), s.size(), kEncodingUTF8);
}

// Raises InvalidArgumentException with the message in the host code that called.
void raiseInvalidArgument(const std::string &message) {
  REALobject e = impl_REALnewInstance("InvalidArgumentException");
  if (!e) return;
  REALstring m = newString(message);
  impl_REALSetPropValueString(e, "Message", m);
  unlockString(m);
  raiseFromHostCode(e);
}

// ---------------------------------------------------------------------------------------------
// The instance data.

struct DateData {
  double totalSeconds;  // since 1904-01-01 of the wall clock
  double gmtOffset;     // hours
};
struct DateTimeData {
  double secondsFrom1970;
  REALobject timeZone;  // held; the standard accessor of "TimeZone" reads it
};

template <class T>
T &dataOf(REALobject o, HostClass *cls) {
  return *reinterpret_cast<T *>(bytesOf(o) + cls->dataOffset);
}
DateData &dateOf(REALobject o) {
  return dataOf<DateData>(o, gDate);
}
DateTimeData &dateTimeOf(REALobject o) {
  return dataOf<DateTimeData>(o, gDateTime);
}

std::unordered_map<const void *, std::string> &zoneIds() {
  static auto *ids = new std::unordered_map<const void *, std::string>;
  return *ids;
}
std::string zoneOf(REALobject tz) {
  if (!tz) return "GMT";
  auto it = zoneIds().find(tz);
  return it == zoneIds().end() ? "GMT" : it->second;
}

// Date: the wall clock read as GMT.
Fields dateFields(REALobject o) {
  return fieldsAt(dateOf(o).totalSeconds - kSeconds1904To1970, "GMT");
}
void setDateFields(REALobject o, const Fields &f) {
  dateOf(o).totalSeconds = instantOf(f, "GMT") + kSeconds1904To1970;
}

Fields dateTimeFields(REALobject o) {
  DateTimeData &d = dateTimeOf(o);
  return fieldsAt(d.secondsFrom1970, zoneOf(d.timeZone));
}

// ---------------------------------------------------------------------------------------------
// Accessors. The param of a field accessor says which field.

int64_t &field(Fields &f, intptr_t which) {
  switch (which) {
    case 0:
      return f.year;
    case 1:
      return f.month;
    case 2:
      return f.day;
    case 3:
      return f.hour;
    case 4:
      return f.minute;
    case 5:
      return f.second;
    case 6:
      return f.dayOfWeek;
    case 7:
      return f.dayOfYear;
    default:
      return f.nanosecond;
  }
}

RBInteger dateGetField(REALobject o, intptr_t which) {
  Fields f = dateFields(o);
  return field(f, which);
}
void dateSetField(REALobject o, intptr_t which, RBInteger v) {
  Fields f = dateFields(o);
  field(f, which) = v;
  setDateFields(o, f);
}
double dateGetTotalSeconds(REALobject o, intptr_t) {
  return dateOf(o).totalSeconds;
}
void dateSetTotalSeconds(REALobject o, intptr_t, double v) {
  dateOf(o).totalSeconds = v;
}
double dateGetGMTOffset(REALobject o, intptr_t) {
  return dateOf(o).gmtOffset;
}
void dateSetGMTOffset(REALobject o, intptr_t, double hours) {
  DateData &d = dateOf(o);
  d.totalSeconds += (hours - d.gmtOffset) * 3600.0;
  d.gmtOffset = hours;
}
REALstring dateGetSQL(REALobject o, intptr_t withTime) {
  return newString(sqlDateTime(dateFields(o), withTime != 0));
}

RBInteger dateTimeGetField(REALobject o, intptr_t which) {
  Fields f = dateTimeFields(o);
  return field(f, which);
}
double dateTimeGetSeconds(REALobject o, intptr_t) {
  return dateTimeOf(o).secondsFrom1970;
}
REALstring dateTimeGetSQL(REALobject o, intptr_t withTime) {
  return newString(sqlDateTime(dateTimeFields(o), withTime != 0));
}

REALstring zoneGetIdentifier(REALobject o, intptr_t) {
  return newString(zoneOf(o));
}
REALstring zoneGetAbbreviation(REALobject o, intptr_t) {
  return newString(abbreviationOf(zoneOf(o)));
}
RBInteger zoneGetSecondsFromGMT(REALobject o, intptr_t) {
  return offsetAt(zoneOf(o), nowSeconds());
}

// ---------------------------------------------------------------------------------------------
// New and the constructors.

void dateInitialize(REALobject o) {
  double now = nowSeconds();
  DateData &d = dateOf(o);
  int64_t offset = offsetAt(defaultZone(), now);
  d.gmtOffset = static_cast<double>(offset) / 3600.0;
  d.totalSeconds = now + static_cast<double>(offset) + kSeconds1904To1970;
}

// New Date() is now and New TimeZone() the default zone: New has set them already.
void dateDefaultConstructor(REALobject) {}

// How the host's Str shows a date: its SQLDateTime form.
REALstring dateToString(REALobject o) {
  return dateGetSQL(o, 1);
}
REALstring dateTimeToString(REALobject o) {
  return dateTimeGetSQL(o, 1);
}

void dateConstructor(REALobject o, RBInteger year, RBInteger month, RBInteger day, RBInteger hour,
                     RBInteger minute, RBInteger second, double gmtOffset) {
  Fields f;
  f.year = year;
  f.month = month;
  f.day = day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  setDateFields(o, f);
  dateOf(o).gmtOffset = gmtOffset;
}

void setZone(REALobject tz, std::string id) {
  State &s = state();
  std::lock_guard guard(s.lock);
  zoneIds()[tz] = std::move(id);
}

void zoneInitialize(REALobject o) {
  setZone(o, defaultZone());
}

// Under the state lock, as every finalizer runs.
void zoneFinalize(REALobject o) {
  zoneIds().erase(o);
}

void zoneConstructorName(REALobject o, REALstring name) {
  std::string id =
      name ? std::string(liveString(name, "TimeZone.Constructor").bytes) : std::string();
  if (!knownZone(id)) return raiseInvalidArgument("Unknown time zone identifier \"" + id + "\"");
  setZone(o, id);
}

void zoneConstructorOffset(REALobject o, RBInteger seconds) {
  if (seconds > 18 * 3600 || seconds < -18 * 3600)
    return raiseInvalidArgument("A time zone lies at most 18 hours from GMT, not " +
                                std::to_string(seconds) + " seconds");
  setZone(o, fixedZoneName(seconds));
}

// Replaces the DateTime's zone with tz (lent; nil for the default zone).
void setDateTimeZone(REALobject o, REALobject tz) {
  REALobject held = tz;
  if (held)
    lockObject(held);
  else
    held = impl_REALnewInstance("TimeZone");
  DateTimeData &d = dateTimeOf(o);
  REALobject old = d.timeZone;
  d.timeZone = held;
  unlockObject(old);
}

bool isZone(REALobject tz) {
  return !tz || liveRecord(tz, "DateTime.Constructor").cls->isKindOf(gTimeZone);
}

void dateTimeInitialize(REALobject o) {
  dateTimeOf(o).secondsFrom1970 = nowSeconds();
  setDateTimeZone(o, nullptr);
}

void dateTimeConstructorSeconds(REALobject o, double seconds, REALobject tz) {
  if (!isZone(tz)) return raiseInvalidArgument("The time zone of a DateTime is a TimeZone");
  setDateTimeZone(o, tz);
  dateTimeOf(o).secondsFrom1970 = seconds;
}

void dateTimeConstructorFields(REALobject o, RBInteger year, RBInteger month, RBInteger day,
                               RBInteger hour, RBInteger minute, RBInteger second,
                               RBInteger nanosecond, REALobject tz) {
  if (!isZone(tz)) return raiseInvalidArgument("The time zone of a DateTime is a TimeZone");
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || nanosecond < 0 || nanosecond > 999999999)
    return raiseInvalidArgument("A DateTime field lies outside its range");
  setDateTimeZone(o, tz);
  Fields f;
  f.year = year;
  f.month = month;
  f.day = day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  f.nanosecond = nanosecond;
  dateTimeOf(o).secondsFrom1970 = instantOf(f, zoneOf(dateTimeOf(o).timeZone));
}

// ---------------------------------------------------------------------------------------------
// The class records.

template <class F>
void *fn(F f) {
  return reinterpret_cast<void *>(f);
}

REALproperty prop(const char *name, const char *type, void *getter, void *setter,
                  intptr_t param = 0) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.getter = getter;
  p.setter = setter;
  p.param = param;
  return p;
}

REALmethodDefinition method(void *function, const char *declaration) {
  REALmethodDefinition m{};
  m.function = function;
  m.declaration = declaration;
  return m;
}

const char *const kFieldNames[] = {"Year",   "Month",     "Day",       "Hour",      "Minute",
                                   "Second", "DayOfWeek", "DayOfYear", "Nanosecond"};

HostClass *addBuiltin(State &s, const char *name, int64_t dataSize) {
  auto cls = std::make_unique<HostClass>();
  cls->name = name;
  cls->kind = ClassKind::Builtin;
  cls->ownDataSize = dataSize;
  cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  HostClass *raw = cls.get();
  s.byName.emplace(lowerCase(cls->name), raw);
  s.classes.push_back(std::move(cls));
  return raw;
}

// "DateValue": what a Variant holding a Date answers, the Date itself (one reference for the
// caller), so that a reader of a code-7 Variant finds the date.
REALobject dateGetDateValue(REALobject o, intptr_t) {
  lockObject(o);
  return o;
}

}  // namespace

int64_t dateTypeCode(const HostClass *cls) {
  if (gDateTime && cls->isKindOf(gDateTime)) return kVariantTypeDateTime;
  if (gDate && cls->isKindOf(gDate)) return kVariantTypeDate;
  return 0;
}

void installDateClasses(State &s) {
  gTimeZone = addBuiltin(s, "TimeZone", 16);
  gTimeZone->initialize = zoneInitialize;
  gTimeZone->finalize = zoneFinalize;
  gTimeZone->builtinProperties = {
      prop("Identifier", "String", fn(zoneGetIdentifier), nullptr),
      prop("Name", "String", fn(zoneGetIdentifier), nullptr),
      prop("Abbreviation", "String", fn(zoneGetAbbreviation), nullptr),
      prop("SecondsFromGMT", "Integer", fn(zoneGetSecondsFromGMT), nullptr),
  };
  gTimeZone->builtinMethods = {
      method(fn(dateDefaultConstructor), "Constructor()"),
      method(fn(zoneConstructorName), "Constructor(identifier as String)"),
      method(fn(zoneConstructorOffset), "Constructor(secondsFromGMT as Integer)"),
  };

  gDate = addBuiltin(s, "Date", 16);
  gDate->initialize = dateInitialize;
  for (intptr_t i = 0; i < 6; ++i)
    gDate->builtinProperties.push_back(
        prop(kFieldNames[i], "Integer", fn(dateGetField), fn(dateSetField), i));
  for (intptr_t i = 6; i < 8; ++i)
    gDate->builtinProperties.push_back(
        prop(kFieldNames[i], "Integer", fn(dateGetField), nullptr, i));
  gDate->builtinProperties.push_back(
      prop("TotalSeconds", "Double", fn(dateGetTotalSeconds), fn(dateSetTotalSeconds)));
  gDate->builtinProperties.push_back(
      prop("GMTOffset", "Double", fn(dateGetGMTOffset), fn(dateSetGMTOffset)));
  gDate->builtinProperties.push_back(prop("SQLDate", "String", fn(dateGetSQL), nullptr, 0));
  gDate->builtinProperties.push_back(prop("DateValue", "Date", fn(dateGetDateValue), nullptr));
  gDate->builtinProperties.push_back(prop("SQLDateTime", "String", fn(dateGetSQL), nullptr, 1));
  gDate->builtinMethods = {
      method(fn(dateDefaultConstructor), "Constructor()"),
      method(fn(dateToString), "Operator_Convert() as String"),
      method(fn(dateConstructor),
             "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, "
             "Minute as Integer, Second as Integer, GMTOffset as Double)"),
  };

  gDateTime = addBuiltin(s, "DateTime", 16);
  gDateTime->initialize = dateTimeInitialize;
  for (intptr_t i = 0; i < 9; ++i)
    gDateTime->builtinProperties.push_back(
        prop(kFieldNames[i], "Integer", fn(dateTimeGetField), nullptr, i));
  gDateTime->builtinProperties.push_back(
      prop("SecondsFrom1970", "Double", fn(dateTimeGetSeconds), nullptr));
  gDateTime->builtinProperties.push_back(
      prop("TimeZone", "TimeZone", kREALstandardAccessor, nullptr, 8));
  gDateTime->builtinProperties.push_back(prop("SQLDate", "String", fn(dateTimeGetSQL), nullptr, 0));
  gDateTime->builtinProperties.push_back(
      prop("SQLDateTime", "String", fn(dateTimeGetSQL), nullptr, 1));
  gDateTime->builtinMethods = {
      method(fn(dateTimeToString), "Operator_Convert() as String"),
      method(fn(dateTimeConstructorSeconds),
             "Constructor(secondsFrom1970 as Double, timeZone as TimeZone)"),
      method(fn(dateTimeConstructorFields),
             "Constructor(year as Integer, month as Integer, day as Integer, hour as Integer, "
             "minute as Integer, second as Integer, nanosecond as Integer, timeZone as TimeZone)"),
  };
}

}  // namespace xhost::detail

namespace xhost {

Object newDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
               int64_t second, double gmtOffset) {
  return Host::get().newObject("Date",
                               "Constructor(Year as Integer, Month as Integer, Day as Integer, "
                               "Hour as Integer, Minute as Integer, Second as Integer, GMTOffset "
                               "as Double)",
                               year, month, day, hour, minute, second, gmtOffset);
}

Object newTimeZone(std::string_view identifier) {
  return Host::get().newObject("TimeZone", "Constructor(identifier as String)", String(identifier));
}

Object newDateTime(double secondsFrom1970, std::string_view zone) {
  Object tz = newTimeZone(zone);
  return Host::get().newObject("DateTime",
                               "Constructor(secondsFrom1970 as Double, timeZone as TimeZone)",
                               secondsFrom1970, tz);
}

}  // namespace xhost
