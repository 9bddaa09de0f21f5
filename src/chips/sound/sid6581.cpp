// The SID's registers, its filter and the mixing of its three voices, and the chips as a machine's sound slot. The
// chip is rendered at the output rate; a register access first brings its stream up to the present.
#include "chips/sound/sid6581.h"

#include "base/tables.h"
#include "base/text.h"
#include "chips/sound/sid_engine.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <cmath>

namespace sid {
namespace {

enum Register : u8 { CUTOFF_LOW = 0x15, CUTOFF_HIGH, RESONANCE, MODE_VOLUME, POT_X, POT_Y, OSC3, ENV3 };
enum FilterType : u8 { LOW_PASS = 0x10, BAND_PASS = 0x20, HIGH_PASS = 0x40 };
constexpr u8 VOICE3_OFF = 0x80;

// One set serves both chips, since it depends only on the output rate. `cutoff` and `band_pass`
// take an 11-bit cutoff setting, `mix` a 10-bit sum.
struct Tables {
    std::array<float, 2048> cutoff{}, band_pass{};
    std::array<s16, 1024> mix{};
};

struct Engine {
    std::array<Chip, MAX_SID> chips;
    Tables tables;
};

Engine engine;

// Damping falls evenly from 2.0 at setting 0 to 1.0 at setting 15.
constexpr auto resonance = tabulate<float, 16>([](int r) { return 2.0F - r / 15.0F; });

// Coefficients are laid out for 44100 Hz and scaled to the actual rate, which must not be 0. At
// 44100 Hz the cutoff curve climbs exponentially from about 0.067 and is held at 1.0 from roughly
// index 1382 up, while the band-pass one rises in a straight line from 0.05 towards 0.22.
void build_tables(int sample_rate) {
    Tables& tables = engine.tables;
    const double to_rate = 44100.0 / sample_rate;
    double x = 0.05;
    for (int i = 0; i < 2048; ++i) {
        const double v = (std::exp(std::log(400.0) * i / 2048) / 60 + 0.05) * to_rate;
        tables.cutoff[i] = static_cast<float>(std::clamp(v, 0.01, 1.0));
        tables.band_pass[i] = static_cast<float>(x * to_rate);
        x += (0.22 - 0.05) / 2048;
    }
    // Index 512 is silence: 0 gives -32768, 512 gives 0 and 1023 gives 32704.
    for (int i = 0; i < 1024; ++i) tables.mix[i] = static_cast<s16>((256 * i - 131072) / 4);
}

void reprogram(Chip& chip) {
    for (const int i : {0, 2, 1}) voice_set(chip.voices[i]);
    for (Voice& voice : chip.voices) voice_apply(voice);
}

// The chip's register bytes and volume are left alone. The filter and voice 3 settings cleared
// here are derived again from those bytes at the next write to a filter or volume register.
void reset_engine(Chip& chip) {
    for (Voice& voice : chip.voices) {
        clear_operator(voice);
        envelope_reset(voice);
    }
    chip.damping = chip.cutoff = 0;
    chip.voice3_mask = -1;
    chip.filter_type = chip.last_filter_type = 0;
    chip.cutoff_index = 0;
    for (Voice& voice : chip.voices) voice_set(voice);
    for (Voice& voice : chip.voices) voice_apply(voice);
}

// Links the voices in a ring: voice 0 is modulated by voice 2 and has voice 1 as its carrier. The
// links point into this chip, so it must stay where it is, and a chip that is cleared has to come
// through here again. Clock and sample rate must be set beforehand.
void init_chip(Chip& chip) {
    for (int i = 0; i < 3; ++i) {
        Voice& voice = chip.voices[i];
        voice.chip = &chip;
        voice.modulator = &chip.voices[(i + 2) % 3];
        voice.carrier = &chip.voices[(i + 1) % 3];
        voice.filter_mask = 1 << i;
    }
    // Both scales are truncated, and a zero divisor gives 0. With a 1 MHz clock and 44100 Hz,
    // pcm_scale is 739875 and noise_scale 5804.
    chip.pcm_scale = chip.clock ? static_cast<u32>(16777216.0 / chip.clock * chip.sample_rate) : 0;
    chip.noise_scale = chip.sample_rate ? static_cast<u32>(chip.clock * 256.0 / chip.sample_rate) : 0;
    chip.filter_on = true;
    if (chip.sample_rate > 0) {
        envelope_init(chip.sample_rate);
        build_tables(chip.sample_rate);
    }
    reset_engine(chip);
}

// The stream is brought up to date before anything changes, so samples due before the write use
// the old values. Offsets above MODE_VOLUME are ignored. Each voice has seven registers: offset 11
// is register 4 of voice 1.
void write_register(Chip& chip, int offset, u8 data) {
    if (offset > MODE_VOLUME) return;
    stream_update(chip.stream);
    chip.registers[offset] = data;
    if (offset < CUTOFF_LOW) {
        chip.voices[offset / 7].registers[offset % 7] = data;
        reprogram(chip);
        return;
    }
    // A write to any of the four filter and volume registers derives all of their settings afresh
    // from the stored bytes, so their order does not matter.
    const u8 mode = chip.registers[MODE_VOLUME];
    chip.volume = mode & 0x0F;
    chip.volume_index = chip.volume << 8;
    // A mask of 0 drops voice 3 from the mix and -1 passes it whole. The off bit has no effect
    // while voice 3's own bit, 4, is set in RESONANCE.
    chip.voice3_mask = (mode & VOICE3_OFF) && !(chip.registers[RESONANCE] & 4) ? 0 : -1;
    chip.filter_type = mode & 0x70;
    // A new filter type starts from rest, without the state built up under the old one.
    if (chip.filter_type != chip.last_filter_type) {
        for (Voice& voice : chip.voices) voice.low = voice.band = 0;
        chip.last_filter_type = chip.filter_type;
    }
    if (chip.filter_on) {
        // The high register holds the upper eight bits and the low one the last three: 0x80 and 5
        // give 0x405.
        chip.cutoff_index = ((chip.registers[CUTOFF_HIGH] << 3) | (chip.registers[CUTOFF_LOW] & 7)) & 0x7FF;
        // Only band-pass alone uses the linear table; combinations that include it use the
        // exponential one.
        const auto& table = chip.filter_type == BAND_PASS ? engine.tables.band_pass : engine.tables.cutoff;
        chip.cutoff = table[chip.cutoff_index];
        chip.damping = std::max(1.0F, resonance[chip.registers[RESONANCE] >> 4] - chip.cutoff);
    }
    reprogram(chip);
}

// OSC3 and ENV3 show voice 3 as last rendered, so the stream is brought up to date first. Other
// registers up to MODE_VOLUME return the last byte written, and offsets past ENV3 return 0xFF.
u8 read_register(Chip& chip, int offset) {
    switch (offset) {
    case POT_X: return chip.potentiometer ? chip.potentiometer(0) : 0;
    case POT_Y: return chip.potentiometer ? chip.potentiometer(1) : 0;
    case OSC3: stream_update(chip.stream); return chip.voices[2].output;
    case ENV3: stream_update(chip.stream); return chip.voices[2].level;
    default: return offset > ENV3 ? 0xFF : chip.registers[offset];
    }
}

/// Hard sync: a voice restarts where its modulator's cycle has run out.
void sync_step(Chip& chip) {
    // All three ends are noted before any counter moves, so the result does not depend on the
    // order of the voices.
    bool ended[3];
    for (int i = 0; i < 3; ++i) ended[i] = chip.voices[i].modulator->cycle_counter <= 0;
    for (Voice& voice : chip.voices) --voice.cycle_counter;
    for (int i = 0; i < 3; ++i) {
        Voice& voice = chip.voices[i];
        if (!voice.sync || !ended[i]) continue;
        voice.cycle_counter = 0;
        voice.sample = wave_normal;
        voice.phase = 0;
        voice.phase_fraction = 0;
    }
}

void fill_buffer(Chip& chip, std::span<s16> buffer) {
    if (chip.sample_rate <= 0) return;
    for (s16& sample : buffer) {
        const int s1 = chip.voices[0].sample(chip.voices[0]);
        const int s2 = chip.voices[1].sample(chip.voices[1]);
        // Voice 3 is run even when it is masked out below, so its state still advances for OSC3
        // and ENV3.
        const int s3 = chip.voices[2].sample(chip.voices[2]);
        // The volume itself shifts the level: with silent voices, volume 15 gives index 572 and a
        // sample of 3840, so writes to the volume register alone can be heard. The final mask
        // keeps the index inside the table.
        sample = engine.tables.mix[(s1 + s2 + (s3 & chip.voice3_mask) + 512 + 4 * chip.volume) & 1023];
        sync_step(chip);
    }
}

void generate(int which, std::span<s16> samples) { fill_buffer(engine.chips[which], samples); }

} // namespace

// Replaces the voice's filter_io with its filtered value. Each voice carries its own low and band
// state from sample to sample, while cutoff, damping and type come from the chip. In each branch
// `low` moves first and `band` then uses the new `low`, so the order matters.
void filter_voice(Voice& voice) {
    if (!voice.filter_enabled) return;
    const Chip& chip = *voice.chip;
    const float x = voice.filter_io;
    const float c = chip.cutoff, r = chip.damping;
    float& low = voice.low;
    float& band = voice.band;
    float output = 0;
    switch (chip.filter_type) {
    // With no type selected, a voice routed through the filter is silent.
    case 0: break;
    case BAND_PASS:
        low += c * band;
        band += c * (x - low - r * band);
        output = band - low / 4;
        break;
    case HIGH_PASS:
        low += static_cast<float>(0.1 * c * band);
        band += c * (x - low - r * band);
        output = std::clamp(band - static_cast<int>(voice.filter_io / 8), -128.0F, 127.0F);
        break;
    default: {
        low += c * band;
        // Taken before `band` moves, and cut to a whole number.
        const int high = static_cast<int>(x - low);
        band += c * (x - low - r * band);
        switch (chip.filter_type) {
        case 0x10:
        case 0x30: output = low; break;
        case 0x60: output = high; break;
        // Low and high together, with or without band: the input less half of the high part.
        default: output = x - (high >> 1); break;
        }
    }
    }
    // A resonant filter can ring beyond a byte: it is held at the byte's ends rather than wrapped round.
    voice.filter_io = static_cast<s8>(std::clamp(static_cast<int>(output), -128, 127));
}

} // namespace sid

bool sid6581_sh_start(const SoundSlot& slot) {
    const Sid6581Interface& record = sound_record<Sid6581Interface>(slot);
    sid::engine.chips = {}; // a chip that this machine lacks keeps no stream of an earlier run's
    for (int i = 0; i < record.chips.size(); ++i) {
        sid::Chip& chip = sid::engine.chips[i];
        chip.stream = stream_init(record.chips.size() == 1 ? "SID" : strprintf("SID%d", i),
                                  record.chips[i].mixing_level, Machine->sample_rate, i, sid::generate);
        // Only the first chip reads the potentiometers; the second returns 0 for them.
        chip.potentiometer = i == 0 ? record.potentiometer : nullptr;
        chip.type = record.chips[i].type;
        chip.clock = record.clock;
        chip.sample_rate = Machine->sample_rate;
        // Comes last, as it works from the clock and sample rate set above.
        sid::init_chip(chip);
    }
    return true;
}

void sid6581_reset(int chip) { sid::reset_engine(sid::engine.chips[chip & 1]); }

// The engine is meant to keep one set of waveform tables for both chips, which the type last set builds, so that
// setting one chip's type would change the other's waveforms too; here each chip keeps its own type.
void sid6581_set_type(int chip, SidType type) { sid::engine.chips[chip & 1].type = type; }

void sid6581_update() {
    for (const sid::Chip& chip : sid::engine.chips) stream_update(chip.stream);
}

// The masks keep both numbers in range, so the registers repeat every 32 offsets: 0x3B reads OSC3.
u8 sid6581_read(int chip, Offset offset) { return sid::read_register(sid::engine.chips[chip & 1], offset & 0x1F); }

void sid6581_write(int chip, Offset offset, u8 data) {
    sid::write_register(sid::engine.chips[chip & 1], offset & 0x1F, data);
}
