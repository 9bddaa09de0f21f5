// The sound half of the VIC 6560 and 6561: three tone channels an octave apart for the same frequency value, a
// noise channel and one volume. The tones are played as sine waves, the noise from a 23-bit shift register.
#include "sound/sound.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "sound/streams.h"
#include "systems/vic20/vic20.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vic20 {
namespace {

struct Chip {
    int tone_clock;    ///< what the tone dividers count
    int cpu_clock;     ///< and the noise divider
    int noise_length;  ///< of the noise table
    int sine_fraction; ///< the sine table holds the sample rate over this many entries
};
constexpr Chip NTSC_CHIP = {31'960, 1'022'727, 159'800, 31}, PAL_CHIP = {34'637, 1'108'404, 173'185, 33};

constexpr int TONE_1 = 10, NOISE = 13, VOLUME = 14;
constexpr u8 CHANNEL_ON = 0x80;

struct Channel {
    s64 counter = 0;
    s64 period = 1;
};

struct Sound {
    Chip chip = NTSC_CHIP;
    std::array<u8, 5> registers{}; ///< 10 to 14
    std::array<Channel, 3> tones{};
    Channel noise{};
    std::vector<s16> sine;
    std::vector<s8> noise_table;
    int sample_rate = 0;
    int stream = NO_STREAM;
};

Sound sound;

int divider(u8 value) { return 128 - ((value + 1) & 0x7F); }

/// In samples; the tone of register 10 divides by 8 more, 11 by 4 and 12 by 2.
s64 tone_period(int channel, u8 value) {
    const int frequency = sound.chip.tone_clock / (divider(value) << (3 - channel));
    const s64 period = frequency > 0 ? sound.sample_rate / frequency : 0;
    return std::max<s64>(period, 1);
}

/// In samples, scaled by the length of the noise table. The products are wider than 32 bits.
s64 noise_period(u8 value) {
    const s64 frequency = sound.chip.cpu_clock / (divider(value) << 5);
    const s64 period = s64{sound.sample_rate} * sound.chip.noise_length / std::max<s64>(frequency, 1);
    return std::max<s64>(period, 1);
}

u8 reg(int number) { return sound.registers[number - TONE_1]; }

void update_stream(int, std::span<s16> samples) {
    const s64 sine_length = s64(sound.sine.size()), noise_length = s64(sound.noise_table.size());
    const int volume = reg(VOLUME) & 0x0F;
    for (s16& sample : samples) {
        int value = 0;
        for (int i = 0; i < 3; ++i) {
            const u8 control = reg(TONE_1 + i);
            if (!(control & CHANNEL_ON)) continue;
            Channel& tone = sound.tones[i];
            value += sound.sine[std::size_t(tone.counter * sine_length / tone.period)];
            if (++tone.counter >= tone.period) {
                tone.counter = 0;
                tone.period = tone_period(i, control);
            }
        }
        if (reg(NOISE) & CHANNEL_ON) {
            Channel& noise = sound.noise;
            value += sound.noise_table[std::size_t(noise.counter * noise_length / noise.period)];
            if (++noise.counter >= noise.period) noise.counter = 0;
        }
        sample = s16(std::clamp(value * volume * 4, -32767, 32767));
    }
}

/// A byte from eight taps of the register, then one shift with the feedback of bits 22 and 13.
std::vector<s8> noise_table(int length) {
    std::vector<s8> table(static_cast<std::size_t>(length));
    u32 s = 0x7FFFF8;
    constexpr int TAPS[8] = {2, 4, 7, 11, 13, 16, 20, 22};
    for (s8& entry : table) {
        u8 byte = 0;
        for (int i = 0; i < 8; ++i) byte |= ((s >> TAPS[i]) & 1) << i;
        entry = s8(byte);
        s = ((s << 1) | (((s >> 22) ^ (s >> 13)) & 1)) & 0x7FFFFF;
    }
    return table;
}

std::vector<s16> sine_table(int length) {
    std::vector<s16> table(static_cast<std::size_t>(std::max(length, 1)));
    for (int i = 0; i < length; ++i)
        table[i] = s16(std::trunc(std::sin(2 * std::numbers::pi * i / length) * 127 + 0.5));
    return table;
}

template <bool pal> bool vic6560_custom_start(const SoundSlot&) {
    sound = {.chip = pal ? PAL_CHIP : NTSC_CHIP};
    if (Machine->sample_rate == 0) return true;
    sound.sample_rate = Machine->sample_rate;
    sound.stream = stream_init("VIC6560", 50, sound.sample_rate, 0, update_stream);
    sound.noise_table = noise_table(sound.chip.noise_length);
    sound.sine = sine_table(sound.sample_rate / sound.chip.sine_fraction);
    return true;
}

void vic6560_custom_stop() { sound = {}; }

constexpr CustomSoundInterface vic6560_sound_interface = {.start = vic6560_custom_start<false>,
                                                          .stop = vic6560_custom_stop};
constexpr CustomSoundInterface vic6561_sound_interface = {.start = vic6560_custom_start<true>,
                                                          .stop = vic6560_custom_stop};

} // namespace

void vic6560_soundport_w(Offset offset, u8 data) {
    if (offset < TONE_1 || offset > VOLUME) return;
    stream_update(sound.stream);
    u8& stored = sound.registers[offset - TONE_1];
    const u8 old = stored;
    if (offset == VOLUME) {
        stored = (old & 0xF0) | (data & 0x0F);
        return;
    }
    stored = data;
    if (sound.sample_rate == 0) return;
    if (offset == NOISE) {
        Channel& noise = sound.noise;
        if (data & CHANNEL_ON) {
            // From the value written now, so that the period is never 0 whatever came before.
            noise.period = noise_period(data);
            if (noise.counter >= noise.period) noise.counter = 0;
        } else {
            noise.counter = 0;
        }
        return;
    }
    // A new frequency of a channel that plays already takes over at the end of its period.
    Channel& tone = sound.tones[offset - TONE_1];
    if (!(old & CHANNEL_ON) && (data & CHANNEL_ON)) tone = {.counter = 0, .period = tone_period(offset - TONE_1, data)};
}

void mdrv_vic6560_sound(MachineDescription& machine) { machine_add_sound(machine, "custom", vic6560_sound_interface); }

void mdrv_vic6561_sound(MachineDescription& machine) {
    machine_find_sound(machine, "custom").interface = &vic6561_sound_interface;
}

} // namespace vic20
