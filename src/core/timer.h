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

/// Gives a timer its expiry as `timer_adjust` does, but leaves it disarmed, so that it costs no slice. A machine keeps
/// the times of events that need no callback as a rule this way, asks `timer_reached` when it must know where they
/// stand, and arms one with `timer_rearm` only when its callback turns out to be needed.
void timer_adjust_disarmed(Timer timer, double duration, int param = 0);

/// Arms a timer at its expiry, ending the executing CPU's slice there as `timer_adjust` does.
void timer_rearm(Timer timer);

/// Starts a timer's elapsed time anew from now and changes nothing else: the cheap restart of a stopwatch, a timer
/// that is never armed and whose expiry no one reads.
void timer_restart_stopwatch(Timer timer);

/// Whether a timer's expiry has come, armed or not, by the count of the slices: inside a slice from the end of the
/// executing CPU's instruction during which it is reached, which is where an armed timer fires; between slices once it
/// is due.
bool timer_reached(Timer timer);
/// The same for the expiry that the timer would have, had it been given `duration` at its start (see
/// `timer_timeelapsed`).
bool timer_reached(Timer timer, double duration);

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
/// Makes the present the epoch's start, as it is when the run begins: the times of a pass that begins with a reset are
/// then worked out from the same figures whenever the reset comes, and an event falls on the same cycle as in the
/// run's first pass rather than a cycle before or after it as the rounding of a later start would have it.
void timer_begin_pass();
double timer_time_until_next_timer();
/// Moves on and fires what is due, and returns what `timer_time_until_next_timer` would then: a slice follows another
/// without asking the queue again.
double timer_adjust_global_time(double delta);
