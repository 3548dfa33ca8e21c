// cocoa_dates_bench.cpp: the Gregorian calendar's components:fromDate: with the mask the date
// converter asks (era to second, nanosecond, time zone) and the zone's offset at that date,
// against the same field reads and offset straight from one ICU calendar, in the same run.
// "vs_icu" is what the objects, the sends and the calendar's lock add to ICU's own field
// computation.
#include <benchmark/benchmark.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "same_run.h"

namespace {

constexpr NSUInteger kMask = 0x2080FE;

double ICUNanos(benchmark::IterationCount iterations) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(
      icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Europe/Berlin"),
                                    icu::Locale("en_US@calendar=gregorian"), status));
  const UCalendarDateFields fields[] = {UCAL_ERA,         UCAL_YEAR,   UCAL_MONTH, UCAL_DATE,
                                        UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
  double seconds = 1.7e9;
  return same_run::BaselineNanos(iterations, [&] {
    double ms = (seconds += 1) * 1000.0;
    cal->setTime(ms, status);
    int32_t sum = 0;
    for (UCalendarDateFields f : fields) sum += cal->get(f, status);
    int32_t raw = 0, dst = 0;
    cal->getTimeZone().getOffset(ms, false, raw, dst, status);
    benchmark::DoNotOptimize(sum + raw + dst);
  });
}

void BM_ComponentsFromDate(benchmark::State &state) {
  void *outer = objc_autoreleasePoolPush();
  id name = cocoa::send<id>(objc_getClass("NSString"), sel_registerName("stringWithUTF8String:"),
                            "Europe/Berlin");
  id zone =
      cocoa::send<id>(objc_getClass("NSTimeZone"), sel_registerName("timeZoneWithName:"), name);
  id calendar =
      cocoa::send<id>(objc_getClass("NSCalendar"), sel_registerName("calendarWithIdentifier:"),
                      NSCalendarIdentifierGregorian);
  cocoa::send<void>(calendar, sel_registerName("setTimeZone:"), zone);
  const SEL components = sel_registerName("components:fromDate:");
  const SEL timeZone = sel_registerName("timeZone");
  const SEL offset = sel_registerName("secondsFromGMTForDate:");
  const SEL since1970 = sel_registerName("dateWithTimeIntervalSince1970:");
  const Class dateClass = objc_getClass("NSDate");
  double seconds = 1.7e9;
  const auto start = same_run::StartSubject();
  for (auto _ : state) {
    void *pool = objc_autoreleasePoolPush();
    id date = cocoa::send<id>(dateClass, since1970, seconds += 1);
    id c = cocoa::send<id>(calendar, components, kMask, date);
    benchmark::DoNotOptimize(cocoa::send<NSInteger>(cocoa::send<id>(c, timeZone), offset, date));
    objc_autoreleasePoolPop(pool);
  }
  const double standIn = same_run::SubjectNanos(start, state.iterations());
  same_run::Report(state, "vs_icu", standIn, ICUNanos(state.iterations()));
  objc_autoreleasePoolPop(outer);
}
BENCHMARK(BM_ComponentsFromDate)->Name("Dates/ComponentsFromDate");

}  // namespace
