// The Motorola 6809, as machines see it.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum M6809Register {
    M6809_PC = 1, M6809_S, M6809_CC, M6809_A, M6809_B, M6809_U, M6809_X, M6809_Y, M6809_DP,
    M6809_NMI_STATE, M6809_IRQ_STATE, M6809_FIRQ_STATE,
};
// clang-format on

constexpr int M6809_IRQ_LINE = 0;
constexpr int M6809_FIRQ_LINE = 1;

extern const CpuCoreInterface m6809_interface;

/// The HD6309 counts here too.
extern int m6809_ICount;

/// Drives a line of the active 6809 or HD6309. An interrupt is entered at once.
void m6809_set_irq_line(int line, bool asserted);
