// The core's view of the host's clock.
//
// The host would also offer the core a way to split a job into parts for threads, which it runs once on the calling
// thread as part 0 of 1. No part of the core splits its work, so there is no such call here.
#include "host/clock.h"

#include "frontend/sysdep.h"

s64 osd_cycles() { return frontend::uclock(); }

s64 osd_cycles_per_second() { return 1'000'000; }

u64 osd_profiling_ticks() { return 0; }
