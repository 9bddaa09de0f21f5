// Stand-ins for the drums in the YM2608's ROM: falling tones and noise, encoded as the chip expects them.
#include "chips/sound/fm/adpcm_a.h"

#include "base/tables.h"
#include "chips/sound/random_bytes.h"

#include <cmath>
#include <numbers>

namespace fm {

namespace {

/// At the usual clock of 8 MHz.
constexpr double SAMPLE_RATE = 8e6 / 432;
/// Leaves the encoder room to overshoot without wrapping.
constexpr double PEAK = 1500;

struct Drum {
    double first_pitch, last_pitch;
    double noise_share;
    double brightness; ///< 0 leaves the noise white, and 1 takes its low end away
};

// clang-format off
constexpr Drum drums[ADPCM_A_CHANNELS] = {
    { 130,   55, 0.03, 0},   // bass drum
    { 240,  180, 0.6,  0.3}, // snare drum
    {5300, 5300, 0.85, 0.9}, // top cymbal
    {7100, 7100, 0.9,  1},   // high hat
    { 190,  120, 0.05, 0},   // tom-tom
    {1700, 1600, 0.25, 0.5}, // rim shot
};
// clang-format on

/// The nibble that brings the decoder closest to `target`.
int encode(AdpcmADecoder& decoder, double target) {
    const auto errors = tabulate<double, 16>([&](int nibble) {
        AdpcmADecoder trial = decoder;
        trial.decode(nibble);
        return std::abs(trial.signal - target);
    });
    const int best = static_cast<int>(std::ranges::min_element(errors) - errors.begin());
    decoder.decode(best);
    return best;
}

void record(const Drum& drum, std::span<u8> bytes) {
    AdpcmADecoder decoder;
    RandomBytes random;
    double angle = 0, last_noise = 0;
    for (std::size_t i = 0; i < 2 * bytes.size(); ++i) {
        const double progress = i / (2.0 * bytes.size());
        angle += 2 * std::numbers::pi * std::lerp(drum.first_pitch, drum.last_pitch, progress) / SAMPLE_RATE;
        const double noise = random.next() / 127.5 - 1;
        const double hiss = (noise - drum.brightness * last_noise) / (1 + drum.brightness);
        last_noise = noise;

        const double value =
            PEAK * (1 - progress) * (1 - progress) * std::lerp(std::sin(angle), hiss, drum.noise_share);
        bytes[i / 2] = static_cast<u8>(bytes[i / 2] << 4 | encode(decoder, value));
    }
}

} // namespace

std::span<const u8> rhythm_memory() {
    static const auto memory = [] {
        std::array<u8, rhythm_ranges.back().end + 1> bytes{};
        for (int i = 0; const auto& [start, end] : rhythm_ranges)
            record(drums[i++], std::span(bytes).subspan(start, end - start));
        return bytes;
    }();
    return memory;
}

} // namespace fm
