// The CSG 4510, a 65CE02 with a mapper onto 20 address bits, as machines see it.
#pragma once

#include "core/cpu_interface.h"

/// The mapping words come after the line states, and not after P as a documented list of the family's registers has
/// them, so that PC, S, P, A, X and Y keep the numbers that they have on every other 6502 of the family.
// clang-format off
enum M4510Register {
    M4510_PC = 1, M4510_S, M4510_P, M4510_A, M4510_X, M4510_Y, M4510_Z, M4510_B,
    M4510_EA, M4510_ZP, M4510_NMI_STATE, M4510_IRQ_STATE,
    M4510_MAP_LOW, M4510_MAP_HIGH, ///< as MAP last stored them; writing them changes no mapping
    M4510_BLOCK0, M4510_BLOCK1, M4510_BLOCK2, M4510_BLOCK3, ///< what is added to addresses in each 8 KB; read only
    M4510_BLOCK4, M4510_BLOCK5, M4510_BLOCK6, M4510_BLOCK7,
};
// clang-format on

constexpr int M4510_IRQ_LINE = 0;

extern const CpuCoreInterface m4510_interface;
extern int m4510_ICount;
