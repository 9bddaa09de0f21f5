// Runs the CPUs in turn against the timers, and lets a machine hold, hurry and count them.
#pragma once

#include "core/cpu_type.h"

#include <string>

/// Starts the machine's CPUs.
bool cpu_init();
void cpu_exit();

/// Resets the machine and runs it, pass after pass, until the user ends the run.
void cpu_run();

// What `cpu_run` is made of.
void cpu_begin_pass();
void cpu_timeslice();
void cpu_end_pass();

/// Resets the machine after the running slice.
void machine_reset();

/// Ends the run in order after the running slice.
void machine_quit();

enum SuspendReason : u32 {
    SUSPEND_REASON_HALT = 0x01,
    SUSPEND_REASON_RESET = 0x02,
    SUSPEND_REASON_SPIN = 0x04, ///< the machine's own
    SUSPEND_REASON_TRIGGER = 0x08,
    SUSPEND_REASON_DISABLE = 0x10, ///< an audio CPU while sound is off
    SUSPEND_ANY_REASON = ~0u,
};

/// A CPU that eats cycles keeps its place in time; one that does not makes up for them when it resumes.
void cpunum_suspend(int cpu, u32 reasons, bool eat_cycles);
void cpunum_resume(int cpu, u32 reasons);
bool cpunum_is_suspended(int cpu, u32 reasons);

// These take effect at the end of the slice.
void cpunum_set_reset_line(int cpu, IrqLineState state);
void cpunum_set_halt_line(int cpu, IrqLineState state);

// The executing CPU waits. Spinning eats cycles, yielding does not.
void cpu_spinuntil_trigger(int trigger);
void cpu_yielduntil_trigger(int trigger);
void cpu_spinuntil_int();
void cpu_yielduntil_int();
void cpu_spinuntil_time(double duration);
void cpu_yielduntil_time(double duration);
void cpu_spin();  ///< until the next of the frame's slices
void cpu_yield(); ///< likewise

void cpu_trigger(int trigger);
void cpu_triggertime(double duration, int trigger);
void cpu_triggerint(int cpu);

double cpunum_get_clockscale(int cpu);
void cpunum_set_clockscale(int cpu, double scale);

/// For `duration`, no slice is longer than `slice`; 0 asks for the shortest that makes sense.
void cpu_boost_interleave(double slice, double duration);

// By CPU, with its clock scale.
inline double sec_to_cycles[MAX_CPU];
inline double cycles_to_sec[MAX_CPU];
inline double time_in_cycles(double cycles, int cpu) { return cycles * cycles_to_sec[cpu]; }

// Of the executing CPU, in this slice.
int cycles_currently_ran();
int cycles_left_to_run();
void activecpu_eat_cycles(int cycles);
void activecpu_abort_timeslice();
/// Whether it has run the cycles that a slice ending at `time` after the start of this one would have given it.
bool activecpu_reached(double time);

// Since the last reset.
u64 activecpu_gettotalcycles64();
u64 cpunum_gettotalcycles64(int cpu);
inline u32 activecpu_gettotalcycles() { return static_cast<u32>(activecpu_gettotalcycles64()); }
inline u32 cpunum_gettotalcycles(int cpu) { return static_cast<u32>(cpunum_gettotalcycles64(cpu)); }

/// How far the CPU has run beyond the start of the slice.
double cpunum_get_localtime(int cpu);

enum LoadSave { LOADSAVE_NONE, LOADSAVE_SAVE, LOADSAVE_LOAD };

// A state is saved or loaded between two slices.
/// A slot's file is meant to be named after the system alone ("SYSTEM-SLOT"). It is named after the machine's first
/// image here, as its battery is, or else after the system, so that a state saved with one game is not loaded with
/// another.
void cpu_loadsave_schedule(LoadSave kind, char slot);
void cpu_loadsave_schedule_file(LoadSave kind, std::string name);
void cpu_loadsave_reset();
