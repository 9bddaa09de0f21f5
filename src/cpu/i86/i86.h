// The Intel 8086, 8088 and 80186, as machines see them.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum I86Register {
    I86_IP = 1, I86_AX, I86_CX, I86_DX, I86_BX, I86_SP, I86_BP, I86_SI, I86_DI,
    I86_FLAGS, I86_ES, I86_CS, I86_SS, I86_DS,
    I86_VECTOR, I86_PENDING, I86_NMI_STATE, I86_IRQ_STATE,
};
// clang-format on

extern const CpuCoreInterface i86_interface, i88_interface, i186_interface;

/// The counter of the whole family, the 80286 and the V series included.
extern int i86_ICount;

/// Drives a line of the active CPU. Between slices an Intel chip enters the interrupt at once; a request that comes in
/// the middle of an instruction waits for its end.
void i86_set_irq_line(int line, bool asserted);

/// Until the next reset, the active CPU asks `acknowledge` for its vectors: the 80186 has its controller on the chip.
void i86_set_irq_callback(int (*acknowledge)(int line));
