// The POKEY's sound. The generator jumps from one edge or sample to the next instead of counting every clock.
#include "chips/sound/pokey_audio.h"

#include "base/bits.h"
#include "chips/sound/polynomial.h"

#include <algorithm>
#include <utility>

namespace pokey {
namespace {

// AUDC
constexpr u8 VOLUME = 0x0F, VOLUME_ONLY = 0x10, PURE_TONE = 0x20, POLYNOMIAL_4 = 0x40, UNGATED = 0x80;

// Volume 15 gives 11160, so three channels at full volume (33480) already exceed an s16, and
// `output` has to clamp the sum.
constexpr int VOLUME_STEP = 744;
constexpr u64 NEVER = UINT64_MAX;

constexpr auto polynomial_9 = make_polynomial<9>(8, 1, 0x180);

/// Too long to make at compile time.
const auto& polynomial_17() {
    // An entry keeps the low 16 of the counter's 17 bits. The table is filled on the first call,
    // while the flag is still false.
    static std::array<u16, low_mask(17)> states;
    static bool is_filled = false;
    if (!std::exchange(is_filled, true)) fill_polynomial(states, 16, 1, 0x1C000);
    return states;
}

// At base 28, AUDF 9 gives 280, or 13 for a fast first channel. In a joined pair with AUDF 2 and
// then 1, the second channel's value is 0x0102, or 258: 265 when fast, else 259 * 28 = 7252.
int divisor_of(const Audio& audio, int index) {
    const int base = audio.audctl & BASE_15_KHZ ? 114 : 28;
    const bool fast = audio.audctl & (index < 2 ? FAST_1 : FAST_3);
    const bool joined = audio.audctl & (index < 2 ? JOIN_1_2 : JOIN_3_4);
    const u8 audf = audio.channels[index].audf;

    if (index % 2 == 0) return fast ? audf + 4 : (audf + 1) * base;
    if (!joined) return (audf + 1) * base;
    const int both = make_word(audf, audio.channels[index - 1].audf);
    return fast ? both + 7 : (both + 1) * base;
}

/// Whether the channel's edges clear the output of the channel two before it.
bool is_high_pass_clock(const Audio& audio, int index) {
    return index >= 2 && audio.audctl & (index == 2 ? HIGH_PASS_1_BY_3 : HIGH_PASS_2_BY_4);
}

// Unless UNGATED is set, a 0 from the 5-bit counter leaves the output as it was. PURE_TONE is
// tested before the noise bits, so it wins over them.
bool output_after_edge(const Audio& audio, const Channel& channel) {
    const u64 steps = audio.polynomial_time;
    if (!(channel.audc & UNGATED) && !polynomial_output(polynomial_5, steps)) return channel.high;
    if (channel.audc & PURE_TONE) return !channel.high;
    if (channel.audc & POLYNOMIAL_4) return polynomial_output(polynomial_4, steps);
    if (audio.audctl & POLYNOMIAL_9) return polynomial_output(polynomial_9, steps);
    return polynomial_output(polynomial_17(), steps);
}

// Edges must be taken in order of time, since the subtraction is unsigned and would wrap around.
// The polynomial time advances first, because the new output is read at that position.
void take_edge(Audio& audio, int index) {
    Channel& channel = audio.channels[index];
    audio.polynomial_time += channel.next_edge - audio.last_edge;
    audio.last_edge = channel.next_edge;
    channel.next_edge = channel.audible ? channel.next_edge + channel.divisor : NEVER;
    channel.high = output_after_edge(audio, channel);
    if (is_high_pass_clock(audio, index)) audio.channels[index - 2].high = false;
}

int earliest_channel(const Audio& audio) {
    return static_cast<int>(std::ranges::min_element(audio.channels, {}, &Channel::next_edge) - audio.channels.begin());
}

s16 output(const Audio& audio) {
    int sum = 0;
    for (const Channel& channel : audio.channels) sum += channel.high ? channel.volume : 0;
    return static_cast<s16>(std::min(sum, 32767));
}

} // namespace

void recompute_channel(Audio& audio, int index) {
    Channel& channel = audio.channels[index];
    channel.divisor = divisor_of(audio, index);
    channel.volume = (channel.audc & VOLUME) * VOLUME_STEP;
    // The pending edge can only move closer: at time 1000 with an edge due at 1200, a divisor of
    // 50 makes it 1050, while one of 500 leaves it. This also wakes a channel that stood at NEVER.
    channel.next_edge = std::min(channel.next_edge, audio.now + channel.divisor);

    const bool too_high_to_hear = channel.audc & PURE_TONE && u64(channel.divisor) < audio.sample_step >> 8;
    const bool is_steady = channel.audc & VOLUME_ONLY || channel.volume == 0 || too_high_to_hear;
    // A channel that clocks a high-pass filter must keep its edges even when silent, for they
    // clear the other channel.
    channel.audible = !is_steady || is_high_pass_clock(audio, index);
    if (channel.audible) return;

    // It stands at its average level and costs nothing.
    channel.high = true;
    channel.volume /= 2;
    channel.next_edge = NEVER;
}

void restart_dividers(Audio& audio) {
    // Moved along with the edges, so that the first edge after a restart adds no polynomial steps.
    audio.last_edge = audio.now;
    for (Channel& channel : audio.channels) channel.next_edge = audio.now;
}

void generate(Audio& audio, std::span<s16> samples) {
    int earliest = earliest_channel(audio);
    s16 level = output(audio);
    for (s16& sample : samples) {
        audio.now = audio.next_sample >> 8;
        // The fraction is carried from sample to sample, so rounding does not add up over time.
        audio.next_sample += audio.sample_step;
        if (audio.channels[earliest].next_edge < audio.now) {
            do {
                take_edge(audio, earliest);
                earliest = earliest_channel(audio);
            } while (audio.channels[earliest].next_edge < audio.now);
            level = output(audio);
        }
        sample = level;
    }
}

u8 random_byte(const Audio& audio, u64 steps) {
    if (audio.audctl & POLYNOMIAL_9) return low_byte(polynomial_9[steps % polynomial_9.size()]);
    return low_byte(polynomial_17()[steps % polynomial_17().size()] >> 6);
}

} // namespace pokey
