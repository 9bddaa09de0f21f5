// The Motorola 68000, 68010, 68EC020 and 68020, as machines see them.
//
// The 68000 and 68010 run on the dedicated core; the other two on the generic one, which can play all four.
// An interrupt line's number is its level, and IRQ_LINE_NMI is level 7. There is one request, not seven: asserting a
// line replaces it, and clearing any line withdraws it.
#pragma once

#include "core/cpu_interface.h"

/// The 68000 and 68010 lack SP, MSP and CACR to PREF_DATA; their `REG_SP` is the supervisor's stack pointer.
// clang-format off
enum M68kRegister {
    M68K_PC = 1, M68K_SP, M68K_ISP, M68K_USP, M68K_MSP, M68K_SR,
    M68K_VBR, M68K_SFC, M68K_DFC, M68K_CACR, M68K_CAAR, M68K_PREF_ADDR, M68K_PREF_DATA,
    M68K_D0, M68K_D1, M68K_D2, M68K_D3, M68K_D4, M68K_D5, M68K_D6, M68K_D7,
    M68K_A0, M68K_A1, M68K_A2, M68K_A3, M68K_A4, M68K_A5, M68K_A6, M68K_A7,
};
// clang-format on

/// The supervisor bit of `M68K_SR`, which is up to date even in the middle of an instruction.
constexpr u16 M68K_SR_SUPERVISOR = 0x2000;

// Besides a vector number, what a machine may answer when an interrupt is acknowledged.
constexpr int M68K_INT_ACK_AUTOVECTOR = -1;
constexpr int M68K_INT_ACK_SPURIOUS = -2; ///< the 68000 and 68010 take the autovector

/// The optional reset parameter of a 68000: how it reads operands that are relative to the program counter.
struct M68000ProgramReaders {
    u8 (*read_byte)(Offset address) = nullptr;
    u16 (*read_word)(Offset address) = nullptr;
    u32 (*read_long)(Offset address) = nullptr;
};

extern const CpuCoreInterface m68000_interface, m68010_interface, m68ec020_interface, m68020_interface;
extern int m68k_ICount;

/// What the RESET instruction of a CPU calls for the rest of the run; null for nothing.
void cpu_set_m68k_reset(int cpu, void (*routine)());

// The calls below act on the active CPU, which must be a 68EC020 or a 68020.

enum class M68kCpuType : u8 { m68000 = 1, m68010, m68ec020, m68020 };

/// Changes the instruction set, the timing and the stack frames, but no register.
void m68k_set_cpu_type(M68kCpuType type);

/// From the next slice on, nothing runs until a reset.
void m68k_pulse_halt();

int m68k_cycles_run();
int m68k_cycles_remaining();
void m68k_modify_timeslice(int delta);
void m68k_end_timeslice();
