// The ADPCM-A decoder and its registers.
#include "chips/sound/fm/adpcm_a.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/tables.h"
#include "base/text.h"
#include "chips/sound/adpcm_steps.h"
#include "core/state.h"

namespace fm {

namespace {

enum Register {
    KEYS = 0x00,
    TOTAL_LEVEL = 0x01,
    PAN_AND_LEVEL = 0x08,
    START_LOW = 0x10,
    START_HIGH = 0x18,
    END_LOW = 0x20,
    END_HIGH = 0x28,
};

constexpr auto step_sizes = tabulate<int, ADPCM_LAST_STEP + 1>(adpcm_step_size);
constexpr int step_changes[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

/// Only so much of the address is compared with the end.
constexpr u32 COMPARED_BITS = low_mask(21);

} // namespace

void AdpcmADecoder::decode(int nibble) {
    const int difference = (2 * (nibble & 7) + 1) * step_sizes[step] / 8;
    signal = sign_extend(bit(nibble, 3) ? signal - difference : signal + difference, 12);
    step = std::clamp(step + step_changes[nibble & 7], 0, ADPCM_LAST_STEP);
}

void AdpcmA::reset() {
    channels = {};
    registers = {};
    std::fill_n(&registers[PAN_AND_LEVEL], ADPCM_A_CHANNELS, 0xDF);
}

void AdpcmA::write(int number, u8 value) {
    registers[number] = value;
    if (number != KEYS) return;
    for (int i = 0; i < ADPCM_A_CHANNELS; ++i) {
        if (!bit(value, i)) continue;
        channels[i].playing = false;
        if (!bit(value, 7)) key_on(i);
    }
}

SampleRange AdpcmA::range(int number) const {
    if (!fixed_ranges.empty()) return fixed_ranges[number];
    const auto page = [&](int high, int low) -> u32 {
        return make_word(registers[high + number], registers[low + number]);
    };
    return {page(START_HIGH, START_LOW) << 8, page(END_HIGH, END_LOW) << 8 | 0xFF};
}

void AdpcmA::key_on(int number) {
    if (memory.empty()) return logerror("YM2608-YM2610: ADPCM-A rom not mapped\n");
    const auto [start, end] = range(number);
    if (end >= memory.size()) logerror("YM2610: ADPCM-A end out of range: $%08x\n", end);
    if (start >= memory.size()) return logerror("YM2608-YM2610: ADPCM-A start out of range: $%08x\n", start);
    channels[number] = {.playing = true, .address = 2 * start};
}

/// Returns whether the channel is still playing.
bool AdpcmA::add_channel(int number, std::span<Stereo> sums, u32 step) {
    Channel& channel = channels[number];
    const u8 setting = registers[PAN_AND_LEVEL + number];
    const int attenuation = (~registers[TOTAL_LEVEL] & 0x3F) + (~setting & 0x1F); // in steps of 0.75 dB
    const int gain = attenuation >= 63 ? 0 : 15 - attenuation % 8, shift = 1 + attenuation / 8;
    const u32 end = 2 * range(number).end;

    for (Stereo& sum : sums) {
        for (u32 due = channel.clock.advance(step); due > 0; --due) {
            if (((channel.address ^ end) & COMPARED_BITS) == 0 || channel.address / 2 >= memory.size()) return false;
            channel.decoder.decode(nibble_at(memory, channel.address++));
        }
        const s32 output = (channel.decoder.signal * gain >> shift) & ~3;
        sum += {bit(setting, 7) * output, bit(setting, 6) * output};
    }
    return true;
}

// The step follows the FM section's rate as it is now, where the chip takes it at the key-on: the two differ only
// while a program changes the prescaler in the middle of a sample.
u8 AdpcmA::add_channels(std::span<Stereo> sums, double base) {
    u8 ended = 0;
    for (int number = 0; number < ADPCM_A_CHANNELS; ++number) {
        if (!channels[number].playing) continue;
        channels[number].playing = add_channel(number, sums, truncate(base * 0x10000 / 3));
        ended |= !channels[number].playing << number;
    }
    return ended;
}

// Neither the byte being played nor the output is kept: the one is read again from the memory, and the other follows
// from the accumulator and the registers. "a_step" holds the step's place in the table, 0 to 48, where the documented
// item holds sixteen times that: the decoder keeps the place, and only this program reads its states back.
void AdpcmA::register_state(const char* chip_name, int which) {
    StateSection(chip_name, which).add("adpcm_a_regs", registers);
    for (int number = 0; Channel & channel : channels) {
        StateSection(strprintf("%s.CH%d", chip_name, number++), which)
            .add("flag", channel.playing)
            .add("addr", channel.address)
            .add("step", channel.clock.fraction)
            .add("a_acc", channel.decoder.signal)
            .add("a_step", channel.decoder.step);
    }
}

void AdpcmA::state_loaded() {
    for (Channel& channel : channels) {
        channel.clock.fraction &= 0xFFFF;
        channel.decoder = {sign_extend(channel.decoder.signal, 12),
                           std::clamp(channel.decoder.step, 0, ADPCM_LAST_STEP)};
    }
}

} // namespace fm
