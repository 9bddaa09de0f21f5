// The host's clock. It only ever runs forward.
#pragma once

#include "base/types.h"

s64 osd_cycles();
s64 osd_cycles_per_second();
u64 osd_profiling_ticks();
