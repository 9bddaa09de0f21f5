// The AY-3-8910 programmable sound generator.
#include "chips/sound/ay8910.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/square_wave.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "sound/mixer.h"
#include "sound/streams.h"

#include <algorithm>
#include <optional>

int ay8910_index_ym = 0;

namespace {

constexpr int SAMPLE_TIME = 0x8000;
constexpr int CHANNELS = 3;

enum Register {
    TONE_FINE = 0, // then the coarse half, and so for B and C
    NOISE_PERIOD = 6,
    ENABLE = 7,
    AMPLITUDE = 8, // A, B, C
    ENVELOPE_FINE = 11,
    ENVELOPE_COARSE = 12,
    ENVELOPE_SHAPE = 13,
    PORT = 14, // A, B
    REGISTER_COUNT = 16
};

constexpr u8 register_masks[REGISTER_COUNT] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                               0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

constexpr int TONE_OFF_BIT = 0, NOISE_OFF_BIT = 3, PORT_IS_OUTPUT_BIT = 6; // in ENABLE, one for each channel or port
constexpr u8 FOLLOWS_ENVELOPE = 0x10;                                      // in AMPLITUDE

/// In steps of 1.5 dB, rounded. The envelope walks all of them; a fixed level takes every second.
constexpr auto volume_table = [] {
    std::array<int, 32> table{};
    double level = 32767;
    for (int i = 31; i > 0; --i, level *= 0.8413951419545804) table[i] = (static_cast<int>(2 * level) + 1) / 2;
    return table;
}();

struct Noise {
    s64 period = 1, count = 1;
    u32 shifter = 1; ///< 17 bits, fed with bit 0 XOR bit 3
    bool high = true;

    void shift() {
        high ^= bit(shifter, 0) != bit(shifter, 1);
        shifter = (bit(shifter, 0) ? shifter ^ 0x24000 : shifter) >> 1;
        count = period;
    }
};

struct Envelope {
    static constexpr int TOP = 0x1F;

    s64 period = 1, count = 1;
    int step = 0;   ///< counts down through each ramp
    int attack = 0; ///< TOP while the ramp rises
    bool hold = false, alternate = false, holding = false;

    int volume() const { return volume_table[step ^ attack]; }

    void restart(u8 shape) {
        const bool continues = bit(shape, 3), rises = bit(shape, 2);
        attack = rises ? TOP : 0;
        alternate = continues ? bit(shape, 1) : rises; // a single ramp always ends in silence
        hold = !continues || bit(shape, 0);
        holding = false;
        count = period;
        step = TOP;
    }

    void advance(s64 span) {
        if (holding || (count -= span) > 0) return;
        const s64 steps = -count / period + 1;
        count += steps * period;
        const s64 next = step - steps;
        if (next < 0) {
            if (alternate && (hold || bit(next, 5))) attack ^= TOP;
            holding = hold;
        }
        step = holding ? 0 : next & TOP;
    }
};

struct Ay8910Chip {
    int stream = NO_STREAM;
    Ay8910Wiring wiring;
    s64 update_step = 1; ///< eight clocks

    int latch = 0;
    std::array<u8, REGISTER_COUNT> registers{};
    std::optional<u8> last_enable; ///< as the ports last saw it

    std::array<SquareWave, CHANNELS> tones;
    Noise noise;
    Envelope envelope;
};

struct Ay8910Table {
    std::array<Ay8910Chip, MAX_AY8910> chips;
    int plain_count = 0, ym_count = 0;
} table;

/// Returns for how much of the next sample both the tone and the noise are high.
int advance_gated(SquareWave& tone, bool tone_on, Noise& noise) {
    int time_high = 0;
    for (int left = SAMPLE_TIME; left > 0;) {
        const int span = static_cast<int>(std::min<s64>(noise.count, left));
        const int tone_high = tone_on ? tone.advance(span) : span;
        if (noise.high) time_high += tone_high;
        if ((noise.count -= span) == 0) noise.shift();
        left -= span;
    }
    return time_high;
}

/// `advance` moves on by a sample and returns for how much of it the channel was high.
void play_at_amplitude(u8 amplitude, Envelope envelope, std::span<s16> samples, auto advance) {
    const bool enveloped = amplitude & FOLLOWS_ENVELOPE;
    if (enveloped && !envelope.holding) {
        for (s16& sample : samples) {
            envelope.advance(SAMPLE_TIME);
            sample = static_cast<s16>(advance() * envelope.volume() >> 15);
        }
    } else {
        const int volume = enveloped ? envelope.volume() : volume_table[2 * amplitude + 1];
        for (s16& sample : samples) sample = static_cast<s16>(advance() * volume >> 15);
    }
}

// The channels are generated one after the other, each from its own copy of the noise and the envelope. The chip's
// manual shifts the noise whenever a channel has it on, at any amplitude; here noise that no channel plays aloud stands
// still, so that a silent chip costs nothing, and resumes where it stood: a later point of the same sequence, which the
// ear cannot tell from another.
void generate(int which, StreamOutputs outputs) {
    Ay8910Chip& chip = table.chips[which];
    const s64 duration = static_cast<s64>(outputs[0].size()) * SAMPLE_TIME;
    const Noise noise_at_start = chip.noise;

    for (int channel = 0; channel < CHANNELS; ++channel) {
        const u8 amplitude = chip.registers[AMPLITUDE + channel];
        const bool tone_on = !bit(chip.registers[ENABLE], TONE_OFF_BIT + channel);
        const bool noise_on = !bit(chip.registers[ENABLE], NOISE_OFF_BIT + channel);
        const auto play = [&](auto advance) { play_at_amplitude(amplitude, chip.envelope, outputs[channel], advance); };

        SquareWave tone = chip.tones[channel];
        if (!tone_on) tone.high = true;
        if (!tone_on || amplitude == 0) tone.idle(duration);

        if (amplitude == 0) {
            std::ranges::fill(outputs[channel], s16{0});
        } else if (noise_on) {
            Noise noise = noise_at_start;
            play([&] { return advance_gated(tone, tone_on, noise); });
            chip.noise = noise;
        } else if (tone_on) {
            play([&] { return tone.advance(SAMPLE_TIME); });
        } else {
            play([] { return SAMPLE_TIME; });
        }
        chip.tones[channel] = tone;
    }
    chip.envelope.advance(duration);
}

/// The time until the generator's next event changes by as much as its period.
void set_period(auto& generator, s64 period) {
    period = std::max<s64>(period, 1);
    generator.count = std::max<s64>(generator.count + period - generator.period, 1);
    generator.period = period;
}

auto port_writer(const Ay8910Chip& chip, int port) {
    return port ? chip.wiring.port_b_write : chip.wiring.port_a_write;
}
auto port_reader(const Ay8910Chip& chip, int port) { return port ? chip.wiring.port_b_read : chip.wiring.port_a_read; }
bool is_output(u8 enable, int port) { return bit(enable, PORT_IS_OUTPUT_BIT + port); }

/// The pins of a port that has become an input float high.
void announce_port_directions(Ay8910Chip& chip) {
    for (const int port : {0, 1}) {
        const bool output = is_output(chip.registers[ENABLE], port);
        if (chip.last_enable && is_output(*chip.last_enable, port) == output) continue;
        if (const auto write = port_writer(chip, port)) write(0, output ? chip.registers[PORT + port] : 0xFF);
    }
    chip.last_enable = chip.registers[ENABLE];
}

void write_port(int which, int port, u8 value) {
    const Ay8910Chip& chip = table.chips[which];
    if (!is_output(chip.registers[ENABLE], port))
        logerror("warning: write to 8910 #%d Port %c set as input - ignored\n", which, 'A' + port);
    else if (const auto write = port_writer(chip, port))
        write(0, value);
    else
        logerror("PC %04x: warning - write %02x to 8910 #%d Port %c\n", activecpu_get_pc(), value, which, 'A' + port);
}

void read_port(int which, int port) {
    Ay8910Chip& chip = table.chips[which];
    if (is_output(chip.registers[ENABLE], port))
        logerror("warning: read from 8910 #%d Port %c set as output\n", which, 'A' + port);
    if (const auto read = port_reader(chip, port))
        chip.registers[PORT + port] = read(0);
    else
        logerror("PC %04x: warning - read 8910 #%d Port %c\n", activecpu_get_pc(), which, 'A' + port);
}

void store_register(int which, int number, u8 value) {
    Ay8910Chip& chip = table.chips[which];
    chip.registers[number] = value &= register_masks[number];
    const auto pair_at = [&](int fine) -> int { return make_word(chip.registers[fine + 1], chip.registers[fine]); };

    if (number < NOISE_PERIOD) {
        set_period(chip.tones[number / 2], chip.update_step * std::max(pair_at(number & ~1), 1));
    } else if (number == NOISE_PERIOD) {
        set_period(chip.noise, chip.update_step * std::max<int>(value, 1));
    } else if (number == ENABLE) {
        announce_port_directions(chip);
    } else if (number == ENVELOPE_FINE || number == ENVELOPE_COARSE) {
        const int period = pair_at(ENVELOPE_FINE);
        set_period(chip.envelope, period != 0 ? chip.update_step * period : chip.update_step / 2);
    } else if (number == ENVELOPE_SHAPE) {
        chip.envelope.restart(value);
    } else if (number >= PORT) {
        write_port(which, number - PORT, value);
    }
}

/// Adds a slot's chips to the table after those of the other kind.
bool start_chips(const SoundSlot& slot, const Ay8910Interface& record, int first) {
    if (first + record.chips.size() > MAX_AY8910) return false;
    std::fill(table.chips.begin() + first, table.chips.end(), Ay8910Chip{});

    for (int which = first; const Ay8910Wiring& wiring : record.chips) {
        const auto channel = [&](char letter) {
            return StreamChannel{strprintf("%s #%d Ch %c", sound_name(slot), which, letter), wiring.mixing_level};
        };
        table.chips[which].wiring = wiring;
        table.chips[which].stream =
            stream_init_multi({channel('A'), channel('B'), channel('C')}, Machine->sample_rate, which, generate);
        AY8910_set_clock(which++, record.clock);
    }
    return true;
}

} // namespace

bool AY8910_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<Ay8910Interface>(slot);
    if (!start_chips(slot, record, table.ym_count)) return false;
    table.plain_count = record.chips.size();
    return true;
}

bool AY8910_sh_start_ym(const SoundSlot& slot, const Ay8910Interface& sections) {
    if (!start_chips(slot, sections, table.plain_count)) return false;
    ay8910_index_ym = table.plain_count;
    table.ym_count = sections.chips.size();
    return true;
}

void AY8910_sh_stop() { table.plain_count = 0; }

void AY8910_sh_stop_ym() { table.ym_count = 0; }

void AY8910_sh_reset() {
    for (int which = 0; which < table.plain_count + table.ym_count; ++which) AY8910_reset(which);
}

void AY8910_reset(int which) {
    Ay8910Chip& chip = table.chips[which];
    chip.latch = 0;
    chip.last_enable.reset();
    chip.noise.shifter = 1;
    chip.noise.high = true;
    for (SquareWave& tone : chip.tones) tone.high = false;
    for (int number = 0; number < PORT; ++number) store_register(which, number, 0);
}

// The step divides by the clock, which the documented chip takes as it is; here a clock of 0 is taken as 1 Hz.
void AY8910_set_clock(int which, int clock) {
    clock = std::max(clock, 1);
    table.chips[which].update_step = (s64{Machine->sample_rate} * 8 * SAMPLE_TIME + clock / 2) / clock;
}

void AY8910_set_volume(int which, int channel, int volume) {
    for (int i = 0; i < CHANNELS; ++i)
        if (channel == i || channel == AY8910_ALL_CHANNELS) mixer_set_volume(table.chips[which].stream + i, volume);
}

void AY8910Write(int which, Offset address, u8 data) {
    if (bit(address, 0))
        AYWriteReg(which, table.chips[which].latch, data);
    else
        table.chips[which].latch = data & 0x0F;
}

u8 AY8910Read(int which) { return AYReadReg(which, table.chips[which].latch); }

void AYWriteReg(int which, int number, u8 value) {
    if (number < 0 || number >= REGISTER_COUNT) return;
    const Ay8910Chip& chip = table.chips[which];
    if (number == ENVELOPE_SHAPE || (number < PORT && value != chip.registers[number])) stream_update(chip.stream);
    store_register(which, number, value);
}

u8 AYReadReg(int which, int number) {
    if (number < 0 || number >= REGISTER_COUNT) return 0;
    if (number >= PORT) read_port(which, number - PORT);
    return table.chips[which].registers[number];
}
