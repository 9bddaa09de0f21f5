// The MOS 6509, a 6502 with sixteen banks of 64 KB, as machines see it.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum M6509Register {
    M6509_PC = 1, M6509_S, M6509_P, M6509_A, M6509_X, M6509_Y,
    M6509_EA, M6509_ZP, M6509_NMI_STATE, M6509_IRQ_STATE, M6509_SO_STATE,
    M6509_PROGRAM_BANK, M6509_INDIRECT_BANK,
};
// clang-format on

constexpr int M6509_IRQ_LINE = 0;
constexpr int M6509_SET_OVERFLOW = 3; ///< sets V when it is released

extern const CpuCoreInterface m6509_interface;
extern int m6509_ICount;

// A machine maps these at addresses 0 and 1 of every bank.

/// The program bank, which serves all but what the indirect bank does.
u8 m6509_read_00000(Offset offset);
void m6509_write_00000(Offset offset, u8 data);

/// The indirect bank, which holds the data of LDA (zp),Y and STA (zp),Y.
u8 m6509_read_00001(Offset offset);
void m6509_write_00001(Offset offset, u8 data);
