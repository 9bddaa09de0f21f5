// The Zilog Z180, as machines see it: a Z80 with memory management, two DMA channels and a few more instructions.
#pragma once

#include "cpu/z80/z80.h"

/// The codes up to `Z80_NMI_STATE` are the Z80's.
enum Z180Register {
    Z180_INT0_STATE = 20,
    Z180_INT1_STATE,
    Z180_INT2_STATE,
    Z180_DC0, ///< the states of the devices on the daisy chain
    Z180_DC1,
    Z180_DC2,
    Z180_DC3,
    Z180_IO,            ///< the first of the 64 on-chip registers, unmasked and with no bus cycle
    Z180_IO_LINES = 91, ///< the pins; writing sets only the inputs
};

/// In the order of their priority.
enum Z180Interrupt : s8 {
    Z180_INT0,
    Z180_INT1,
    Z180_INT2,
    Z180_INT_TIMER0,
    Z180_INT_TIMER1,
    Z180_INT_DMA0,
    Z180_INT_DMA1,
    Z180_INT_CSIO,
    Z180_INT_ASCI0,
    Z180_INT_ASCI1,
    Z180_INT_COUNT
};

extern const CpuCoreInterface z180_interface;
extern int z180_icount;

// The active Z180's memory, by logical address.
u8 cpu_readmemz180(Offset address);
void cpu_writememz180(Offset address, u8 data);
void cpu_setOPbasez180(Offset address);

// Its on-chip registers, as through `Z180_IO`.
u8 z180_internal_r(Offset offset);
void z180_internal_w(Offset offset, u8 data);
