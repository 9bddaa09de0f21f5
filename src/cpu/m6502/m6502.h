// The 6502 and its close relatives, as machines see them. The 6510's I/O port is a matter for the machine's own map.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
/// The first six are the same on the 6509, the 4510 and the HuC6280.
enum M6502Register {
    M6502_PC = 1, M6502_S, M6502_P, M6502_A, M6502_X, M6502_Y,
    M6502_EA, M6502_ZP, M6502_NMI_STATE, M6502_IRQ_STATE, M6502_SO_STATE,
    M6502_VARIANT, ///< read only
};
// clang-format on

constexpr int M6502_IRQ_LINE = 0;
constexpr int M6502_SET_OVERFLOW = 1; ///< sets V when it is released

extern const CpuCoreInterface m6502_interface, m65c02_interface, m65sc02_interface, n2a03_interface;
extern const CpuCoreInterface m6510_interface, m6510t_interface, m7501_interface, m8502_interface;
extern int m6502_ICount;

/// Resets the 6502 whose registers are loaded, and nothing else of the machine.
void m6502_reset(RecordRef parameter = {});
