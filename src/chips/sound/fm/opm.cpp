// The YM2151's notes, low-frequency oscillator and noise.
#include "chips/sound/fm/opm.h"

#include "base/text.h"
#include "chips/sound/random_bytes.h"
#include "core/state.h"

#include <cmath>
#include <utility>

namespace fm {

namespace {

enum Register {
    TEST = 0x01,
    KEYS = 0x08,
    NOISE = 0x0F,
    LFO_FREQUENCY = 0x18,
    LFO_DEPTH = 0x19,
    LFO_WAVE = 0x1B,
    CONNECTION = 0x20,
    KEY_CODE = 0x28,
    KEY_FRACTION = 0x30,
    SENSITIVITY = 0x38,
    FIRST_OPERATOR = 0x40,
};

constexpr int operator_register(int channel, int name, int index) {
    return FIRST_OPERATOR + 0x20 * index + 8 * name + channel;
}

/// Notes count in 64ths of a semitone.
constexpr int SEMITONE = 64, OCTAVE = 12 * SEMITONE, OCTAVES = 8;
constexpr int coarse_detunes[4] = {0, 384, 500, 608};

/// The phase steps of octave 2, from C sharp. The chip's own stray from equal temperament by up to 3: where they are
/// known they are used.
const auto octave_steps = [] {
    constexpr u16 first[] = {1299, 1300, 1301, 1302, 1303, 1304, 1305, 1306,
                             1308, 1309, 1310, 1311, 1313, 1314, 1315, 1316};
    constexpr u16 last[] = {2577, 2579, 2581, 2583, 2586, 2589, 2590, 2593};
    constexpr u16 semitones[] = {1299, 1376, 1458, 1545, 1637, 1734, 1837, 1946, 2062, 2185, 2315, 2452};

    auto steps = tabulate<u16, OCTAVE>([](int i) { return std::lround(1298.51 * std::exp2(double(i) / OCTAVE)); });
    std::ranges::copy(first, steps.begin());
    std::ranges::copy_backward(last, steps.end());
    for (int i = 1; i < OCTAVE; ++i)
        steps[i] = i % SEMITONE == 0 ? semitones[i / SEMITONE] : std::max<u16>(steps[i], steps[i - 1] + 1);
    return steps;
}();

/// Only the beginning is the chip's own.
const auto random_wave = [] {
    constexpr u8 known[] = {255, 238, 211, 128, 88, 218, 127, 148, 158, 227, 250, 0, 77, 250, 255, 106};
    RandomBytes random;
    return tabulate<u8, 256>([&](int i) { return i < std::ssize(known) ? known[i] : random.next(); });
}();

struct LfoValues {
    int tremolo, vibrato;
};

LfoValues lfo_wave(int wave, int phase) {
    enum { SAW, SQUARE, TRIANGLE };
    const bool is_early = phase < 128;
    switch (wave) {
    case SAW: return {255 - phase, is_early ? phase : phase - 255};
    case SQUARE: return {is_early ? 255 : 0, is_early ? 128 : -128};
    case TRIANGLE: {
        const int twice = 2 * phase % 256;
        const int swing = std::min(twice, 255 - twice);
        return {is_early ? 255 - twice : twice, is_early ? swing : -swing};
    }
    default: return {random_wave[phase], random_wave[phase] - 128};
    }
}

/// The noise's level is linear, and it is heard down to silence: the quiet limit of the other operators is where their
/// table of amplitudes ends, which the noise does not use.
s32 play_noise(const Operator& op, s32, u32 tremolo, const Moment& now) {
    const int level = op.total_level + op.envelope + (tremolo & op.tremolo_mask) / ATTENUATION_PER_LEVEL;
    const s32 amplitude = 2 * std::max(FINE_ENVELOPE.silence() - level, 0);
    return now.noise ? amplitude : -amplitude;
}

/// An envelope that fades out in its sustain stays there, where the chip counts it off: both are silent until the next
/// key-on, and a key-off ends either where the other would.
RestMask tick(FourOperatorChannel& channel, u32 counter) {
    RestMask rest = LONG_REST;
    for (Operator& op : channel.operators) {
        rest &= op.tick(counter, FINE_ENVELOPE);
        op.follow_envelope(FINE_ENVELOPE);
    }
    return rest;
}

} // namespace

OpmEngine::OpmEngine(int clock, int sample_rate) : base(frequency_base(clock, OPM_CLOCK_DIVIDER, sample_rate)) {
    for (int number = 0; number < CHANNELS; ++number) configure_channel(number);
}

void OpmEngine::write(int number, u8 value) {
    registers[number] = value;
    if (number >= CONNECTION) {
        configure_channel(number % CHANNELS);
    } else if (number == KEYS) {
        auto& operators = channels[value % CHANNELS].operators;
        for (int i = 0; i < 4; ++i) set_key(operators[key_order[i]], KEY_REGISTER, bit(value, 3 + i));
    } else if (number == LFO_DEPTH) {
        (bit(value, 7) ? lfo.vibrato_depth : lfo.tremolo_depth) = value & 0x7F;
    } else if (number == TEST && bit(value, 1)) {
        lfo.phase = 0;
    }
}

void OpmEngine::configure_channel(int number) {
    constexpr int tremolo_depths[4] = {0, 8, 16, 32};
    FourOperatorChannel& channel = channels[number];
    const u8 connection = registers[CONNECTION + number], sensitivity = registers[SENSITIVITY + number];
    channel.set_connection(connection);
    channel.set_pan(bit(connection, 6), bit(connection, 7));
    channel.tremolo_depth = tremolo_depths[sensitivity & 3];
    channel.vibrato_depth = bits(sensitivity, 4, 3);
    channel.tuned_for = FourOperatorChannel::NOT_TUNED;

    for (int name = M1; name <= C2; ++name) {
        const auto settings = gather_settings(registers, operator_register(number, name, 0), 0x20);
        configure(channel.operators[name], settings, bits(registers[KEY_CODE + number], 2, 5));
        channel.operators[name].follow_envelope(FINE_ENVELOPE);
    }
}

/// The first step of the attack comes at once.
void OpmEngine::set_key(Operator& op, KeySource source, bool on) const {
    if (!op.set_key(source, on)) return;
    op.attack(op.rates[ATTACK].increment(envelope_clock.counter), FINE_ENVELOPE);
    op.follow_envelope(FINE_ENVELOPE);
}

u32 OpmEngine::note_step(int note) const {
    constexpr u32 WHOLE = ~63u;
    const u32 bounded = std::clamp(note, 0, OCTAVES * OCTAVE - 1);
    const u32 step = truncate(octave_steps[bounded % OCTAVE] * 64 * base) & WHOLE;
    return (u64{step} << bounded / OCTAVE >> 2) & WHOLE;
}

void OpmEngine::tune(int number, int vibrato) {
    FourOperatorChannel& channel = channels[number];
    const int depth = channel.vibrato_depth;
    const int bend = depth < 6 ? vibrato >> (6 - depth) : vibrato << (depth - 5);
    // Every fourth key code is no note of its own.
    const int code = registers[KEY_CODE + number] & 0x7F;
    const int note = (code - code / 4) * SEMITONE + (registers[KEY_FRACTION + number] >> 2) + bend;

    for (int name = M1; name <= C2; ++name) {
        const u32 step =
            note_step(note + coarse_detunes[registers[operator_register(number, name, SECOND_DECAY)] >> 6]);
        const u8 detune_multiple = registers[operator_register(number, name, DETUNE_MULTIPLE)];
        channel.operators[name].step = operator_step(step, detune_multiple, code / 4, base);
    }
}

void OpmEngine::run_lfo(std::span<Moment> moments) {
    const u32 step = bit(registers[TEST], 1) ? 0 : truncate(base * 1024);
    const u32 period = 1 << (28 - (registers[LFO_FREQUENCY] >> 4));
    const auto scaled_wave = [&] {
        const auto [tremolo, vibrato] = lfo_wave(registers[LFO_WAVE] & 3, lfo.phase);
        return LfoValues{tremolo * (lfo.tremolo_depth & 0x7F) / 128, vibrato * (lfo.vibrato_depth & 0x7F) / 128};
    };

    LfoValues values = scaled_wave();
    for (Moment& moment : moments) {
        lfo.timer += step;
        if (lfo.timer >= period && step != 0) {
            lfo.timer -= period;
            const int sixteenths = lfo.counter + 16 + (registers[LFO_FREQUENCY] & 0x0F);
            lfo.phase += sixteenths / 16;
            lfo.counter = sixteenths % 16;
            values = scaled_wave();
        }
        moment.tremolo = std::exchange(lfo.tremolo, values.tremolo);
        moment.vibrato = static_cast<s8>(values.vibrato);
    }
}

void OpmEngine::run_noise(std::span<Moment> moments) {
    const int period = 32 - std::min(registers[NOISE] & 0x1F, 30);
    const int whole_rate = 2048 / period;
    const u32 step = truncate(base * 64 * whole_rate);
    for (Moment& moment : moments) {
        moment.noise = bit(noise, 16);
        for (u32 shifts = noise_clock.advance(step); shifts > 0; --shifts)
            noise = (bit(noise, 0) == bit(noise, 3)) << 16 | noise >> 1;
    }
}

void OpmEngine::add_block(std::span<Stereo> sums) {
    std::array<Moment, Block::CAPACITY> storage;
    const auto moments = std::span(storage).first(sums.size());
    const Block block = {envelope_clock.counter + 1, moments};
    const u32 step = truncate(base * 0x10000);
    for (Moment& moment : moments) moment.counter = envelope_clock.advance(step);
    run_lfo(moments);

    for (int number = 0; number < CHANNELS; ++number) {
        FourOperatorChannel& channel = channels[number];
        const auto tick_channel = [&](u32 counter) { return tick(channel, counter); };
        const auto tune_channel = [&](int vibrato) { tune(number, vibrato); };
        if (channel.is_silent()) {
            channel.forget_outputs();
        } else if (number == CHANNELS - 1 && bit(registers[NOISE], 7)) {
            // The noise is only heard here, and its generator stands still while it is not: where it goes on in its
            // sequence cannot be heard.
            run_noise(moments);
            channel.add<play_noise>(block, sums, 0, tick_channel, tune_channel);
        } else {
            channel.add(block, sums, 0, tick_channel, tune_channel);
        }
    }
}

void OpmEngine::add_channels(std::span<Stereo> sums) {
    for (; strike != NO_STRIKE && !sums.empty(); sums = sums.subspan(1)) {
        add_block(sums.first(1));
        for (FourOperatorChannel& channel : channels)
            for (Operator& op : channel.operators) set_key(op, KEY_TIMER, strike == STRIKE_DUE);
        strike = strike == STRIKE_DUE ? STRIKE_HELD : NO_STRIKE;
    }
    add_block(sums);
}

// The chip's documented items save every value that its registers give (steps, detunes, rates, levels, masks, pan,
// connections, the oscillator's and the noise's settings and the timers' values) beside the registers' effects. Here
// the registers are saved whole as "regs", and those values are worked out from them again after a load, so that a file
// cannot hold a step that its registers would not give; what the registers do not hold is saved beside them.
void OpmEngine::register_state(int which) {
    for (int i = 0; i < 4 * CHANNELS; ++i) {
        FourOperatorChannel& channel = channels[i % CHANNELS];
        Operator& op = channel.operators[i / CHANNELS];
        const std::string module = strprintf("YM2151.op%02i", i);
        const StateSection section(module, which);
        section.add("phase", op.phase).add("state", op.state).add("volume", op.envelope).add("key", op.key);
        if (i / CHANNELS != M1) continue;
        section.add("mem_v", channel.delayed);
        section.add("fb_p", channel.feedback.history[0]).add("fb_c", channel.feedback.history[1]);
    }
    StateSection("YM2151.registers", which)
        .add("regs", registers)
        .add("eg_cnt", envelope_clock.counter)
        .add("eg_tmr", envelope_clock.divider.fraction)
        .add("lfo_phas", lfo.phase)
        .add("lfo_tmr", lfo.timer)
        .add("lfo_ctr", lfo.counter)
        .add("amd", lfo.tremolo_depth)
        .add("pmd", lfo.vibrato_depth)
        .add("lfa", lfo.tremolo)
        .add("noiseRNG", noise)
        .add("noise_p", noise_clock.fraction)
        .add("csm_req", strike);
}

void OpmEngine::state_loaded() {
    for (int number = 0; number < CHANNELS; ++number) {
        validate(channels[number]);
        configure_channel(number);
    }
}

} // namespace fm
