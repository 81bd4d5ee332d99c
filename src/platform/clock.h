// The system clock.
#pragma once

#include "text/time_stamp.h"

namespace platform {

/// The current local date and time, to the millisecond.
text::LocalTime LocalTimeNow();

}  // namespace platform
