// The timer queue: a fixed pool, and a ring of the armed timers in the order of their expiry.
//
// The queue is meant to hand out pointers into its pool, null when the pool is spent, and to keep every allocated
// timer in its list, the disarmed ones sorted as if they expired never. Here a timer is named by a handle that
// carries its slot and a generation, so that a handle kept past its timer's end, or the empty one that a spent pool
// gives, reaches nothing; and only the armed timers are in the ring, since a disarmed one is found by its handle and
// would only lengthen every walk.
#include "core/timer.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "core/tracking.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int max_timers = 256;
constexpr double same_time = 1e-9; ///< times closer than this count as equal
constexpr int whole_run = -1;      ///< in place of a tracking level

/// Times are meant to be kept relative to the start of the slice, every timer's moved back at the end of each. Here
/// they are relative to an epoch that follows the clock in steps of a few seconds, which keeps them as exact however
/// long a run lasts and leaves the timers alone at the end of a slice.
constexpr double epoch_length = 4;

struct Entry {
    Entry* next = nullptr; ///< in the ring while armed, in the free list while free
    Entry* previous = nullptr;
    TimerCallback callback = nullptr;
    int param = 0;
    int level = 0;
    u32 generation = 0; ///< 0 while free
    bool armed = false;
    bool temporary = false;
    double period = 0, start = 0, expire = TIME_NEVER;
};

struct {
    std::array<Entry, max_timers> pool;
    Entry ring; ///< stands before the earliest timer and after the latest
    Entry* free = nullptr;
    double epoch = 0;
    double slice_start = 0;
    double event_time = 0;   ///< the expiry of the timer being fired, else the start of the slice
    Entry* firing = nullptr; ///< until its callback arms or removes it
} queue;

u32 last_generation = 0; // outlives a run, so that the handles of one run mean nothing in the next

double now() { return activecpu >= 0 ? queue.slice_start + cpunum_get_localtime(activecpu) : queue.event_time; }

Entry* find(Timer timer) {
    Entry& entry = queue.pool[timer.slot % max_timers];
    return timer.generation && entry.generation == timer.generation ? &entry : nullptr;
}

void disarm(Entry& entry) {
    if (!entry.armed) return;
    entry.armed = false;
    entry.previous->next = entry.next;
    entry.next->previous = entry.previous;
}

/// Behind all that expire at the same time. In line, as the many timers that are armed again each line pay for it.
[[gnu::always_inline]] inline void arm(Entry& entry) {
    disarm(entry);
    const double limit = entry.expire + same_time;
    // One that never expires, as a stopwatch at each restart, goes behind all others without a walk through the ring.
    Entry* later = entry.expire >= TIME_NEVER && queue.ring.previous->expire <= limit ? &queue.ring : queue.ring.next;
    while (later->expire <= limit) later = later->next;

    entry.armed = true;
    entry.next = later;
    entry.previous = later->previous;
    later->previous->next = &entry;
    later->previous = &entry;
}

Entry* allocate(TimerCallback callback, int level) {
    Entry* entry = queue.free;
    if (!entry) return nullptr;
    queue.free = entry->next;
    if (++last_generation == 0) ++last_generation;
    *entry = {.callback = callback, .level = level, .generation = last_generation};
    return entry;
}

/// A released timer is the first to be taken again, not the last: a handle that outlived it carries the old
/// generation and reaches nothing, so there is no stale user to keep it from.
void release(Entry& entry) {
    disarm(entry);
    if (queue.firing == &entry) queue.firing = nullptr;
    entry.generation = 0;
    entry.next = queue.free;
    queue.free = &entry;
}

[[gnu::always_inline]] inline void set_expiry(Entry& entry, double duration, int param, double period) {
    if (queue.firing == &entry) queue.firing = nullptr;
    entry.param = param;
    // Guests choose the divisors behind these figures: nothing they lead to may stop the clock or leave the ring. A
    // period is meant to be taken as it is; here one shorter than two nanoseconds, which would fire for ever at one
    // time, is lengthened to that, and an expiry beyond never is never.
    entry.period = period > 0 ? std::clamp(period, 2 * same_time, TIME_NEVER) : 0;
    entry.start = now();
    entry.expire = entry.start + (duration < TIME_NEVER ? duration : TIME_NEVER);
}

/// A timer that comes first ends the slice that is running at its expiry.
void arm_in_time(Entry& entry) {
    arm(entry);
    if (executingcpu >= 0 && queue.ring.next == &entry) activecpu_abort_timeslice();
}

void adjust(Entry& entry, double duration, int param, double period) {
    set_expiry(entry, duration, param, period);
    arm_in_time(entry);
}

void fire(Entry& entry) {
    if (entry.period == 0) disarm(entry);
    queue.firing = &entry;
    queue.event_time = entry.expire;
    if (entry.callback) entry.callback(entry.param);
    if (!queue.firing) return;

    queue.firing = nullptr;
    if (entry.temporary) return release(entry);
    entry.start = entry.expire;
    entry.expire += entry.period;
    if (!entry.armed) return;
    // It is still first unless its callback armed another, and a short period, such as that of the frame's slices,
    // most often keeps it first: then it stays where it is, where `arm` would put it again.
    if (entry.previous == &queue.ring && entry.expire < TIME_NEVER && entry.next->expire > entry.expire + same_time)
        return;
    arm(entry);
}

/// A slice that ended at `expire` would have been given the cycles up to it, as whole cycles, and would have ended at
/// the end of the instruction that ran them out.
bool reached(double expire) {
    if (executingcpu >= 0) return activecpu_reached(expire - queue.slice_start);
    return expire < queue.event_time + same_time;
}

void move_epoch(double by) {
    for (Entry& entry : queue.pool) {
        entry.start -= by;
        entry.expire -= by;
    }
    queue.slice_start -= by;
    queue.event_time -= by;
    queue.epoch += by;
}

} // namespace

Timer::operator bool() const { return find(*this); }

void timer_init() {
    queue = {};
    queue.ring = {.next = &queue.ring, .previous = &queue.ring, .expire = std::numeric_limits<double>::infinity()};
    std::for_each(queue.pool.rbegin(), queue.pool.rend(), release);
}

void timer_begin_pass() {
    if (queue.slice_start != 0) move_epoch(queue.slice_start);
}

void timer_free() {
    for (Entry& entry : queue.pool)
        if (entry.generation && entry.level == get_tracking_level()) release(entry);
}

Timer timer_alloc(TimerCallback callback, TimerLife life) {
    Entry* entry = allocate(callback, life == TimerLife::run ? whole_run : get_tracking_level());
    if (!entry) return {};
    entry->start = now();
    return {static_cast<u32>(entry - queue.pool.data()), entry->generation};
}

void timer_remove(Timer timer) {
    if (Entry* entry = find(timer))
        release(*entry);
    else
        logerror("timer_remove: removed an inactive timer!\n");
}

void timer_adjust(Timer timer, double duration, int param, double period) {
    if (Entry* entry = find(timer)) adjust(*entry, duration, param, period);
}

void timer_reset(Timer timer, double duration) {
    if (Entry* entry = find(timer)) adjust(*entry, duration, entry->param, entry->period);
}

bool timer_enable(Timer timer, bool enable) {
    Entry* entry = find(timer);
    if (!entry) return false;
    const bool was_armed = entry->armed;
    enable ? arm(*entry) : disarm(*entry);
    return was_armed;
}

void timer_adjust_disarmed(Timer timer, double duration, int param) {
    if (Entry* entry = find(timer)) {
        set_expiry(*entry, duration, param, 0);
        disarm(*entry);
    }
}

void timer_rearm(Timer timer) {
    if (Entry* entry = find(timer)) arm_in_time(*entry);
}

void timer_restart_stopwatch(Timer timer) {
    if (Entry* entry = find(timer)) entry->start = now();
}

bool timer_reached(Timer timer) {
    const Entry* entry = find(timer);
    return entry && reached(entry->expire);
}

bool timer_reached(Timer timer, double duration) {
    const Entry* entry = find(timer);
    return entry && reached(entry->start + duration);
}

void timer_set(double duration, int param, TimerCallback callback) {
    if (Entry* entry = allocate(callback, get_tracking_level())) {
        entry->temporary = true;
        adjust(*entry, duration, param, 0);
    }
}

void timer_pulse(double period, int param, TimerCallback callback) {
    timer_adjust(timer_alloc(callback), period, param, period);
}

double timer_get_time() { return queue.epoch + now(); }

double timer_timeelapsed(Timer timer) {
    const Entry* entry = find(timer);
    return entry ? now() - entry->start : 0;
}

double timer_timeleft(Timer timer) {
    const Entry* entry = find(timer);
    return entry ? entry->expire - now() : TIME_NEVER;
}

double timer_starttime(Timer timer) {
    const Entry* entry = find(timer);
    return entry ? queue.epoch + entry->start : 0;
}

double timer_firetime(Timer timer) {
    const Entry* entry = find(timer);
    return entry ? queue.epoch + entry->expire : TIME_NEVER;
}

// The documented queue gives the head's expiry minus now, which is negative for a timer armed in the past between
// slices (one of period 0 enabled again at its old expiry, or a state that is loaded). The scheduler takes this as the
// next slice, and a slice of negative length would move the time of every CPU and timer backwards; here the length is
// at least 0, so such a timer fires at once, as one armed for now does, and the time never runs back.
double timer_time_until_next_timer() { return std::max(queue.ring.next->expire - queue.slice_start, 0.0); }

double timer_adjust_global_time(double delta) {
    queue.slice_start += delta;
    const double due = queue.slice_start + same_time;
    while (queue.ring.next->expire < due) fire(*queue.ring.next);
    if (queue.slice_start >= epoch_length) move_epoch(epoch_length);
    queue.event_time = queue.slice_start;
    return timer_time_until_next_timer();
}
