// Drives the frame from the timer queue. One timer ticks often enough for every CPU's vertical-blank interrupts;
// its last tick in a frame begins the vertical blank.
#include "core/frame_timing.h"

#include "core/cpu_internal.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int watchdog_disarmed = -1;
constexpr int watchdog_seconds = 3;
constexpr int lowest_period_in_nsec = 50000; ///< a periodic rate from here up is no rate but a period
constexpr double same_time = time_in_nsec(1);

struct CpuTiming {
    int ticks_per_interrupt = 0; ///< 0 without vertical-blank interrupts
    int countdown = 0;
    int iloops = 0;
    double interrupt_period = 0;
    /// Not kept for a CPU interrupted at every tick, whose last interrupt is the tick timer's start.
    Timer since_interrupt;
};

struct {
    double refresh_period = 0, scanline_period = 0, scanline_rate = 0;
    Timer since_frame_start;

    int ticks_per_frame = 1;
    int countdown = 0;
    double tick_period = 0;
    Timer tick_timer;

    std::array<CpuTiming, MAX_CPU> cpus;
    bool vblank = false;
    int frame = 0;
    int watchdog = watchdog_disarmed;
} state;

const MachineDescription& machine() { return *Machine->description; }
double vblank_duration() { return time_in_usec(machine().vblank_duration_us); }

/// A stopwatch needs only its start, and left disarmed it costs the queue nothing.
void restart(Timer stopwatch) { timer_restart_stopwatch(stopwatch); }

void interrupt(int cpu, void (*routine)()) {
    if (!routine || cpunum_is_suspended(cpu, SUSPEND_REASON_HALT | SUSPEND_REASON_RESET | SUSPEND_REASON_DISABLE))
        return;
    cpunum_call(cpu, routine);
}

/// The update's answer is meant to become the quit request, so that a later answer could withdraw it. Here it only asks
/// to quit: a run that is ending, as when the host's window has been closed, stays ending.
void update_screen() {
    if (run_hooks.updatescreen()) machine_quit();
}

void start_frame() {
    run_hooks.start_of_frame();
    for (int cpu = 0; cpu < totalcpu; ++cpu)
        state.cpus[cpu].iloops =
            cpunum_is_suspended(cpu, SUSPEND_REASON_DISABLE) ? -1 : machine().cpus[cpu].vblanks_per_frame - 1;
}

void end_vblank(int) {
    if (machine().video_flags & VIDEO_UPDATE_AFTER_VBLANK) update_screen();
    state.vblank = false;
    run_hooks.end_of_vblank();

    if (state.watchdog > 0 && --state.watchdog == 0) {
        logerror("reset caused by the watchdog\n");
        machine_reset();
    }
    ++state.frame;
    restart(state.since_frame_start);
}

void tick(int with_interrupts) {
    const bool last = state.countdown == 1;
    if (last) state.vblank = true;

    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        CpuTiming& timing = state.cpus[cpu];
        if (timing.ticks_per_interrupt ? --timing.countdown > 0 : !last) continue;
        if (timing.ticks_per_interrupt && with_interrupts) {
            interrupt(cpu, machine().cpus[cpu].vblank_routine);
            --timing.iloops;
        }
        timing.countdown = timing.ticks_per_interrupt;
        if (timing.ticks_per_interrupt != 1) restart(timing.since_interrupt);
    }

    if (--state.countdown > 0) return;
    if (!(machine().video_flags & VIDEO_UPDATE_AFTER_VBLANK)) update_screen();
    timer_set(vblank_duration(), 0, end_vblank);
    start_frame();
    state.countdown = state.ticks_per_frame;
}

void start_cpu_timing(int cpu) {
    const CpuSlot& slot = machine().cpus[cpu];
    const int ticks = slot.vblanks_per_frame > 0 ? state.ticks_per_frame / slot.vblanks_per_frame : 0;
    state.cpus[cpu] = {.ticks_per_interrupt = ticks,
                       .countdown = ticks,
                       .interrupt_period = state.refresh_period / std::max(slot.vblanks_per_frame, 1),
                       .since_interrupt = timer_alloc()};

    // A rate below 0 is meant to arm a timer of no period, which would call the routine once as the pass begins; no
    // machine gives one, and here it is no rate at all.
    if (const int rate = slot.periodic_rate; rate > 0)
        timer_pulse(rate < lowest_period_in_nsec ? time_in_hz(rate) : time_in_nsec(rate), cpu,
                    [](int which) { interrupt(which, machine().cpus[which].periodic_routine); });
}

/// The scanline is meant to be the frame's elapsed time times the line rate, cut down. A timer set for the start of a
/// line may be off by a rounding error, though, and must still find the beam on that line, so a nanosecond is added
/// first, the span within which two times count as one.
double scanlines_elapsed() { return (timer_timeelapsed(state.since_frame_start) + same_time) * state.scanline_rate; }

void feed_watchdog() {
    if (state.watchdog == watchdog_disarmed) logerror("watchdog armed\n");
    state.watchdog = static_cast<int>(machine().frame_rate * watchdog_seconds);
}

} // namespace

void cpu_init_refresh_timer() {
    state = {.refresh_period = time_in_hz(machine().frame_rate), .since_frame_start = timer_alloc()};
    cpu_compute_scanline_timing();
}

void cpu_compute_scanline_timing() {
    const int lines = machine().vblank_duration_us ? machine().initial_visible_area.height() : machine().screen_height;
    // A machine without lines would divide by zero; it is given one.
    state.scanline_period = (state.refresh_period - vblank_duration()) / std::max(lines, 1);
    state.scanline_rate = 1 / state.scanline_period;
}

void frame_timing_register_state() { StateSection("cpu").add("watchdog count", std::span{&state.watchdog, 1}); }

void frame_timing_begin_pass() {
    state.ticks_per_frame = 1;
    for (int cpu = 0; cpu < totalcpu; ++cpu)
        state.ticks_per_frame = std::lcm(state.ticks_per_frame, std::max(machine().cpus[cpu].vblanks_per_frame, 1));
    state.countdown = state.ticks_per_frame;
    state.tick_period = state.refresh_period / state.ticks_per_frame;
    state.tick_timer = timer_alloc(tick);
    for (int cpu = 0; cpu < totalcpu; ++cpu) start_cpu_timing(cpu);

    // The pass begins where a vertical blank ends; the ticks that fell inside that one are only counted.
    double first_tick = state.tick_period - vblank_duration();
    while (first_tick < 0) {
        tick(false);
        first_tick += state.tick_period;
    }
    timer_adjust(state.tick_timer, first_tick, true, state.tick_period);

    // The frame's stopwatch is documented to run on over a reset, from the last vertical blank's end, while the ticks
    // just set end the next vertical blank a whole frame after the reset. After a reset within a frame, its first frame
    // would be longer than a frame by the stopwatch: the scanline and the beam would count on past the last line, and
    // scalebyfcount would reach its end long before the vertical blank. Here the frame begins at the reset, as the
    // ticks do.
    restart(state.since_frame_start);
    state.watchdog = watchdog_disarmed;
    state.vblank = false;
}

void frame_timing_first_frame() {
    start_frame();
    state.frame = 0;
}

int cpu_getscanline() { return static_cast<int>(std::floor(scanlines_elapsed())); }

int cpu_gethorzbeampos() {
    const double lines = scanlines_elapsed();
    return static_cast<int>((lines - std::trunc(lines)) * machine().screen_width);
}

double cpu_getscanlineperiod() { return state.scanline_period; }

double cpu_getscanlinetime(int scanline) {
    double time = scanline * state.scanline_period - timer_timeelapsed(state.since_frame_start);
    if (time <= 0) time += state.refresh_period;
    return time < same_time ? time + state.refresh_period : time;
}

bool cpu_getvblank() { return state.vblank; }
int cpu_getcurrentframe() { return state.frame; }

int cpu_scalebyfcount(int value) {
    return static_cast<int>(std::min(timer_timeelapsed(state.since_frame_start) / state.refresh_period, 1.0) * value);
}

int cpu_getiloops() { return have_active_cpu(__func__) ? state.cpus[activecpu].iloops : 0; }

int activecpu_geticount() {
    if (!have_executing_cpu("cpu_geticount")) return 0;
    const CpuTiming& timing = state.cpus[executingcpu];
    const Timer since = timing.ticks_per_interrupt == 1 ? state.tick_timer : timing.since_interrupt;
    const double time_left = timing.interrupt_period - timer_timeelapsed(since);
    return static_cast<int>(std::max(time_left, 0.0) * sec_to_cycles[executingcpu]);
}

u32 watchdog_reset32_r(Offset, u32) {
    feed_watchdog();
    return 0xFFFFFFFF;
}
u16 watchdog_reset16_r(Offset offset, u16 mem_mask) { return watchdog_reset32_r(offset, mem_mask); }
u8 watchdog_reset_r(Offset offset) { return watchdog_reset32_r(offset, 0); }
void watchdog_reset32_w(Offset, u32, u32) { feed_watchdog(); }
void watchdog_reset16_w(Offset, u16, u16) { feed_watchdog(); }
void watchdog_reset_w(Offset, u8) { feed_watchdog(); }
