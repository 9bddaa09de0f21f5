// The NEC V20, V30 and V33, as machines see them. Their 8080 mode is not emulated.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum NecRegister {
    NEC_IP = 1, NEC_AW, NEC_CW, NEC_DW, NEC_BW, NEC_SP, NEC_BP, NEC_IX, NEC_IY,
    NEC_FLAGS, NEC_ES, NEC_CS, NEC_SS, NEC_DS,
    NEC_VECTOR, NEC_PENDING, NEC_NMI_STATE, NEC_IRQ_STATE,
};
// clang-format on

extern const CpuCoreInterface v20_interface, v30_interface;

/// A V30 with other timing. It has no `CpuType` of its own.
extern const CpuCoreInterface v33_interface;
