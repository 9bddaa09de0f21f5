// The Z80 counter/timer circuit: four channels, each with a trigger input and an interrupt. There are two chips.
#pragma once

#include "chips/io/pins.h"
#include "cpu/z80/daisy_chain.h"

#include <array>

/// One chip. The callbacks are optional.
struct Z80CtcInterface {
    int baseclock = 0; ///< in Hz
    /// Bit n keeps channel n from running as a timer: for one that only makes a tone, read with z80ctc_getperiod.
    u8 notimer = 0;
    /// Gets the Z80_INT_ bits, to pass on to the Z80 in a `z80_daisy_vector`.
    void (*intr)(int state) = nullptr;
    /// Each gets 1 and then 0 when its channel reaches zero. A trigger handler fits here.
    WriteHandler8 zc0 = nullptr, zc1 = nullptr, zc2 = nullptr;
    /// A square wave of this many Hz on a channel's trigger, 0 for none: in counter mode the channel then counts its
    /// edges as a timer would, with no call for each edge, a timer that waits for its trigger starts at once, and
    /// `z80ctc_trg_w` is not used for it. A machine whose trigger is a fast clock would otherwise pay a call an edge.
    std::array<int, 4> trigger_hz{};
};

/// At machine init. Sets up and resets a chip for each record.
void z80ctc_init(std::span<const Z80CtcInterface> chips);
inline void z80ctc_init(const Z80CtcInterface& chip) { z80ctc_init({&chip, 1}); }

/// The low two bits of the offset choose the channel.
u8 z80ctc_r(int which, Offset offset);
void z80ctc_w(int which, Offset offset, u8 data);
void z80ctc_trg_w(int which, int channel, bool level);

/// In seconds; 0 for a channel that is stopped or counts its trigger.
double z80ctc_getperiod(int which, int channel);

void z80ctc_reset(int which);
int z80ctc_interrupt(int which);
void z80ctc_reti(int which);
constexpr Z80DaisyChainEntry z80ctc_daisy_entry(int which) {
    return {z80ctc_reset, z80ctc_interrupt, z80ctc_reti, which};
}

template <int which, int channel> void z80ctc_trigger_w(Offset, u8 level) { z80ctc_trg_w(which, channel, level); }

inline constexpr auto z80ctc_0_r = bound<z80ctc_r, 0>;
inline constexpr auto z80ctc_0_w = bound<z80ctc_w, 0>;
inline constexpr auto z80ctc_1_r = bound<z80ctc_r, 1>;
inline constexpr auto z80ctc_1_w = bound<z80ctc_w, 1>;
inline constexpr auto z80ctc_0_trg0_w = z80ctc_trigger_w<0, 0>;
inline constexpr auto z80ctc_0_trg1_w = z80ctc_trigger_w<0, 1>;
inline constexpr auto z80ctc_0_trg2_w = z80ctc_trigger_w<0, 2>;
inline constexpr auto z80ctc_0_trg3_w = z80ctc_trigger_w<0, 3>;
inline constexpr auto z80ctc_1_trg0_w = z80ctc_trigger_w<1, 0>;
inline constexpr auto z80ctc_1_trg1_w = z80ctc_trigger_w<1, 1>;
inline constexpr auto z80ctc_1_trg2_w = z80ctc_trigger_w<1, 2>;
inline constexpr auto z80ctc_1_trg3_w = z80ctc_trigger_w<1, 3>;
