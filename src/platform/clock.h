// The system clock.
#pragma once

#include <cstdint>

#include "text/time_stamp.h"

namespace platform {

/// The current local date and time, to the millisecond.
text::LocalTime LocalTimeNow();

/// The current time in nanoseconds since 1970-01-01 00:00 UTC, whatever the time zone.
int64_t UtcNowNanoseconds();

}  // namespace platform
