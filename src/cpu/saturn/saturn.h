// Hewlett-Packard's Saturn, as machines see it. Each address holds a nibble, in the low half of a byte. Asserting any
// line causes one interrupt, which cannot be masked.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum SaturnRegister {
    SATURN_A = 1, SATURN_B, SATURN_C, SATURN_D, SATURN_R0, SATURN_R1, SATURN_R2, SATURN_R3, SATURN_R4, ///< only as text
    SATURN_RSTK0, SATURN_RSTK1, SATURN_RSTK2, SATURN_RSTK3, SATURN_RSTK4, SATURN_RSTK5, SATURN_RSTK6, SATURN_RSTK7,
    SATURN_PC, SATURN_D0, SATURN_D1, SATURN_P, SATURN_IN, SATURN_OUT, SATURN_CARRY, SATURN_ST, SATURN_HST,
    SATURN_NMI_STATE = 28, SATURN_IRQ_STATE,
};
// clang-format on

/// The reset parameter. Any routine may be left out.
struct SaturnConfig {
    void (*out)(u16 value) = nullptr;
    u16 (*in)() = nullptr;
    // The commands to the memory controllers
    void (*reset)() = nullptr;
    void (*config)(u32 address) = nullptr;
    void (*unconfig)(u32 address) = nullptr;
    u32 (*id)() = nullptr;
    void (*crc)(u32 address, u8 nibble) = nullptr; ///< after each nibble of data that is read
};

// The older calls, which the table of processors does not need.
u32 saturn_get_pc();
void saturn_set_pc(u32 pc); ///< and goes on there
u32 saturn_get_sp();        ///< the depth of the return stack: pushes less pops
void saturn_set_sp(u32 depth);
/// A change to asserted enters the interrupt at once, without an acknowledgement and leaving a pending one pending.
void saturn_set_nmi_line(bool asserted);
void saturn_state_save(); ///< the state is not saved: these do nothing
void saturn_state_load();

extern const CpuCoreInterface saturn_interface;
extern int saturn_icount;
