// The K051649 wavetable sound chip.
#include "chips/sound/k051649.h"

#include "base/bits.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

constexpr int CHANNELS = 5;
constexpr int WAVE_LENGTH = 32;

struct K051649Channel {
    u32 position = 0; ///< in the wave, with 16 fractional bits
    u16 frequency = 0;
    int volume = 0;
    bool key = false;
    std::array<s8, WAVE_LENGTH> wave{};
};

struct K051649Chip {
    int stream = NO_STREAM;
    int clock = 0;
    std::array<K051649Channel, CHANNELS> channels;
} chip;

// The step is in wave samples per output sample. At a rate of 48,000, 1500 waves a second step by
// exactly 0x10000, and 1000 by 43,690. The position may overflow freely, since 2^32 is a whole
// number of waves.
void add_channel(K051649Channel& channel, std::span<s16> sums) {
    const double waves_per_second = chip.clock / (16.0 * (channel.frequency + 1));
    const int waves_at_unit_step = Machine->sample_rate / WAVE_LENGTH;
    const auto step = static_cast<u32>(static_cast<s64>(waves_per_second * 0x10000 / waves_at_unit_step));
    u32 position = channel.position;
    for (s16& sum : sums) {
        position += step;
        sum += channel.wave[(position >> 16) % WAVE_LENGTH] * channel.volume >> 3;
    }
    // Kept between calls so that the wave goes on without a jump at the next update.
    channel.position = position;
}

void generate(int, std::span<s16> samples) {
    std::ranges::fill(samples, s16{0});
    // A channel skipped here keeps its position, and resumes its wave from there.
    for (K051649Channel& channel : chip.channels)
        if (channel.key && channel.volume != 0 && channel.frequency != 0) add_channel(channel, samples);
    // The lowest sum is five times -128 * 15 >> 3, or -1200, which scales to -30,720 and so fits
    // 16 bits.
    for (s16& sample : samples) sample = static_cast<s16>(sample * 128 / CHANNELS);
}

/// The channel that a write is about to change, if there is one of that number.
K051649Channel* channel_to_change(Offset number) {
    // Comes before the caller's change, so that earlier samples keep the old settings.
    stream_update(chip.stream);
    return number < CHANNELS ? &chip.channels[number] : nullptr;
}

} // namespace

bool K051649_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<K051649Interface>(slot);
    chip = {};
    chip.clock = record.clock;
    chip.stream = stream_init("K051649", record.mixing_level, Machine->sample_rate, 0, generate);
    return true;
}

void K051649_waveform_w(Offset offset, u8 data) {
    K052539_waveform_w(offset, data);
    // Offset 101, sample 5 of the fourth channel, is also written at 133, sample 5 of the fifth.
    if (offset / WAVE_LENGTH == 3) K052539_waveform_w(offset + WAVE_LENGTH, data);
}

void K052539_waveform_w(Offset offset, u8 data) {
    if (auto* channel = channel_to_change(offset / WAVE_LENGTH))
        channel->wave[offset % WAVE_LENGTH] = static_cast<s8>(data);
}

void K051649_frequency_w(Offset offset, u8 data) {
    auto* channel = channel_to_change(offset / 2);
    if (!channel) return;
    // The frequency has 12 bits: offset 5 sets the top four of channel 2 and keeps its low byte.
    if (bit(offset, 0))
        set_high_byte(channel->frequency, data & 0x0F);
    else
        set_low_byte(channel->frequency, data);
}

void K051649_volume_w(Offset offset, u8 data) {
    // The offset repeats every eight, and 5 to 7 name no channel.
    if (auto* channel = channel_to_change(offset & 7)) channel->volume = data & 0x0F;
}

void K051649_keyonoff_w(Offset, u8 data) {
    stream_update(chip.stream);
    // One write sets all the keys: 0x05 turns channels 0 and 2 on and the others off.
    for (int i = 0; i < CHANNELS; ++i) chip.channels[i].key = bit(data, i);
}
