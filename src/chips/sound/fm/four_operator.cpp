// What the registers of an OPN or OPM operator mean.
#include "chips/sound/fm/four_operator.h"

#include "base/text.h"

namespace fm {

namespace {

// clang-format off
/// By the size of the detune and the key code.
constexpr u8 detunes[4][32] = {
    {},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3,  3,  4,  4,  4,  5,  5,  6,  6,  7,  8,  8,  8,  8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6,  7,  8,  8,  9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};
// clang-format on

} // namespace

void configure(Operator& op, const OperatorSettings& settings, int key_code) {
    const int sustain = settings[SUSTAIN_RELEASE] >> 4;
    op.total_level = 8 * (settings[LEVEL] & 0x7F);
    // Sustain levels lie 32 apart, but the last one jumps: 14 gives 448 and 15 gives 992.
    op.sustain_level = 32 * (sustain == 15 ? 31 : sustain);
    op.set_tremolo(bit(settings[TREMOLO_DECAY], 7));

    // The top two bits choose how much of the key code counts: key code 31 gives 3, 7, 15 or 31.
    const int scaling = key_code >> (3 - (settings[SCALING_ATTACK] >> 6));
    op.rates[ATTACK] = FINE_ENVELOPE.attack_rate(2 * (settings[SCALING_ATTACK] & 0x1F), scaling);
    op.rates[DECAY] = FINE_ENVELOPE.rate(2 * (settings[TREMOLO_DECAY] & 0x1F), scaling);
    op.rates[SUSTAIN] = FINE_ENVELOPE.rate(2 * (settings[SECOND_DECAY] & 0x1F), scaling);
    // The four bits of release become 2 to 62, so unlike the other three rates this one is never
    // passed as 0.
    op.rates[RELEASE] = FINE_ENVELOPE.rate(2 + 4 * (settings[SUSTAIN_RELEASE] & 0x0F), scaling);
}

// The key code indexes a row of 32 detunes, so it must be 0 to 31. Detune is applied before the
// multiple and therefore grows with it.
u32 operator_step(u32 channel_step, u8 detune_multiple, int key_code, double base) {
    const u32 detune = truncate(detunes[bits(detune_multiple, 4, 2)][key_code] * 64 * base);
    // Counted in halves because multiple 0 means one half: without detune, a channel step of 1000
    // becomes 500 for multiple 0, 1000 for 1 and 3000 for 3.
    const u32 halves = std::max(2 * (detune_multiple & 0x0F), 1);
    return (bit(detune_multiple, 6) ? channel_step - detune : channel_step + detune) * halves >> 1;
}

int open_stereo_streams(const char* name, int which, MixerLevel left, MixerLevel right, int sample_rate,
                        StreamMultiCallback generate) {
    const auto side = [&](int number) { return strprintf("%s #%d Ch%d", name, which, number); };
    // Left comes first, as `generate_stereo` writes the left sums to output 0.
    return stream_init_multi({{side(1), left}, {side(2), right}}, sample_rate, which, generate);
}

void validate(FourOperatorChannel& channel) {
    for (s32& output : channel.feedback.history) output = std::clamp<s32>(output, amplitudes[1], amplitudes[0]);
    channel.delayed = clip_sample(channel.delayed);
    for (Operator& op : channel.operators) {
        // `ATTACK` is the highest state accepted; anything above it becomes an attack.
        op.state = std::min(op.state, ATTACK);
        op.envelope = std::clamp(op.envelope, 0, FINE_ENVELOPE.silence());
        // Comes last, so that it works from a state and an envelope already within range.
        op.follow_envelope(FINE_ENVELOPE);
    }
}

} // namespace fm
