// The processor of the APEXC, as machines see it. A cycle is the time of one word on the drum; word n is at byte
// address 4n of the memory maps, and the paper tape on port 0.
#pragma once

#include "core/cpu_interface.h"

enum ApexcRegister {
    APEXC_CR = 1,
    APEXC_A,
    APEXC_R,
    APEXC_ML,
    APEXC_WS,
    APEXC_STATE,   ///< 1 while it runs
    APEXC_ML_FULL, ///< the word of the drum that ML names; read only
};

extern const CpuCoreInterface apexc_interface;
extern int apexc_ICount;
