// The clock of the emulation: events at emulated times, in seconds. Slices end where the next timer expires.
#pragma once

#include "base/types.h"

constexpr double TIME_NOW = 0;
constexpr double TIME_NEVER = 1e30;

constexpr double time_in_hz(double hz) { return hz > 0 ? 1 / hz : TIME_NEVER; }
constexpr double time_in_msec(double count) { return count * 1e-3; }
constexpr double time_in_usec(double count) { return count * 1e-6; }
constexpr double time_in_nsec(double count) { return count * 1e-9; }

using TimerCallback = void (*)(int param);

/// Names a timer. An empty handle, or one whose timer is gone, is false and harmless: calls on it do nothing.
struct Timer {
    u32 slot = 0;
    u32 generation = 0;

    explicit operator bool() const;
};

enum class TimerLife {
    level, ///< until the tracking level it was made in ends: one made after start-up goes at the next reset
    run,
};

/// A disarmed timer, of which there can be 256. One without a callback serves as a stopwatch.
Timer timer_alloc(TimerCallback callback = nullptr, TimerLife life = TimerLife::level);
void timer_remove(Timer timer);

/// Arms a timer to fire after `duration`, and then every `period` unless that is 0.
void timer_adjust(Timer timer, double duration, int param = 0, double period = 0);

/// The same, keeping its parameter and period.
void timer_reset(Timer timer, double duration);

/// Arms a timer at its old expiry, or disarms it. Returns whether it was armed.
bool timer_enable(Timer timer, bool enable);

/// Fires once; nothing need be kept.
void timer_set(double duration, int param, TimerCallback callback);

/// Fires every `period` until the tracking level ends.
void timer_pulse(double period, int param, TimerCallback callback);

/// Since the run began. Inside a slice it includes what the active CPU has run.
double timer_get_time();

double timer_timeelapsed(Timer timer); ///< since it was last armed or repeated
double timer_timeleft(Timer timer);
double timer_starttime(Timer timer);
double timer_firetime(Timer timer);

// For the run and the scheduler.
void timer_init();
void timer_free(); ///< removes the timers of the current tracking level
double timer_time_until_next_timer();
void timer_adjust_global_time(double delta); ///< moves on and fires what is due
