// The frame in emulated time: the beam, the vertical blank, the interrupts that come with it, and the watchdog.
#pragma once

#include "base/types.h"

/// Once a run, before the CPUs start.
void cpu_init_refresh_timer();
void cpu_compute_scanline_timing();

/// Line 0 begins where the vertical blank ends.
int cpu_getscanline();
int cpu_gethorzbeampos();
double cpu_getscanlineperiod();

/// The time until the beam next reaches the line.
double cpu_getscanlinetime(int scanline);

bool cpu_getvblank();

/// Frames since the last reset.
int cpu_getcurrentframe();

/// `value` times the part of the frame that has passed.
int cpu_scalebyfcount(int value);

/// How many of this frame's vertical-blank interrupts the active CPU still has to come.
int cpu_getiloops();

/// The executing CPU's cycles until its next vertical-blank interrupt.
int activecpu_geticount();

// Once armed by one of these, the watchdog resets the machine after three seconds without another.
u8 watchdog_reset_r(Offset);
u16 watchdog_reset16_r(Offset, u16);
u32 watchdog_reset32_r(Offset, u32);
void watchdog_reset_w(Offset, u8);
void watchdog_reset16_w(Offset, u16, u16);
void watchdog_reset32_w(Offset, u32, u32);
