// The DAI's sound: three square waves at the frequencies of the 8253's counters and a noise source, each with a
// volume of 4 bits, mixed into the left channel. The right channel is made but stays silent.
#include "base/log.h"
#include "chips/io/pit8253.h"
#include "core/machine.h"
#include "core/random.h"
#include "sound/streams.h"
#include "systems/dai/dai.h"

#include <array>

namespace dai {
namespace {

constexpr int OSCILLATORS = 3;

constexpr std::array<s16, 16> oscillator_amplitude = {0,    500,  1000, 1500, 2000, 2500, 3000, 3500,
                                                      4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500};
constexpr std::array<s16, 16> noise_amplitude = {0, 0, 0, 0, 0, 0, 0, 0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000};

struct Sound {
    int channel = NO_STREAM;
    std::array<u8, OSCILLATORS> dai_osc_volume{};
    u8 dai_noise_volume = 0;
    /// Kept between buffers and across resets, as the volumes are.
    std::array<s32, OSCILLATORS> accumulators{};
    /// What the counters gave when they last changed: the samples up to a change keep the old frequency.
    std::array<int, OSCILLATORS> frequencies{};
};

Sound sound;

void dai_sh_update(int, StreamOutputs outputs) {
    const std::span<s16> left = outputs[0], right = outputs[1];
    const s32 half_rate = Machine->sample_rate / 2;
    std::array<s16, OSCILLATORS> amplitudes{};
    for (int i = 0; i < OSCILLATORS; ++i) {
        const s16 amplitude = oscillator_amplitude[sound.dai_osc_volume[std::size_t(i)]];
        amplitudes[std::size_t(i)] = pit8253_get_output(0, i) ? amplitude : s16(-amplitude);
    }
    const s16 noise = noise_amplitude[sound.dai_noise_volume];
    for (std::size_t n = 0; n < left.size(); ++n) {
        s16 sample = 0;
        for (std::size_t i = 0; i < OSCILLATORS; ++i) {
            sample = s16(sample + amplitudes[i]);
            s32& accumulator = sound.accumulators[i];
            accumulator -= sound.frequencies[i];
            while (accumulator < 0 && half_rate > 0) {
                accumulator += half_rate;
                amplitudes[i] = s16(-amplitudes[i]);
            }
        }
        sample = s16(kalp_rand() & 1 ? sample + noise : sample - noise);
        left[n] = sample;
        right[n] = 0;
    }
}

bool dai_sh_start(const SoundSlot&) {
    sound = {};
    if (Machine->sample_rate == 0) return true;
    sound.channel = stream_init_multi({{"DAI left channel", mixer_level(50, MIXER_PAN_LEFT)},
                                       {"DAI right channel", mixer_level(50, MIXER_PAN_RIGHT)}},
                                      Machine->sample_rate, 0, dai_sh_update);
    logerror("sample rate: %d\n", Machine->sample_rate);
    return true;
}

} // namespace

constinit const CustomSoundInterface dai_sound_interface = {.start = dai_sh_start};

void dai_set_volumes(int pair, u8 data) {
    stream_update(sound.channel);
    if (pair == 0) {
        sound.dai_osc_volume[0] = data & 0x0F;
        sound.dai_osc_volume[1] = data >> 4;
    } else {
        sound.dai_osc_volume[2] = data & 0x0F;
        sound.dai_noise_volume = data >> 4;
    }
}

void dai_sh_change_clock(int counter) {
    stream_update(sound.channel);
    sound.frequencies[std::size_t(counter)] = pit8253_get_frequency(0, counter);
}

void dai_sound_reset() {
    for (int i = 0; i < OSCILLATORS; ++i) sound.frequencies[std::size_t(i)] = pit8253_get_frequency(0, i);
}

} // namespace dai
