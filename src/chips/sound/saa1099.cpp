// The SAA1099 sound generator, at the 8 MHz that it is made for.
#include "chips/sound/saa1099.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "sound/sums.h"

#include <algorithm>

namespace {

enum Register {
    AMPLITUDE = 0x00, // six channels
    FREQUENCY = 0x08, // six channels
    OCTAVES = 0x10,   // three pairs
    TONE_ENABLE = 0x14,
    NOISE_ENABLE = 0x15,
    NOISE_RATES = 0x16,
    ENVELOPE_0 = 0x18,
    ENVELOPE_1 = 0x19,
    CONTROL = 0x1C
};

constexpr int CHANNELS = 6;
constexpr int NOISE_FOLLOWS_TONE = 3;

struct Saa1099Channel {
    int frequency = 0, octave = 0;
    bool tone_on = false, noise_on = false;
    Stereo amplitude;
    Stereo tone_output; ///< while the wave is high

    double rate = 0; ///< half waves a second; it follows the registers only at an edge
    double counter = 0;
    bool high = false;

    void retune() { rate = (31250 << octave) / (511.0 - frequency); }
};

struct Envelope {
    bool enabled = false, inverts_right = false, is_coarse = false, external_clock = false;
    int mode = 0, step = 0;
    Stereo factor; ///< in sixteenths

    /// The modes come in pairs, single and repeated: level, decay, triangle and attack.
    int level() const {
        const int rising = step % 16, falling = 15 - rising;
        const int triangle = bit(step, 4) ? falling : rising;
        const bool repeats = bit(mode, 0);
        switch (mode / 2) {
        case 0: return repeats ? 15 : 0;
        case 1: return repeats || step < 16 ? falling : 0;
        case 2: return repeats || step < 32 ? triangle : 0;
        default: return repeats || step < 16 ? rising : 0;
        }
    }
};

/// Half the chip: three channels that share a noise generator and an envelope.
struct Group {
    std::array<Saa1099Channel, 3> channels;
    Envelope envelope;
    int noise_setting = 0;
    double noise_counter = 0;
    u32 noise_shifter = 0;
    Stereo noise_output; ///< of all three channels, while the noise is high
};

struct Saa1099Chip {
    int stream = NO_STREAM;
    bool enabled = false;
    int selected_register = 0;
    std::array<Group, 2> groups;

    Saa1099Channel& channel(int number) { return groups[number / 3].channels[number % 3]; }
};

std::array<Saa1099Chip, MAX_SAA1099> chips;

/// Noise has half a tone's amplitude, and the other sign.
void refresh_outputs(Group& group) {
    const Stereo factor = group.envelope.factor;
    group.noise_output = {};
    for (Saa1099Channel& channel : group.channels) {
        const Stereo full = {channel.amplitude.left * factor.left >> 4, channel.amplitude.right * factor.right >> 4};
        channel.tone_output = channel.tone_on ? full : Stereo{};
        if (channel.noise_on) group.noise_output += {-(full.left >> 1), -(full.right >> 1)};
    }
}

void clock_envelope(Group& group) {
    Envelope& envelope = group.envelope;
    Stereo factor = {16, 16};
    if (envelope.enabled) {
        envelope.step = ((envelope.step + 1) & 0x3F) | (envelope.step & 0x20); // the second half repeats
        const int level = envelope.level(), mask = envelope.is_coarse ? 14 : 15;
        factor = {level & mask, (envelope.inverts_right ? 15 - level : level) & mask};
    }
    if (factor.left == envelope.factor.left && factor.right == envelope.factor.right) return;
    envelope.factor = factor;
    refresh_outputs(group);
}

/// Moves on by a sample and returns the tones' sum. The middle channel's edges clock the envelope.
Stereo advance_tones(Group& group, double sample_rate) {
    for (Saa1099Channel& channel : group.channels) {
        channel.counter -= channel.rate;
        while (channel.counter < 0) {
            channel.counter += sample_rate;
            channel.retune();
            channel.high = !channel.high;
            if (&channel == &group.channels[1] && !group.envelope.external_clock) clock_envelope(group);
        }
    }
    Stereo sum;
    for (const Saa1099Channel& channel : group.channels)
        if (channel.high) sum += channel.tone_output;
    return sum;
}

/// Moves on by as many samples as pass without an edge, up to `limit`, and returns their number.
int skip_to_next_edge(Group& group, int limit) {
    int samples = limit;
    for (const Saa1099Channel& channel : group.channels)
        samples = std::min(samples, static_cast<int>(channel.counter / channel.rate));
    for (Saa1099Channel& channel : group.channels) channel.counter -= samples * channel.rate;
    return samples;
}

void add_noise(Group& group, double sample_rate, std::span<Stereo> sums) {
    const double rate =
        group.noise_setting == NOISE_FOLLOWS_TONE ? group.channels[0].rate : 62500 >> group.noise_setting;
    const Stereo output = group.noise_output;
    u32 shifter = group.noise_shifter;
    double counter = group.noise_counter;
    for (Stereo& sum : sums) {
        if (bit(shifter, 0)) sum += output;
        counter -= rate;
        while (counter < 0) {
            counter += sample_rate;
            shifter = shifter << 1 | (~(shifter >> 14 ^ shifter >> 6) & 1);
        }
    }
    group.noise_shifter = shifter;
    group.noise_counter = counter;
}

// Nothing but the noise changes between two edges. The chip's manual clocks the noise at every sample and takes the
// rate of a noise that follows channel 0 once for each call; here the noise stands still while no channel of its group
// plays it, which spares the work and only resumes the same sequence later, and it follows channel 0's rate from each
// of that channel's edges, as the chip's own divider does.
void add_group(Group& group, std::span<Stereo> sums) {
    const double sample_rate = Machine->sample_rate;
    const bool has_noise = std::ranges::any_of(group.channels, &Saa1099Channel::noise_on);
    for (Saa1099Channel& channel : group.channels)
        if (channel.rate == 0) channel.retune();

    while (!sums.empty()) {
        const Stereo tones = advance_tones(group, sample_rate);
        const auto run = sums.first(1 + skip_to_next_edge(group, static_cast<int>(sums.size()) - 1));
        for (Stereo& sum : run) sum += tones;
        if (has_noise) add_noise(group, sample_rate, run);
        sums = sums.subspan(run.size());
    }
}

void generate(int which, StreamOutputs outputs) {
    Saa1099Chip& chip = chips[which];
    generate_in_blocks<Stereo>(
        outputs[0].size(),
        [&](std::span<Stereo> sums) {
            if (!chip.enabled) return;
            for (Group& group : chip.groups) add_group(group, sums);
        },
        [left = outputs[0], right = outputs[1]](std::size_t i, Stereo sum) {
            left[i] = static_cast<s16>(sum.left / CHANNELS);
            right[i] = static_cast<s16>(sum.right / CHANNELS);
        });
}

int amplitude(int nibble) { return nibble * 32767 / 16; }

void set_envelope(Envelope& envelope, u8 data) {
    envelope.inverts_right = bit(data, 0);
    envelope.mode = bits(data, 1, 3);
    envelope.is_coarse = bit(data, 4);
    envelope.external_clock = bit(data, 5);
    envelope.enabled = bit(data, 7);
    envelope.step = 0;
}

void synchronise(int which) {
    logerror("%04x: (SAA1099 #%d) -reg 0x1c- Chip reset\n", activecpu_get_pc(), which);
    for (int i = 0; i < CHANNELS; ++i) {
        chips[which].channel(i).high = false;
        chips[which].channel(i).counter = 0;
    }
}

} // namespace

bool saa1099_sh_start(const SoundSlot& slot) {
    const auto& records = sound_record<Saa1099Interface>(slot).chips;
    chips = {};
    // With the sound off the chips take no mixer channels.
    if (Machine->sample_rate == 0) return true;
    for (int i = 0; i < records.size(); ++i) {
        const std::string name = strprintf("SAA1099 #%d", i);
        chips[i].stream = stream_init_multi({{name, mixer_level(records[i].left_level, MIXER_PAN_LEFT)},
                                             {name, mixer_level(records[i].right_level, MIXER_PAN_RIGHT)}},
                                            Machine->sample_rate, i, generate);
    }
    return true;
}

void saa1099_select_register(int which, Offset, u8 data) {
    Saa1099Chip& chip = chips[which];
    if (data > CONTROL) logerror("%04x: (SAA1099 #%d) Unknown register selected\n", activecpu_get_pc(), which);
    chip.selected_register = data & 0x1F;
    if (chip.selected_register != ENVELOPE_0 && chip.selected_register != ENVELOPE_1) return;
    for (Group& group : chip.groups)
        if (group.envelope.external_clock) clock_envelope(group);
}

void saa1099_write_register(int which, Offset, u8 data) {
    Saa1099Chip& chip = chips[which];
    stream_update(chip.stream);

    const int number = chip.selected_register;
    const auto is_among = [&](int first, int count) { return number >= first && number < first + count; };
    if (is_among(AMPLITUDE, CHANNELS)) {
        chip.channel(number - AMPLITUDE).amplitude = {amplitude(data & 0x0F), amplitude(data >> 4)};
    } else if (is_among(FREQUENCY, CHANNELS)) {
        chip.channel(number - FREQUENCY).frequency = data;
    } else if (is_among(OCTAVES, CHANNELS / 2)) {
        for (const int i : {0, 1}) chip.channel(2 * (number - OCTAVES) + i).octave = bits(data, 4 * i, 3);
    } else if (number == TONE_ENABLE) {
        for (int i = 0; i < CHANNELS; ++i) chip.channel(i).tone_on = bit(data, i);
    } else if (number == NOISE_ENABLE) {
        for (int i = 0; i < CHANNELS; ++i) chip.channel(i).noise_on = bit(data, i);
    } else if (number == NOISE_RATES) {
        for (const int i : {0, 1}) chip.groups[i].noise_setting = bits(data, 4 * i, 2);
    } else if (is_among(ENVELOPE_0, 2)) {
        set_envelope(chip.groups[number - ENVELOPE_0].envelope, data);
    } else if (number == CONTROL) {
        chip.enabled = bit(data, 0);
        if (bit(data, 1)) synchronise(which);
    } else {
        logerror("%04x: (SAA1099 #%d) Unknown operation (reg:%02x, data:%02x)\n", activecpu_get_pc(), which, number,
                 data);
    }
    for (Group& group : chip.groups) refresh_outputs(group);
}
