// The sound of the OPN engine: pitch, the low-frequency oscillator and the repeating envelopes.
#include "chips/sound/fm/opn.h"

namespace fm {

namespace {

/// A pitch is three bits of block and eleven of F-number. A fine pitch has one more at the bottom, for the vibrato.
constexpr int key_code(int fine_pitch) {
    constexpr u8 notes[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
    return 4 * bits(fine_pitch, 12, 3) + notes[bits(fine_pitch, 8, 4)];
}

constexpr int samples_per_lfo_step[8] = {108, 77, 71, 67, 62, 44, 8, 5};

// clang-format off
/// The first quarter of the vibrato's wave, by its depth, as the top bit of the F-number contributes it.
constexpr u8 vibrato_quarters[8][8] = {
    {},
    {0, 0,  0,  0,  4,  4,  4,  4},
    {0, 0,  0,  4,  4,  4,  8,  8},
    {0, 0,  4,  4,  8,  8, 12, 12},
    {0, 0,  4,  8,  8,  8, 12, 16},
    {0, 0,  8, 12, 16, 16, 20, 24},
    {0, 0, 16, 24, 32, 32, 40, 48},
    {0, 0, 32, 48, 64, 64, 80, 96},
};
// clang-format on

/// For one of 32 phases.
int vibrato_offset(int pitch, int depth, int phase) {
    const int swing = vibrato_quarters[depth][(bit(phase, 3) ? ~phase : phase) & 7];
    int offset = 0;
    for (int shift = 0; swing >> shift != 0; ++shift) offset += bit(pitch, 10 - shift) * (swing >> shift);
    return bit(phase, 4) ? -offset : offset;
}

} // namespace

int OpnEngine::pitch(int frequency_register) const {
    return make_word(registers[frequency_register + OPN_BLOCK - OPN_FREQUENCY] & 0x3F, registers[frequency_register]);
}

/// In its special modes the third channel has a pitch for each operator.
int OpnEngine::operator_pitch(int number, int name) const {
    constexpr int special_registers[3] = {1, 0, 2};
    if (number == SPECIAL_CHANNEL && mode >> 6 != 0 && name != C2)
        return pitch(OPN_SPECIAL_FREQUENCY + special_registers[name]);
    return pitch(OPN_FREQUENCY + first_register(number));
}

void OpnEngine::configure_channel(int number) {
    Channel& channel = channels[number];
    for (int name = M1; name <= C2; ++name) {
        const int first = OPN_FIRST_OPERATOR + first_register(number) + 4 * name;
        configure(channel.operators[name], gather_settings(registers, first, 0x10),
                  key_code(2 * operator_pitch(number, name)));
    }
    channel.tuned_for = Channel::NOT_TUNED;
    channel.is_stale = false;
}

void OpnEngine::tune(int number, int vibrato) {
    Channel& channel = channels[number];
    const int channel_pitch = operator_pitch(number, C2);
    const int offset = vibrato_offset(channel_pitch, channel.vibrato_depth, vibrato);
    for (int name = M1; name <= C2; ++name) {
        const int fine_pitch = offset != 0 ? 2 * channel_pitch + offset : 2 * operator_pitch(number, name);
        const u32 step = truncate(bits(fine_pitch, 0, 12) * 2048 * base) >> (7 - bits(fine_pitch, 12, 3));
        const u8 detune_multiple = registers[OPN_FIRST_OPERATOR + first_register(number) + 4 * name];
        channel.operators[name].step = operator_step(step, detune_multiple, key_code(fine_pitch), base);
    }
}

/// Such an envelope fades four times as fast while the key is down, and at the end starts again or holds.
RestMask OpnEngine::tick_ssg(Operator& op, SsgEnvelope& shape, u32 counter) {
    const bool is_due = op.state == SUSTAIN && counter % (1u << op.rates[SUSTAIN].shift) == 0;
    op.tick(counter, FINE_ENVELOPE, op.state == RELEASE ? 1 : 4);
    op.set_level((op.total_level + op.envelope) ^ (shape.inverted ? FINE_ENVELOPE.silence() : 0), FINE_ENVELOPE);

    if (is_due && op.envelope == FINE_ENVELOPE.silence() && !shape.is_held) {
        shape.inverted ^= shape.alternates;
        shape.is_held = shape.holds;
        if (!shape.holds) op.state = ATTACK;
    }
    return NO_REST;
}

RestMask OpnEngine::tick(Channel& channel, u32 counter) {
    RestMask rest = LONG_REST;
    for (int name = M1; name <= C2; ++name) {
        Operator& op = channel.operators[name];
        if (channel.ssg_envelopes[name].enabled) {
            rest &= tick_ssg(op, channel.ssg_envelopes[name], counter);
        } else {
            rest &= op.tick(counter, FINE_ENVELOPE);
            op.follow_envelope(FINE_ENVELOPE);
        }
    }
    return rest;
}

/// A repeating or inverted envelope is heard again after it has reached silence.
bool OpnEngine::Channel::is_idle() const {
    for (int name = M1; name <= C2; ++name) {
        const SsgEnvelope& shape = ssg_envelopes[name];
        if (shape.enabled && (shape.inverted || operators[name].state == SUSTAIN)) return false;
    }
    return is_silent();
}

Block OpnEngine::run_clocks(std::span<Moment> moments) {
    const u32 step = truncate(base * 0x10000);
    const Block block = {envelope_clock.counter + 1, moments};
    for (Moment& moment : moments) moment = {.counter = envelope_clock.advance(step)};
    if (!bit(registers[OPN_LFO], 3)) return block;

    const u32 lfo_step = truncate(base * 0x100'0000 / samples_per_lfo_step[registers[OPN_LFO] & 7]);
    for (Moment& moment : moments) {
        lfo_position += lfo_step;
        const int phase = bits(lfo_position, 24, 7);
        moment.tremolo = static_cast<u16>(2 * (phase < 64 ? phase : 127 - phase));
        moment.vibrato = static_cast<s8>(phase / 4);
    }
    return block;
}

void OpnEngine::add_channels(std::span<Stereo> sums, u8 muted) {
    std::array<Moment, Block::CAPACITY> moments;
    const Block block = run_clocks(std::span(moments).first(sums.size()));

    for (int number = 0; number < OPN_CHANNELS; ++number) {
        Channel& channel = channels[number];
        if (!bit(setup.model.sounding, number)) continue;
        if (channel.is_idle()) {
            channel.forget_outputs();
            continue;
        }
        if (channel.is_stale) configure_channel(number);
        const auto tick_channel = [&](u32 counter) { return tick(channel, counter); };
        if (bit(muted, number))
            EnvelopeSchedule{block.first_tick}.run_to(envelope_clock.counter, tick_channel);
        else
            channel.add(block, sums, setup.model.output_shift, tick_channel,
                        [&](int vibrato) { tune(number, vibrato); });
    }
}

} // namespace fm
