// The main loop. In each slice every CPU runs, one after the other, up to the next timer; then the timers fire.
#include "core/scheduler.h"

#include "base/log.h"
#include "core/cpu_interface.h"
#include "core/cpu_internal.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/page_cache.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/tracking.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int trigger_slice = -1000;
constexpr int trigger_interrupt = -2000; // plus the CPU's number
constexpr int trigger_yield_time = -3000;
constexpr int trigger_spin_time = -4000;

/// A slice's cycles are meant to be its time times the clock, cut to an int, however many that is. Here they are held
/// to this: a CPU that has yielded for minutes makes up for it in several slices, where the figure would overflow.
constexpr double max_slice_cycles = 1 << 30;

struct Suspension {
    u32 reasons = 0;
    bool eat_cycles = false;
};

/// The vertical-blank interrupts left in the frame and the frame's timers of a CPU are kept by the frame timing, which
/// alone uses them.
struct CpuExecState {
    Suspension suspend = {SUSPEND_REASON_RESET};
    Suspension next_suspend; ///< from the next slice on
    int trigger = 0;
    const CpuCoreInterface* core = nullptr;
    int* icount = nullptr;
    u64 total_cycles = 0;
    double local_time = 0;
    double clock_scale = 1;
};

struct {
    std::array<CpuExecState, MAX_CPU> cpus;
    int cycles_running = 0; ///< what the executing CPU was given, less what was stolen
    int cycles_stolen = 0;
    /// Whether a CPU's next suspension may differ from its suspension, which then must take it up.
    bool suspensions_changed = true;
    u32 waiting_for_trigger = 0; ///< a bit for each CPU whose trigger is not 0
    bool reset_requested = false, quit_requested = false;
    u8 spin_triggers = 0, yield_triggers = 0;
    Timer boost_timer, boost_end_timer;
    /// The pulse that ends the frame's slices, and where it stood when it was last left out (see `interleave`).
    Timer slice_pulse;
    double slice_period = 0, pulse_due = 0;
    bool pulse_left_out = false;
} state;

bool loadsave_waiting = false; // outlives `cpu_init`: a state to load at the start is asked for before it

const CpuSlot& slot_of(int cpu) { return Machine->description->cpus[cpu]; }

int cycles_until(int cpu, double target) {
    return static_cast<int>(std::min((target - state.cpus[cpu].local_time) * sec_to_cycles[cpu], max_slice_cycles));
}

int cycles_into_slice(int cpu) { return cpu == executingcpu ? state.cycles_running - *state.cpus[cpu].icount : 0; }

void end_slice_early() {
    if (executingcpu >= 0) activecpu_abort_timeslice();
}

void wait_for_trigger(const char* caller, int trigger, bool eat_cycles) {
    if (!have_executing_cpu(caller)) return;
    cpunum_suspend(executingcpu, SUSPEND_REASON_TRIGGER, eat_cycles);
    state.cpus[executingcpu].trigger = trigger;
    state.waiting_for_trigger |= 1u << executingcpu;
}

/// One cycle of the second-fastest CPU, a second at most: a finer interleave would change nothing. A machine of one
/// CPU, or one whose others have no clock, takes one cycle of the first.
double minimum_boost_slice() {
    double fastest = cycles_to_sec[0], second = 1.0;
    for (int cpu = 1; cpu < totalcpu; ++cpu) {
        if (cycles_to_sec[cpu] < fastest)
            second = std::exchange(fastest, cycles_to_sec[cpu]);
        else if (cycles_to_sec[cpu] < second)
            second = cycles_to_sec[cpu];
    }
    return second == 1.0 ? cycles_to_sec[0] : second;
}

/// The pulse that ends each of the frame's slices, thousands of times a frame where CPUs take turns often. Timers fire
/// between slices, so there is no slice left to end; most pulses find no CPU waiting for them.
void end_of_slice(int trigger) {
    if (state.waiting_for_trigger) cpu_trigger(trigger);
}

// A line change travels to the end of the slice as a timer's parameter.
int pack_line_change(int cpu, IrqLineState line) { return make_word(line, cpu); }

void change_reset_line(int change) {
    const int cpu = low_byte(change), line = high_byte(change);
    if (line == ASSERT_LINE) return cpunum_suspend(cpu, SUSPEND_REASON_RESET, true);

    // The line counts as held from the moment it is asserted, not only from the slice in which that takes effect, so
    // that a reset asserted and released within one slice still resets the CPU, where the reasons in force alone would
    // lose so short a pulse.
    const bool held = (state.cpus[cpu].suspend.reasons | state.cpus[cpu].next_suspend.reasons) & SUSPEND_REASON_RESET;
    if (line == PULSE_LINE || (line == CLEAR_LINE && held)) cpunum_reset(cpu, slot_of(cpu).reset_param);
    cpunum_resume(cpu, SUSPEND_REASON_RESET);
}

void change_halt_line(int change) {
    const int cpu = low_byte(change), line = high_byte(change);
    if (line == ASSERT_LINE) cpunum_suspend(cpu, SUSPEND_REASON_HALT, true);
    if (line == CLEAR_LINE) cpunum_resume(cpu, SUSPEND_REASON_HALT);
}

} // namespace

bool cpu_init() {
    cpuintrf_init();
    state = {};
    for (int cpu = 0; const CpuSlot& slot : Machine->description->cpus) {
        if (slot.cpu_type == CPU_DUMMY) break; // an empty slot ends the list
        state_save_set_current_tag(cpu + 1);
        state.cpus[cpu].core = &get_cpu_interface(slot.cpu_type);
        state.cpus[cpu].icount = state.cpus[cpu].core->icount;
        sec_to_cycles[cpu] = slot.clock_hz;
        cycles_to_sec[cpu] = time_in_hz(slot.clock_hz);
        if (!cpuintrf_init_cpu(cpu++, slot.cpu_type)) return false;
    }
    state_save_set_current_tag(0);
    frame_timing_register_state();
    cpuint_init();
    return true;
}

void cpu_exit() {
    for (int cpu = 0; cpu < totalcpu; ++cpu) cpuintrf_exit_cpu(cpu);
    totalcpu = 0;
}

void cpu_begin_pass() {
    const MachineDescription& machine = *Machine->description;
    logerror("Machine reset\n");
    begin_resource_tracking();
    timer_begin_pass();
    run_hooks.before_reset();
    // The pages found in the pass before are found again as the CPUs reach them, so that which accesses look a page up
    // depends on this pass alone, as in the first: a page kept from before may also lie in a region replaced since.
    forget_cached_pages();

    state.slice_period = time_in_hz(double{machine.frame_rate} * std::max(machine.slices_per_frame, 1));
    state.slice_pulse = timer_alloc(end_of_slice);
    timer_adjust(state.slice_pulse, state.slice_period, trigger_slice, state.slice_period);
    state.pulse_left_out = false;
    state.boost_timer = timer_alloc();
    state.boost_end_timer = timer_alloc([](int) { timer_enable(state.boost_timer, false); });
    frame_timing_begin_pass();
    run_hooks.sound_reset();

    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        if ((slot_of(cpu).flags & CPU_AUDIO_CPU) && Machine->sample_rate == 0)
            cpunum_suspend(cpu, SUSPEND_REASON_DISABLE, true);
        else
            cpunum_resume(cpu, SUSPEND_ANY_REASON);
        cpuint_reset_cpu(cpu);
        state.cpus[cpu].local_time = 0;
        state.cpus[cpu].total_cycles = 0;
    }

    if (machine.machine_init) machine.machine_init();
    for (int cpu = 0; cpu < totalcpu; ++cpu) cpunum_reset(cpu, slot_of(cpu).reset_param);
    frame_timing_first_frame();
    // The reset ends with a dump of the state registry, which does nothing, so it has no call here.
    state.reset_requested = false;
}

void cpu_end_pass() {
    run_hooks.end_of_pass();
    if (Machine->description->machine_stop) Machine->description->machine_stop();
    end_resource_tracking();
}

namespace {

bool put_back_pulse() {
    if (!state.pulse_left_out) return false;
    state.pulse_left_out = false;
    const double now = timer_get_time();
    const double ends = std::max(std::ceil((now - state.pulse_due) / state.slice_period), 0.0);
    double due = state.pulse_due + ends * state.slice_period;
    if (due <= now) due += state.slice_period;
    timer_adjust(state.slice_pulse, due - now, trigger_slice, state.slice_period);
    return true;
}

/// The frame's slices are there so that a machine's CPUs take turns often enough. While one CPU runs and the others
/// are suspended, one of them at least until a trigger of its own, as a drive's processor is that waits on its bus
/// with nothing on it, there is no one to take turns with, and the one left runs to the next timer: the pulse is left
/// out, and put back at its own place among its ends once a second CPU runs again. A CPU that waits for the slices'
/// own trigger keeps the pulse. The pulse is meant to end every slice at its period whatever runs; leaving it out
/// changes only where a lone CPU's slices end, which nothing else shares, and spares such a machine most of its
/// slices. Returns whether the pulse was left out or put back.
[[gnu::noinline]] bool interleave() {
    if (totalcpu < 2) return false;
    int running = 0;
    bool waiting_for_own_trigger = false;
    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        const CpuExecState& exec = state.cpus[cpu];
        const bool waiting = state.waiting_for_trigger & (1u << cpu);
        if (waiting && exec.trigger == trigger_slice) return put_back_pulse();
        if (!exec.suspend.reasons) ++running;
        if (waiting && (exec.suspend.reasons & SUSPEND_REASON_TRIGGER)) waiting_for_own_trigger = true;
    }
    if (running > 1 || !waiting_for_own_trigger) return put_back_pulse();
    if (state.pulse_left_out) return false;
    state.pulse_due = timer_firetime(state.slice_pulse);
    timer_enable(state.slice_pulse, false);
    return state.pulse_left_out = true;
}

[[gnu::always_inline]] inline int run_cycles(int cpu, int cycles) {
    state.cycles_running = *state.cpus[cpu].icount = cycles;
    state.cycles_stolen = 0;
    cpunum_take_turn(cpu);
    int ran = state.cpus[cpu].core->execute(cycles);
    activecpu = executingcpu = -1;
    ran -= state.cycles_stolen;
    state.cpus[cpu].total_cycles += ran;
    return ran;
}

/// One slice up to `target`, the time until the next timer, in line in the run's loop, which thousands of short slices
/// a frame go round where CPUs take turns. Returns the next slice's target.
[[gnu::always_inline]] inline double run_slice(double target) {
    const int count = totalcpu;
    if (state.suspensions_changed) {
        for (int cpu = 0; cpu < count; ++cpu) state.cpus[cpu].suspend = state.cpus[cpu].next_suspend;
        if (interleave()) target = timer_time_until_next_timer();
    }

    for (int cpu = 0; cpu < count; ++cpu) {
        CpuExecState& exec = state.cpus[cpu];
        const int cycles = exec.suspend.reasons ? 0 : cycles_until(cpu, target);
        if (cycles <= 0) continue;
        exec.local_time += run_cycles(cpu, cycles) * cycles_to_sec[cpu];
        // A CPU that stops early ends the slice there for those after it. Which one does changes from slice to slice,
        // so this is written in a form that needs no branch.
        target = std::min(target, exec.local_time > 0 ? exec.local_time : target);
    }

    for (int cpu = 0; cpu < count; ++cpu) {
        CpuExecState& exec = state.cpus[cpu];
        if (exec.suspend.reasons && exec.suspend.eat_cycles && exec.local_time < target) {
            const int cycles = cycles_until(cpu, target);
            exec.total_cycles += cycles;
            exec.local_time += cycles * cycles_to_sec[cpu];
        }
        exec.local_time -= target;
    }
    // Unless the flag is set, each suspension is its next one already.
    if (!state.suspensions_changed) return timer_adjust_global_time(target);
    for (int cpu = 0; cpu < count; ++cpu) state.cpus[cpu].suspend = state.cpus[cpu].next_suspend;
    state.suspensions_changed = false;
    const double next = timer_adjust_global_time(target);
    return interleave() ? timer_time_until_next_timer() : next;
}

} // namespace

int cpu_run_cycles(int cpu, int cycles) { return run_cycles(cpu, cycles); }
void cpu_timeslice() { run_slice(timer_time_until_next_timer()); }

void cpu_run() {
    while (!state.quit_requested) {
        cpu_begin_pass();
        // Between two slices only a state that is loaded moves the timers.
        double target = timer_time_until_next_timer();
        while (!state.quit_requested && !state.reset_requested) {
            if (loadsave_waiting) {
                cpu_loadsave_update();
                target = timer_time_until_next_timer();
            }
            target = run_slice(target);
        }
        cpu_end_pass();
    }
}

void cpu_loadsave_waiting(bool waiting) { loadsave_waiting = waiting; }

void machine_reset() { state.reset_requested = true; }
void machine_quit() { state.quit_requested = true; }

void cpunum_suspend(int cpu, u32 reasons, bool eat_cycles) {
    if (!valid_cpu(cpu, __func__)) return;
    end_slice_early();
    state.suspensions_changed = true;
    Suspension& next = state.cpus[cpu].next_suspend;
    next = {next.reasons | reasons, eat_cycles};
}

void cpunum_resume(int cpu, u32 reasons) {
    if (!valid_cpu(cpu, __func__)) return;
    end_slice_early();
    state.suspensions_changed = true;
    state.cpus[cpu].next_suspend.reasons &= ~reasons;
}

bool cpunum_is_suspended(int cpu, u32 reasons) {
    return valid_cpu(cpu, __func__) && (state.cpus[cpu].next_suspend.reasons & reasons);
}

void cpunum_set_reset_line(int cpu, IrqLineState line) {
    if (valid_cpu(cpu, __func__)) timer_set(TIME_NOW, pack_line_change(cpu, line), change_reset_line);
}

void cpunum_set_halt_line(int cpu, IrqLineState line) {
    if (valid_cpu(cpu, __func__)) timer_set(TIME_NOW, pack_line_change(cpu, line), change_halt_line);
}

void cpu_spinuntil_trigger(int trigger) { wait_for_trigger(__func__, trigger, true); }
void cpu_yielduntil_trigger(int trigger) { wait_for_trigger(__func__, trigger, false); }
void cpu_spinuntil_int() { wait_for_trigger(__func__, trigger_interrupt + executingcpu, true); }
void cpu_yielduntil_int() { wait_for_trigger(__func__, trigger_interrupt + executingcpu, false); }
void cpu_spin() { cpu_spinuntil_trigger(trigger_slice); }
void cpu_yield() { cpu_yielduntil_trigger(trigger_slice); }

void cpu_spinuntil_time(double duration) {
    const int trigger = trigger_spin_time + state.spin_triggers++;
    cpu_spinuntil_trigger(trigger);
    cpu_triggertime(duration, trigger);
}

void cpu_yielduntil_time(double duration) {
    const int trigger = trigger_yield_time + state.yield_triggers++;
    cpu_yielduntil_trigger(trigger);
    cpu_triggertime(duration, trigger);
}

void cpu_trigger(int trigger) {
    end_slice_early();
    // Most triggers, as that of each of the frame's slices, find no CPU waiting.
    if (!state.waiting_for_trigger) return;
    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        CpuExecState& exec = state.cpus[cpu];
        // A trigger is meant to reach only a CPU whose reasons in force are set. One that began to wait in this very
        // slice has only its next reasons set yet, and would miss a trigger that comes later in the same slice and wait
        // for the next one; it is reached here too.
        if (exec.trigger != trigger || !(exec.suspend.reasons | exec.next_suspend.reasons)) continue;
        exec.next_suspend.reasons &= ~SUSPEND_REASON_TRIGGER;
        exec.trigger = 0;
        state.waiting_for_trigger &= ~(1u << cpu);
        state.suspensions_changed = true;
    }
}

void cpu_triggertime(double duration, int trigger) { timer_set(duration, trigger, cpu_trigger); }
void cpu_triggerint(int cpu) { cpu_trigger(trigger_interrupt + cpu); }

double cpunum_get_clockscale(int cpu) { return valid_cpu(cpu, __func__) ? state.cpus[cpu].clock_scale : 1; }

void cpunum_set_clockscale(int cpu, double scale) {
    if (!valid_cpu(cpu, __func__)) return;
    state.cpus[cpu].clock_scale = scale;
    sec_to_cycles[cpu] = scale * slot_of(cpu).clock_hz;
    cycles_to_sec[cpu] = time_in_hz(sec_to_cycles[cpu]);
}

void cpu_boost_interleave(double slice, double duration) {
    slice = std::max(slice, minimum_boost_slice());
    timer_adjust(state.boost_timer, slice, 0, slice);
    timer_adjust(state.boost_end_timer, duration);
}

int cycles_currently_ran() { return have_executing_cpu(__func__) ? cycles_into_slice(executingcpu) : 0; }
int cycles_left_to_run() { return have_executing_cpu(__func__) ? *state.cpus[executingcpu].icount : 0; }

void activecpu_eat_cycles(int cycles) { activecpu_adjust_icount(-std::min(cycles, activecpu_get_icount())); }

void activecpu_abort_timeslice() {
    if (!have_executing_cpu(__func__)) return;
    int& icount = *state.cpus[executingcpu].icount;
    const int stolen = icount + 1;
    state.cycles_stolen += stolen;
    state.cycles_running -= stolen;
    icount = -1;
}

bool activecpu_reached(double time) {
    return have_executing_cpu(__func__) && cycles_into_slice(executingcpu) >= cycles_until(executingcpu, time);
}

u64 activecpu_gettotalcycles64() {
    return have_executing_cpu("cpu_gettotalcycles") ? cpunum_gettotalcycles64(executingcpu) : 0;
}

u64 cpunum_gettotalcycles64(int cpu) {
    return valid_cpu(cpu, "cpu_gettotalcycles") ? state.cpus[cpu].total_cycles + cycles_into_slice(cpu) : 0;
}

double cpunum_get_localtime(int cpu) {
    return valid_cpu(cpu, __func__) ? state.cpus[cpu].local_time + cycles_into_slice(cpu) * cycles_to_sec[cpu] : 0;
}
