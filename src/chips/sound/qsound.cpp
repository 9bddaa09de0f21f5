// The QSound sample player.
#include "chips/sound/qsound.h"

#include "base/bits.h"
#include "base/spans.h"
#include "base/tables.h"
#include "base/text.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "sound/sums.h"

#include <cmath>

namespace {

constexpr int CHANNELS = 16;
constexpr int CLOCKS_PER_SAMPLE = 166; // at pitch 0x1000
constexpr u8 READY = 0x80;

// Eight registers for each channel come first, then a pan for each.
enum ChannelRegister { NEXT_BANK, ADDRESS, PITCH, LOOP = 4, END, VOLUME };
constexpr int FIRST_PAN = 8 * CHANNELS;
constexpr int PAN_LEFT = 0x10, PAN_WIDTH = 32;

/// Keeps the power the same across the stage.
const auto pan_table = tabulate<int, PAN_WIDTH + 1>([](int i) { return 256 * std::sqrt(double(i) / PAN_WIDTH); });

struct QSoundChannel {
    bool key = false;
    u32 bank = 0;
    u32 address = 0, end = 0;
    u32 loop = 0;                ///< back from the end; 0 plays once
    u32 pitch = 0, fraction = 0; ///< samples, with 16 fractional bits
    int volume = 0;
    Stereo pan;
    s8 sample = 0;
};

struct QSoundChip {
    std::span<const u8> rom;
    float pitch_scale = 0; ///< in single precision, whose rounding sets the last bit of some pitches
    u16 latch = 0;
    std::array<QSoundChannel, CHANNELS> channels;
} chip;

/// False at the end of a sample that does not loop.
bool fetch(QSoundChannel& channel, std::span<const u8> bank) {
    channel.address += channel.fraction >> 16;
    channel.fraction &= 0xFFFF;
    if (channel.address >= channel.end) {
        if (channel.loop == 0) return false;
        channel.address = (channel.end - channel.loop) & 0xFFFF;
    }
    channel.sample = channel.address < bank.size() ? static_cast<s8>(bank[channel.address]) : 0;
    return true;
}

void add_channel(QSoundChannel& stored, std::span<Stereo> sums) {
    QSoundChannel channel = stored; // a copy, which the compiler can keep in registers
    const auto bank = slice(chip.rom, channel.bank);
    const Stereo scale = {channel.volume * channel.pan.left >> 8, channel.volume * channel.pan.right >> 8};
    for (Stereo& sum : sums) {
        if (channel.fraction > 0xFFFF && !fetch(channel, bank)) {
            channel.key = false;
            break;
        }
        sum += {channel.sample * scale.left >> 6, channel.sample * scale.right >> 6};
        channel.fraction += channel.pitch;
    }
    stored = channel;
}

// The channels are summed in full and the sums clipped, where sums of 16 bits would wrap round: a passage louder than
// the output can carry then sounds at its loudest, not as cracks of the opposite sign.
void qsound_update(int, StreamOutputs outputs) {
    generate_in_blocks<Stereo>(
        outputs[0].size(),
        [](std::span<Stereo> sums) {
            for (QSoundChannel& channel : chip.channels)
                if (channel.key) add_channel(channel, sums);
        },
        [left = outputs[0], right = outputs[1]](std::size_t i, Stereo sum) {
            left[i] = clip_sample(sum.left);
            right[i] = clip_sample(sum.right);
        });
}

void write_channel(int index, int number, u16 value) {
    QSoundChannel& channel = chip.channels[index];
    switch (number) {
    case NEXT_BANK: chip.channels[(index + 1) % CHANNELS].bank = (value & 0x7F) << 16; break;
    case ADDRESS: channel.address = value; break;
    case PITCH:
        channel.pitch = static_cast<u32>(float(value) * chip.pitch_scale);
        channel.key &= value != 0;
        break;
    case LOOP: channel.loop = value; break;
    case END: channel.end = value; break;
    case VOLUME: // which also keys the channel on and off
        if (!channel.key) channel.fraction = channel.sample = 0;
        channel.key = value != 0;
        channel.volume = value;
        break;
    }
}

} // namespace

bool qsound_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<QSoundInterface>(slot);
    const int rate = Machine->sample_rate;
    chip = {.rom = memory_region(record.region)};
    // With the sound off the chip takes no mixer channels; its commands only set the registers.
    if (rate == 0) return true;
    chip.pitch_scale = 16.0f * float(record.clock) * (1.0f / CLOCKS_PER_SAMPLE) / float(rate);
    stream_init_multi({{strprintf("%s L", sound_name(slot)), mixer_level(record.left_level, MIXER_PAN_LEFT)},
                       {strprintf("%s R", sound_name(slot)), mixer_level(record.right_level, MIXER_PAN_RIGHT)}},
                      rate, 0, qsound_update);
    return true;
}

void qsound_data_h_w(Offset, u8 data) { set_high_byte(chip.latch, data); }
void qsound_data_l_w(Offset, u8 data) { set_low_byte(chip.latch, data); }
void qsound_cmd_w(Offset, u8 data) { qsound_set_command(data, chip.latch); }
u8 qsound_status_r(Offset) { return READY; }

void qsound_set_command(u8 number, u16 value) {
    if (number < FIRST_PAN) {
        write_channel(number / 8, number % 8, value);
    } else if (number < FIRST_PAN + CHANNELS) {
        const int position = std::min((value - PAN_LEFT) & 0x3F, PAN_WIDTH);
        chip.channels[number - FIRST_PAN].pan = {pan_table[PAN_WIDTH - position], pan_table[position]};
    }
}
