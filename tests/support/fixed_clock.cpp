// Loaded into a program with LD_PRELOAD: its wall clock stands still at 2026-12-15 06:15:03.042
// UTC, so that runs started apart still meet in one millisecond. Other clocks run as usual.
#include <ctime>
#include <dlfcn.h>

extern "C" int clock_gettime(clockid_t clock, timespec* now) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    now->tv_sec = 1797315303;
    now->tv_nsec = 42000000;
    return 0;
  }
  using Real = int (*)(clockid_t, timespec*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real(clock, now);
}
