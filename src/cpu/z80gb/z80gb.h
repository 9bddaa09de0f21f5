// The Game Boy's processor, as machines see it. Its interrupt registers and its timer are in cpu/z80gb/io.h.
// The reset parameter points to the `u16` that AF starts with, by which programs tell the models apart.
#pragma once

#include "core/cpu_interface.h"
#include "cpu/z80/registers.h"

enum Z80GBRegister { Z80GB_PC = 1, Z80GB_SP, Z80GB_AF, Z80GB_BC, Z80GB_DE, Z80GB_HL };

/// The lines are the bits of IF and IE, in the order of their priority.
enum Z80GBInterrupt {
    Z80GB_IRQ_VBLANK,
    Z80GB_IRQ_LCD,
    Z80GB_IRQ_TIMER,
    Z80GB_IRQ_SERIAL,
    Z80GB_IRQ_JOYPAD,
    Z80GB_IRQ_COUNT
};

struct Z80GBContext : z80::MainRegisters {
    bool ime = false;       ///< the interrupt master enable
    bool halted = false;    ///< PC rests on a HALT
    bool irq_state = false; ///< as last given for any line
};

extern const CpuCoreInterface z80gb_interface;
extern int z80gb_ICount;

/// Spends at least `cycles`, in whole machine cycles.
void z80gb_burn(int cycles);
void z80gb_clear_pending_interrupts();
/// There is no such line.
inline void z80gb_set_nmi_line(bool) {}
