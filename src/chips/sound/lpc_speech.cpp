// Decodes speech frames, and sends a chirp or noise through a ten-stage lattice filter.
#include "chips/sound/lpc_speech.h"

#include "base/bits.h"

#include <algorithm>
#include <cmath>

namespace lpc {
namespace {

constexpr int UNVOICED_STAGES = 4;
constexpr int SAMPLES_PER_STEP = 25;

constexpr int energies[16] = {0, 3, 5, 7, 10, 14, 20, 29, 40, 57, 81, 114, 161, 227, 321, STOP_ENERGY};
constexpr int step_divisors[8] = {8, 8, 8, 4, 4, 2, 2, 1};
constexpr std::array<s8, 41> chirp = {0,  42, -44, 50,  -78, 18,  37,  20,  2,   -31, -59, 2,  95, 90,
                                      5,  15, 38,  -4,  -91, -91, -42, -35, -36, -4,  37,  43, 34, 33,
                                      15, -1, -8,  -18, -19, -17, -9,  -10, -6,  0,   3,   2,  1};

/// These stand in for the chips' own tables, so vowels are coloured differently. The ends of K1, K2, K3 and K8 are the
/// real ones and the others are typical of speech. In between, the values are evenly spaced in arcsine, as is usual.
struct CoefficientRange {
    int width; ///< in bits
    double lowest, highest;
};
constexpr CoefficientRange coefficient_ranges[STAGES] = {
    {5, -32064, 27968}, {5, -20992, 32384}, {4, -28160, 23552}, {4, -20000, 28000}, {4, -21000, 23000},
    {4, -17000, 26000}, {4, -20000, 24000}, {3, -16384, 26112}, {3, -16000, 20000}, {3, -13000, 18000},
};

int coefficient(const CoefficientRange& range, int index) {
    const double share = static_cast<double>(index) / low_mask(range.width);
    const double angle = std::lerp(std::asin(range.lowest / 32768), std::asin(range.highest / 32768), share);
    return static_cast<int>(std::lround(32768 * std::sin(angle)));
}

s64 reflected(int k, s32 value) { return s64{k} * value / 32768; }

} // namespace

Frame read_frame(const Coding& coding, const Frame& previous) {
    const auto take = [&](int count) { return bits(coding.take_bits(count), 0, count); };

    Frame frame = {.energy = energies[take(4)]};
    if (frame.energy == 0 || frame.is_stop()) return frame;
    const bool repeats = take(1);
    frame.pitch = coding.pitches[take(std::countr_zero(coding.pitches.size()))];
    if (repeats) {
        frame.k = previous.k;
        return frame;
    }
    for (int i = 0; i < (frame.pitch == 0 ? UNVOICED_STAGES : STAGES); ++i) {
        const CoefficientRange& range = coefficient_ranges[i == 3 && coding.k4_uses_k3_table ? 2 : i];
        frame.k[i] = coefficient(range, take(range.width));
    }
    return frame;
}

void Synthesizer::begin_frame() {
    current = old_frame;
    if (current.energy == 0 || new_frame.is_stop()) {
        target = current;
        target.energy = 0;
        return;
    }
    target = new_frame;
    if (current.pitch == 0)
        for (int i = UNVOICED_STAGES; i < STAGES; ++i) current.k[i] = target.k[i] = 0;
}

void Synthesizer::interpolate() {
    const int divisor = step_divisors[sample_count / SAMPLES_PER_STEP];
    const auto approach = [divisor](int& value, int goal) { value += (goal - value) / divisor; };
    approach(current.energy, target.energy);
    if (old_frame.pitch != 0) approach(current.pitch, target.pitch);
    for (int i = 0; i < STAGES; ++i) approach(current.k[i], target.k[i]);
}

int Synthesizer::excitation() {
    if (old_frame.energy == 0) return 0;
    if (old_frame.pitch == 0) return (bit(random.next(), 7) ? current.energy : -current.energy) / 4;
    return pitch_count < std::ssize(chirp) ? chirp[pitch_count] * current.energy / 256 : 0;
}

// Speech data can make the filter ring without bound; its values then wrap around.
s32 Synthesizer::run_lattice(s32 input) {
    s32 forward = input;
    for (int i = STAGES - 1; i >= 0; --i) {
        forward = static_cast<s32>(forward - reflected(current.k[i], delays[i]));
        if (i + 1 < STAGES) delays[i + 1] = static_cast<s32>(delays[i] + reflected(current.k[i], forward));
    }
    return delays[0] = forward;
}

s16 Synthesizer::next_sample() {
    if (sample_count != 0 && sample_count % SAMPLES_PER_STEP == 0) interpolate();
    const s32 output = run_lattice(excitation());
    pitch_count = current.pitch != 0 ? (pitch_count + 1) % current.pitch : 0;
    skip_sample();
    return static_cast<s16>(output > 511 ? 0x7F00 : std::max(output, -512) * 64);
}

} // namespace lpc
