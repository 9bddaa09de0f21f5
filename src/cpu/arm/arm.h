// The ARM with 26-bit addresses, as machines see it.
#pragma once

#include "core/cpu_interface.h"

/// The user's registers, of which R15 holds PC, flags and mode; then those of the FIQ, IRQ and supervisor modes.
// clang-format off
enum ArmRegister {
    ARM_R0 = 1, ARM_R1, ARM_R2, ARM_R3, ARM_R4, ARM_R5, ARM_R6, ARM_R7,
    ARM_R8, ARM_R9, ARM_R10, ARM_R11, ARM_R12, ARM_R13, ARM_R14, ARM_R15,
    ARM_FR8, ARM_FR9, ARM_FR10, ARM_FR11, ARM_FR12, ARM_FR13, ARM_FR14,
    ARM_IR13, ARM_IR14, ARM_SR13, ARM_SR14,
};
// clang-format on

enum ArmLine { ARM_IRQ_LINE, ARM_FIQ_LINE };

extern const CpuCoreInterface arm_interface;
extern int arm_ICount;
