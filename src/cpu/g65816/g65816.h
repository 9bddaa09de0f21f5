// The 65C816, as machines see it.
#pragma once

#include "core/cpu_interface.h"

enum G65816Register {
    G65816_PC = 1, ///< within the program bank, like REG_PC
    G65816_S,
    G65816_P,
    G65816_A, ///< all 16 bits, whatever its width
    G65816_X,
    G65816_Y,
    G65816_PB,
    G65816_DB,
    G65816_D,
    G65816_E,
    G65816_NMI_STATE,
    G65816_IRQ_STATE,
};

/// Asserting IRQ latches one interrupt, which is taken once however long the line is held. NMI is this line and not
/// IRQ_LINE_NMI. SO sets V; the rest do nothing.
enum G65816Line {
    G65816_LINE_IRQ = 1,
    G65816_LINE_NMI,
    G65816_LINE_ABORT,
    G65816_LINE_SO,
    G65816_LINE_RDY,
    G65816_LINE_RESET,
};

extern const CpuCoreInterface g65816_interface;
extern int g65816_ICount;

// Short cuts to the active CPU.
inline u32 g65816_get_pc() { return g65816_interface.get_reg(G65816_PC); }
inline void g65816_set_pc(u32 pc) { g65816_interface.set_reg(G65816_PC, pc); }
inline u32 g65816_get_sp() { return g65816_interface.get_reg(G65816_S); }
inline void g65816_set_sp(u32 sp) { g65816_interface.set_reg(G65816_S, sp); }
inline void g65816_set_nmi_line(bool asserted) { g65816_interface.set_irq_line(G65816_LINE_NMI, asserted); }
