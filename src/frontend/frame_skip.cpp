// The two frame skippers.
#include "frontend/frame_skip.h"

#include "frontend/sysdep.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <thread>

namespace frontend {
namespace {

constexpr double SECOND = 1'000'000;

// For each level, the frames that are drawn (#) and skipped (.).
constexpr std::string_view patterns[SKIP_CYCLE] = {
    "############", "###########.", "#####.#####.", "###.###.###.", "##.##.##.##.", "#.##.#.##.#.",
    "#.#.#.#.#.#.", "#.#..#.#..#.", "#..#..#..#..", "#...#...#...", "#.....#.....", "#...........",
};

bool is_skipped(int level, int position) { return patterns[level][position] == '.'; }

int position_before(int position, int frames) { return (position - frames + SKIP_CYCLE) % SKIP_CYCLE; }

/// A drawn frame accounts for its own period and those of the frames skipped just before it.
int periods_covered(int level, int position) {
    int periods = 1;
    while (is_skipped(level, position_before(position, periods))) ++periods;
    return periods;
}

/// Returns the time at which the frame counts as ended. The skipper would take the clock's reading after its wait,
/// which lies a little past the target whenever it wakes late; here the target itself is taken, as the lateness of
/// each frame would otherwise carry into the next frame's target and add up.
s64 wait_for_pattern(PatternSkipper& skipper, int periods, double frame_rate, bool may_sleep) {
    constexpr s64 CLOCK_JUMP = 500'000;
    constexpr s64 WAKE_EARLY = 1000;
    const s64 after_last_frame = skipper.frame_base + static_cast<s64>(periods * SECOND / frame_rate);
    const s64 after_last_cycle =
        skipper.measured[skipper.position] + static_cast<s64>(SKIP_CYCLE * SECOND / frame_rate);
    const s64 target = std::min(after_last_frame, after_last_cycle);

    const s64 now = uclock();
    if (now >= target) return now;
    if (target - now > CLOCK_JUMP) {
        skipper.measured.fill(now);
        return now;
    }
    sysdep_wait_until(target - WAKE_EARLY, may_sleep);
    sysdep_wait_until(target, false);
    return target;
}

void measure_speed(PatternSkipper& skipper, s64 now, double frame_rate) {
    // 10000 when the last cycle took exactly its twelve periods.
    const auto duration = static_cast<s64>((now - skipper.measured[0]) * frame_rate / (SKIP_CYCLE * 100));
    if (duration > 0) skipper.speed = (duration / 2 + 1'000'000) / duration;
}

void adjust_level(PatternSkipper& skipper, PacingConfig& settings) {
    if (skipper.speed >= 100) {
        if (++skipper.credit > 2) {
            skipper.credit = 0;
            if (settings.frameskip > 0) --settings.frameskip;
        }
    } else if (skipper.speed < 80) {
        skipper.credit -= static_cast<int>(90 - skipper.speed) / 5;
    } else if (settings.frameskip <= 7) {
        --skipper.credit;
    }
    for (; skipper.credit <= -2; skipper.credit += 2) {
        if (settings.frameskip < settings.max_autoframeskip) ++settings.frameskip;
    }
}

bool dos_skip_next_frame(PatternSkipper& skipper, PacingConfig& settings, double frame_rate, bool may_sleep) {
    if (!is_skipped(settings.frameskip, skipper.position)) {
        const int periods = periods_covered(settings.frameskip, skipper.position);
        const s64 now = settings.throttle ? wait_for_pattern(skipper, periods, frame_rate, may_sleep) : uclock();
        if (skipper.position == 0) measure_speed(skipper, now, frame_rate);
        skipper.frame_base = now;
        for (int frames = 0; frames < periods; ++frames)
            skipper.measured[position_before(skipper.position, frames)] = now;

        if (settings.throttle && settings.autoframeskip && skipper.position == 0) adjust_level(skipper, settings);
    }
    skipper.position = (skipper.position + 1) % SKIP_CYCLE;
    return is_skipped(settings.frameskip, skipper.position);
}

constexpr int HIGH_LAG_LEVEL = 33;

void track_lag_level(AdaptiveSkipper& skipper, const PacingConfig& settings) {
    if (skipper.lag_level < 100 && skipper.lag > 3 && settings.frameskip < settings.max_autoframeskip) {
        ++skipper.lag_level;
        skipper.lag = 3;
    } else if (skipper.lag_level > 0 && std::abs(skipper.lag) < 0.00001) {
        --skipper.lag_level;
        skipper.lag = 0.000011;
    }
}

/// The share of frames that has lately been skipped, less one level for each third of a period in hand.
int level_for(const AdaptiveSkipper& skipper, const PacingConfig& settings, double ahead, double period) {
    const double thirds_in_hand = std::trunc((ahead - period / 2) / (period / 3));
    const double level = (1 - skipper.slow_drawn_average) * MAX_FRAMESKIP - thirds_in_hand;
    return static_cast<int>(std::clamp<double>(level, 0, settings.max_autoframeskip));
}

bool sorvik_skip_next_frame(AdaptiveSkipper& skipper, PacingConfig& settings, double frame_rate, bool may_sleep) {
    const bool skipped = skipper.accumulator >= SKIP_CYCLE;
    const auto now = static_cast<double>(uclock());
    // The period would be cut to whole microseconds; here it keeps its fractions, as a period cut so would run a
    // machine of 60 Hz 40 microseconds a second fast, and its time would drift from the host's.
    const double period = SECOND / frame_rate;

    // Whatever is more than two periods late is given up.
    double target = skipper.frame_base + period * (skipper.skipped_in_a_row + 1);
    const double periods_lost = std::max(0.0, std::ceil((now - target) / period - 2));
    target += periods_lost * period;
    skipper.lag = (skipper.lag + periods_lost) * 0.99;

    skipper.drawn_average = (skipper.drawn_average * 5 + !skipped) / 6;
    skipper.slow_drawn_average = (skipper.slow_drawn_average * 5 + skipper.drawn_average) / 6;

    if (settings.throttle) {
        const double slack = may_sleep && skipper.lag_level > HIGH_LAG_LEVEL ? 0 : period;
        const double ahead = target - now;
        if (settings.autoframeskip) {
            if (may_sleep) track_lag_level(skipper, settings);
            settings.frameskip = level_for(skipper, settings, ahead, period);
        }

        if (ahead > 2 * period) {
            target = now;
        } else if (ahead > 0) {
            sysdep_wait_until(static_cast<s64>(std::ceil(target - slack)), may_sleep);
        } else if (settings.autoframeskip && settings.frameskip < settings.max_autoframeskip &&
                   skipper.skipped_in_a_row == 0) {
            skipper.accumulator = 2 * SKIP_CYCLE - settings.frameskip; // forces a skip
        }
    }

    if (skipped && skipper.skipped_in_a_row < SKIP_CYCLE) {
        ++skipper.skipped_in_a_row;
    } else {
        skipper.frame_base = target;
        skipper.skipped_in_a_row = 0;
    }

    // Far behind, and allowed to sleep, it gives up the processor once a frame even with no time to wait.
    if (may_sleep && settings.autoframeskip && skipper.lag_level > HIGH_LAG_LEVEL) std::this_thread::yield();

    if (skipper.accumulator >= SKIP_CYCLE) skipper.accumulator -= SKIP_CYCLE;
    skipper.accumulator += settings.frameskip;
    return skipper.accumulator >= SKIP_CYCLE;
}

} // namespace

Pacer start_pacing(double frame_rate) {
    const s64 now = uclock();
    Pacer pacer{.frame_rate = frame_rate};
    pacer.adaptive.frame_base = static_cast<double>(now);
    pacer.pattern.frame_base = now;
    // The skippers' times would start at 0, the clock's first reading, and their state would last for the process;
    // here they start when the display opens, as if a cycle had just passed on time, so that the time the machine
    // took to start is neither waited for nor measured as slowness in the first cycle.
    for (int position = 0; position < SKIP_CYCLE; ++position)
        pacer.pattern.measured[position] = now - static_cast<s64>((MAX_FRAMESKIP - position) * SECOND / frame_rate);
    return pacer;
}

bool skip_next_frame(Pacer& pacer, PacingConfig& settings, bool may_sleep) {
    return settings.frameskipper == 0 ? dos_skip_next_frame(pacer.pattern, settings, pacer.frame_rate, may_sleep)
                                      : sorvik_skip_next_frame(pacer.adaptive, settings, pacer.frame_rate, may_sleep);
}

} // namespace frontend
