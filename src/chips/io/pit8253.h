// The 8253 programmable interval timer: three counters, which work their counts out from the time. There are two chips.
#pragma once

#include "chips/io/pins.h"

#include <array>

struct Pit8253Counter {
    double clockin = 0; ///< in Hz
    /// Gets the counter's number as soon as a count is loaded and then once in each period, in every mode and whatever
    /// the gate does afterwards. Leave it out where nothing listens: each call is a timer event.
    void (*output_callback)(int counter) = nullptr;
    /// Gets the output's frequency when the count, the gate or the clock changes; 0 while the gate is low.
    void (*frequency_callback)(double hz) = nullptr;
};

/// The drivers' records also carry a leading chip-type word (0 on the PC, 1 on the AT) that the timer never reads,
/// so it is left out.
using Pit8253Config = std::array<Pit8253Counter, 3>;

/// At machine init. The record is copied. A chip that this run has not set up reads FF and ignores writes.
void pit8253_config(int which, const Pit8253Config& config);
/// Clears the counters' modes and counts, with their gates high; the way each is read, its latch and a running output
/// stay.
void pit8253_reset(int which);

/// Offsets 0 to 2 are the counters and 3 is the control word; they are not mirrored.
u8 pit8253_r(int which, Offset offset);
void pit8253_w(int which, Offset offset, u8 data);
void pit8253_gate_w(int which, Offset counter, u8 level);

/// Of a counter without an output callback, only mode 0 shows here.
bool pit8253_get_output(int which, int counter);
/// In whole Hz, whatever the gate.
int pit8253_get_frequency(int which, int counter);
void pit8253_set_clockin(int which, int counter, double hz);

inline constexpr auto pit8253_0_r = bound<pit8253_r, 0>;
inline constexpr auto pit8253_0_w = bound<pit8253_w, 0>;
inline constexpr auto pit8253_0_gate_w = bound<pit8253_gate_w, 0>;
inline constexpr auto pit8253_1_r = bound<pit8253_r, 1>;
inline constexpr auto pit8253_1_w = bound<pit8253_w, 1>;
