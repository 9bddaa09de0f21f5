// The RTC-65271 real-time clock: an MC146818-like chip with ten time and alarm registers, four control registers
// and 50 bytes of RAM behind an address port, and 4 KiB of extended RAM behind a 32-byte window and a page register.
// It counts seconds from the host's local time; its interrupt request shows only as a flag. There is one.
#pragma once

#include "chips/io/pins.h"

#include <span>

/// At every machine init; the extended RAM belongs to the caller and must outlive the run.
void rtc65271_init(std::span<u8> extended_ram);

/// With `extended` the window (offset bit 5 clear) or the page register (set); else the address port (even offsets)
/// or the addressed register (odd).
u8 rtc65271_r(bool extended, Offset offset);
void rtc65271_w(bool extended, Offset offset, u8 data);
