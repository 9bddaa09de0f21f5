// The core's view of the host's clock.
#include "host/clock.h"

#include "frontend/sysdep.h"

s64 osd_cycles() { return frontend::uclock(); }

s64 osd_cycles_per_second() { return 1'000'000; }

u64 osd_profiling_ticks() { return 0; }
