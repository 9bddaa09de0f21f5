// What the parts of the scheduler call in each other.
#pragma once

#include "base/log.h"
#include "core/cpu.h"
#include "core/record_ref.h"

// These log on behalf of `caller` when they answer false.

inline bool have_active_cpu(const char* caller) {
    if (activecpu < 0) logerror("%s() called with no active cpu!\n", caller);
    return activecpu >= 0;
}

inline bool have_executing_cpu(const char* caller) {
    if (executingcpu < 0) logerror("%s() called with no executing cpu!\n", caller);
    return executingcpu >= 0;
}

inline bool valid_cpu(int cpu, const char* caller) {
    const bool valid = cpu >= 0 && cpu < totalcpu;
    if (!valid) logerror("%s() called for invalid cpu num!\n", caller);
    return valid;
}

// cpu.cpp

/// Checks the table of types and forgets all CPUs.
void cpuintrf_init();
bool cpuintrf_init_cpu(int cpu, CpuType type);
void cpuintrf_exit_cpu(int cpu);
/// Makes a CPU the executing one, with its memory and registers in place, for the caller to run its core's `execute`
/// and then set `activecpu` and `executingcpu` to -1. Thousands of times a frame where CPUs take turns.
void cpunum_take_turn(int cpu);
void cpunum_reset(int cpu, RecordRef parameter);
/// Calls `routine` with a CPU active, as a `CpuScope` around it would: the frame's interrupt routines, up to a few
/// hundred a frame, in one call.
void cpunum_call(int cpu, void (*routine)());

// scheduler.cpp

/// Runs a CPU for about `cycles`, adds what it ran to its total and returns that. Its local time is the caller's.
int cpu_run_cycles(int cpu, int cycles);

/// Tells the run whether a save or load waits, so that between two slices it need only test a flag of its own.
void cpu_loadsave_waiting(bool waiting);

// interrupts.cpp

void cpuint_init();
void cpuint_reset_cpu(int cpu);

// frame_timing.cpp

void frame_timing_register_state();
void frame_timing_begin_pass();

/// When the machine and its CPUs have been reset.
void frame_timing_first_frame();

// state_file.cpp

/// Carries out the pending save or load, if there is one.
void cpu_loadsave_update();
