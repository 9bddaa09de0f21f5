// The Game Boy's sound generator. All of its times are counted in output samples.
#include "systems/gameboy/sound.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/random.h"
#include "sound/streams.h"
#include "sound/sums.h"
#include "systems/gameboy/registers.h"

namespace gameboy {
namespace {

constexpr u8 NRX4_USE_LENGTH = 0x40, NRX4_TRIGGER = 0x80;
constexpr u8 NR52_POWER = 0x80;
constexpr int MAX_FREQUENCY = 0x7FF, MAX_VOLUME = 15;
constexpr int OUTPUT_GAIN = 64;

constexpr Setting boot_settings[] = {
    {NR52, 0xF1}, {NR10, 0x80}, {NR11, 0xBF}, {NR12, 0xF3}, {NR14, 0x3F}, {NR21, 0x3F},
    {NR22, 0x00}, {NR24, 0xBF}, {NR30, 0x7F}, {NR31, 0xFF}, {NR32, 0x9F}, {NR34, 0xBF},
    {NR41, 0xFF}, {NR42, 0x00}, {NR43, 0x00}, {NR44, 0xBF}, {NR50, 0x77}, {NR51, 0xF3},
};

/// The samples in `count` periods of a clock.
u32 samples_in(u32 count, u32 clock_hz) { return count * Machine->sample_rate / clock_hz; }

/// The samples in a cycle, in 16.16 fixed point.
u32 tone_period(u32 clock_hz, int frequency) {
    return 0x10000 / (clock_hz / (2048 - frequency)) * Machine->sample_rate;
}

/// From a channel's fourth and fifth registers.
int frequency_at(u16 address) { return load_le<u16>(gb_ram + address) & MAX_FREQUENCY; }

/// Of the samples to come, for those that never end.
constexpr u32 ALL_SAMPLES = UINT32_MAX;

/// How many more times `count` can be stepped and stay below `limit`.
constexpr u32 steps_below(u32 count, u32 limit) { return count < limit ? limit - count - 1 : 0; }

/// Comes due every `period` samples, or never when that is 0.
struct Interval {
    u32 period = 0, count = 0;

    bool due() {
        if (period == 0 || ++count < period) return false;
        count = 0;
        return true;
    }

    u32 samples_before_due() const { return period == 0 ? ALL_SAMPLES : steps_below(count, period); }
    void skip(u32 samples) { count += period == 0 ? 0 : samples; }
};

struct Envelope {
    int volume = 0, direction = 0;
    Interval interval;

    void set(u8 nrx2) {
        volume = nrx2 >> 4;
        direction = bit(nrx2, 3) ? +1 : -1;
        interval.period = samples_in(nrx2 & 7, 64);
    }

    void restart(u8 nrx2) {
        volume = nrx2 >> 4;
        interval.count = 0;
    }

    void step() {
        if (interval.due()) volume = std::clamp(volume + direction, 0, MAX_VOLUME);
    }
};

/// What all four channels have.
struct Channel {
    bool active = false;
    u32 phase = 0, period = 0;
    bool length_enable = false;
    u32 length_limit = 0, length_count = 0;

    void set_length(int value, int full) { length_limit = samples_in(full - value % full, 256); }

    /// Returns whether the write starts a note.
    bool control(u8 nrx4) {
        length_enable = nrx4 & NRX4_USE_LENGTH;
        if (!(nrx4 & NRX4_TRIGGER)) return false;
        if (!active) phase = 0;
        active = true;
        length_count = 0;
        return true;
    }

    bool counts_length() const { return length_enable && length_limit != 0; }

    void step_length() {
        if (counts_length() && ++length_count >= length_limit) active = false;
    }

    /// Steps through a cycle of the period. True at the sample `edge`, and when the cycle begins anew.
    bool reaches_edge(u32 edge) {
        if (++phase == edge) return true;
        if (phase <= period >> 16) return false;
        phase = 0;
        return true;
    }

    // A voice's samples stay alike until its edge, its envelope, its sweep or its length say otherwise. Those steps
    // are then taken for a run of samples at once. Its own steps, those of its wave, come much more often than the
    // others, which are counted apart.

    u32 samples_before_edge(u32 edge) const {
        const u32 before_edge = phase < edge ? edge - phase - 1 : ALL_SAMPLES;
        const u32 before_new_cycle = phase <= period >> 16 ? (period >> 16) - phase : 0;
        return std::min(before_edge, before_new_cycle);
    }

    u32 samples_before_length_ends() const {
        return counts_length() ? steps_below(length_count, length_limit) : ALL_SAMPLES;
    }

    void skip_length(u32 samples) { length_count += counts_length() ? samples : 0; }
};

struct Square : Channel {
    Envelope envelope;
    int frequency = 0, duty = 0;
    u32 falling_edge = 0;
    int output = 0;

    // Only the first channel has a register for these.
    Interval sweep;
    int sweep_shift = 0;
    bool sweep_down = false;

    void place_edge() {
        constexpr float duty_divisors[] = {8, 4, 2, 1.33f};
        falling_edge = static_cast<u32>(static_cast<float>(period) / duty_divisors[duty]) >> 16;
    }

    void tune(int value) {
        frequency = value;
        period = tone_period(131072, frequency);
        place_edge();
    }

    void set_sweep(u8 nr10) {
        sweep_shift = nr10 & 7;
        sweep_down = bit(nr10, 3);
        sweep.period = samples_in(bits(nr10, 4, 3), 64);
    }

    void set_duty_and_length(u8 nrx1) {
        duty = nrx1 >> 6;
        place_edge();
        set_length(nrx1, 64);
    }

    void restart(u8 nrx2) {
        envelope.restart(nrx2);
        output = +1;
        sweep.count = 0;
    }

    void step_sweep() {
        const int change = frequency >> sweep_shift;
        tune(sweep_down ? frequency - change : std::min(frequency + change, MAX_FREQUENCY));
        if (sweep_down && frequency == 0) active = false;
    }

    void step_wave() {
        if (reaches_edge(falling_edge)) output = -output;
    }

    /// Moves on by a sample.
    void step() {
        step_wave();
        envelope.step();
        if (sweep.due()) step_sweep();
    }

    int sample_now() const { return output * envelope.volume; }

    u32 samples_before_wave_step() const { return samples_before_edge(falling_edge); }
    u32 samples_before_other_step() const {
        return std::min(
            {envelope.interval.samples_before_due(), sweep.samples_before_due(), samples_before_length_ends()});
    }

    void skip_others(u32 samples) {
        skip_length(samples);
        envelope.interval.skip(samples);
        sweep.skip(samples);
    }
};

struct Wave : Channel {
    static constexpr int STEPS = 32;

    int level = 0;         ///< silent, full, half, quarter
    unsigned position = 0; ///< of the step played, in the table
    // A cycle's samples do not divide by 32: its first steps last one sample longer.
    int extra_sample = 0;
    u32 steps_taken = 0;

    void tune() { period = tone_period(65536, frequency_at(NR33)); }

    void begin_cycle() {
        extra_sample = 1;
        steps_taken = 0;
    }

    void write_control(u8 nr34) {
        const bool was_active = active;
        tune();
        if (!control(nr34)) return;
        if (!was_active) position = 0;
        begin_cycle();
    }

    /// The samples that a step of the table lasts.
    int samples_per_step() const { return static_cast<int>((period >> 16) / STEPS) + extra_sample; }

    void step_wave() {
        const u32 cycle = period >> 16;
        if (static_cast<int>(++phase) >= samples_per_step()) {
            phase = 0;
            if (steps_taken++ == cycle % STEPS) --extra_sample;
            position = (position + 1) % STEPS;
            if (position == 0) begin_cycle();
        }
    }

    /// Moves on by a sample.
    void step() { step_wave(); }

    int sample_now() const {
        const int nibble = bits(gb_ram[WAVE_RAM + position / 2], position % 2 ? 0 : 4, 4);
        return level == 0 ? 0 : (nibble - 8) >> (level - 1);
    }

    u32 samples_before_wave_step() const { return std::max(samples_per_step() - static_cast<int>(phase) - 1, 0); }
    u32 samples_before_other_step() const { return samples_before_length_ends(); }

    void skip_others(u32 samples) { skip_length(samples); }
};

struct Noise : Channel {
    Envelope envelope;
    u16 shift_register = 0;
    int width = 15;
    u8 output = 0;

    void set_clock(u8 nr43) {
        const double divider = nr43 & 7 ? nr43 & 7 : 0.5;
        const double hertz = 524288 / divider / (2 << (nr43 >> 4));
        // At the slowest clocks and the highest sample rates the period is longer than 32 bits hold, which the
        // machine would truncate without a bound: it is held to the longest that they hold, a noise that barely moves.
        period = static_cast<u32>(std::min<double>(Machine->sample_rate * 65536.0 / hertz, UINT32_MAX));
        width = bit(nr43, 3) ? 7 : 15;
    }

    void restart(u8 nr42) {
        envelope.restart(nr42);
        output = low_byte(kalp_rand());
        shift_register = 0x7FFF;
    }

    void step_wave() {
        if (reaches_edge(period >> 17)) {
            const int feedback = bit(shift_register, 0) != bit(shift_register, 1);
            shift_register = (shift_register >> 1 | feedback << (width - 1)) & low_mask(width);
            output = low_byte(shift_register);
        }
    }

    /// Moves on by a sample.
    void step() {
        step_wave();
        envelope.step();
    }

    int sample_now() const { return output & envelope.volume; }

    u32 samples_before_wave_step() const { return samples_before_edge(period >> 17); }
    u32 samples_before_other_step() const {
        return std::min(envelope.interval.samples_before_due(), samples_before_length_ends());
    }

    void skip_others(u32 samples) {
        skip_length(samples);
        envelope.interval.skip(samples);
    }
};

struct Generator {
    int stream = NO_STREAM;
    bool powered = false;
    Square square1, square2;
    Wave wave;
    Noise noise;
} sound;

/// Adds a channel to the sides that NR51 sends it to, as the change of its level where each run of like samples
/// begins: once all channels are in, each side is summed up. A run ends with the sample at which something changes,
/// which is still alike: what changes shows from the next. Runs that end with a step of the wave alone follow each
/// other until another step comes, whose counts are then moved on by all their samples at once. The channel is worked
/// on as a copy, which no sample that is stored can change.
void mix(auto& voice, int number, StreamOutputs outputs) {
    auto channel = voice;
    const int left_gain = bit(gb_ram[NR51], number + 4) * bits(gb_ram[NR50], 0, 3) * OUTPUT_GAIN;
    const int right_gain = bit(gb_ram[NR51], number) * bits(gb_ram[NR50], 4, 3) * OUTPUT_GAIN;
    const std::span<s16> left = outputs[0], right = outputs[1];
    int level = 0;
    const auto change_to = [&](std::size_t at, int sample) {
        left[at] += (sample - level) * left_gain;
        right[at] += (sample - level) * right_gain;
        level = sample;
    };
    std::size_t i = 0;
    for (; i < left.size() && channel.active; ++i) {
        const u32 before_other = channel.samples_before_other_step();
        u32 other_left = before_other;
        for (u32 alike;
             (alike = channel.samples_before_wave_step()) < std::min<std::size_t>(other_left, left.size() - i);) {
            change_to(i, channel.sample_now());
            channel.phase += alike;
            channel.step_wave();
            i += alike + 1;
            other_left -= alike + 1;
        }
        channel.skip_others(before_other - other_left);
        if (i == left.size()) break;

        const std::size_t alike =
            std::min<std::size_t>(std::min(channel.samples_before_wave_step(), other_left), left.size() - i);
        const bool ends_here = alike < left.size() - i;
        change_to(i, channel.sample_now());
        channel.phase += alike;
        channel.skip_others(alike);
        i += alike;
        if (!ends_here) break;
        channel.step();
        channel.step_length();
    }
    if (i < left.size()) change_to(i, 0);
    voice = channel;
    set_bits(gb_ram[NR52], 1 << number, channel.active);
}

void gameboy_update(int, StreamOutputs outputs) {
    for (const std::span<s16> side : outputs) std::ranges::fill(side, 0);
    mix(sound.square1, 0, outputs);
    mix(sound.square2, 1, outputs);
    mix(sound.wave, 2, outputs);
    mix(sound.noise, 3, outputs);
    for (const std::span<s16> side : outputs) sum_changes(side);
}

void set_power(bool on) {
    sound.powered = on;
    if (on) return;
    sound.square1.active = sound.square2.active = sound.wave.active = sound.noise.active = false;
    gb_ram[NR52] = 0;
}

void write_register(u16 address, u8 data) {
    auto& [stream, powered, square1, square2, wave, noise] = sound;
    switch (address) {
    case NR10: return square1.set_sweep(data);
    case NR11: return square1.set_duty_and_length(data);
    case NR12: return square1.envelope.set(data);
    case NR13: return square1.tune(frequency_at(NR13));
    case NR14:
        if (square1.control(data)) square1.restart(gb_ram[NR12]);
        return square1.tune(frequency_at(NR13));

    case NR21: return square2.set_duty_and_length(data);
    case NR22: return square2.envelope.set(data);
    case NR23: return square2.tune(frequency_at(NR23));
    case NR24:
        if (square2.control(data)) square2.restart(gb_ram[NR22]);
        return square2.tune(frequency_at(NR23));

    case NR30: wave.active = bit(data, 7); return;
    case NR31: return wave.set_length(data, 256);
    case NR32: wave.level = bits(data, 5, 2); return;
    case NR33: return wave.tune();
    case NR34: return wave.write_control(data);

    case NR41: return noise.set_length(data, 64);
    case NR42: return noise.envelope.set(data);
    case NR43: return noise.set_clock(data);
    case NR44:
        if (noise.control(data)) noise.restart(gb_ram[NR42]);
        return;

    case NR52: return set_power(data & NR52_POWER);
    }
}

} // namespace

bool gameboy_sh_start(const SoundSlot&) {
    const StreamChannel left = {"GameBoy", mixer_level(50, MIXER_PAN_LEFT)};
    const StreamChannel right = {"GameBoy", mixer_level(50, MIXER_PAN_RIGHT)};
    sound = {.stream = stream_init_multi({left, right}, Machine->sample_rate, 0, gameboy_update)};
    return true;
}

void reset_sound() {
    for (const auto [address, value] : boot_settings) gb_sound_w(address - NR10, value);
}

void gb_sound_w(Offset offset, u8 data) {
    constexpr int REGISTERS_PER_CHANNEL = 5;
    const u16 address = NR10 + offset;
    stream_update(sound.stream);
    if (!sound.powered && address != NR52) return;

    gb_ram[address] = data;
    write_register(address, data);
    const bool is_control = address <= NR44 && offset % REGISTERS_PER_CHANNEL == NR14 - NR10;
    if (is_control && (data & NRX4_TRIGGER)) gb_ram[NR52] |= 1 << offset / REGISTERS_PER_CHANNEL;
}

} // namespace gameboy
