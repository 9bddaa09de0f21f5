// The Zilog Z80, as machines see it.
#pragma once

#include "core/cpu_interface.h"
#include "cpu/z80/daisy_chain.h"

#include <array>

// clang-format off
enum Z80Register {
    Z80_PC = 1, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY,
    Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2,
    Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, Z80_HALT,
    Z80_NMI_STATE, Z80_IRQ_STATE,
    Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3, ///< the states of the devices on the daisy chain
};
// clang-format on

/// Each table has a byte for every opcode. A prefix costs nothing in its own table: the next one counts it in.
enum Z80CycleTable {
    Z80_TABLE_OP,
    Z80_TABLE_CB,
    Z80_TABLE_ED,
    Z80_TABLE_XY,   ///< after DD or FD
    Z80_TABLE_XYCB, ///< after DD CB or FD CB
    Z80_TABLE_EX,   ///< what a taken branch, a repeat or an interrupt's latency adds
    Z80_TABLE_COUNT
};

extern const CpuCoreInterface z80_interface;
extern int z80_ICount;

/// Drives a line of the active Z80. An interrupt is entered at once, even in the middle of an instruction.
void z80_set_irq_line(int line, bool asserted);

/// Empty for `Z80_TABLE_EX`, which cannot be read back.
std::span<const u8> z80_get_cycle_table(int which);

/// Serves every Z80 for the rest of the run, and is not copied.
void z80_set_cycle_table(int which, std::span<const u8> table);

/// For a machine that holds the Z80 a cycle at each opcode fetch: every unprefixed and DD or FD opcode takes one more
/// cycle, the others, whose second fetch is held too, two more. Made from the tables in force into `tables`, which
/// must live for the rest of the run, and installed.
using Z80CycleTables = std::array<std::array<u8, 256>, Z80_TABLE_EX>;
void z80_add_fetch_wait_states(Z80CycleTables& tables);
