// The SID's attack, decay, sustain and release, run once a sample. Attack climbs in a line; decay and release follow
// a curve that slows as the level falls. The rates are measured times, turned into steps at the output rate.
#include "chips/sound/sid_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sid {
namespace {

// In milliseconds, for each value of a rate nibble.
constexpr float ATTACK_TIMES[16] = {
    2.2529F, 8.01F,    15.7696F, 23.7796F,  37.2964F,  55.0685F,  66.8331F,   78.3474F,
    98.122F, 244.554F, 489.108F, 782.4727F, 977.7155F, 2933.647F, 4889.0781F, 7822.7251F,
};
// Each time covers the whole curve from 255 to 0, so a decay that stops at a sustain level ends
// sooner. At 44100 Hz the first one comes to 393 samples.
constexpr float DECAY_RELEASE_TIMES[16] = {
    8.9178F,   24.5941F,  48.4186F,   73.0117F,   114.5125F,  169.0784F,  205.1994F,  240.552F,
    301.2661F, 750.8582F, 1501.7155F, 2402.4368F, 3001.8931F, 9007.2139F, 15010.998F, 24018.2109F,
};
constexpr int ATTACK_TOP = 255;

/// Each level down the release curve lasts a fixed number of samples: longer as it falls.
constexpr auto release_curve = [] {
    // The runs add up to 322 + 156 + 224 + 192 + 256 + 420 + 1 = 1571 entries, which must stay
    // equal to RELEASE_CURVE_LENGTH: fewer would leave extra zeros at the end, and more would not
    // compile.
    struct Run {
        int top, bottom, repeat;
    };
    constexpr Run runs[] = {{255, 95, 2}, {94, 56, 4}, {55, 28, 8}, {27, 16, 16}, {15, 8, 32}, {7, 1, 60}, {0, 0, 1}};
    std::array<u8, RELEASE_CURVE_LENGTH> curve{};
    int position = 0;
    for (const Run& run : runs)
        for (int level = run.top; level >= run.bottom; --level)
            for (int i = 0; i < run.repeat; ++i) curve[position++] = level;
    return curve;
}();

// The curve read backwards: for each level, the first position at or below it, so 255 gives 0, 254
// gives 2, 94 gives 322 and 0 gives 1570. It lets a release begin at whatever level the voice has
// reached, without a jump.
constexpr auto release_position = [] {
    std::array<u16, 256> first{};
    for (int level = 0; level < 256; ++level) {
        first[level] = RELEASE_CURVE_LENGTH - 1;
        for (int i = 0; i < RELEASE_CURVE_LENGTH; ++i)
            if (release_curve[i] <= level) {
                first[level] = i;
                break;
            }
    }
    return first;
}();

struct Tables {
    std::array<RateStep, 16> attack{}, decay_release{};
    // The amplitude sits in the high byte and the low byte is clear, so that amplify can OR the
    // waveform byte in and use the result as an index of voice_amplitude.
    std::array<u16, 16 * 256> amplitude{}; // volume, level
    std::vector<s8> voice_amplitude = std::vector<s8>(65536);
};

Tables tables;

// Splits length / samples into a whole step and a 16-bit fraction: 255 levels in 99 samples give 2
// and 37732, about 2.576 a sample. `samples` must not be 0.
RateStep rate_step(int length, int samples) {
    return {static_cast<u16>(length / samples), static_cast<u16>((u32(length % samples) << 16) / samples)};
}

// The OR stands for an addition, so volume_index must be a multiple of 256.
u16 amplitude(const Voice& voice) { return tables.amplitude[voice.chip->volume_index | voice.level]; }

void load_rate(Voice& voice, const RateStep& rate, EnvelopeProcedure next) {
    voice.step_increment = rate.step;
    voice.fraction_increment = rate.fraction;
    voice.envelope = next;
}

// Two 16-bit fractions add up to less than 0x20000, so one carry into the step is enough.
void advance(Voice& voice) {
    voice.step_fraction += voice.fraction_increment;
    voice.step += voice.step_increment;
    if (voice.step_fraction > 0xFFFF) ++voice.step;
    voice.step_fraction &= 0xFFFF;
}

const RateStep& attack_rate(const Voice& voice) { return tables.attack[voice.attack_decay >> 4]; }
const RateStep& decay_rate(const Voice& voice) { return tables.decay_release[voice.attack_decay & 15]; }
const RateStep& release_rate(const Voice& voice) { return tables.decay_release[voice.sustain_release & 15]; }

u16 sustain(Voice& voice) { return amplitude(voice); }
u16 mute(Voice&) { return 0; }
u16 sustain_decay(Voice& voice);

// Holds the level, or falls on if the sustain level has been lowered below it. The step still
// points to where the decay stopped, so the fall resumes there.
u16 sustain_check(Voice& voice) {
    if (voice.level > voice.sustain_level) {
        voice.state = 12;
        load_rate(voice, decay_rate(voice), sustain_decay);
        return sustain_decay(voice);
    }
    voice.state = 8;
    voice.envelope = sustain;
    return amplitude(voice);
}

/// Follows the release curve down to the sustain level; past the curve's end the level is `end_level`.
u16 fall_to_sustain(Voice& voice, u8 end_level) {
    if (voice.step >= RELEASE_CURVE_LENGTH) {
        voice.level = end_level;
        return sustain_check(voice);
    }
    voice.level = release_curve[voice.step];
    // The level is set to the sustain level before the check, which therefore holds and does not
    // call back into this fall. It also corrects a fast rate that stepped past the sustain level.
    if (voice.level <= voice.sustain_level) {
        voice.level = voice.sustain_level;
        return sustain_check(voice);
    }
    advance(voice);
    return amplitude(voice);
}

u16 decay(Voice& voice) { return fall_to_sustain(voice, voice.sustain_level); }
u16 sustain_decay(Voice& voice) { return fall_to_sustain(voice, release_curve.back()); }

// The attack's step is a level, but the decay's is a position on the curve, so it has to restart
// at 0, where the curve reads 255.
u16 start_decay(Voice& voice) {
    voice.state = 6;
    voice.step_fraction = 0;
    voice.step = 0;
    load_rate(voice, decay_rate(voice), decay);
    return decay(voice);
}

u16 attack(Voice& voice) {
    if (voice.step >= ATTACK_TOP) return start_decay(voice);
    voice.level = voice.step;
    advance(voice);
    return amplitude(voice);
}

// Climbs from the present level, not from 0, so a voice gated again during its release does not
// drop first.
u16 start_attack(Voice& voice) {
    voice.state = 4;
    voice.step_fraction = 0;
    voice.step = voice.level;
    load_rate(voice, attack_rate(voice), attack);
    return attack(voice);
}

// At the curve's end the voice stays in this state at level 0 until a gate starts a new attack.
u16 release(Voice& voice) {
    if (voice.step < RELEASE_CURVE_LENGTH) {
        voice.level = release_curve[voice.step];
        advance(voice);
    } else {
        voice.level = release_curve.back();
    }
    return amplitude(voice);
}

u16 start_release(Voice& voice) {
    voice.state = 10;
    voice.step = release_position[voice.level];
    voice.step_fraction = 0;
    load_rate(voice, release_rate(voice), release);
    return release(voice);
}

// After a change of the rates, the running phase takes them up.
u16 attack_changed(Voice& voice) {
    // Step and fraction are kept, so the level does not jump. load_rate also puts the plain
    // procedure in place of this one, which thus runs for one sample only.
    load_rate(voice, attack_rate(voice), attack);
    return attack(voice);
}
u16 decay_changed(Voice& voice) {
    load_rate(voice, decay_rate(voice), decay);
    return decay(voice);
}
u16 sustain_decay_changed(Voice& voice) {
    load_rate(voice, decay_rate(voice), sustain_decay);
    return sustain_decay(voice);
}
u16 release_changed(Voice& voice) {
    load_rate(voice, release_rate(voice), release);
    return release(voice);
}

// By state / 2, and 16 on after a change of the rates.
constexpr EnvelopeProcedure modes[32] = {
    start_attack,
    start_release,
    attack,
    decay,
    sustain,
    release,
    sustain_decay,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    start_attack,
    start_release,
    attack_changed,
    decay_changed,
    sustain_check,
    release_changed,
    sustain_decay_changed,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
    mute,
};

} // namespace

EnvelopeProcedure envelope_procedure(int index) { return modes[index & 31]; }

u8 sustain_volume(int nibble) { return 17 * (nibble & 15); }

s8 voice_amplitude(u16 index) { return tables.voice_amplitude[index]; }

void envelope_init(int sample_rate) {
    for (int volume = 0; volume < 16; ++volume)
        for (int level = 0; level < 256; ++level) {
            // Level 0 is set apart because the formula would give 4 there, and silence would be
            // lost. Level 128 gives 187, which at volume 8 becomes 187 * 136 / 255 = 99, stored as
            // 99 << 8.
            const int measured =
                level == 0 ? 0 : std::min(255, static_cast<int>((1 - std::exp(-level / 130.0)) * 293 + 4));
            tables.amplitude[volume * 256 + level] = ((measured * sustain_volume(volume)) / 255) << 8;
        }
    for (int rate = 0; rate < 16; ++rate) {
        // At least one sample, since rate_step divides by it.
        const int attack_samples = std::max(1, static_cast<int>(ATTACK_TIMES[rate] * sample_rate * 0.001));
        tables.attack[rate] = rate_step(ATTACK_TOP, attack_samples);
        const int decay_samples = std::max(1, static_cast<int>(DECAY_RELEASE_TIMES[rate] * sample_rate * 0.001));
        tables.decay_release[rate] = rate_step(RELEASE_CURVE_LENGTH, decay_samples);
    }
    for (int a = 0; a < 256; ++a)
        for (int w = 0; w < 256; ++w) {
            const int scaled = a * (w - 128) / 255; // truncated first, then taken down to 70 percent
            tables.voice_amplitude[a * 256 + w] = static_cast<s8>(static_cast<int>(0.7F * static_cast<float>(scaled)));
        }
}

// State 14 selects mute in the table of modes, so the voice stays silent until voice_set sees the
// gate bit rise.
void envelope_reset(Voice& voice) {
    voice.state = 14;
    voice.envelope = mute;
    voice.step = voice.step_increment = 0;
    voice.step_fraction = voice.fraction_increment = 0;
    voice.level = voice.sustain_level = 0;
    voice.short_attack = 0;
}

} // namespace sid
