// The math box: the arithmetic coprocessor of vector boards. Every command completes within its write.
#pragma once

#include "base/types.h"

/// Clears the registers; a machine that maps the box calls this when it starts.
void mb_start();

/// The offset, 0 to 31, selects a load or a command.
void mb_go_w(Offset offset, u8 data);

u8 mb_status_r(Offset offset);
u8 mb_lo_r(Offset offset);
u8 mb_hi_r(Offset offset);
