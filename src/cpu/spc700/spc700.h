// The Sony SPC700, as machines see it. It has no interrupt lines.
#pragma once

#include "core/cpu_interface.h"

enum Spc700Register {
    SPC700_PC = 1,
    SPC700_S, ///< reads as an address in page 1
    SPC700_P,
    SPC700_A,
    SPC700_X,
    SPC700_Y,
};

extern const CpuCoreInterface spc700_interface;
extern int spc700_ICount;

// Short cuts to the active CPU.
inline u32 spc700_get_pc() { return spc700_interface.get_reg(SPC700_PC); }
inline void spc700_set_pc(u32 pc) { spc700_interface.set_reg(SPC700_PC, pc); }
inline u32 spc700_get_sp() { return spc700_interface.get_reg(SPC700_S); }
inline void spc700_set_sp(u32 sp) { spc700_interface.set_reg(SPC700_S, sp); }
