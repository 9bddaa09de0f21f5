// The PlayStation's MIPS processor, as machines see it. Lines 0 to 5 are the hardware interrupts of the cause register.
#pragma once

#include "core/cpu_interface.h"

/// Each file of 32 registers has the code of its first. The last six GTE control registers stand apart.
enum MipsRegister {
    MIPS_PC = 1,
    MIPS_DELAYV,
    MIPS_DELAYR,
    MIPS_HI,
    MIPS_LO,
    MIPS_R0,
    MIPS_CP0R0 = MIPS_R0 + 32,
    MIPS_CP2DR0 = MIPS_CP0R0 + 32,
    MIPS_CP2CR0 = MIPS_CP2DR0 + 32,
    MIPS_CP2CR25 = MIPS_CP2CR0 + 25,
    MIPS_CP2CR26 = 136,
    MIPS_CP2CR31 = MIPS_CP2CR26 + 5,

    MIPS_GP = MIPS_R0 + 28,
    MIPS_SP,
    MIPS_FP,
    MIPS_RA,
    MIPS_BADVADDR = MIPS_CP0R0 + 8,
    MIPS_SR = MIPS_CP0R0 + 12,
    MIPS_CAUSE,
    MIPS_EPC,
};

extern const CpuCoreInterface mips_interface;
extern int mips_ICount;

/// Where a debugger would break in.
inline void mips_stop() {}
