// The linear-predictive synthesis that Texas Instruments' speech chips share.
#pragma once

#include "chips/sound/random_bytes.h"

#include <array>
#include <span>

namespace lpc {

constexpr int CLOCKS_PER_SAMPLE = 80;
constexpr int SAMPLES_PER_FRAME = 200;
constexpr int STAGES = 10;
constexpr int STOP_ENERGY = 511;

struct Frame {
    int energy = 0;
    int pitch = 0;               ///< the period in samples; 0 when unvoiced
    std::array<int, STAGES> k{}; ///< reflection coefficients, in units of 1/32768

    bool is_stop() const { return energy == STOP_ENERGY; }
};

/// How a chip's speech data is laid out, and where it comes from.
struct Coding {
    std::span<const u8> pitches; ///< 32 or 64
    bool k4_uses_k3_table = false;
    int (*take_bits)(int count) = nullptr; ///< the first bit is the most significant
};

/// A frame that only repeats takes its coefficients from `previous`.
Frame read_frame(const Coding& coding, const Frame& previous);

struct Synthesizer {
    Frame old_frame, new_frame; ///< the sound glides from one to the other
    Frame current, target;
    int sample_count = 0; ///< within the frame
    int pitch_count = 0;
    std::array<s32, STAGES> delays{};
    RandomBytes random;

    bool needs_frame() const { return sample_count == 0; }
    /// Once both frames are in place.
    void begin_frame();
    s16 next_sample();
    void skip_sample() { sample_count = sample_count + 1 == SAMPLES_PER_FRAME ? 0 : sample_count + 1; }

private:
    void interpolate();
    int excitation();
    s32 run_lattice(s32 input);
};

} // namespace lpc
