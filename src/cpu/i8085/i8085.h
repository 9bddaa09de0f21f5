// The Intel 8080 and 8085A, as machines see them.
//
// The vector of INTR is an opcode, usually a restart, or else 0xCD or 0xC3 in bits 16 to 23 above the address to call
// or to jump to. Every numbered line of the 8080 is INTR. IRQ_LINE_NMI is TRAP on both.
#pragma once

#include "core/cpu_interface.h"

enum I8085Register {
    I8085_PC = 1,
    I8085_SP,
    I8085_AF,
    I8085_BC,
    I8085_DE,
    I8085_HL,
    I8085_HALT,
    I8085_IM,
    I8085_IREQ,
    I8085_ISRV,
    I8085_VECTOR,
    I8085_TRAP_STATE,
    I8085_INTR_STATE,
    I8085_RST55_STATE,
    I8085_RST65_STATE,
    I8085_RST75_STATE,
};

enum I8085Line { I8085_INTR_LINE, I8085_RST55_LINE, I8085_RST65_LINE, I8085_RST75_LINE, I8085_LINE_COUNT };

extern const CpuCoreInterface i8080_interface;
/// No type selects it: it can stand in the 8080's place in `cpuintrf`.
extern const CpuCoreInterface i8085_interface;
extern int i8085_ICount;

// The serial pins of the active 8085A. A reset forgets the callback.
void i8085_set_SID(bool level);
void i8085_set_sod_callback(void (*changed)(bool level));

// Raise or drop a request of the active CPU, whether or not interrupts are enabled.
void i8085_set_TRAP(bool raised);
void i8085_set_RST75(bool raised); ///< stays latched
void i8085_set_RST65(bool raised);
void i8085_set_RST55(bool raised);
void i8085_set_INTR(bool raised);
