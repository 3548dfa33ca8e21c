// The host classes "Date", "DateTime" and "TimeZone": fields and offsets through the entry points
// the plugin uses, lenient carries, the constructors by declaration, the refusals, the default
// zone from TZ, and the zone a DateTime holds in the balance.
#include <cstdlib>

#include "host_fixture.h"
#include "xhost/calls.h"
#include "xhost/dates.h"

namespace hosttest {
namespace {

using DatesTest = HostTest;

// The two literals join into one string, and a lookup compares the declaration with its
// parameters, not just the name: a shorter "Constructor(Year as Integer)" finds nothing below.
constexpr const char *kDateConstructor =
    "Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, Minute as "
    "Integer, Second as Integer, GMTOffset as Double)";

// Filled by position from the brace lists in the tables below, so the order of the members must
// stay year to second.
struct Ymdhms {
  int64_t y, mo, d, h, mi, s;
};
// Writes the numbers without padding, so 2 March 2024 at 10:00 is "2024-3-2 10:0:0". The expected
// strings for this helper must follow that form, unlike the padded SQLDateTime.
std::string text(const Ymdhms &f) {
  return std::to_string(f.y) + "-" + std::to_string(f.mo) + "-" + std::to_string(f.d) + " " +
         std::to_string(f.h) + ":" + std::to_string(f.mi) + ":" + std::to_string(f.s);
}

std::string textOf(const xhost::Object &o, const char *name) {
  return o.property<xhost::String>(name).bytes();
}

// The six fields of o, read as the plugin reads them.
Ymdhms fieldsOf(const Entries &api, REALobject o) {
  // Zeroed first, so a property that can't be read leaves 0 in the compared text and not an
  // indeterminate value.
  Ymdhms f{};
  int64_t *slots[] = {&f.y, &f.mo, &f.d, &f.h, &f.mi, &f.s};
  const char *names[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
  // slots and names are paired by index. EXPECT is used since GoogleTest's ASSERT macros need a
  // function that returns void, and this one returns the fields.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(api.REALGetPropValueInteger(o, names[i], slots[i]));
  return f;
}

// Each row builds a Date from fields that may be out of range and checks both the seconds and the
// fields it settles on. Month 13 of 2023 becomes January 2024, day 0 of March the last of
// February, and 75 seconds 1 minute 15.
TEST_F(DatesTest, DateFieldsGiveTotalSecondsSince1904AndCarryOver) {
  struct Row {
    Ymdhms in;
    // Wall-clock seconds since 1 January 1904, with the GMT offset left out; a moment before that
    // is negative, as the last row's -1 shows.
    double totalSeconds;
    Ymdhms out;
  };
  const Row rows[] = {
      {{1904, 1, 1, 0, 0, 0}, 0, {1904, 1, 1, 0, 0, 0}},
      {{1970, 1, 1, 0, 0, 0}, 2082844800, {1970, 1, 1, 0, 0, 0}},
      {{2024, 2, 29, 23, 59, 59}, 3792095999, {2024, 2, 29, 23, 59, 59}},
      {{2023, 13, 1, 0, 0, 0}, 3786912000, {2024, 1, 1, 0, 0, 0}},
      {{2023, 3, 0, 0, 0, 0}, 3760387200, {2023, 2, 28, 0, 0, 0}},
      {{2023, 1, 1, 0, 0, 75}, 3755376075, {2023, 1, 1, 0, 1, 15}},
      {{2023, 1, 1, 24, 0, 0}, 3755462400, {2023, 1, 2, 0, 0, 0}},
      {{1903, 12, 31, 23, 59, 59}, -1, {1903, 12, 31, 23, 59, 59}},
  };
  for (const Row &r : rows) {
    // The 2.5 hour offset is there to be ignored by the total: if it were counted, each sum would
    // be off by 9000 seconds. The values are whole numbers far below 2^53, so the doubles can be
    // compared exactly.
    xhost::Object d = xhost::newDate(r.in.y, r.in.mo, r.in.d, r.in.h, r.in.mi, r.in.s, 2.5);
    double total = 0, offset = 0;
    ASSERT_TRUE(api.REALGetPropValueDouble(d.get(), "TotalSeconds", &total));
    ASSERT_TRUE(api.REALGetPropValueDouble(d.get(), "GMTOffset", &offset));
    EXPECT_EQ(total, r.totalSeconds) << text(r.in);
    EXPECT_EQ(offset, 2.5) << "the offset does not move the wall clock: " << text(r.in);
    EXPECT_EQ(text(fieldsOf(api, d.get())), text(r.out)) << "from " << text(r.in);
  }
}

TEST_F(DatesTest, DateSettersRecomputeAndTheOffsetKeepsTheInstant) {
  xhost::Object d = xhost::newDate(2024, 1, 31, 10, 0, 0, 1.0);
  // Setting one field keeps the others and then normalizes: 31 February 2024 is two days past the
  // 29th, hence 2 March.
  ASSERT_TRUE(api.REALSetPropValueInteger(d.get(), "Month", 2));
  EXPECT_EQ(text(fieldsOf(api, d.get())), "2024-3-2 10:0:0") << "31 February carries into March";
  // Unlike the constructor's offset, the setter moves the wall clock: going from +1 to -5.5 takes
  // 6.5 hours off 10:00 and gives 3:30.
  ASSERT_TRUE(api.REALSetPropValueDouble(d.get(), "GMTOffset", -5.5));
  EXPECT_EQ(text(fieldsOf(api, d.get())), "2024-3-2 3:30:0") << "the same instant, 6.5 h behind";
  EXPECT_EQ(textOf(d, "SQLDateTime"), "2024-03-02 03:30:00");
  EXPECT_EQ(textOf(d, "SQLDate"), "2024-03-02");
  EXPECT_EQ(d.call<xhost::String>("Operator_Convert() as String").bytes(), "2024-03-02 03:30:00")
      << "Str of a Date is its SQLDateTime";
  EXPECT_EQ(d.property<int64_t>("DayOfWeek"), 7) << "a Saturday; 1 is Sunday";
  ASSERT_TRUE(api.REALSetPropValueDouble(d.get(), "TotalSeconds", 2082844800.75));
  EXPECT_EQ(text(fieldsOf(api, d.get())), "1970-1-1 0:0:0") << "fractions are not a second";
  // What the plugin does when the host's Date lacks the seven-argument constructor.
  xhost::Object n = xhost::Object::adopt(api.REALnewInstance("Date"));
  // Day goes to 3 first because each setter recomputes the date at once, and a present day of 29
  // to 31 could carry when the year or month changes. The real day follows once the month is in
  // place.
  const std::pair<const char *, int64_t> steps[] = {{"Day", 3},   {"Year", 2025}, {"Month", 1},
                                                    {"Day", 31},  {"Hour", 4},    {"Minute", 5},
                                                    {"Second", 6}};
  for (auto [name, value] : steps) ASSERT_TRUE(api.REALSetPropValueInteger(n.get(), name, value));
  EXPECT_EQ(text(fieldsOf(api, n.get())), "2025-1-31 4:5:6");
  EXPECT_FALSE(api.REALSetPropValueInteger(n.get(), "DayOfWeek", 2)) << "read-only";
  EXPECT_FALSE(api.REALSetPropValueInteger(n.get(), "GMTOffset", 2)) << "a Double, not Integer";
  // With no object the read has to answer false before it touches the output pointer, which is
  // null here too.
  EXPECT_FALSE(api.REALGetPropValueDouble(nullptr, "GMTOffset", nullptr));
}

TEST_F(DatesTest, TheConstructorIsFoundByDeclarationAndNewIsNow) {
  // The final 1 replaces a TZ that is already set, so the nine hours expected below don't depend
  // on the machine's own zone.
  setenv("TZ", "Asia/Tokyo", 1);  // before the first use of the default zone in this process
  xhost::Object d = xhost::Object::adopt(api.REALnewInstance("Date"));
  // The lookup gives back an untyped address, so this cast has to mirror the declaration: the
  // object first, then six integers and a double. A mismatch would pass the arguments wrongly
  // without a compile error.
  auto ctor = reinterpret_cast<void (*)(REALobject, RBInteger, RBInteger, RBInteger, RBInteger,
                                        RBInteger, RBInteger, double)>(
      api.REALLoadObjectMethod(d.get(), kDateConstructor));
  ASSERT_NE(ctor, nullptr);
  double offset = 0;
  ASSERT_TRUE(api.REALGetPropValueDouble(d.get(), "GMTOffset", &offset));
  EXPECT_EQ(offset, 9.0) << "New Date is in the default zone's offset, from TZ";
  double total = 0;
  ASSERT_TRUE(api.REALGetPropValueDouble(d.get(), "TotalSeconds", &total));
  // TotalSeconds counts the wall clock from 1904, so Unix time needs Tokyo's nine hours and the
  // 2082844800 seconds between 1904 and 1970 added. The five seconds allowed below cover the time
  // between the two clock readings.
  double now = static_cast<double>(std::time(nullptr)) + 9 * 3600 + 2082844800.0;
  EXPECT_LT(std::abs(total - now), 5.0) << "New Date is the present wall clock";
  // Runs the constructor on an object that already exists, which overwrites the present time it
  // was created with.
  ctor(d.get(), 2000, 2, 29, 12, 0, 0, -3.0);
  EXPECT_EQ(text(fieldsOf(api, d.get())), "2000-2-29 12:0:0");
  EXPECT_EQ(api.REALLoadObjectMethod(d.get(), "Constructor(Year as Integer)"), nullptr);
  EXPECT_EQ(api.REALLoadObjectMethod(nullptr, kDateConstructor), nullptr);
  xhost::Object tz = xhost::Object::adopt(api.REALnewInstance("TimeZone"));
  EXPECT_EQ(textOf(tz, "Identifier"), "Asia/Tokyo");
  EXPECT_EQ(tz.property<int64_t>("SecondsFromGMT"), 9 * 3600);
  EXPECT_EQ(textOf(tz, "Abbreviation"), "GMT+9");
}

TEST_F(DatesTest, DateTimeFieldsAreTheInstantsInItsZoneDaylightSavingIncluded) {
  struct Row {
    const char *zone;
    double seconds;
    const char *fields;
  };
  // Zone names and fixed offsets are mixed: the same July instant is 14:00 in Berlin but 13:00 at
  // GMT+0100, which has no summer time. In the last two rows one second crosses from 15 back to 4
  // October 1582, the ten days the Gregorian reform skipped.
  const Row rows[] = {
      {"Europe/Berlin", 1705320000, "2024-1-15 13:0:0"},  // 12:00 GMT, winter: +1 h
      {"Europe/Berlin", 1721044800, "2024-7-15 14:0:0"},  // 12:00 GMT, summer: +2 h
      {"GMT+0100", 1721044800, "2024-7-15 13:0:0"},      {"GMT-0530", 0, "1969-12-31 18:30:0"},
      {"GMT", -12219292800.0, "1582-10-15 0:0:0"},  // the first Gregorian day
      {"GMT", -12219292801.0, "1582-10-4 23:59:59"},
  };
  for (const Row &r : rows) {
    xhost::Object dt = xhost::newDateTime(r.seconds, r.zone);
    EXPECT_EQ(text(fieldsOf(api, dt.get())), r.fields) << r.zone << " " << r.seconds;
    EXPECT_EQ(dt.property<double>("SecondsFrom1970"), r.seconds);
    EXPECT_FALSE(api.REALSetPropValueInteger(dt.get(), "Year", 2000)) << "a DateTime is fixed";
  }
  xhost::Object tz = xhost::newTimeZone("GMT+0100");
  // The fields are wall-clock time in the zone passed last: 14:30:15 at +1 hour is 13:30:15 GMT,
  // and the 500000000 nanoseconds become the .5 of SecondsFrom1970. SQLDateTime leaves that
  // fraction out.
  xhost::Object dt = host().newObject(
      "DateTime",
      "Constructor(year as Integer, month as Integer, day as Integer, hour as Integer, minute as "
      "Integer, second as Integer, nanosecond as Integer, timeZone as TimeZone)",
      int64_t{2024}, int64_t{7}, int64_t{15}, int64_t{14}, int64_t{30}, int64_t{15},
      int64_t{500000000}, tz);
  EXPECT_EQ(dt.property<double>("SecondsFrom1970"), 1721050215.5) << "13:30:15.5 GMT";
  EXPECT_EQ(dt.property<int64_t>("Nanosecond"), 500000000);
  EXPECT_EQ(textOf(dt, "SQLDateTime"), "2024-07-15 14:30:15");
  EXPECT_EQ(dt.call<xhost::String>("Operator_Convert() as String").bytes(), "2024-07-15 14:30:15");
}

TEST_F(DatesTest, TheZoneIsReadAsThePluginReadsItAndHeldUntilTheDateTimeDies) {
  xhost::Object dt = xhost::newDateTime(0, "Asia/Kolkata");
  REALobject tz = nullptr;
  // Reading an object property hands the caller a reference of its own, which has to be given back
  // with REALUnlockObject.
  ASSERT_TRUE(api.REALGetPropValueObject(dt.get(), "TimeZone", &tz));
  ASSERT_NE(tz, nullptr);
  RBInteger seconds = 0;
  ASSERT_TRUE(api.REALGetPropValueInteger(tz, "SecondsFromGMT", &seconds));
  EXPECT_EQ(seconds, 19800);
  REALobject again = nullptr;
  ASSERT_TRUE(api.REALGetPropValueObject(dt.get(), "TimeZone", &again));
  EXPECT_EQ(again, tz) << "the zone the DateTime holds, not a copy";
  // Returns the second read's reference; the first, in tz, stays held so that the zone can outlive
  // its DateTime.
  api.REALUnlockObject(again);
  EXPECT_FALSE(api.REALSetPropValueObject(dt.get(), "TimeZone", tz)) << "read-only";
  dt.reset();
  EXPECT_EQ(host().balance().text(), "1 TimeZone") << "the reference the read handed out";
  api.REALUnlockObject(tz);
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
}

TEST_F(DatesTest, TimeZonesAreNamedAsCocoaNamesThemAndBadOnesAreRefused) {
  struct Row {
    int64_t seconds;
    const char *identifier;
    const char *abbreviation;
  };
  // The identifier has four digits, hours and minutes, while the abbreviation drops a leading zero
  // and zero minutes: -19800 seconds is 5 h 30 min, so "GMT-0530" and "GMT-5:30". 18 hours is the
  // largest offset accepted.
  const Row rows[] = {{3600, "GMT+0100", "GMT+1"},
                      {-19800, "GMT-0530", "GMT-5:30"},
                      {0, "GMT", "GMT"},
                      {18 * 3600, "GMT+1800", "GMT+18"}};
  for (const Row &r : rows) {
    xhost::Object tz =
        host().newObject("TimeZone", "Constructor(secondsFromGMT as Integer)", r.seconds);
    EXPECT_EQ(textOf(tz, "Identifier"), r.identifier) << r.seconds;
    EXPECT_EQ(textOf(tz, "Abbreviation"), r.abbreviation) << r.seconds;
    EXPECT_EQ(tz.property<int64_t>("SecondsFromGMT"), r.seconds);
  }
  EXPECT_EQ(textOf(xhost::newTimeZone("America/New_York"), "Name"), "America/New_York");
  // Passes when make throws a HostException of the expected class with a message. A normal return
  // is recorded as a failure, and an exception of another type isn't caught here, so it fails the
  // test.
  auto refused = [&](auto make, const char *what) {
    try {
      make();
      ADD_FAILURE() << what << " was accepted";
    } catch (const xhost::HostException &e) {
      EXPECT_EQ(e.className(), "InvalidArgumentException") << what;
      EXPECT_FALSE(e.message().empty()) << what;
    }
  };
  refused([] { xhost::newTimeZone("Mars/Olympus"); }, "an unknown zone");
  refused([] { xhost::newTimeZone(""); }, "an empty zone name");
  refused(
      [&] {
        // One second past the 18 hours that the table above accepts, which pins the limit as
        // inclusive.
        host().newObject("TimeZone", "Constructor(secondsFromGMT as Integer)",
                         int64_t{18 * 3600 + 1});
      },
      "an offset beyond 18 hours");
  refused(
      [&] {
        // A Date carries month 13 into the next year; a DateTime refuses it.
        host().newObject(
            "DateTime",
            "Constructor(year as Integer, month as Integer, day as Integer, hour as Integer, "
            "minute as Integer, second as Integer, nanosecond as Integer, timeZone as TimeZone)",
            int64_t{2024}, int64_t{13}, int64_t{1}, int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0},
            xhost::Object());
      },
      "month 13 of a DateTime");
  refused(
      [&] {
        // The argument is a live object of the wrong class, so the refusal depends on checking its
        // class and not just on finding it nil.
        host().newObject("DateTime", "Constructor(secondsFrom1970 as Double, timeZone as TimeZone)",
                         0.0, xhost::newDate(2024, 1, 1, 0, 0, 0, 0));
      },
      "a Date as the zone");
  // Refused constructions must leave nothing behind: an object kept from a failed constructor
  // would show up in this balance.
  EXPECT_TRUE(host().balance().clean()) << host().balance().text();
}

class WithheldDateTest : public HostTest {
  // Names the classes the host is to act as if it didn't have, so a plugin's fallback for a
  // missing Date can be exercised.
  void configure(xhost::Config &config) override { config.withheldClasses = {"Date"}; }
};

TEST_F(WithheldDateTest, AWithheldDateCannotBeMadeButTheOthersCan) {
  EXPECT_EQ(api.REALnewInstance("Date"), nullptr);
  // The class reference is withheld along with creation, so both ways of asking for Date give
  // null.
  EXPECT_EQ(api.REALGetClassRef("Date"), nullptr);
  xhost::Object dt = xhost::Object::adopt(api.REALnewInstance("DateTime"));
  EXPECT_EQ(dt.className(), "DateTime");
}

}  // namespace
}  // namespace hosttest
