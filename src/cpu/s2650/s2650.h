// The Signetics 2650, as machines see it.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum S2650Register {
    S2650_PC = 1, S2650_PS, S2650_R0, S2650_R1, S2650_R2, S2650_R3,
    S2650_R1A, S2650_R2A, S2650_R3A, ///< the bank that is not selected
    S2650_HALT, S2650_IRQ_STATE, S2650_SI, S2650_FO,
};
// clang-format on

constexpr int S2650_IRQ_LINE = 0, S2650_SENSE_LINE = 1;

// The ports beyond the 256 that REDE and WRTE reach.
constexpr Offset S2650_CTRL_PORT = 0x100, S2650_DATA_PORT = 0x101;
constexpr Offset S2650_SENSE_PORT = 0x102; ///< bit 7 is a second way to drive the sense input

// The flag output and the sense input.
bool s2650_get_flag();
void s2650_set_flag(bool state);
bool s2650_get_sense();
void s2650_set_sense(bool state);

extern const CpuCoreInterface s2650_interface;
extern int s2650_ICount;
