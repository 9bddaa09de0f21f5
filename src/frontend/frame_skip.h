// The two frame skippers. Each is called at the end of every frame, waits as throttling requires, may change the
// frame-skip level, and says whether the next frame is to be skipped.
#pragma once

#include "frontend/config.h"

#include <array>

namespace frontend {

/// A level of n skips n frames in every SKIP_CYCLE.
constexpr int SKIP_CYCLE = MAX_FRAMESKIP + 1;

/// Follows fixed patterns of twelve frames, and measures its speed once in each.
struct PatternSkipper {
    int position = 0;
    std::array<s64, SKIP_CYCLE> measured{}; ///< when each position of the pattern was last passed
    s64 frame_base = 0;
    s64 speed = 100; ///< in percent
    int credit = 0;
};

/// Keeps a running schedule and reacts to every frame that is late.
struct AdaptiveSkipper {
    int accumulator = 0;
    int skipped_in_a_row = 0;
    double frame_base = 0;
    double lag = -30;
    int lag_level = 0; ///< 0 to 100; rises while sleeping makes frames late
    double drawn_average = 0;
    double slow_drawn_average = 1;
};

struct Pacer {
    double frame_rate = 60;
    PatternSkipper pattern;
    AdaptiveSkipper adaptive;
};

/// A pacer whose first frame begins now.
Pacer start_pacing(double frame_rate);

/// Runs the skipper that `settings` choose. With `may_sleep`, waiting gives up the processor.
bool skip_next_frame(Pacer& pacer, PacingConfig& settings, bool may_sleep);

} // namespace frontend
