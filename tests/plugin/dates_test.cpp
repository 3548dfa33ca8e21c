// NSDate to the host's Date: the fields of the instant in the default zone and that zone's offset
// at the instant itself, also across a change of daylight saving (Europe/Berlin changes from +1
// to +2 at 2023-03-26 01:00 UTC, and back at 2023-10-29 01:00 UTC).
#include <cstdlib>

#include "conversion_fixture.h"

namespace conversion {
namespace {

struct Fields {
  int64_t year, month, day, hour, minute, second;
  double gmtOffset;
};

Fields FieldsOf(const xhost::Object &date) {
  return {date.property<int64_t>("Year"),    date.property<int64_t>("Month"),
          date.property<int64_t>("Day"),     date.property<int64_t>("Hour"),
          date.property<int64_t>("Minute"),  date.property<int64_t>("Second"),
          date.property<double>("GMTOffset")};
}

std::string Text(const Fields &f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld %+.1f",
                (long long)f.year, (long long)f.month, (long long)f.day, (long long)f.hour,
                (long long)f.minute, (long long)f.second, f.gmtOffset);
  return text;
}

class Dates : public ConversionTest {
 protected:
  void configure(xhost::Config &config) override {
    setenv("TZ", "Europe/Berlin", 1);
    ConversionTest::configure(config);
  }
  void TearDown() override {
    ConversionTest::TearDown();
    unsetenv("TZ");
  }
  std::string Converted(double secondsSince1970) {
    xhost::Object date = Convert(DateAt(secondsSince1970));
    if (!date) return "nil";
    EXPECT_EQ(date.className(), "Date");
    return Text(FieldsOf(date));
  }
};

TEST_F(Dates, FieldsAndOffsetNameTheSameInstantInEverySeason) {
  struct Case {
    double secondsSince1970;
    const char *expected;
  };
  const Case cases[] = {
      {1673784000, "2023-01-15 13:00:00 +1.0"},     // 2023-01-15 12:00:00 UTC, winter
      {1689422400, "2023-07-15 14:00:00 +2.0"},     // 2023-07-15 12:00:00 UTC, summer
      {1679792399, "2023-03-26 01:59:59 +1.0"},     // one second before the change
      {1679792400, "2023-03-26 03:00:00 +2.0"},     // the change
      {1698541199, "2023-10-29 02:59:59 +2.0"},     // one second before the change back
      {1698541200, "2023-10-29 02:00:00 +1.0"},     // the change back: 02:00 again, an hour later
      {1673784000.75, "2023-01-15 13:00:00 +1.0"},  // fractions of a second are not carried
  };
  for (const Case &c : cases)
    EXPECT_EQ(Converted(c.secondsSince1970), c.expected) << c.secondsSince1970;
}

class DatesWithoutTheFullConstructor : public Dates {
  void configure(xhost::Config &config) override {
    Dates::configure(config);
    config.withheldMethods = {
        "Date.Constructor(Year as Integer, Month as Integer, Day as Integer, Hour as Integer, "
        "Minute as Integer, Second as Integer, GMTOffset as Double)"};
  }
};

TEST_F(DatesWithoutTheFullConstructor, ThePropertiesAreSetAndTheLastDayOfAMonthSurvives) {
  EXPECT_EQ(Converted(1675166400), "2023-01-31 13:00:00 +1.0");  // 2023-01-31 12:00 UTC
  EXPECT_EQ(Converted(1688126400), "2023-06-30 14:00:00 +2.0");  // 2023-06-30 12:00 UTC
}

class DatesWithoutDateClass : public Dates {
  void configure(xhost::Config &config) override {
    Dates::configure(config);
    config.withheldClasses = {"Date"};
  }
};

TEST_F(DatesWithoutDateClass, AHostThatCannotMakeADateGivesNil) {
  EXPECT_EQ(Converted(1673784000), "nil");
}

}  // namespace
}  // namespace conversion
