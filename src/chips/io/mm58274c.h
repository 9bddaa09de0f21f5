// The MM58274C real-time clock: sixteen 4-bit registers holding the time as BCD digits, 12- or 24-hour counting
// with a PM flag, a leap-year counter and an interval timer whose interrupt shows only as a status bit. It starts
// from the host's local time and counts tenths of a second. There are two.
#pragma once

#include "chips/io/pins.h"

/// At every machine init. A chip keeps one tick, however often it is set up.
void mm58274c_init(int chip, int mode_24);

/// The register at the offset's low four bits.
int mm58274c_r(int chip, Offset offset);
void mm58274c_w(int chip, Offset offset, u8 data);
