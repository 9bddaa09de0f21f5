// Brings a speech or ADPCM chip's own samples to the stream's rate.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <span>

/// Interpolates linearly between the chip's samples, and asks for each only when it is needed.
struct Interpolator {
    static constexpr int FRACTION_BITS = 14;
    static constexpr u32 ONE = 1 << FRACTION_BITS;
    static constexpr u32 LONGEST_STEP = 64 * ONE;

    s16 previous = 0, current = 0;
    u32 step = 0, position = ONE;

    void set_rates(int source, int output) {
        if (output > 0) step = static_cast<u32>(std::clamp<s64>(s64{source} * ONE / output, 0, LONGEST_STEP));
    }

    void fill(std::span<s16> samples, auto next_sample) {
        for (s16& sample : samples) {
            for (; position >= ONE; position -= ONE) {
                previous = current;
                current = next_sample();
            }
            sample = static_cast<s16>(previous + ((current - previous) * static_cast<int>(position) >> FRACTION_BITS));
            position += step;
        }
    }

    bool is_silent() const { return previous == 0 && current == 0; }

    void sanitise() {
        step = std::min(step, LONGEST_STEP);
        position = std::min(position, ONE + step);
    }
};
