// The tone generator of the programmable sound generators.
#pragma once

#include "base/types.h"

/// A square wave that is integrated over each sample rather than sampled at a point, which keeps high tones from
/// aliasing. Times are in whatever fraction of a sample the chip counts in.
struct SquareWave {
    s64 period = 1; ///< between two edges; at least 1
    s64 count = 1;  ///< until the next edge
    bool high = false;

    /// Moves on by `span` and returns for how much of it the wave was high.
    int advance(int span) {
        if (count > span) [[likely]] {
            count -= span;
            return high ? span : 0;
        }
        const s64 after_edge = span - count;
        const s64 half_waves = after_edge / period, rest = after_edge % period;
        const s64 time_high = high ? count + half_waves / 2 * period : (half_waves + 1) / 2 * period;
        high = high == (half_waves & 1);
        count = period - rest;
        return static_cast<int>(high ? time_high + rest : time_high);
    }

    /// For a wave that is not heard: time passes, but never as far as an edge.
    void idle(s64 span) {
        if (count > span) count -= span;
    }
};
