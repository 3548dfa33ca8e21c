// cocoa_dates_bench.cpp: the Gregorian calendar's components:fromDate: with the mask the date
// converter asks (era to second, nanosecond, time zone) and the zone's offset at that date,
// against the same field reads straight from one ICU calendar in the same run. "vs_icu" is the
// stand-in's time over ICU's: what the objects, the send and the calendar's lock add to ICU's
// own field computation.
#include <benchmark/benchmark.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"

namespace {

constexpr NSUInteger kMask = 0x2080FE;

double SecondsPerStandIn(id calendar, int64_t iterations) {
  SEL components = sel_registerName("components:fromDate:");
  SEL timeZone = sel_registerName("timeZone");
  SEL offset = sel_registerName("secondsFromGMTForDate:");
  SEL since1970 = sel_registerName("dateWithTimeIntervalSince1970:");
  Class dateClass = objc_getClass("NSDate");
  auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < iterations; ++i) {
    void *pool = objc_autoreleasePoolPush();
    id date = cocoa::send<id>(dateClass, since1970, 1.7e9 + static_cast<double>(i));
    id c = cocoa::send<id>(calendar, components, kMask, date);
    benchmark::DoNotOptimize(cocoa::send<NSInteger>(cocoa::send<id>(c, timeZone), offset, date));
    objc_autoreleasePoolPop(pool);
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(iterations);
}

double SecondsPerICU(int64_t iterations) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(
      icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Europe/Berlin"),
                                    icu::Locale("en_US@calendar=gregorian"), status));
  const UCalendarDateFields fields[] = {UCAL_ERA,         UCAL_YEAR,   UCAL_MONTH, UCAL_DATE,
                                        UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
  auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < iterations; ++i) {
    double ms = (1.7e9 + static_cast<double>(i)) * 1000.0;
    cal->setTime(ms, status);
    int32_t sum = 0;
    for (UCalendarDateFields f : fields) sum += cal->get(f, status);
    int32_t raw = 0, dst = 0;
    cal->getTimeZone().getOffset(ms, false, raw, dst, status);
    benchmark::DoNotOptimize(sum + raw + dst);
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(iterations);
}

void BM_ComponentsFromDate(benchmark::State &state) {
  void *pool = objc_autoreleasePoolPush();
  id zone =
      cocoa::send<id>(objc_getClass("NSTimeZone"), sel_registerName("timeZoneWithName:"),
                      cocoa::send<id>(objc_getClass("NSString"),
                                      sel_registerName("stringWithUTF8String:"), "Europe/Berlin"));
  id calendar =
      cocoa::send<id>(objc_getClass("NSCalendar"), sel_registerName("calendarWithIdentifier:"),
                      NSCalendarIdentifierGregorian);
  cocoa::send<void>(calendar, sel_registerName("setTimeZone:"), zone);
  for (auto _ : state) benchmark::DoNotOptimize(SecondsPerStandIn(calendar, 1));
  double standIn = SecondsPerStandIn(calendar, 20000);
  double icu = SecondsPerICU(20000);
  state.counters["stand_in_ns"] = standIn * 1e9;
  state.counters["icu_ns"] = icu * 1e9;
  state.counters["vs_icu"] = standIn / icu;
  objc_autoreleasePoolPop(pool);
}
BENCHMARK(BM_ComponentsFromDate)->Unit(benchmark::kMicrosecond);

}  // namespace
