// The General Instrument CP1600, as machines see it. Its word n is at byte address 2n of the memory maps.
#pragma once

#include "core/cpu_interface.h"

enum Cp1600Register { CP1600_R0 = 1, CP1600_R1, CP1600_R2, CP1600_R3, CP1600_R4, CP1600_R5, CP1600_R6, CP1600_R7 };

// The vector of a line is the address that it leads to.
constexpr int CP1600_INT_INTRM = 1; ///< maskable
constexpr int CP1600_INT_INTR = 2;  ///< not maskable
constexpr int CP1600_RESET = 3;     ///< the machine stores its vector when it starts; the core pulses it at reset

extern const CpuCoreInterface cp1600_interface;
extern int cp1600_icount;
