// The Lynx's four sound channels: each a timer that clocks a feedback shift register, whose low bit, or an
// integrator that it drives, is the channel's output. The Lynx II adds a volume for each side and switches them off.
#include "base/bits.h"
#include "base/tables.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "sound/sums.h"
#include "systems/lynx/lynx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace lynx {
namespace {

constexpr u8 CHANNELS_START = 0x20, ATTENUATION = 0x40, PAN = 0x44, STEREO = 0x50;

enum ChannelRegister { VOLUME, FEEDBACK, OUTPUT, SHIFT_LOW, BACKUP, CONTROL, COUNT, OTHER };

constexpr u8 CONTROL_TAP_8 = 0x80, CONTROL_INTEGRATE = 0x20, CONTROL_COUNT = 0x08, CONTROL_CLOCK = 0x07;
constexpr u8 LINKED = 7;
constexpr int FULL_VOLUME = 15;

/// 1 where the number of bits set is even: the bit that the taps feed back.
constexpr auto parity = tabulate<u8, 4096>([](int bits) { return u8(std::popcount(unsigned(bits)) % 2 == 0); });

struct Channel {
    std::array<u8, 8> registers{};
    u8 attenuation = 0; ///< left in the high nibble
    u16 tap_mask = 0;
    int shift = 0;
    int tick_bank = 0; ///< microseconds not yet spent
    int count = 0;

    u8 control() const { return registers[CONTROL]; }
    s8 output() const { return s8(registers[OUTPUT]); }
};

struct Sound {
    std::array<Channel, 4> channels{};
    u8 pan = 0, stereo = 0;
    int stream = NO_STREAM;
    int microseconds_per_sample = 0;
    bool generating = false; ///< the timers that the channels drive can come back to channel 0
} sound;

void update_stream() {
    if (!sound.generating) stream_update(sound.stream);
}

/// `alone` when the channel's steps reach no other channel and no timer (see `channels_apart`).
template <bool alone> void shift_step(Channel& channel, int n) {
    const int feedback = parity[channel.shift & channel.tap_mask];
    channel.shift = (channel.shift << 1 & 0x3FF) | feedback;
    if (channel.control() & CONTROL_INTEGRATE) {
        const u8 volume = channel.registers[VOLUME];
        channel.registers[OUTPUT] += channel.shift & 1 ? volume : -volume;
    }
    if constexpr (!alone) {
        if (n < 3)
            lynx_audio_count_down(n + 1);
        else
            lynx_timer_count_down(1);
    }
}

/// Unless it integrates, a channel's output is its volume or the negative of it, by the shift register's low bit.
void follow_shift(Channel& channel) {
    if (channel.control() & CONTROL_INTEGRATE) return;
    const u8 volume = channel.registers[VOLUME];
    channel.registers[OUTPUT] = channel.shift & 1 ? u8(-volume) : volume;
}

/// One output sample's worth of time, in whole microseconds.
template <bool alone> [[gnu::always_inline]] inline void execute(Channel& channel, int n) {
    if (!(channel.control() & CONTROL_COUNT)) {
        channel.tick_bank = 0;
        channel.count = 0;
        return;
    }
    channel.tick_bank += sound.microseconds_per_sample;
    const int clock = channel.control() & CONTROL_CLOCK;
    if (clock == LINKED) {
        if (channel.count < 0) {
            channel.count += channel.registers[BACKUP];
            shift_step<alone>(channel, n);
        }
    } else {
        const int period = 1 << clock;
        while (channel.tick_bank >= period) {
            if (channel.count >= 0) { // as many counts at once as there is time for, down to -1
                const int counts = std::min(channel.count + 1, channel.tick_bank >> clock);
                channel.count -= counts;
                channel.tick_bank -= counts << clock;
            } else {
                channel.count = channel.registers[BACKUP];
                shift_step<alone>(channel, n);
            }
        }
    }
    follow_shift(channel);
}

/// Whether each channel's steps reach only itself: no counting channel takes the steps of the one before it, and the
/// last one's steps drive no timer. The steps that reach a channel that is not counting are forgotten in the same
/// sample, when that channel clears its count.
bool channels_apart() {
    if (sound.microseconds_per_sample <= 0) return false;
    for (const Channel& channel : sound.channels)
        if ((channel.control() & CONTROL_COUNT) && (channel.control() & CONTROL_CLOCK) == LINKED) return false;
    return !(sound.channels[3].control() & CONTROL_COUNT) || !lynx_timer_is_linked(1);
}

/// Of the samples after the one just made, those in which a channel that steps alone does not step, at most `limit`.
/// Its counts and time move past them as they would a sample at a time, and its output stays as it is.
[[gnu::always_inline]] inline int pass_quiet_samples(Channel& channel, int limit) {
    if (!(channel.control() & CONTROL_COUNT)) return limit;
    const int clock = channel.control() & CONTROL_CLOCK;
    const s64 step = sound.microseconds_per_sample;
    // It steps in the first sample after which the time holds the counts left, down to -1, and one period more.
    const s64 needed = ((s64(std::max(channel.count, -1)) + 2) << clock) - channel.tick_bank;
    const int quiet = int(std::clamp<s64>((needed + step - 1) / step - 1, 0, limit));
    s64 time = channel.tick_bank + quiet * step;
    if (channel.count >= 0) {
        const s64 counts = std::min<s64>(channel.count + 1, time >> clock);
        channel.count -= int(counts);
        time -= counts << clock;
    }
    channel.tick_bank = int(time);
    return quiet;
}

/// The samples after the first of a counting channel that steps alone. In the time that the samples add to its bank its
/// steps come a whole count of periods apart, and the bank's time and the count at the end follow from the last.
/// `changed` takes the output in the sample of each step.
template <typename Changed> void step_alone(Channel& channel, int n, std::size_t total, const Changed& changed) {
    const int clock = channel.control() & CONTROL_CLOCK;
    const s64 step = sound.microseconds_per_sample, time = s64(total - 1) * step;
    const s64 apart = s64(channel.registers[BACKUP] + 1) << clock;
    // The first step comes once the bank holds the counts left, down to -1, and one period more.
    const s64 first = ((s64(std::max(channel.count, -1)) + 2) << clock) - channel.tick_bank;
    if (first > time) {
        pass_quiet_samples(channel, int(total - 1));
        return;
    }
    s64 last = first;
    for (s64 at = first; at <= time; at += apart) {
        shift_step<true>(channel, n);
        follow_shift(channel);
        changed(std::size_t((at + step - 1) / step));
        last = at;
    }
    // A step leaves the count at the backup and a period in the bank, which the time since takes up.
    const s64 since = time - last;
    channel.count = channel.registers[BACKUP] - 1 - int(since >> clock);
    channel.tick_bank = int(since & ((s64(1) << clock) - 1));
}

/// Each side's sample is the sum of the channels' outputs, each times its volume on that side.
template <std::size_t SIDES> using Volumes = std::array<std::array<int, 4>, SIDES>;

template <std::size_t SIDES>
void generate(const std::array<std::span<s16>, SIDES>& sides, const Volumes<SIDES>& volumes) {
    const std::size_t total = sides[0].size();
    if (!channels_apart()) {
        for (std::size_t index = 0; index < total; ++index) {
            std::array<int, SIDES> sums{};
            for (int n = 0; n < 4; ++n) {
                execute<false>(sound.channels[n], n);
                const int output = sound.channels[n].output();
                for (std::size_t side = 0; side < SIDES; ++side) sums[side] += volumes[side][n] * output;
            }
            for (std::size_t side = 0; side < SIDES; ++side) sides[side][index] = s16(sums[side]);
        }
        return;
    }
    // A channel's output holds between its steps, so each channel leaves only its changes, which the samples then
    // sum up from the first.
    if (total == 0) return;
    for (const std::span<s16> side : sides) std::ranges::fill(side, 0);
    for (int n = 0; n < 4; ++n) {
        Channel channel = sound.channels[n]; // worked on apart from the others, which it does not reach
        int held = 0;
        const auto changed = [&](std::size_t index) {
            const int output = channel.output();
            if (output == held) return;
            for (std::size_t side = 0; side < SIDES; ++side)
                sides[side][index] = s16(sides[side][index] + volumes[side][n] * (output - held));
            held = output;
        };
        execute<true>(channel, n);
        changed(0);
        if (channel.control() & CONTROL_COUNT) step_alone(channel, n, total, changed);
        sound.channels[n] = channel;
    }
    for (const std::span<s16> side : sides) sum_changes(side);
}

void lynx_update(int, std::span<s16> samples) {
    sound.generating = true;
    generate<1>({samples}, {{{FULL_VOLUME, FULL_VOLUME, FULL_VOLUME, FULL_VOLUME}}});
    sound.generating = false;
}

void lynx2_update(int, StreamOutputs outputs) {
    sound.generating = true;
    // Only the processor writes the volumes and the switches, so they hold for all the samples made here. A side that
    // is switched off takes a channel at volume 0.
    Volumes<2> volumes{};
    for (int n = 0; n < 4; ++n) {
        const u8 attenuation = sound.channels[n].attenuation;
        if (!bit(sound.stereo, 4 + n)) volumes[0][n] = bit(sound.pan, 4 + n) ? attenuation >> 4 : FULL_VOLUME;
        if (!bit(sound.stereo, n)) volumes[1][n] = bit(sound.pan, n) ? attenuation & 15 : FULL_VOLUME;
    }
    generate<2>({outputs[0], outputs[1]}, volumes);
    sound.generating = false;
}

void start_timing() {
    sound.microseconds_per_sample = 1'000'000 / Machine->sample_rate;
    sound.generating = false;
}

/// The Lynx II's controls are not touched by a reset.
void forget_stereo() {
    sound.stream = NO_STREAM;
    sound.pan = sound.stereo = 0;
}

bool lynx_custom_start(const SoundSlot&) {
    forget_stereo();
    if (Machine->sample_rate == 0) return true;
    start_timing();
    sound.stream = stream_init("lynx", 50, Machine->sample_rate, 0, lynx_update);
    return true;
}

bool lynx2_custom_start(const SoundSlot&) {
    forget_stereo();
    if (Machine->sample_rate == 0) return true;
    start_timing();
    sound.stream =
        stream_init_multi({{"lynx", mixer_level(50, MIXER_PAN_LEFT)}, {"lynx", mixer_level(50, MIXER_PAN_RIGHT)}},
                          Machine->sample_rate, 0, lynx2_update);
    return true;
}

} // namespace

constinit const CustomSoundInterface lynx_sound_interface = {.start = lynx_custom_start},
                                     lynx2_sound_interface = {.start = lynx2_custom_start};

void lynx_audio_write(Offset address, u8 data) {
    update_stream();
    if (address < CHANNELS_START || address > STEREO) return;
    if (address < ATTENUATION) {
        Channel& channel = sound.channels[address >> 3 & 3];
        const int r = address & 7;
        channel.registers[r] = data;
        if (r == SHIFT_LOW) channel.shift = (channel.shift & ~0xFF) | data;
        if (r == OTHER) channel.shift = (channel.shift & 0xFF) | (data >> 4) << 8;
        if (r == FEEDBACK || r == CONTROL)
            channel.tap_mask = channel.registers[FEEDBACK] | (channel.registers[CONTROL] & CONTROL_TAP_8) << 1;
    } else if (address < PAN) {
        sound.channels[address & 3].attenuation = data;
    } else if (address == PAN) {
        sound.pan = data;
    } else if (address == STEREO) {
        sound.stereo = data;
    }
}

u8 lynx_audio_read(Offset address) {
    update_stream();
    if (address < CHANNELS_START || address > STEREO) return 0;
    if (address < ATTENUATION) {
        const Channel& channel = sound.channels[address >> 3 & 3];
        switch (address & 7) {
        case SHIFT_LOW: return u8(channel.shift);
        case COUNT: return u8(channel.count);
        case OTHER: return u8((channel.shift >> 8 & 15) << 4 | (channel.registers[OTHER] & 15));
        default: return channel.registers[address & 7];
        }
    }
    if (address < PAN) return sound.channels[address & 3].attenuation;
    if (address == PAN) return sound.pan;
    return address == STEREO ? sound.stereo : 0;
}

void lynx_audio_count_down(int n) {
    const Channel& channel = sound.channels[n];
    if ((channel.control() & CONTROL_COUNT) && (channel.control() & CONTROL_CLOCK) != LINKED) return;
    if (n == 0) update_stream();
    // Counts can come faster than the samples that take them up, and with the sound off nothing takes them up.
    int& count = sound.channels[n].count;
    if (count > std::numeric_limits<int>::min()) --count;
}

void lynx_audio_reset() {
    for (Channel& channel : sound.channels) channel = {};
}

} // namespace lynx
