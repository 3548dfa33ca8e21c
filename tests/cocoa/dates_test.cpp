// NSDate, NSTimeZone, NSCalendar and NSDateComponents: the UTC description, fixed and named
// zones with daylight saving, the system zone from the environment, and the Gregorian
// calendar's fields both ways with ICU's lenient carrying and the Julian change-over.
#include <cstdlib>
#include <limits>
#include <string>

#include "cocoa_test.h"

namespace {

using cocoa_test::cls;
using cocoa_test::sel;
using cocoa_test::str;
using cocoa_test::utf8;

// Turns instants into text or calendar fields and back, checking each against fixed values. Small
// helpers build dates, zones, calendars and components by message; the components helper and
// utc_text carry a set of fields through a calendar to an instant, whose UTC description is then
// compared. Converting fields to an instant uses the components' own zone when they have one,
// while the opposite direction uses the calendar's. The system zone is shared by the whole process
// and cached, so the test that changes the environment resets it after each change and again at
// its end.
class DatesTest : public cocoa_test::CocoaTest {};

std::string describe(id obj) {
  return utf8(cocoa::send<id>(obj, sel("description")));
}
id date_1970(double seconds) {
  return cocoa::send<id>(cls("NSDate"), sel("dateWithTimeIntervalSince1970:"), seconds);
}
// The result is nil when the offset lies more than 18 hours (64800 seconds) from GMT on either
// side.
id fixed_zone(NSInteger seconds) {
  return cocoa::send<id>(cls("NSTimeZone"), sel("timeZoneForSecondsFromGMT:"), seconds);
}
id named_zone(const char *name) {
  return cocoa::send<id>(cls("NSTimeZone"), sel("timeZoneWithName:"), str(name));
}
id gregorian() {
  return cocoa::send<id>(cls("NSCalendar"), sel("calendarWithIdentifier:"),
                         NSCalendarIdentifierGregorian);
}

// The time of day defaults to midnight, so a row may give just a date. The fields are signed
// because the lenient conversion is also tested with values below their range, such as minute -1.
struct Fields {
  NSInteger year, month, day, hour = 0, minute = 0, second = 0;
};
// Sets all six fields even when they are zero, which differs from leaving them undefined. The
// object from alloc and init is owned, so it is autoreleased here and callers must not release it.
id components(const Fields &f, id zone) {
  id c = objc_autorelease(
      cocoa::send<id>(cocoa::send<id>(cls("NSDateComponents"), sel("alloc")), sel("init")));
  cocoa::send<void>(c, sel("setTimeZone:"), zone);
  cocoa::send<void>(c, sel("setYear:"), f.year);
  cocoa::send<void>(c, sel("setMonth:"), f.month);
  cocoa::send<void>(c, sel("setDay:"), f.day);
  cocoa::send<void>(c, sel("setHour:"), f.hour);
  cocoa::send<void>(c, sel("setMinute:"), f.minute);
  cocoa::send<void>(c, sel("setSecond:"), f.second);
  return c;
}
// The instant of fields in zone, as NSDate's UTC description.
std::string utc_text(const Fields &f, id zone) {
  // The new calendar is given no zone of its own here; the zone stored in the components decides
  // the instant.
  return describe(cocoa::send<id>(gregorian(), sel("dateFromComponents:"), components(f, zone)));
}

TEST_F(DatesTest, DescriptionIsAlwaysUTC) {
  // Fractions round down, not toward zero: 0.999 stays in second 0, while -0.25 belongs to the
  // second before 1970 and prints 23:59:59.
  struct Row {
    double since1970;
    const char *text;
  } rows[] = {
      {978307200, "2001-01-01 00:00:00 +0000"},
      {0, "1970-01-01 00:00:00 +0000"},
      {0.999, "1970-01-01 00:00:00 +0000"},
      {-0.25, "1969-12-31 23:59:59 +0000"},
      {1688473815, "2023-07-04 12:30:15 +0000"},
      {-61157548800, "0032-01-01 00:00:00 +0000"}  // Julian reckoning,
  };
  for (const Row &r : rows) EXPECT_EQ(describe(date_1970(r.since1970)), r.text) << r.since1970;
  // Values that are no point in time print as the number itself instead of a date.
  EXPECT_EQ(describe(date_1970(std::numeric_limits<double>::quiet_NaN())), "nan");
  EXPECT_EQ(describe(date_1970(-std::numeric_limits<double>::infinity())), "-inf");
  id epoch = date_1970(0);
  // The reference date is the start of 2001, 978307200 seconds after 1970, hence the negative
  // value for the epoch.
  EXPECT_EQ(cocoa::send<double>(epoch, sel("timeIntervalSinceReferenceDate")), -978307200.0);
  EXPECT_STREQ(object_getClassName(epoch), "__NSDate");
  EXPECT_EQ(CFGetTypeID(epoch), CFDateGetTypeID());
  // CFDateCreate also counts from 2001, so its counterpart below is made with the reference-date
  // method. 12.5 is exact in binary, so equality needs no tolerance.
  CFDateRef cf = CFDateCreate(kCFAllocatorDefault, 12.5);
  EXPECT_EQ(CFDateGetAbsoluteTime(cf), 12.5);
  EXPECT_TRUE(cocoa::send<BOOL>(
      cocoa_test::ns(cf), sel("isEqual:"),
      cocoa::send<id>(cls("NSDate"), sel("dateWithTimeIntervalSinceReferenceDate:"), 12.5)));
  CFRelease(cf);
}

TEST_F(DatesTest, FixedZonesKeepTheirSecondsAndNameTheMinute) {
  // The name gives hours and minutes in four digits, while the abbreviation drops leading zeros
  // and a zero minute part: -19800 is 5 h 30 min west, giving GMT-0530 and GMT-5:30. An offset of
  // 3601 loses its odd second in both texts but keeps it in secondsFromGMT.
  struct Row {
    NSInteger seconds;
    const char *name;
    const char *abbreviation;
  } rows[] = {
      {3600, "GMT+0100", "GMT+1"},    {-19800, "GMT-0530", "GMT-5:30"},
      {-14400, "GMT-0400", "GMT-4"},  {0, "GMT", "GMT"},
      {3601, "GMT+0100", "GMT+1"},    {64800, "GMT+1800", "GMT+18"},
      {-64800, "GMT-1800", "GMT-18"}, {19800, "GMT+0530", "GMT+5:30"},
  };
  for (const Row &r : rows) {
    id zone = fixed_zone(r.seconds);
    ASSERT_NE(zone, nil) << r.seconds;
    EXPECT_EQ(utf8(cocoa::send<id>(zone, sel("name"))), r.name);
    EXPECT_EQ(utf8(cocoa::send<id>(zone, sel("abbreviation"))), r.abbreviation);
    EXPECT_EQ(cocoa::send<NSInteger>(zone, sel("secondsFromGMT")), r.seconds);
    EXPECT_EQ(cocoa::send<NSInteger>(zone, sel("secondsFromGMTForDate:"), date_1970(1.7e9)),
              r.seconds);
  }
  // One second past 18 hours is already refused, while 64800 itself is accepted in the table
  // above.
  EXPECT_EQ(fixed_zone(64801), nil);
  EXPECT_EQ(fixed_zone(-64801), nil);
  EXPECT_EQ(describe(fixed_zone(3600)), "GMT+0100 (GMT+1) offset 3600");
  EXPECT_EQ(CFGetTypeID(fixed_zone(0)), CFTimeZoneGetTypeID());
}

TEST_F(DatesTest, NamedZonesAndTheGMTForms) {
  // A marker outside the valid offsets is needed, since 0 is the real offset of GMT and UTC.
  constexpr NSInteger kNone = NSDateComponentUndefined;
  // The minutes may follow directly, after a colon or after a dot: GMT-0530 is -(5 * 3600 + 30 *
  // 60) = -19800. The 18-hour limit applies to these names too, so GMT+18 is a zone and GMT+18:30
  // is not.
  struct Row {
    const char *name;
    NSInteger seconds;  // kNone: no zone
  } rows[] = {
      {"GMT", 0},           {"UTC", 0},           {"GMT+1", 3600},       {"GMT+01", 3600},
      {"GMT-0530", -19800}, {"GMT+5:30", 19800},  {"UTC-04.00", -14400}, {"GMT+18", 64800},
      {"GMT+19", kNone},    {"GMT+18:30", kNone}, {"GMT+123", kNone},    {"Nowhere/City", kNone},
      {"", kNone},
  };
  for (const Row &r : rows) {
    id zone = named_zone(r.name);
    if (r.seconds == kNone) {
      EXPECT_EQ(zone, nil) << r.name;
      continue;
    }
    ASSERT_NE(zone, nil) << r.name;
    EXPECT_EQ(cocoa::send<NSInteger>(zone, sel("secondsFromGMT")), r.seconds) << r.name;
  }
}

TEST_F(DatesTest, OffsetForADateHonoursDaylightSaving) {
  id berlin = named_zone("Europe/Berlin");
  ASSERT_NE(berlin, nil);
  EXPECT_EQ(utf8(cocoa::send<id>(berlin, sel("name"))), "Europe/Berlin");
  id january = date_1970(1673784000), july = date_1970(1689422400);  // 2023-01-15, 2023-07-15
  EXPECT_EQ(cocoa::send<NSInteger>(berlin, sel("secondsFromGMTForDate:"), january), 3600);
  EXPECT_EQ(cocoa::send<NSInteger>(berlin, sel("secondsFromGMTForDate:"), july), 7200);
  // This is just the part added by daylight saving, not the whole offset: in July 3600 of the 7200
  // seconds.
  EXPECT_EQ(cocoa::send<double>(berlin, sel("daylightSavingTimeOffsetForDate:"), january), 0.0);
  EXPECT_EQ(cocoa::send<double>(berlin, sel("daylightSavingTimeOffsetForDate:"), july), 3600.0);
  // Either side of the change of 2023-03-26 01:00 UTC.
  EXPECT_EQ(cocoa::send<NSInteger>(berlin, sel("secondsFromGMTForDate:"), date_1970(1679792399)),
            3600);
  // The first second of summer time; the instant one second earlier still has the winter offset.
  EXPECT_EQ(cocoa::send<NSInteger>(berlin, sel("secondsFromGMTForDate:"), date_1970(1679792400)),
            7200);
  // NaN falls on neither side of a change, and the zone answers with its standard offset.
  EXPECT_EQ(cocoa::send<NSInteger>(berlin, sel("secondsFromGMTForDate:"),
                                   date_1970(std::numeric_limits<double>::quiet_NaN())),
            3600);
  id newYork = named_zone("America/New_York");
  EXPECT_EQ(utf8(cocoa::send<id>(newYork, sel("abbreviationForDate:"), january)), "EST");
  EXPECT_EQ(utf8(cocoa::send<id>(newYork, sel("abbreviationForDate:"), july)), "EDT");
}

TEST_F(DatesTest, SystemZoneComesFromTheEnvironmentInThePlatformsOrder) {
  setenv("TZ", "Europe/Berlin", 1);
  // TZFILE is consulted before TZ, so it has to be absent for the TZ value above to count.
  unsetenv("TZFILE");
  cocoa::send<void>(cls("NSTimeZone"), sel("resetSystemTimeZone"));
  id system = cocoa::send<id>(cls("NSTimeZone"), sel("systemTimeZone"));
  EXPECT_EQ(utf8(cocoa::send<id>(system, sel("name"))), "Europe/Berlin");
  EXPECT_EQ(cocoa::send<id>(cls("NSTimeZone"), sel("defaultTimeZone")), system);
  // Cached until reset.
  setenv("TZ", "Asia/Tokyo", 1);
  EXPECT_EQ(cocoa::send<id>(cls("NSTimeZone"), sel("systemTimeZone")), system);
  // TZ still names Asia/Tokyo here, so getting New York after the reset shows that TZFILE takes
  // precedence.
  setenv("TZFILE", "America/New_York", 1);
  cocoa::send<void>(cls("NSTimeZone"), sel("resetSystemTimeZone"));
  EXPECT_EQ(
      utf8(cocoa::send<id>(cocoa::send<id>(cls("NSTimeZone"), sel("systemTimeZone")), sel("name"))),
      "America/New_York");
  // A leading ':' is not stripped, so that TZ names no zone and the next source answers.
  unsetenv("TZFILE");
  setenv("TZ", ":Asia/Tokyo", 1);
  cocoa::send<void>(cls("NSTimeZone"), sel("resetSystemTimeZone"));
  // Which zone answers depends on the machine, so the checks are limited to its existence and to
  // its not carrying the rejected name.
  id fallback = cocoa::send<id>(cls("NSTimeZone"), sel("systemTimeZone"));
  ASSERT_NE(fallback, nil);
  EXPECT_NE(utf8(cocoa::send<id>(fallback, sel("name"))), ":Asia/Tokyo");
  // A calendar takes the system zone when it is made.
  setenv("TZ", "Asia/Tokyo", 1);
  cocoa::send<void>(cls("NSTimeZone"), sel("resetSystemTimeZone"));
  EXPECT_EQ(utf8(cocoa::send<id>(cocoa::send<id>(gregorian(), sel("timeZone")), sel("name"))),
            "Asia/Tokyo");
  // The environment and the cached zone belong to the process; without this the Tokyo zone would
  // carry over into later tests.
  unsetenv("TZ");
  cocoa::send<void>(cls("NSTimeZone"), sel("resetSystemTimeZone"));
}

TEST_F(DatesTest, ComponentsFromADate) {
  id cal = gregorian();
  ASSERT_NE(cal, nil);
  EXPECT_STREQ(object_getClassName(cal), "__NSCFCalendar");
  EXPECT_EQ(cocoa::send<id>(cls("NSCalendar"), sel("calendarWithIdentifier:"), str("hebrew")), nil);
  id plusOne = fixed_zone(3600);
  // Reading the fields uses the calendar's zone, so 12:30 UTC comes out as hour 13.
  cocoa::send<void>(cal, sel("setTimeZone:"), plusOne);
  // 2023-07-04 12:30:15.75 UTC, read one hour ahead.
  id c = cocoa::send<id>(cal, sel("components:fromDate:"), NSUInteger{0x2080FE},
                         date_1970(1688473815.75));
  // The unit mask decides which fields are filled. This one leaves weekday undefined and includes
  // the zone, while the weekday mask further down leaves the zone nil. The fraction 0.75 becomes
  // 750000000 nanoseconds.
  struct Row {
    const char *getter;
    NSInteger value;
  } rows[] = {
      {"era", 1},
      {"year", 2023},
      {"month", 7},
      {"day", 4},
      {"hour", 13},
      {"minute", 30},
      {"second", 15},
      {"nanosecond", 750000000},
      {"weekday", NSDateComponentUndefined},
  };
  for (const Row &r : rows)
    EXPECT_EQ(cocoa::send<NSInteger>(c, sel(r.getter)), r.value) << r.getter;
  EXPECT_EQ(cocoa::send<id>(c, sel("timeZone")), plusOne);
  id weekday = cocoa::send<id>(cal, sel("components:fromDate:"), NSUInteger{NSCalendarUnitWeekday},
                               date_1970(1688473815));
  EXPECT_EQ(cocoa::send<NSInteger>(weekday, sel("weekday")), 3);  // a Tuesday; 1 is Sunday
  EXPECT_EQ(cocoa::send<id>(weekday, sel("timeZone")), nil);
  // A date that is NaN or nil gives no components object at all, rather than one with undefined
  // fields.
  EXPECT_EQ(cocoa::send<id>(cal, sel("components:fromDate:"), NSUInteger{0x2080FE},
                            date_1970(std::numeric_limits<double>::quiet_NaN())),
            nil);
  EXPECT_EQ(cocoa::send<id>(cal, sel("components:fromDate:"), NSUInteger{0x2080FE}, nil), nil);
  // Before the common era.
  id bc = cocoa::send<id>(cal, sel("components:fromDate:"), NSUInteger{0x2080FE},
                          date_1970(-62198755200));  // 0001-01-01 BC in the Julian reckoning
  // Era 0 lies before the common era; the 2023 date above has era 1.
  EXPECT_EQ(cocoa::send<NSInteger>(bc, sel("era")), 0);
}

TEST_F(DatesTest, DateFromComponentsCarriesLenientlyInTheirZone) {
  id utc = fixed_zone(0);
  // Values out of range carry into the next larger field: month 13 of 2023 is January 2024, day 0
  // of March is the last of February, and second 75 is one minute and 15 seconds. 10 October 1582
  // falls in the gap and, read as a Julian date, lands ten days later on the 20th.
  struct Row {
    Fields fields;
    const char *text;
  } rows[] = {
      {{2023, 13, 1}, "2024-01-01 00:00:00 +0000"},
      {{2023, 3, 0}, "2023-02-28 00:00:00 +0000"},
      {{2023, 1, 1, 0, 0, 75}, "2023-01-01 00:01:15 +0000"},
      {{2023, 0, 15}, "2022-12-15 00:00:00 +0000"},
      {{2023, 1, 1, 24, 0, 0}, "2023-01-02 00:00:00 +0000"},
      {{2023, 1, 1, 0, -1, 0}, "2022-12-31 23:59:00 +0000"},
      {{2024, 2, 29}, "2024-02-29 00:00:00 +0000"},
      // The Julian change-over: 4 October 1582 is followed by 15 October; gap days read as
      // Julian dates; 1500 is a Julian leap year.
      {{1582, 10, 15}, "1582-10-15 00:00:00 +0000"},
      {{1582, 10, 10}, "1582-10-20 00:00:00 +0000"},
      {{1500, 2, 29}, "1500-02-29 00:00:00 +0000"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(utc_text(r.fields, utc), r.text)
        << r.fields.year << "-" << r.fields.month << "-" << r.fields.day;
  }
  // One calendar, the components' zones changing from one conversion to the next.
  id one = gregorian();
  // The UTC time is 14:30:15 minus the offset, so -18000 gives 19:30:15. The offset 3600 comes
  // back after another zone, which would expose a zone left over from the previous conversion.
  struct ZoneRow {
    NSInteger offset;
    const char *text;
  } zones[] = {
      {3600, "2023-05-10 13:30:15 +0000"},
      {-18000, "2023-05-10 19:30:15 +0000"},
      {3600, "2023-05-10 13:30:15 +0000"},
      {0, "2023-05-10 14:30:15 +0000"},
  };
  for (const ZoneRow &z : zones) {
    id date = cocoa::send<id>(one, sel("dateFromComponents:"),
                              components({2023, 5, 10, 14, 30, 15}, fixed_zone(z.offset)));
    EXPECT_EQ(describe(date), z.text) << z.offset;
    // The way back ignores the zone of the earlier components, so the calendar must be given the
    // same zone for the hour to return as 14.
    cocoa::send<void>(one, sel("setTimeZone:"), fixed_zone(z.offset));
    id back = cocoa::send<id>(one, sel("components:fromDate:"), NSUInteger{0x2080FE}, date);
    EXPECT_EQ(cocoa::send<NSInteger>(back, sel("hour")), 14) << z.offset;
  }
  id changeover =
      cocoa::send<id>(gregorian(), sel("dateFromComponents:"), components({1582, 10, 15}, utc));
  // Checking the raw seconds tests the conversion without relying on the description's own
  // calendar arithmetic.
  EXPECT_EQ(cocoa::send<double>(changeover, sel("timeIntervalSince1970")), -12219292800.0);
  // Nothing set: year 1, January, day 1, midnight, in the calendar's zone.
  id cal = gregorian();
  // Empty components bring no zone, so the calendar's is fixed to keep the result independent of
  // the machine.
  cocoa::send<void>(cal, sel("setTimeZone:"), utc);
  id empty = objc_autorelease(cocoa::send<id>(cls("NSDateComponents"), sel("new")));
  EXPECT_EQ(describe(cocoa::send<id>(cal, sel("dateFromComponents:"), empty)),
            "0001-01-01 00:00:00 +0000");
  // The defaults used by the conversion are not written back into the components.
  EXPECT_EQ(cocoa::send<NSInteger>(empty, sel("year")), NSDateComponentUndefined);
}

TEST_F(DatesTest, ComponentsDescribeTheFieldsSet) {
  id c = components({2023, 7, 4, 1, 2, 3}, fixed_zone(3600));
  std::string text = describe(c);
  // The text contains the object's address, which changes from run to run, so the start and
  // selected parts are compared instead of the whole. Searching backwards from position 0 can
  // match just at the beginning.
  EXPECT_EQ(text.rfind("<NSDateComponents: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("\n    TimeZone: GMT+0100 (GMT+1) offset 3600"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    Calendar Year: 2023\n    Month: 7\n    Leap Month: 0\n    Day: 4"),
            std::string::npos)
      << text;
  // The helper sets no era, and a field left undefined gets no line.
  EXPECT_EQ(text.find("Era"), std::string::npos) << text;
}

}  // namespace
