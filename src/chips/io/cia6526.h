// The 6526 complex interface adapter: two ports, two 16-bit timers that can be chained, a time-of-day clock with an
// alarm, a serial shift register and an interrupt controller with five sources.
#pragma once

#include "chips/io/pins.h"

constexpr int MAX_CIA = 8;

/// What a machine connects to one chip. Everything is optional.
struct Cia6526Interface {
    u8 (*port_a_read)(int which) = nullptr; ///< asked on every read of port A; without it, the pushed input
    u8 (*port_b_read)(int which) = nullptr;
    /// Get the levels of the port: outputs as written, inputs at the port's default.
    void (*port_a_write)(int which, u8 levels) = nullptr;
    void (*port_b_write)(int which, u8 levels) = nullptr;
    LineCallback interrupt = nullptr;
    u8 port_a_default = 0xFF; ///< the level of pins that are inputs
    u8 port_b_default = 0xFF;
    bool tod_50hz = false; ///< the time-of-day input runs at the mains rate of a PAL machine
    int clock_divider = 1; ///< CPU 0's cycles to one count of the timers
    /// The time of day is a 24-bit binary counter (registers 8-10, low to high, not latched) that moves on only at
    /// `cia6526_tod_count`: a low-byte write starts it, a middle- or high-byte write stops it.
    bool tod_counted = false;
};

/// Wires up chip `which` (others are ignored), counting by CPU 0's clock. The interface is copied. Its timers live
/// until the next reset, so a machine configures its chips at every machine init, and then resets them.
void cia6526_config(int which, const Cia6526Interface& interface);
/// Clears every configured chip: ports, timers and flags at 0, latches at 0xFFFF; the time of day starts to run.
void cia6526_reset();

u8 cia6526_read(int which, Offset offset);
void cia6526_write(int which, Offset offset, u8 data);

/// One count of a `tod_counted` chip's time of day, while it runs; the alarm is compared after it.
void cia6526_tod_count(int which);

/// For machines whose interface has no input routine.
void cia6526_set_input_a(int which, u8 data);
void cia6526_set_input_b(int which, u8 data);
u8 cia6526_get_input_a(int which);
/// A falling edge raises the FLAG interrupt.
void cia6526_set_input_flag(int which, bool level);
void cia6526_set_input_sp(int which, bool level);
/// A rising edge shifts the SP level in while the serial port is an input.
void cia6526_set_input_cnt(int which, bool level);

inline constexpr auto cia6526_0_port_r = bound<cia6526_read, 0>;
inline constexpr auto cia6526_0_port_w = bound<cia6526_write, 0>;
inline constexpr auto cia6526_1_port_r = bound<cia6526_read, 1>;
inline constexpr auto cia6526_1_port_w = bound<cia6526_write, 1>;
