// The TED 7360's sound half: two square waves, the second of which can be noise instead, a D/A mode that holds the
// outputs high, and a volume of 0 to 8. A channel's frequency is the chip's clock over 1024 less its 10-bit value.
#include "sound/sound.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "sound/streams.h"
#include "systems/c16/c16.h"

#include <algorithm>
#include <vector>

namespace c16 {
namespace {

struct Chip {
    int clock;
    int noise_length;
};
constexpr Chip PAL_CHIP = {110'840, 554'200}, NTSC_CHIP = {111'860, 559'300};

enum Register : u8 { FREQUENCY_1 = 0x0E, FREQUENCY_2, FREQUENCY_2_HIGH, CONTROL, FREQUENCY_1_HIGH };
constexpr u8 VOLUME = 0x0F, CHANNEL_1 = 0x10, CHANNEL_2 = 0x20, NOISE = 0x40, DA_MODE = 0x80;
constexpr int HIGH = 767;

struct Sound {
    Chip chip = PAL_CHIP;
    std::array<u8, 5> registers{}; ///< 0x0E to 0x12
    s64 counter_1 = 0, period_1 = 0;
    s64 counter_2 = 0, period_2 = 0;
    s64 noise_counter = 0, noise_period = 1; ///< in samples, scaled by the table's length
    std::vector<u8> noise;
    int sample_rate = 0;
    int stream = NO_STREAM;
};

Sound sound;

u8 reg(int number) { return sound.registers[number - FREQUENCY_1]; }

/// The frequency in hertz of a 10-bit value; never 0.
s64 frequency(int value) { return std::max(sound.chip.clock / (1024 - (value & 0x3FF)), 1); }

void compute_periods() {
    const int f1 = (reg(FREQUENCY_1_HIGH) & 3) << 8 | reg(FREQUENCY_1);
    const int f2 = (reg(FREQUENCY_2_HIGH) & 3) << 8 | reg(FREQUENCY_2);
    sound.period_1 = sound.sample_rate / frequency(f1);
    sound.period_2 = sound.sample_rate / frequency(f2);
    // The product of the rate and the table's length is wider than 32 bits.
    sound.noise_period = std::max<s64>(s64{sound.sample_rate} * sound.chip.noise_length / frequency(f2), 1);
}

/// High for the first half of the period and one sample more, then low up to the end of it.
int square(s64& counter, s64 period, bool held_high) {
    const int value = counter <= period / 2 || held_high ? HIGH : 0;
    if (++counter > period) counter = 0;
    return value;
}

void update_stream(int, std::span<s16> samples) {
    const u8 control = reg(CONTROL);
    const int volume = std::min(control & VOLUME, 8);
    const s64 length = s64(sound.noise.size());
    for (s16& sample : samples) {
        int value = 0;
        if (control & CHANNEL_1) value = square(sound.counter_1, sound.period_1, control & DA_MODE);
        if (control & CHANNEL_2) {
            value += square(sound.counter_2, sound.period_2, control & DA_MODE);
        } else if ((control & NOISE) && length > 0) {
            value += sound.noise[std::size_t(sound.noise_counter * length / sound.noise_period)];
            if (++sound.noise_counter >= sound.noise_period) sound.noise_counter = 0;
        }
        sample = s16(value * volume);
    }
}

/// Eight taps of a 23-bit shift register, with the feedback of bits 22 and 13.
std::vector<u8> noise_table(int length) {
    std::vector<u8> table(static_cast<std::size_t>(length));
    u32 s = 0x7FFFF8;
    constexpr int TAPS[8] = {2, 4, 7, 11, 13, 16, 20, 22};
    for (u8& entry : table) {
        u8 byte = 0;
        for (int i = 0; i < 8; ++i) byte |= ((s >> TAPS[i]) & 1) << i;
        entry = byte;
        s = ((s << 1) | (((s >> 22) ^ (s >> 13)) & 1)) & 0x7FFFFF;
    }
    return table;
}

template <bool pal> bool ted7360_custom_start(const SoundSlot&) {
    sound = {.chip = pal ? PAL_CHIP : NTSC_CHIP};
    if (Machine->sample_rate == 0) return true;
    sound.sample_rate = Machine->sample_rate;
    sound.stream = stream_init("ted7360", 50, sound.sample_rate, 0, update_stream);
    sound.noise = noise_table(sound.chip.noise_length);
    compute_periods();
    return true;
}

void ted7360_custom_stop() { sound = {}; }

constexpr CustomSoundInterface pal_interface = {.start = ted7360_custom_start<true>, .stop = ted7360_custom_stop};
constexpr CustomSoundInterface ntsc_interface = {.start = ted7360_custom_start<false>, .stop = ted7360_custom_stop};

/// A channel keeps its place only while it plays on, not in D/A mode.
bool keeps(u8 control, u8 channel) { return (control & (channel | DA_MODE)) == channel; }

} // namespace

void ted7360_soundport_w(Offset offset, u8 data) {
    if (offset < FREQUENCY_1 || offset > FREQUENCY_1_HIGH) return;
    stream_update(sound.stream);
    u8& stored = sound.registers[offset - FREQUENCY_1];
    stored = offset == FREQUENCY_1_HIGH ? u8((stored & ~3) | (data & 3)) : data;
    if (sound.sample_rate == 0) return;
    // Every period follows the registers as they stand, so that none is 0 whatever was written first.
    compute_periods();
    switch (offset) {
    case FREQUENCY_2:
    case FREQUENCY_2_HIGH:
        if (!(reg(CONTROL) & NOISE) || sound.noise_counter >= sound.noise_period) sound.noise_counter = 0;
        break;
    case CONTROL:
        if (!keeps(data, CHANNEL_1)) sound.counter_1 = 0;
        if (!keeps(data, CHANNEL_2)) sound.counter_2 = 0;
        if (!keeps(data, NOISE)) sound.noise_counter = 0;
        if (sound.noise_counter >= sound.noise_period) sound.noise_counter = 0;
        break;
    default: break;
    }
}

void mdrv_ted7360_sound(MachineDescription& machine) { machine_add_sound(machine, "ted7360", pal_interface); }

void mdrv_ted7360_ntsc_sound(MachineDescription& machine) {
    machine_find_sound(machine, "ted7360").interface = &ntsc_interface;
}

} // namespace c16
