// One SID voice: a 12-bit phase that moves by a 16.16 step a sample, a waveform byte looked up by that phase, the
// envelope's amplitude and the voice's filter. A register write reprograms it through voice_set and voice_apply.
#include "chips/sound/sid_engine.h"

#include "base/tables.h"

namespace sid {
namespace {

constexpr auto triangle = tabulate<u8, 4096>([](int p) { return p < 2048 ? p >> 3 : 255 - ((p - 2048) >> 3); });
constexpr auto sawtooth = tabulate<u8, 4096>([](int p) { return p >> 4; });
constexpr auto pulse = tabulate<u8, 8192>([](int p) { return p < 4096 ? 0xFF : 0x00; });

// The combined waveforms are what the selected waveforms give together, bit by bit. The chips' own are sampled data,
// a set for each type, that no source at hand gives; these stand in for both types. They are read at the phase plus
// the pulse width, and the upper halves are silent.
constexpr auto triangle_sawtooth = tabulate<u8, 4096>([](int p) { return triangle[p] & sawtooth[p]; });
template <bool with_triangle, bool with_sawtooth> constexpr auto combined_with_pulse() {
    return tabulate<u8, 8192>([](int p) {
        if (p >= 4096) return u8{0};
        u8 value = 0xFF;
        if (with_triangle) value &= triangle[p];
        if (with_sawtooth) value &= sawtooth[p];
        return value;
    });
}
constexpr auto triangle_pulse = combined_with_pulse<true, false>();
constexpr auto sawtooth_pulse = combined_with_pulse<false, true>();
constexpr auto all_three = combined_with_pulse<true, true>();

/// Output bits 7 to 0 are these bits of the noise register.
constexpr int NOISE_TAPS[8] = {22, 20, 16, 13, 11, 7, 4, 2};

u8 noise_byte(u32 noise) {
    u8 value = 0;
    for (const int tap : NOISE_TAPS) value = (value << 1) | ((noise >> tap) & 1);
    return value;
}

void shift_noise(Voice& voice) {
    const u32 feedback = ((voice.noise >> 22) ^ (voice.noise >> 17)) & 1;
    voice.noise = ((voice.noise << 1) | feedback) & 0x7FFFFF;
}

void advance_phase(Voice& voice) {
    voice.phase_fraction += voice.phase_fraction_step;
    voice.phase += voice.phase_step;
    if (voice.phase_fraction > 0xFFFF) ++voice.phase;
    voice.phase_fraction &= 0xFFFF;
    voice.phase &= 0xFFF;
}

/// The noise register moves at a rate of its own. A fast one moves several times in a sample; each voice chooses by
/// its own rate, so that one voice's high noise does not change how another's moves.
void step_noise(Voice& voice) {
    constexpr u32 ONE = 0x100000;
    if (voice.noise_step <= 0x1FFFFF) {
        voice.noise_accumulator += voice.noise_step;
        if (voice.noise_accumulator > ONE - 1) {
            voice.noise_accumulator -= ONE;
            shift_noise(voice);
            voice.noise_output = noise_byte(voice.noise);
        }
        return;
    }
    u32 remaining = voice.noise_step;
    while (remaining > ONE - 1) {
        shift_noise(voice);
        remaining -= ONE;
    }
    voice.noise_accumulator += remaining;
    if (voice.noise_accumulator > ONE - 1) {
        shift_noise(voice);
        voice.noise_accumulator -= ONE;
    }
    voice.noise_output = noise_byte(voice.noise);
}

bool ring_inverted(const Voice& voice) { return voice.modulator->phase > 0x7FF; }

/// The output byte of the waveform that control bits 4-7 (16 on with ring modulation) select; then the phase moves.
u8 waveform(Voice& voice) {
    const int with_width = voice.phase + voice.pulse_width;
    const bool is_8580 = voice.chip->type == 1;
    const u8 held = static_cast<u8>(voice.filter_io + 0x80);
    u8 value = held;
    switch (voice.waveform) {
    case 1: value = triangle[voice.phase]; break;
    case 2: value = sawtooth[voice.phase]; break;
    case 3: value = triangle_sawtooth[voice.phase]; break;
    case 4: value = pulse[voice.phase + voice.pulse_index]; break;
    case 5: value = triangle_pulse[with_width]; break;
    case 6: value = sawtooth_pulse[with_width]; break;
    case 7: value = is_8580 ? all_three[with_width] : held; break;
    case 8: value = voice.noise_output; break;
    case 17: value = ring_inverted(voice) ? ~triangle[voice.phase] : triangle[voice.phase]; break;
    case 19: value = ring_inverted(voice) ? ~triangle_sawtooth[voice.phase] : triangle_sawtooth[voice.phase]; break;
    case 21: value = ring_inverted(voice) ? ~triangle_pulse[with_width] : triangle_pulse[with_width]; break;
    case 23:
        if (is_8580) value = ring_inverted(voice) ? ~all_three[with_width] : all_three[with_width];
        break;
    default:
        // Noise with another waveform locks the register until the test bit frees it.
        if ((voice.waveform & 15) > 8) voice.noise_locked = true;
        break;
    }
    advance_phase(voice);
    if (voice.waveform == 8) step_noise(voice);
    return value;
}

void cycle_recalc(Voice& voice) {
    voice.cycle_fraction += voice.cycle_length_fraction;
    voice.cycle_counter = voice.cycle_length;
    if (voice.cycle_fraction > 0xFFFF) ++voice.cycle_counter;
    voice.cycle_fraction &= 0xFFFF;
    CycleCache& entry = voice.cache[(voice.cycle_counter - voice.cycle_length) & 1];
    if (entry.length != voice.cycle_counter) {
        // A tone above the output rate has cycles shorter than a sample: it steps as if they took one.
        const int counter = voice.cycle_counter > 0 ? voice.cycle_counter : 1;
        entry = {voice.cycle_counter, ((u32(4096) % counter) << 16) / counter, static_cast<u16>(4096 / counter)};
    }
    voice.phase_step = entry.step;
    voice.phase_fraction_step = entry.fraction_step;
}

s8 amplify(Voice& voice) {
    const u16 index = voice.envelope(voice);
    voice.filter_io = voice_amplitude(index | voice.output);
    filter_voice(voice);
    return voice.filter_io;
}

s8 wave_frequency_change(Voice& voice) {
    voice.previous_phase = voice.phase;
    voice.output = waveform(voice);
    if (voice.phase < voice.previous_phase) {
        voice.cycle_counter = 0;
        voice.sample = wave_normal;
        voice.phase = 0xFFF;
    }
    return amplify(voice);
}

} // namespace

s8 wave_normal(Voice& voice) {
    if (voice.cycle_counter <= 0) {
        cycle_recalc(voice);
        if (voice.control & PULSE) {
            voice.pulse_index = voice.new_pulse_index;
            if (voice.pulse_index > 2048) voice.phase = 0;
        }
    }
    voice.output = waveform(voice);
    return amplify(voice);
}

s8 wave_mute(Voice& voice) {
    voice.envelope(voice);
    return voice.filter_io;
}

void clear_operator(Voice& voice) {
    const auto registers = voice.registers;
    Chip* chip = voice.chip;
    Voice* carrier = voice.carrier;
    Voice* modulator = voice.modulator;
    const u8 filter_mask = voice.filter_mask;
    const u8 state = voice.state;
    voice = {.chip = chip,
             .registers = registers,
             .carrier = carrier,
             .modulator = modulator,
             .filter_mask = filter_mask,
             .sample = wave_mute,
             .state = state};
}

void voice_set(Voice& voice) {
    voice.frequency = voice.registers[0] | voice.registers[1] << 8;
    voice.pulse_width = (voice.registers[2] | voice.registers[3] << 8) & 0xFFF;
    voice.new_pulse_index = 4096 - voice.pulse_width;
    // A new width takes effect at once only where it leaves the pulse at its level.
    const bool high_now = voice.phase + voice.pulse_index > 0xFFF;
    const bool high_then = voice.phase + voice.new_pulse_index > 0xFFF;
    if (high_now == high_then) voice.pulse_index = voice.new_pulse_index;

    const u8 control = voice.registers[4];
    int state = voice.state;
    if ((control & GATE) && !(voice.control & GATE))
        state = 0;
    else if (!(control & GATE) && (voice.control & GATE))
        state = 2;
    if ((control ^ voice.control) & 0xF0) voice.cycle_counter = 0;
    voice.control = control;

    if (voice.attack_decay != voice.registers[5] || voice.sustain_release != voice.registers[6]) state |= 0x20;
    voice.attack_decay = voice.registers[5];
    voice.sustain_release = voice.registers[6];

    // A sustain level left above the level, by raising it while sustaining, falls to 0 at the next write that
    // leaves the rates alone; one that changes them takes the new level, and the check that follows holds the level.
    if (state == 8 && voice.sustain_level > voice.level)
        voice.sustain_level = 0;
    else
        voice.sustain_level = sustain_volume(voice.sustain_release >> 4);

    voice.envelope = envelope_procedure(state >> 1);
    voice.state = state & 0xDE;
    voice.filter_enabled = voice.chip->filter_on && (voice.filter_mask & voice.chip->registers[0x17]);
}

void voice_apply(Voice& voice) {
    voice.sample = wave_normal;
    voice.sync = false;
    if (voice.frequency < 16 || (voice.control & TEST)) {
        voice.sample = wave_mute;
        if (voice.frequency == 0) {
            voice.cycle_length = 0;
            voice.cycle_length_fraction = 0;
            voice.cycle_fraction = 0;
            voice.phase = 0;
            voice.phase_fraction = 0;
            voice.current_frequency = voice.current_noise_frequency = 0;
            voice.noise_step = 0;
            voice.cycle_counter = 0;
        }
        if ((voice.control & TEST) && voice.noise_locked) {
            voice.noise_locked = false;
            voice.noise = NOISE_SEED;
        }
        return;
    }
    const u32 scale = voice.chip->pcm_scale;
    if (voice.frequency != voice.current_frequency) {
        voice.current_frequency = voice.frequency;
        voice.cycle_length = static_cast<int>(scale / voice.frequency);
        voice.cycle_length_fraction = ((scale % voice.frequency) << 16) / voice.frequency;
        if (voice.cycle_counter > 0) {
            cycle_recalc(voice);
            voice.sample = wave_frequency_change;
        }
    }
    if ((voice.control & NOISE) && voice.frequency != voice.current_noise_frequency) {
        voice.current_noise_frequency = voice.frequency;
        voice.noise_step = (voice.chip->noise_scale * voice.frequency) >> 8;
    }
    const Voice& modulator = *voice.modulator;
    if (voice.control & SYNC) {
        voice.sync = modulator.frequency != 0 && !(modulator.control & TEST) &&
                     (!(voice.carrier->control & SYNC) || modulator.frequency < 2 * voice.frequency);
    }
    const bool ringed = (voice.control & RING) && (voice.control & TRIANGLE) && modulator.frequency != 0;
    voice.waveform = (ringed ? 16 : 0) + (voice.control >> 4);
}

} // namespace sid
