// The processor types, and the numbers by which their registers and lines are named from outside.
#pragma once

#include "base/types.h"

constexpr int MAX_CPU = 8;

// clang-format off
enum CpuType : u8 {
    CPU_DUMMY,
    CPU_Z80, CPU_Z180, CPU_8080,
    CPU_M6502, CPU_M65C02, CPU_M65SC02, CPU_M6509, CPU_M6510, CPU_M6510T, CPU_M7501, CPU_M8502, CPU_N2A03, CPU_M4510,
    CPU_H6280,
    CPU_I86, CPU_I88, CPU_I186, CPU_I286, CPU_V20, CPU_V30,
    CPU_I8039, CPU_I8048,
    CPU_M6800, CPU_M6803, CPU_M6808, CPU_HD63701, CPU_NSC8105, CPU_M6805, CPU_HD6309, CPU_M6809,
    CPU_M68000, CPU_M68010, CPU_M68EC020, CPU_M68020,
    CPU_S2650,
    CPU_TI990_10, CPU_TMS9900, CPU_TMS9980A, CPU_TMS9995,
    CPU_MIPS, CPU_JAGUAR_GPU, CPU_JAGUAR_DSP, CPU_ARM, CPU_SH2,
    CPU_G65816, CPU_SPC700,
    CPU_APEXC, CPU_CDP1802, CPU_CP1600, CPU_F8, CPU_PDP1, CPU_SATURN, CPU_SC61860,
    CPU_Z80GB,
    CPU_COUNT
};
// clang-format on
static_assert(CPU_M68000 == 31 && CPU_MIPS == 40 && CPU_COUNT == 55);

/// The register codes that every core knows. Its own run from 1 to 127.
enum CpuRegisterCode : int {
    REG_PREVIOUSPC = -1, ///< where the instruction last started stands
    REG_PC = -2,
    REG_SP = -3,
    REG_SP_CONTENTS = -4, ///< the top of the stack; one less for each entry below it
};

enum IrqLineState : u8 {
    CLEAR_LINE,
    ASSERT_LINE,
    HOLD_LINE,  ///< asserted until the CPU takes the interrupt
    PULSE_LINE, ///< asserted and cleared at once
};

constexpr IrqLineState line_state(bool asserted) { return asserted ? ASSERT_LINE : CLEAR_LINE; }

constexpr int IRQ_LINE_NMI = 127;
