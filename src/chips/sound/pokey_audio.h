// The POKEY's four dividers and the sound that they make.
#pragma once

#include "base/types.h"

#include <array>
#include <span>

namespace pokey {

constexpr int CHANNELS = 4;

// AUDCTL
constexpr u8 BASE_15_KHZ = 0x01, HIGH_PASS_2_BY_4 = 0x02, HIGH_PASS_1_BY_3 = 0x04, JOIN_3_4 = 0x08, JOIN_1_2 = 0x10,
             FAST_3 = 0x20, FAST_1 = 0x40, POLYNOMIAL_9 = 0x80;

/// Times are in chip clocks since the start.
struct Channel {
    u8 audf = 0, audc = 0;
    int divisor = 4;
    int volume = 0;
    bool audible = false;
    bool high = false;
    u64 next_edge = 0;
};

struct Audio {
    u8 audctl = 0;
    std::array<Channel, CHANNELS> channels;

    u64 sample_step = 1;     ///< clocks a sample, with 8 fractional bits
    u64 next_sample = 0;     ///< likewise
    u64 now = 0;             ///< the time of the last sample
    u64 last_edge = 0;       ///< of any channel
    u64 polynomial_time = 0; ///< the steps that the polynomial counters had made by then
};

/// Follows a change of the channel's registers or of AUDCTL.
void recompute_channel(Audio& audio, int index);
void restart_dividers(Audio& audio);
void generate(Audio& audio, std::span<s16> samples);

/// Eight bits of the polynomial counter that AUDCTL selects, after so many steps.
u8 random_byte(const Audio& audio, u64 steps);

} // namespace pokey
