// The YM2413's registers and instruments.
#include "chips/sound/fm/ym2413.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/fm/opl.h"
#include "sound/streams.h"

namespace {

using namespace fm;

enum Register { RHYTHM = 0x0E, FREQUENCY = 0x10, KEY_AND_BLOCK = 0x20, VOICE = 0x30, REGISTER_END = 0x40 };

/// As registers 0-7 hold the program's own.
using Instrument = std::array<u8, 8>;

constexpr int USER_INSTRUMENT = 0, FIRST_DRUM_INSTRUMENT = 16;
constexpr Instrument instruments[] = {
    {0x49, 0x4C, 0x4C, 0x12, 0x00, 0x00, 0x00, 0x00}, // the program's own, after a reset
    {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x78, 0x00, 0x17}, // violin
    {0x13, 0x41, 0x1E, 0x0D, 0xD7, 0xF7, 0x13, 0x13}, // guitar
    {0x13, 0x01, 0x99, 0x04, 0xF2, 0xF4, 0x11, 0x23}, // piano
    {0x21, 0x61, 0x1B, 0x07, 0xAF, 0x64, 0x40, 0x27}, // flute
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x75, 0x08, 0x18}, // clarinet
    {0x31, 0x22, 0x16, 0x05, 0x90, 0x71, 0x00, 0x13}, // oboe
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x80, 0x10, 0x17}, // trumpet
    {0x23, 0x21, 0x2D, 0x16, 0xC0, 0x70, 0x07, 0x07}, // organ
    {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17}, // horn
    {0x61, 0x61, 0x0C, 0x18, 0x85, 0xF0, 0x70, 0x07}, // synthesizer
    {0x23, 0x01, 0x07, 0x11, 0xF0, 0xA4, 0x00, 0x22}, // harpsichord
    {0x97, 0xC1, 0x24, 0x07, 0xFF, 0xF8, 0x22, 0x12}, // vibraphone
    {0x61, 0x10, 0x0C, 0x05, 0xF2, 0xF4, 0x40, 0x44}, // synthesizer bass
    {0x01, 0x01, 0x55, 0x03, 0xF3, 0x92, 0xF3, 0xF3}, // acoustic bass
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xF4, 0xF0, 0x13}, // electric guitar
    {0x01, 0x01, 0x16, 0x00, 0xFD, 0xF8, 0x2F, 0x6D}, // bass drum
    {0x01, 0x01, 0x00, 0x00, 0xD8, 0xD8, 0xF9, 0xF8}, // high hat and snare drum
    {0x05, 0x01, 0x00, 0x00, 0xF8, 0xBA, 0x49, 0x55}, // tom-tom and top cymbal
};

struct OpllChip {
    int stream = NO_STREAM;
    OplEngine engine;
    u8 address = 0;
    Instrument user_instrument = instruments[USER_INSTRUMENT];
    std::array<u8, OPL_CHANNELS> voices{}; ///< four bits of instrument and four of volume

    bool is_drum(int number) const { return engine.has_drums() && number >= BASS_DRUM; }
};

struct {
    std::array<OpllChip, MAX_YM2413> chips;
    int count = 0;
    int clock = 0, sample_rate = 0;
} table;

/// The pedal chooses this rate only when the pitch or the instrument changes.
void choose_fixed_release(const OplChannel& channel, OplOperator& op) { op.fixed_release = channel.sustain ? 5 : 7; }

void set_volume(OplOperator& op, int volume) { op.level = static_cast<u8>(4 * volume); }

void set_instrument_byte(OpllChip& chip, OplChannel& channel, int index, u8 value) {
    OplOperator& op = channel.operators[index % 2];
    switch (index) {
    case 0:
    case 1:
        op.character = value;
        choose_fixed_release(channel, op);
        break;
    case 2: op.set_scaled_level(value); break;
    case 3:
        op.level_scaling = value >> 6;
        channel.carrier().waveform = bit(value, 4) ? HALF_SINE : SINE;
        channel.modulator().waveform = bit(value, 3) ? HALF_SINE : SINE;
        chip.engine.set_feedback(channel, value & 7);
        break;
    case 4:
    case 5: op.attack_decay = value; break;
    default: op.sustain_release = value; break;
    }
}

void load_instrument(OpllChip& chip, int number) {
    const int row = chip.is_drum(number) ? FIRST_DRUM_INSTRUMENT + number - BASS_DRUM : chip.voices[number] >> 4;
    const Instrument& instrument = row == USER_INSTRUMENT ? chip.user_instrument : instruments[row];
    for (int i = 0; i < std::ssize(instrument); ++i)
        set_instrument_byte(chip, chip.engine.channels[number], i, instrument[i]);
}

/// Where a channel is two drums, the instrument's bits are the volume of the second.
void set_volumes(OpllChip& chip, int number) {
    OplChannel& channel = chip.engine.channels[number];
    set_volume(channel.carrier(), chip.voices[number] & 0x0F);
    if (chip.is_drum(number) && number != BASS_DRUM) set_volume(channel.modulator(), chip.voices[number] >> 4);
}

void write_user_instrument(OpllChip& chip, int index, u8 value) {
    chip.user_instrument[index] = value;
    for (int number = 0; number < OPL_CHANNELS; ++number)
        if (!chip.is_drum(number) && chip.voices[number] >> 4 == USER_INSTRUMENT)
            set_instrument_byte(chip, chip.engine.channels[number], index, value);
}

void write_rhythm(OpllChip& chip, u8 value) {
    const bool had_drums = chip.engine.has_drums();
    chip.engine.set_rhythm(value);
    if (chip.engine.has_drums() == had_drums) return;

    logerror("YM2413: Rhythm mode %s\n", had_drums ? "disable" : "enable");
    for (int number = BASS_DRUM; number < OPL_CHANNELS; ++number) {
        load_instrument(chip, number);
        set_volumes(chip, number);
    }
}

/// The engine's F-numbers have one more bit at the bottom.
void set_pitch(OplChannel& channel, u8 high, u8 low) {
    const u16 pitch = 2 * make_word(high, low);
    if (pitch == channel.pitch) return;
    channel.set_pitch(pitch);
    for (OplOperator& op : channel.operators) choose_fixed_release(channel, op);
}

void write_channel(OpllChip& chip, int group, int number, u8 value) {
    OplChannel& channel = chip.engine.channels[number];
    if (group == FREQUENCY) {
        set_pitch(channel, high_byte(channel.pitch / 2), value);
    } else if (group == KEY_AND_BLOCK) {
        chip.engine.set_key(channel, KEY_REGISTER, bit(value, 4));
        if (channel.sustain != bit(value, 5)) logerror("chan=%i sus=%2x\n", number, value & 0x20);
        channel.sustain = bit(value, 5);
        set_pitch(channel, value & 0x0F, low_byte(channel.pitch / 2));
    } else {
        const bool is_new_instrument = chip.voices[number] >> 4 != value >> 4;
        chip.voices[number] = value;
        if (is_new_instrument && !chip.is_drum(number)) load_instrument(chip, number);
        set_volumes(chip, number);
    }
}

void write_register(OpllChip& chip, int number, u8 value) {
    if (number < std::ssize(chip.user_instrument))
        write_user_instrument(chip, number, value);
    else if (number == RHYTHM)
        write_rhythm(chip, value);
    else if (number >= FREQUENCY && number < REGISTER_END)
        write_channel(chip, number & 0xF0, (number & 0x0F) % OPL_CHANNELS, value);
}

void generate(int which, StreamOutputs outputs) { table.chips[which].engine.render(outputs[0], outputs[1]); }

} // namespace

bool YM2413_sh_start(const SoundSlot& slot) {
    if (table.count != 0) return false;
    const auto& record = sound_record<Ym2413Interface>(slot);
    table.count = record.chips.size();
    table.clock = record.clock;
    table.sample_rate = stream_rate(record.clock, OPL_CLOCK_DIVIDER);

    for (int which = 0; which < table.count; ++which) {
        const StreamChannel melody = {strprintf("%s #%d MO", sound_name(slot), which),
                                      record.chips[which].melody_level};
        const StreamChannel rhythm = {strprintf("%s #%d RO", sound_name(slot), which),
                                      record.chips[which].rhythm_level};
        table.chips[which].stream = stream_init_multi({melody, rhythm}, table.sample_rate, which, generate);
    }
    YM2413_sh_reset();
    return true;
}

void YM2413_sh_stop() { table.count = 0; }

void YM2413_sh_reset() {
    for (int which = 0; which < table.count; ++which) YM2413ResetChip(which);
}

// The machine's reset resets the chip too, and starts it afresh: the drums, the oscillators' positions and the address
// latch with the rest, where the chip's own reset keeps them. A program that starts again would otherwise find the
// drums on, with their keys still held from before, so that its first drum notes stayed silent.
// Every channel is then given the instrument that its register names, the program's own included. The chip's reset
// loads none into a channel whose register named the program's instrument already, and such a channel would sound only
// the bytes written since, over none at all (no multiple, no level, no rates), though the instrument holds its bytes.
void YM2413ResetChip(int which) {
    if (which >= table.count) return;
    OpllChip& chip = table.chips[which];
    chip = {.stream = chip.stream, .engine = OplEngine(OplModel::opll, table.clock, table.sample_rate)};
    chip.engine.tremolo_shift = 1;
    for (int number = 0; number < OPL_CHANNELS; ++number) load_instrument(chip, number);
}

// The chip's callers are trusted to name a chip that was started; here a write to any other is ignored, so that a map
// that names one cannot reach outside the table.
void YM2413Write(int which, Offset address, u8 data) {
    if (which >= table.count) return;
    OpllChip& chip = table.chips[which];
    if (bit(address, 0)) {
        stream_update(chip.stream);
        write_register(chip, chip.address, data);
    } else {
        chip.address = data;
    }
}
