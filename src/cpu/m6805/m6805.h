// The Motorola 6805, as machines see it. It has 2K of addresses unless its reset parameter gives more, and takes
// every line for its IRQ.
#pragma once

#include "core/cpu_interface.h"

enum M6805Register { M6805_PC = 1, M6805_S, M6805_CC, M6805_A, M6805_X, M6805_IRQ_STATE };

constexpr int M6805_IRQ_LINE = 0;

/// The reset parameter of a board that decodes more of the address, such as 0xFFFF for 64K; the vectors are then at
/// its top. Give the slot's address bits to match.
struct M6805Config {
    u32 address_mask = 0x7FF;
};

extern const CpuCoreInterface m6805_interface;
extern int m6805_ICount;
