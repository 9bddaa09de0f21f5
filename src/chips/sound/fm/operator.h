// What all of Yamaha's FM chips are made of: an operator, which is a sine oscillator with an envelope. The chips work
// in logarithms, so an operator adds its attenuation to the wave's and looks the sum up in a table of amplitudes.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <array>
#include <span>

namespace fm {

/// Levels count 64 steps to a halving of the amplitude; from this one on nothing is heard.
constexpr int QUIET_LEVEL = 832;
/// An attenuation is a level in the units of the tables, where bit 0 is the sign.
constexpr int ATTENUATION_PER_LEVEL = 8;
constexpr u32 QUIET = QUIET_LEVEL * ATTENUATION_PER_LEVEL;

constexpr int WAVE_LENGTH = 1024;
using Wave = std::array<u16, WAVE_LENGTH>;
enum Waveform : u8 { SINE, HALF_SINE, ABSOLUTE_SINE, QUARTER_PULSES };
extern const std::array<Wave, 4> waves;

/// By attenuation. It goes on in zeros as far as a quiet operator, the deepest tremolo and a wave reach together.
extern const std::array<s16, 3 * QUIET> amplitudes;

enum EnvelopeState : u8 { OFF, RELEASE, SUSTAIN, DECAY, ATTACK, DAMP, STATE_COUNT };

/// An envelope moves on every 2^shift-th tick of the chip's counter, by the next increment of a row of eight.
struct Rate {
    static constexpr u8 INSTANT_ROW = 20, STILL_ROW = 21;
    u8 shift = 0;
    u8 row = STILL_ROW;

    int increment(u32 counter) const;
};
extern const std::array<std::array<u8, 8>, Rate::STILL_ROW + 1> increments;
inline int Rate::increment(u32 counter) const { return increments[row][counter >> shift & 7]; }

/// How the envelope generators of the families differ.
struct EnvelopeModel {
    int coarseness;    ///< envelope and output have this many bits fewer than the 10 and 14 of the large chips
    int slowest_shift; ///< that of rate 0
    int first_fast;    ///< the first rate that moves on every tick

    constexpr int silence() const { return 1023 >> coarseness; }

    /// For a rate of 0 to 63, raised by key scaling. Rate 0 stands still.
    constexpr Rate rate(int value, int scaling) const {
        if (value == 0) return {};
        const int sum = std::min(value + scaling, 60);
        if (sum < first_fast) return {static_cast<u8>(slowest_shift - sum / 4), static_cast<u8>(sum % 4)};
        return {0, static_cast<u8>(4 + sum - first_fast)};
    }

    constexpr Rate attack_rate(int value, int scaling) const {
        return value != 0 && value + scaling >= 62 ? Rate{0, Rate::INSTANT_ROW} : rate(value, scaling);
    }
};

/// After a tick, an envelope has nothing to do until these bits of the counter are all zero.
using RestMask = u32;
constexpr RestMask NO_REST = 0, LONG_REST = 0xFFFF;

/// What can hold a key down. A note ends when the last of them lets go.
enum KeySource : u8 { KEY_REGISTER = 1, KEY_RHYTHM = 2, KEY_TIMER = 4 };

struct Operator {
    u32 phase = 0; ///< bits 16-25 are the place in the wave
    u32 step = 0;
    u32 attenuation = QUIET;
    u32 tremolo_mask = 0;

    s32 envelope = 1023;
    EnvelopeState state = OFF;
    u8 key = 0;
    int total_level = 0;
    int sustain_level = 0;
    std::array<Rate, STATE_COUNT> rates;

    u32 position() const { return phase >> 16; }

    s32 output(u32 place, u32 tremolo, const Wave& wave = waves[SINE]) const {
        return amplitudes[attenuation + (tremolo & tremolo_mask) + wave[place % WAVE_LENGTH]];
    }

    void set_tremolo(bool on) { tremolo_mask = on ? -ATTENUATION_PER_LEVEL : 0; }

    /// A coarser chip plays the same table, some halvings further down.
    void set_level(int level, const EnvelopeModel& model) {
        attenuation =
            std::min((level << model.coarseness) + 64 * model.coarseness, QUIET_LEVEL) * ATTENUATION_PER_LEVEL;
    }
    void follow_envelope(const EnvelopeModel& model) { set_level(total_level + envelope, model); }

    /// Silent until it is next keyed on.
    bool is_spent(const EnvelopeModel& model) const { return state <= SUSTAIN && envelope >= model.silence(); }

    /// A note begins in `ATTACK`, or in `DAMP` to fade the last one out first. Returns whether one began.
    bool set_key(KeySource source, bool on, EnvelopeState first = ATTACK) {
        const bool begins = on && key == 0;
        const bool ends = !on && key == source;
        key = on ? key | source : key & ~source;
        if (begins) state = first;
        if (begins && first == ATTACK) phase = 0;
        if (ends) state = std::min(state, RELEASE);
        return begins;
    }

    void attack(int increment, const EnvelopeModel& model) {
        envelope += ~envelope * increment >> (4 - model.coarseness);
        if (envelope > 0) return;
        envelope = 0;
        state = DECAY;
    }

    /// `speed` multiplies the increments of a fading envelope.
    RestMask tick(u32 counter, const EnvelopeModel& model, int speed = 1) {
        const Rate rate = rates[state];
        const RestMask rest = (1u << rate.shift) - 1;
        if ((counter & rest) != 0) return rest;

        const EnvelopeState before = state;
        if (state == ATTACK)
            attack(rate.increment(counter), model);
        else
            fade(speed * rate.increment(counter), model);
        if (state != before) return NO_REST;
        return rate.row == Rate::STILL_ROW || is_spent(model) ? LONG_REST : rest;
    }

private:
    void fade(int increment, const EnvelopeModel& model) {
        envelope = std::min(envelope + increment, model.silence());
        if (state == DECAY && envelope >= sustain_level) state = SUSTAIN;
        if (envelope < model.silence()) return;
        if (state == RELEASE) state = OFF;
        if (state == DAMP) {
            state = ATTACK;
            phase = 0;
        }
    }
};

/// A channel's first operator modulates itself with its last two outputs, and is heard a sample late.
struct Feedback {
    std::array<s32, 2> history{};
    s32 gain = 0;

    /// For a depth of 0 to 7.
    void set_depth(int depth, const EnvelopeModel& model) {
        gain = depth == 0 ? 0 : 1 << (depth + 6 + model.coarseness);
    }

    s32 run(const Operator& op, u32 tremolo, const Wave& wave = waves[SINE]) {
        const s32 modulation = (history[0] + history[1]) * gain >> 16;
        history = {history[1], op.output(op.position() + modulation, tremolo, wave)};
        return history[0];
    }
};

/// What the channels of a chip have in common during one sample. With a block of these worked out beforehand, each
/// channel is rendered by itself, and the silent ones not at all.
struct Moment {
    u32 counter; ///< of envelope ticks
    u16 tremolo;
    s8 vibrato;
    bool noise;
};

struct Block {
    static constexpr std::size_t CAPACITY = 128;
    u32 first_tick;
    std::span<const Moment> moments;
};

/// Calls a channel's envelopes on only those ticks on which one of them may move.
struct EnvelopeSchedule {
    u32 next;

    /// `tick(counter)` returns the rest that all the envelopes can take.
    void run_to(u32 counter, auto tick) {
        while (static_cast<s32>(counter - next) >= 0) [[unlikely]] next = (next | tick(next)) + 1;
    }
};

/// Counts events that come at a fixed rate, which need not be a whole number to the sample.
struct Divider {
    u32 fraction = 0;

    u32 advance(u32 step, u32 period = 0x10000) {
        fraction += step;
        const u32 count = fraction / period;
        fraction %= period;
        return count;
    }
};

/// Drops the fraction and wraps.
constexpr u32 truncate(double value) { return static_cast<u32>(static_cast<s64>(value)); }

/// The samples of a chip to one of the output; 0 with the sound off.
constexpr double frequency_base(int clock, int divider, int sample_rate) {
    return sample_rate > 0 ? double(clock) / divider / sample_rate : 0;
}

/// The machine's sample rate or, with the mixer's filter on, the chip's own.
int stream_rate(int clock, int divider);

} // namespace fm
