// The Intel 8039 and 8048, as machines see them. The clock of the slot counts machine cycles, the program is in the
// memory map, and the pins are in the port map. Any line is INT.
#pragma once

#include "core/cpu_interface.h"

enum I8039Register {
    I8039_PC = 1,
    I8039_SP, ///< in bytes
    I8039_PSW,
    I8039_A,
    I8039_IRQ_STATE,
    I8039_TC,
    I8039_P1_LATCH,
    I8039_P2_LATCH,
    I8039_R0, ///< of the selected bank, and so on to R7
    I8039_R7 = I8039_R0 + 7,
};

/// Ports 0x00 to 0xFF are the external data memory.
enum I8039Port : Offset {
    I8039_P1 = 0x101,
    I8039_P2 = 0x102,
    I8039_P4 = 0x104,
    I8039_P5,
    I8039_P6,
    I8039_P7,
    I8039_T0 = 0x110, ///< anything but 0 is high
    I8039_T1 = 0x111,
    I8039_BUS = 0x120,
};

extern const CpuCoreInterface i8039_interface, i8048_interface;
extern int i8039_ICount;
