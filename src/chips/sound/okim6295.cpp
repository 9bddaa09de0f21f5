// The ADPCM decoder, its pool of voices, and the MSM6295's command port.
#include "chips/sound/okim6295.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "base/tables.h"
#include "chips/sound/adpcm_steps.h"
#include "chips/sound/interpolator.h"
#include "core/machine.h"
#include "core/state.h"
#include "sound/streams.h"

namespace {

constexpr int VOICES_PER_CHIP = 4;
constexpr s32 NO_PHRASE = -1;

/// By step and nibble.
constexpr auto differences = tabulate<s16, (ADPCM_LAST_STEP + 1) * 16>([](int index) {
    const int size = adpcm_step_size(index / 16);
    const int magnitude = bit(index, 2) * size + bit(index, 1) * (size / 2) + bit(index, 0) * (size / 4) + size / 8;
    return bit(index, 3) ? -magnitude : magnitude;
});
constexpr int step_changes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
/// In steps of 3 dB.
constexpr auto volumes = tabulate<int, 16>([](int index) { return geometric(256, 0.7079457841950673, index); });

struct AdpcmVoice {
    int stream = NO_STREAM;
    std::span<const u8> rom;
    Interpolator interpolator;

    bool playing = false;
    u32 base = 0;
    u32 nibble = 0, nibbles = 0;
    int signal = -2, step = 0;
    int volume = 255;

    /// The documented decoder reads on past the region wherever a phrase's addresses lead; here playing ends at the
    /// region's end too, so that no byte outside it is read.
    void check_end() { playing &= nibble < nibbles && u64{base} + nibble / 2 < rom.size(); }

    void start(u32 offset, u32 length) {
        playing = true;
        base = offset;
        nibble = 0;
        nibbles = length;
        signal = -2;
        step = 0;
        check_end();
    }

    s16 decode() {
        if (!playing) return 0;
        const int code = bits(rom[base + nibble / 2], nibble % 2 == 0 ? 4 : 0, 4);
        signal = std::clamp(signal + differences[step * 16 + code], -2048, 2047);
        step = std::clamp(step + step_changes[code & 7], 0, ADPCM_LAST_STEP);
        ++nibble;
        check_end();
        return static_cast<s16>(s64{signal} * volume >> 4);
    }
};

struct Okim6295Chip {
    s32 phrase = NO_PHRASE; ///< that waits for the second byte of its command
    std::array<s32, VOICES_PER_CHIP> banks{};
};

/// The chips' voices come first.
struct AdpcmPool {
    std::array<AdpcmVoice, MAX_ADPCM_VOICES> voices;
    int voices_in_use = 0;
    std::array<Okim6295Chip, MAX_OKIM6295> chips;
    int chip_count = 0;
} pool;

/// A stopped voice would still run its resampler over decoded zeros, moving its place between two decoded samples on.
/// Once its last samples have died away that only makes zeros, so a silent voice fills its buffer with zeros and
/// leaves the resampler where it is: a phrase started later begins up to one decoded sample earlier or later than it
/// would, far below what can be heard.
void generate(int index, std::span<s16> samples) {
    AdpcmVoice& voice = pool.voices[index];
    if (!voice.playing && voice.interpolator.is_silent())
        std::ranges::fill(samples, s16{0});
    else
        voice.interpolator.fill(samples, [&] { return voice.decode(); });
}

// A file may hold any step, signal or place; they are brought within what decoding relies on.
void after_state_load() {
    for (AdpcmVoice& voice : pool.voices) {
        voice.step = std::clamp(voice.step, 0, ADPCM_LAST_STEP);
        voice.signal = std::clamp(voice.signal, -2048, 2047);
        voice.interpolator.sanitise();
        voice.check_end();
    }
}

void open_voice(const std::string& name, MixerLevel level, RegionCode region, int frequency) {
    const int index = pool.voices_in_use++;
    AdpcmVoice& voice = pool.voices[index];
    voice.stream = stream_init(name, level, Machine->sample_rate, index, generate);
    voice.rom = memory_region(region);
    voice.interpolator.set_rates(frequency, Machine->sample_rate);

    StateSection("ADPCM", index)
        .add("playing", voice.playing)
        .add("base_offset", voice.base)
        .add("sample", voice.nibble)
        .add("count", voice.nibbles)
        .add("signal", voice.signal)
        .add("step", voice.step)
        .add("volume", voice.volume)
        .add("last_sample", voice.interpolator.previous)
        .add("curr_sample", voice.interpolator.current)
        .add("source_step", voice.interpolator.step)
        .add("source_pos", voice.interpolator.position);
    state_save_register_func_postload(after_state_load);
}

AdpcmVoice& caught_up_voice(int index) {
    stream_update(pool.voices[index].stream);
    return pool.voices[index];
}

AdpcmVoice& chip_voice(int which, int number) { return caught_up_voice(which * VOICES_PER_CHIP + number); }

AdpcmVoice* plain_voice(int channel, const char* caller) {
    if (Machine->sample_rate == 0) return nullptr;
    const int index = pool.chip_count * VOICES_PER_CHIP + channel;
    if (channel >= 0 && index < pool.voices_in_use) return &caught_up_voice(index);
    logerror("error: %s() called with channel = %d, but only %d channels allocated\n", caller, channel,
             pool.voices_in_use);
    return nullptr;
}

bool is_started(int which, const char* caller) {
    if (which < pool.chip_count) return true;
    logerror("error: %s() called with chip = %d, but only %d chips allocated\n", caller, which, pool.chip_count);
    return false;
}

/// The ROM begins with eight bytes for each phrase: the addresses of its first and last byte, and two spare.
void start_phrase(int which, int number, int attenuation) {
    if (Machine->sample_rate == 0) return;
    AdpcmVoice& voice = chip_voice(which, number);
    const int phrase = pool.chips[which].phrase & 0x7F;
    const u32 bank = pool.chips[which].banks[number];

    ByteReader rom(slice(voice.rom, bank));
    rom.seek(phrase * 8);
    const auto read_address = [&]() -> u32 {
        const u32 high = rom.byte() & 0x03;
        return high << 16 | rom.be16();
    };
    const u32 first = read_address(), last = read_address();

    // A phrase whose table entry or first byte lies beyond the region is refused as invalid, like one that ends
    // before it begins, where the chip would play whatever lies there.
    if (!rom.ok() || first >= last || first >= rom.size()) {
        logerror("OKIM6295:%d requested to play invalid sample %02x\n", which, phrase);
        voice.playing = false;
    } else if (voice.playing) {
        logerror("OKIM6295:%d requested to play sample %02x on non-stopped voice\n", which, phrase);
    } else {
        voice.start(bank + first, 2 * (last - first + 1));
        voice.volume = volumes[attenuation];
    }
}

} // namespace

bool OKIM6295_sh_start(const SoundSlot& slot) {
    const auto& records = sound_record<Okim6295Interface>(slot).chips;
    pool = {};
    pool.chip_count = records.size();
    for (int which = 0; which < pool.chip_count; ++which) {
        const auto& [frequency, region, level] = records[which];
        Okim6295Chip& chip = pool.chips[which];
        const StateSection section("OKIM6295", which);
        section.add("command", chip.phrase);
        for (int number = 0; number < VOICES_PER_CHIP; ++number) {
            open_voice(strprintf("%s #%d (voice %d)", sound_name(slot), which, number), level, region, frequency);
            section.add(strprintf("base_voice_%1i", number), chip.banks[number]);
        }
    }
    return true;
}

void OKIM6295_sh_stop() { pool = {}; }

void OKIM6295_set_bank_base(int which, int offset) { pool.chips[which].banks.fill(offset); }

void OKIM6295_set_frequency(int which, int frequency) {
    for (int number = 0; number < VOICES_PER_CHIP; ++number)
        chip_voice(which, number).interpolator.set_rates(frequency, Machine->sample_rate);
}

u8 OKIM6295_status_r(int which, Offset) {
    if (!is_started(which, "OKIM6295_status_r")) return 0xFF;
    u8 status = 0xF0;
    for (int number = 0; number < VOICES_PER_CHIP; ++number) status |= chip_voice(which, number).playing << number;
    return status;
}

// A byte with bit 7 set names a phrase, and the next says on which voices and how loud. Any other stops voices.
void OKIM6295_data_w(int which, Offset, u8 data) {
    if (!is_started(which, "OKIM6295_data_w")) return;
    Okim6295Chip& chip = pool.chips[which];
    if (chip.phrase != NO_PHRASE) {
        for (int number = 0; number < VOICES_PER_CHIP; ++number)
            if (bit(data, 4 + number)) start_phrase(which, number, data & 0x0F);
        chip.phrase = NO_PHRASE;
    } else if (bit(data, 7)) {
        chip.phrase = data & 0x7F;
    } else {
        for (int number = 0; number < VOICES_PER_CHIP; ++number)
            if (bit(data, 3 + number)) chip_voice(which, number).playing = false;
    }
}

bool ADPCM_sh_start(const SoundSlot& slot, const AdpcmInterface& record) {
    if (pool.voices_in_use + record.mixing_levels.size() > MAX_ADPCM_VOICES) return false;
    for (int i = 0; i < record.mixing_levels.size(); ++i)
        open_voice(strprintf("%s #%d", sound_name(slot), i), record.mixing_levels[i], record.region, record.frequency);
    return true;
}

void ADPCM_sh_stop() { pool = {}; }

void ADPCM_play(int channel, u32 offset, u32 nibbles) {
    if (AdpcmVoice* voice = plain_voice(channel, "ADPCM_trigger")) voice->start(offset, nibbles);
}

void ADPCM_stop(int channel) {
    if (AdpcmVoice* voice = plain_voice(channel, "ADPCM_stop")) voice->playing = false;
}

void ADPCM_setvol(int channel, int volume) {
    if (AdpcmVoice* voice = plain_voice(channel, "ADPCM_setvol")) voice->volume = volume;
}

bool ADPCM_playing(int channel) {
    const AdpcmVoice* voice = plain_voice(channel, "ADPCM_playing");
    return voice && voice->playing;
}
