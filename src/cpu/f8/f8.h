// The Fairchild F8, as machines see it.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum F8Register {
    F8_PC0 = 1, F8_PC1, F8_DC0, F8_DC1, F8_W, F8_A, F8_IS,
    F8_J, F8_HU, F8_HL, F8_KU, F8_KL, F8_QU, F8_QL, ///< R9 to R15 of the scratchpad
    F8_R0,                                          ///< R1 to R8 follow
    F8_R16 = F8_R0 + 9,                             ///< R17 to R63 follow
    F8_R63 = F8_R16 + 47,
};
// clang-format on

/// Requests arrive on one line, and their vector is asked for on another. A machine gives it by clearing that line with
/// `cpu_set_irq_line_and_vector`, or through its acknowledge callback.
constexpr int F8_INT_INTR = 1, F8_VECTOR_LINE = 0;

extern const CpuCoreInterface f8_interface;
extern int f8_icount;
