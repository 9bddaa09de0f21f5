// The Motorola 6800 and its relatives, as machines see them: the 6803, the 6808, the HD63701 and the NSC8105.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum M6800Register {
    M6800_PC = 1, M6800_S, M6800_A, M6800_B, M6800_X, M6800_CC,
    M6800_NMI_STATE = 8, M6800_IRQ_STATE,
};
// clang-format on

constexpr int M6800_IRQ_LINE = 0;
constexpr int M6800_TIN_LINE = 1; ///< the timer's input capture

// The lines of the two on-chip ports are these I/O ports.
constexpr Offset M6803_PORT1 = 0x100;
constexpr Offset M6803_PORT2 = 0x101;

extern const CpuCoreInterface m6800_interface, m6803_interface, m6808_interface, hd63701_interface, nsc8105_interface;
extern int m6800_ICount;

/// Drives a line of the active processor of the family. An interrupt is entered at once.
void m6800_set_irq_line(int line, bool asserted);

// The on-chip ports and timer, for a machine to map at $0000-$001F.
u8 m6803_internal_registers_r(Offset offset);
void m6803_internal_registers_w(Offset offset, u8 data);
inline constexpr auto hd63701_internal_registers_r = m6803_internal_registers_r;
inline constexpr auto hd63701_internal_registers_w = m6803_internal_registers_w;

/// Makes the active HD63701 trap, as an undefined opcode does.
void hd63701_trap_pc();
