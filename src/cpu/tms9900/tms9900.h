// Texas Instruments' 9900 family, as machines see it. The NMI line is LOAD. The vector of line 0 is the interrupt
// level, or on the TMS9980A the interrupt code; it is asked for when the line rises.
//
// The CRU is the port space: a write handler's offset counts bits, a read handler's groups of eight.
#pragma once

#include "core/cpu_interface.h"

enum Tms9900Register { TMS9900_PC = 1, TMS9900_WP, TMS9900_ST, TMS9900_IR };

/// The reset parameter of the TMS9900 and the TMS9980A.
struct Tms9900ResetParam {
    void (*idle_callback)(bool idle) = nullptr;
};

extern const CpuCoreInterface tms9900_interface, tms9980a_interface, tms9995_interface, ti990_10_interface;

/// Memory handlers charge wait states by subtracting from these.
extern int tms9900_ICount, tms9980a_ICount, tms9995_ICount, ti990_10_ICount;

// The TMS9995

enum Tms9995Line { TMS9995_INT1, TMS9995_INT4 };

/// Without one there are wait states and on-chip memory.
struct Tms9995ResetParam {
    bool auto_wait_state = false;
    void (*idle_callback)(bool idle) = nullptr;
    bool no_onchip_memory = false; ///< neither RAM nor decrementer
};

// The on-chip RAM at 0xF000 and at 0xFFFC, for a memory map. The processor itself needs no map to reach it.
u8 tms9995_internal1_r(Offset offset);
void tms9995_internal1_w(Offset offset, u8 data);
u8 tms9995_internal2_r(Offset offset);
void tms9995_internal2_w(Offset offset, u8 data);

// The TI-990/10

struct Ti990_10ResetParam {
    void (*idle_callback)(bool idle) = nullptr;
    void (*rset_callback)() = nullptr;
    void (*lrex_callback)() = nullptr;
    void (*ckon_ckof_callback)(bool on) = nullptr;
    void (*error_interrupt_callback)(bool raised) = nullptr;
};

// The mapper and the error interrupt register, each 16 bits of the CRU.
u16 ti990_10_mapper_cru_r(Offset group, u16 mem_mask);
void ti990_10_mapper_cru_w(Offset cru_bit, u16 data, u16 mem_mask);
u16 ti990_10_eir_cru_r(Offset group, u16 mem_mask);
void ti990_10_eir_cru_w(Offset cru_bit, u16 data, u16 mem_mask);

/// The word `offset` bytes into the last kilobyte of the processor's own area.
u16 ti990_10_internal_r(Offset offset, u16 mem_mask);
