// dates.h: the host's Date, DateTime and TimeZone classes, as seen from C++ test code.
//
// They are host classes like "MemoryBlock": REALnewInstance("Date") is now in the default zone's
// offset, REALnewInstance("DateTime") now in the default zone (TZ), REALnewInstance("TimeZone")
// the default zone. Their members are read by name (Year, GMTOffset, SecondsFromGMT, ...) and
// their constructors found by declaration, as for plugin classes. Each handle holds one reference.
#ifndef XHOST_DATES_H
#define XHOST_DATES_H

#include <cstdint>
#include <string_view>

#include "xhost/handles.h"

namespace xhost {

// A Date of these wall-clock fields (out-of-range fields carry over) and offset in hours.
Object newDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
               int64_t second, double gmtOffset);
// A TimeZone of an Olson name or GMT offset form; HostException (InvalidArgumentException) for an
// identifier the host does not know.
Object newTimeZone(std::string_view identifier);
// A DateTime of the instant in the zone named.
Object newDateTime(double secondsFrom1970, std::string_view zone);

}  // namespace xhost

#endif  // XHOST_DATES_H
