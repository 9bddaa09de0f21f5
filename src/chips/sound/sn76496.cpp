// The SN76496 programmable sound generator.
#include "chips/sound/sn76496.h"

#include "base/bits.h"
#include "base/text.h"
#include "chips/sound/square_wave.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

constexpr int SAMPLE_TIME = 0x10000;
constexpr int TONES = 3, NOISE = 3; // the noise is the fourth channel

constexpr u32 NOISE_SEED = 0x0F35, WHITE_FEEDBACK = 0x14002, PERIODIC_FEEDBACK = 0x8000;
constexpr int RATE_FOLLOWS_TONE_2 = 3;

struct Noise {
    s64 period = 1, count = 1;
    u32 shifter = NOISE_SEED;
    u32 feedback = 0;
    int rate = 0;

    /// Returns for how much of the next sample the output is high.
    int advance() {
        s64 left = SAMPLE_TIME, time_high = 0;
        for (; count <= left; count = period) {
            if (bit(shifter, 0)) {
                time_high += count;
                shifter ^= feedback;
            }
            shifter >>= 1;
            left -= count;
        }
        count -= left;
        return static_cast<int>(bit(shifter, 0) ? time_high + left : time_high);
    }
};

struct Sn76496Chip {
    int stream = NO_STREAM;
    s64 update_step = 1; ///< sixteen clocks
    std::array<u32, 16> volume_table{};

    int latched_register = 0;
    std::array<int, TONES> dividers{};
    std::array<SquareWave, TONES> tones;
    Noise noise;
    std::array<u32, TONES + 1> volumes{};
};

std::array<Sn76496Chip, MAX_SN76496> chips;

std::array<u32, 16> build_volume_table(int gain) {
    constexpr double LOUDEST = 10922; // a third of full scale
    constexpr double PLUS_0_2_DB = 1.023292992, MINUS_2_DB = 0.7943282345944098;
    double level = LOUDEST;
    for (int i = 0; i < gain; ++i) level *= PLUS_0_2_DB;

    std::array<u32, 16> table{};
    for (int attenuation = 0; attenuation < 15; ++attenuation, level *= MINUS_2_DB)
        table[attenuation] = static_cast<u32>(std::min(level, LOUDEST));
    return table;
}

void generate(int which, std::span<s16> samples) {
    Sn76496Chip& chip = chips[which];
    if (chip.volumes == decltype(chip.volumes){}) {
        std::ranges::fill(samples, s16{0});
        return;
    }
    for (s16& sample : samples) {
        u32 sum = 0;
        for (int i = 0; i < TONES; ++i)
            if (chip.volumes[i] != 0) sum += chip.tones[i].advance(SAMPLE_TIME) * chip.volumes[i];
        if (chip.volumes[NOISE] != 0) sum += chip.noise.advance() * chip.volumes[NOISE];
        sample = static_cast<s16>(std::min(sum / SAMPLE_TIME, 32767u));
    }
}

void tune_noise(Sn76496Chip& chip) {
    Noise& noise = chip.noise;
    noise.period = noise.rate == RATE_FOLLOWS_TONE_2 ? 2 * chip.tones[2].period : chip.update_step << (5 + noise.rate);
}

void set_divider(Sn76496Chip& chip, int channel, int divider) {
    chip.dividers[channel] = divider;
    chip.tones[channel].period = chip.update_step * std::max(divider, 1);
    if (chip.noise.rate == RATE_FOLLOWS_TONE_2) tune_noise(chip);
}

void set_noise_control(Sn76496Chip& chip, u8 data) {
    chip.noise.feedback = bit(data, 2) ? WHITE_FEEDBACK : PERIODIC_FEEDBACK;
    chip.noise.rate = bits(data, 0, 2);
    chip.noise.shifter = NOISE_SEED;
    tune_noise(chip);
}

} // namespace

bool SN76496_sh_start(const SoundSlot& slot) {
    const auto& records = sound_record<Sn76496Interface>(slot).chips;
    chips = {};
    for (int i = 0; i < records.size(); ++i) {
        Sn76496Chip& chip = chips[i];
        const int rate = Machine->sample_rate;
        chip.stream = stream_init(strprintf("SN76496 #%d", i), records[i].mixing_level, rate, i, generate);
        chip.volume_table = build_volume_table(records[i].gain);
        // The step divides by the clock, which the documented chip takes as it is; here a clock of 0 is taken as
        // 1 Hz, and a clock so fast that sixteen of its cycles are no time at all still takes one unit.
        chip.update_step = std::max<s64>(s64{rate} * 16 * SAMPLE_TIME / std::max(records[i].clock, 1), 1);
        chip.tones.fill({.period = chip.update_step, .count = chip.update_step});
        chip.noise = {.period = chip.update_step, .count = chip.update_step};
    }
    return true;
}

// A byte with bit 7 set latches a register and gives its low four bits; one without gives a divider's high six.
void SN76496_write_chip(int which, Offset, u8 data) {
    Sn76496Chip& chip = chips[which];
    stream_update(chip.stream);

    const bool is_command = bit(data, 7);
    if (is_command) chip.latched_register = bits(data, 4, 3);
    const int channel = chip.latched_register / 2;

    if (bit(chip.latched_register, 0)) {
        if (is_command) chip.volumes[channel] = chip.volume_table[data & 0x0F];
    } else if (channel == NOISE) {
        if (is_command) set_noise_control(chip, data);
    } else {
        const int divider = chip.dividers[channel];
        set_divider(chip, channel,
                    is_command ? (divider & 0x3F0) | (data & 0x0F) : (divider & 0x0F) | (data & 0x3F) << 4);
    }
}
