// The inside of the SID: the state of a chip and its voices, shared by its envelope, oscillator and mixing files.
#pragma once

#include "base/types.h"

#include <array>
#include <span>

namespace sid {

struct Chip;
struct Voice;

using SampleProcedure = s8 (*)(Voice& voice);
using EnvelopeProcedure = u16 (*)(Voice& voice);

enum Control : u8 { GATE = 0x01, SYNC = 0x02, RING = 0x04, TEST = 0x08, TRIANGLE = 0x10, PULSE = 0x40, NOISE = 0x80 };

constexpr u32 NOISE_SEED = 0x7FFFF8;
constexpr int RELEASE_CURVE_LENGTH = 1571;

struct RateStep {
    u16 step = 0;
    u16 fraction = 0;
};

struct CycleCache {
    int length = 0;
    u32 fraction_step = 0;
    u16 step = 0;
};

struct Voice {
    Chip* chip = nullptr;
    std::array<u8, 7> registers{}; // frequency low, high, pulse width low, high, control, attack/decay, sustain/release
    u32 frequency = 0;
    u16 pulse_width = 0;
    u8 control = 0, attack_decay = 0, sustain_release = 0;
    Voice* carrier = nullptr;   // the voice that this one modulates
    Voice* modulator = nullptr; // the voice whose cycle resets this one, and that rings it
    bool sync = false;
    u16 pulse_index = 0, new_pulse_index = 0;
    u32 current_frequency = 0, current_noise_frequency = 0;
    u8 output = 0x80;
    u8 filter_mask = 0;
    bool filter_enabled = false;
    float low = 0, band = 0;
    s8 filter_io = 0; // also the voice's sample
    int cycle_counter = 0;
    u32 cycle_fraction = 0;
    int cycle_length = 0;
    u32 cycle_length_fraction = 0;
    SampleProcedure sample = nullptr;
    int waveform = 0; // an index of the waveform table
    u16 phase = 0, phase_step = 0;
    u32 phase_fraction = 0, phase_fraction_step = 0;
    u16 previous_phase = 0;
    std::array<CycleCache, 2> cache{};
    u32 noise = NOISE_SEED;
    u32 noise_accumulator = 0, noise_step = 0;
    u8 noise_output = 0;
    bool noise_locked = false;

    // The envelope.
    u8 state = 14;
    EnvelopeProcedure envelope = nullptr;
    u16 step = 0, step_increment = 0;
    u32 step_fraction = 0, fraction_increment = 0;
    u8 level = 0, sustain_level = 0;
    u16 short_attack = 0;
};

struct Chip {
    int stream = -1;
    int (*potentiometer)(int which) = nullptr;
    int type = 0;
    u32 clock = 0;
    int sample_rate = 0;
    u32 pcm_scale = 0, noise_scale = 0;
    std::array<u8, 32> registers{};
    u8 volume = 0;
    u16 volume_index = 0;
    bool filter_on = true;
    u8 filter_type = 0, last_filter_type = 0;
    float cutoff = 0, damping = 0;
    u16 cutoff_index = 0;
    std::array<Voice, 3> voices{};
    int voice3_mask = -1;
};

// The envelope.
void envelope_init(int sample_rate);
void envelope_reset(Voice& voice);
EnvelopeProcedure envelope_procedure(int index);
u8 sustain_volume(int nibble);
/// The amplitude index of a level at a volume times a waveform byte, as a signed sample.
s8 voice_amplitude(u16 index);

// The oscillator.
void clear_operator(Voice& voice);
void voice_set(Voice& voice);
void voice_apply(Voice& voice);
s8 wave_normal(Voice& voice);
s8 wave_mute(Voice& voice);

// The chip.
void filter_voice(Voice& voice);

} // namespace sid
