// Hitachi's SH-2, as machines see it. Lines 0 to 15 are the external interrupt levels.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum Sh2Register {
    SH2_PC = 1, SH2_SR, SH2_PR, SH2_GBR, SH2_VBR, SH2_MACH, SH2_MACL,
    SH2_R0, SH2_R1, SH2_R2, SH2_R3, SH2_R4, SH2_R5, SH2_R6, SH2_R7,
    SH2_R8, SH2_R9, SH2_R10, SH2_R11, SH2_R12, SH2_R13, SH2_R14, SH2_R15,
    SH2_EA,
};
// clang-format on

/// The reset parameter. Without one a processor is a master.
struct Sh2Config {
    bool slave = false;
};

extern const CpuCoreInterface sh2_interface;
extern int sh2_icount;

// The active CPU's on-chip registers, as the 128 longs from 0xFFFFFE00.
u32 sh2_internal_r(Offset word, u32 mem_mask = 0);
void sh2_internal_w(Offset word, u32 data, u32 mem_mask);

/// Drives the capture input of the free-running timer.
void sh2_set_frt_input(int cpu, IrqLineState state);
