// The channel of the OPN and OPM families: four operators, connected in one of eight ways.
#pragma once

#include "base/bits.h"
#include "base/tables.h"
#include "chips/sound/fm/operator.h"
#include "sound/streams.h"
#include "sound/sums.h"

#include <climits>

namespace fm {

constexpr EnvelopeModel FINE_ENVELOPE = {.coarseness = 0, .slowest_shift = 11, .first_fast = 48};

/// In the order of their registers. The OPN manuals number them 1, 3, 2, 4.
enum OperatorName { M1, M2, C1, C2 };
/// The order of the bits of the key registers.
constexpr OperatorName key_order[4] = {M1, C1, M2, C2};

/// An operator's registers, which both families lay out alike.
enum OperatorRegister { DETUNE_MULTIPLE, LEVEL, SCALING_ATTACK, TREMOLO_DECAY, SECOND_DECAY, SUSTAIN_RELEASE };
using OperatorSettings = std::array<u8, 6>;

inline OperatorSettings gather_settings(std::span<const u8> registers, int first, int stride) {
    return tabulate<u8, OperatorSettings{}.size()>([&](int i) { return registers[first + stride * i]; });
}

/// Sets the levels and the rates. A key code is 0 to 31.
void configure(Operator& op, const OperatorSettings& settings, int key_code);

/// The phase step for a channel's, with an operator's detune and multiple.
u32 operator_step(u32 channel_step, u8 detune_multiple, int key_code, double base);

constexpr int TIMER_A = 0, TIMER_B = 1;
/// In the timers' control register, where timer B's bits follow timer A's.
enum TimerControlBit { TIMER_RUN = 0, TIMER_FLAG_ENABLE = 2, TIMER_FLAG_RESET = 4, TIMER_SPEECH_MODE = 7 };

/// A timer's period in the chip's samples, from the two registers of timer A and the one of timer B.
constexpr int timer_ticks(int timer, std::span<const u8, 3> values) {
    return timer == TIMER_A ? 1024 - (values[0] << 2 | (values[1] & 3)) : 16 * (256 - values[2]);
}

/// Counts envelope ticks, of which there is one to three of the chip's samples.
struct EnvelopeClock {
    Divider divider;
    u32 counter = 0;

    u32 advance(u32 step) { return counter += divider.advance(step, 0x30000); }
};

struct FourOperatorChannel {
    static constexpr int NOT_TUNED = INT_MIN;

    std::array<Operator, 4> operators;
    Feedback feedback;
    s32 delayed = 0; ///< the chip computes some paths a sample late
    u8 algorithm = 0;
    int tremolo_depth = 0; ///< in eighths
    int vibrato_depth = 0;
    int tuned_for = NOT_TUNED; ///< the vibrato that the operators' steps include
    Stereo pan_masks;

    /// Three bits of feedback and three of algorithm.
    void set_connection(u8 value) {
        algorithm = value & 7;
        feedback.set_depth(bits(value, 3, 3), FINE_ENVELOPE);
    }

    void set_pan(bool left, bool right) { pan_masks = {-left, -right}; }
    Stereo panned(s32 value) const { return {value & pan_masks.left, value & pan_masks.right}; }

    bool is_silent() const {
        return std::ranges::all_of(
            operators, [](const Operator& op) { return op.is_spent(FINE_ENVELOPE) && op.attenuation == QUIET; });
    }

    /// In place of rendering a silent channel.
    void forget_outputs() {
        feedback.history = {};
        delayed = 0;
    }

    /// Runs the first three operators, and has `last(modulation)` run the fourth.
    s32 output(u32 tremolo, auto last) {
        const auto play = [&](OperatorName name, s32 modulation) {
            return operators[name].output(operators[name].position() + (modulation >> 1), tremolo);
        };
        const s32 first = feedback.run(operators[M1], tremolo);
        const s32 late = delayed;
        switch (algorithm) {
        case 0: delayed = play(C1, first); return last(play(M2, late));
        case 1: delayed = first + play(C1, 0); return last(play(M2, late));
        case 2: delayed = play(C1, 0); return last(first + play(M2, late));
        case 3: delayed = play(C1, first); return last(late + play(M2, 0));
        case 4: return play(C1, first) + last(play(M2, 0));
        case 5: delayed = first; return play(C1, first) + play(M2, late) + last(first);
        case 6: return play(C1, first) + play(M2, 0) + last(0);
        default: return first + play(C1, 0) + play(M2, 0) + last(0);
        }
    }

    /// The fourth operator when it is a tone like the others.
    static s32 play_tone(const Operator& op, s32 modulation, u32 tremolo, const Moment&) {
        return op.output(op.position() + (modulation >> 1), tremolo);
    }

    /// Adds the channel's output, halved `shift` times. `tick(counter)` moves the envelopes and `tune(vibrato)` sets
    /// the operators' steps.
    template <auto play_last = play_tone>
    void add(const Block& block, std::span<Stereo> sums, int shift, auto tick, auto tune) {
        const int vibrato_mask = vibrato_depth != 0 ? -1 : 0;
        EnvelopeSchedule schedule = {block.first_tick};
        for (Stereo* sum = sums.data(); const Moment& now : block.moments) {
            schedule.run_to(now.counter, tick);
            const u32 tremolo = now.tremolo * tremolo_depth;
            const auto last = [&](s32 modulation) { return play_last(operators[C2], modulation, tremolo, now); };
            *sum++ += panned(output(tremolo, last) >> shift);

            if (const int vibrato = now.vibrato & vibrato_mask; vibrato != tuned_for) [[unlikely]]
                tune(tuned_for = vibrato);
            for (Operator& op : operators) op.phase += op.step;
        }
    }
};

/// Opens a chip's left and right streams.
int open_stereo_streams(const char* name, int which, MixerLevel left, MixerLevel right, int sample_rate,
                        StreamMultiCallback generate);

/// Fills a pair of streams with what `add_voices(sums)` adds to spans of zeros, none longer than a `Block`.
void generate_stereo(StreamOutputs outputs, auto add_voices) {
    generate_in_blocks<Stereo>(outputs[0].size(), add_voices, [&](std::size_t i, Stereo sum) {
        outputs[0][i] = clip_sample(sum.left);
        outputs[1][i] = clip_sample(sum.right);
    });
}

/// Brings what a state file put into a channel within the ranges that rendering relies on.
void validate(FourOperatorChannel& channel);

} // namespace fm
