// The ports and timer of the 6532 RAM-I/O-timer, in two models. The machine maps the chip's RAM itself.
#pragma once

#include "chips/io/pins.h"

// The model of the trainer boards, which has a clock of its own and interrupts. There are four. The 6530's ports and
// timer, which the Mk II uses, work as this model's do, register for register, so the 6530 is this model too, under
// these names: what a 6530's port reads, inputs and outputs together, is what `riot_r` gives at offset 0 or 2, while
// `riot_a_r` and `riot_b_r` give only the driven bits that the trainers' port callbacks need.

/// The callbacks are optional, and get the chip's number.
struct RiotConfig {
    int clock = 1'000'000;
    u8 (*port_a_r)(int chip) = nullptr;            ///< without one, inputs are high
    void (*port_a_w)(int chip, u8 data) = nullptr; ///< the whole output register, whatever the directions
    u8 (*port_b_r)(int chip) = nullptr;
    void (*port_b_w)(int chip, u8 data) = nullptr;
    void (*irq_callback)(int chip, bool asserted) = nullptr;
};

/// At driver init or machine init. The record is copied.
void riot_init(int chip, const RiotConfig& config);
/// Makes the ports inputs and drops the interrupt, telling the callbacks. The timer runs on.
void riot_reset(int chip);

u8 riot_r(int chip, Offset offset);
void riot_w(int chip, Offset offset, u8 data);

// The bits that a port drives, with 0 in its inputs.
u8 riot_a_r(int chip, Offset);
u8 riot_b_r(int chip, Offset);

inline constexpr auto riot_0_r = bound<riot_r, 0>;
inline constexpr auto riot_0_w = bound<riot_w, 0>;
inline constexpr auto riot_0_a_r = bound<riot_a_r, 0>;
inline constexpr auto riot_0_b_r = bound<riot_b_r, 0>;

// The model of the consoles, which is exact to the cycle of the CPU that reads it and never interrupts. There are two.

struct R6532Interface {
    /// They get offsets 0 and 2. A port without one reads 0.
    ReadHandler8 porta_r = nullptr, portb_r = nullptr;
    /// Called when the port is written, with a 1 in each bit that is an input.
    WriteHandler8 porta_w = nullptr, portb_w = nullptr;
};

void r6532_init(int chip, const R6532Interface& interface);
u8 r6532_r(int chip, Offset offset);
/// The offset needs its low five bits.
void r6532_w(int chip, Offset offset, u8 data);

inline constexpr auto r6532_0_r = bound<r6532_r, 0>;
inline constexpr auto r6532_0_w = bound<r6532_w, 0>;
