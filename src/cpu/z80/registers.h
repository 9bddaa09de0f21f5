// The registers and flags of the Z80, which the Z180 has too. The Game Boy's processor has only the main set.
#pragma once

#include "base/bits.h"
#include "cpu/register_helpers.h"
#include "cpu/z80/daisy_chain.h"

namespace z80 {

struct MainRegisters {
    u16 pc = 0, sp = 0;
    u16 af = 0, bc = 0, de = 0, hl = 0;

    u8& a() { return high_half(af); }
    u8& f() { return low_half(af); }
    u8& b() { return high_half(bc); }
    u8& c() { return low_half(bc); }
};

constexpr u8 FLAG_C = 0x01;
constexpr u8 FLAG_N = 0x02;
constexpr u8 FLAG_PV = 0x04;
constexpr u8 FLAG_3 = 0x08;
constexpr u8 FLAG_H = 0x10;
constexpr u8 FLAG_5 = 0x20;
constexpr u8 FLAG_Z = 0x40;
constexpr u8 FLAG_S = 0x80;
/// The two undocumented flags, which mostly copy the same bits of a result.
constexpr u8 FLAGS_53 = FLAG_5 | FLAG_3;
constexpr u8 FLAGS_SZP = FLAG_S | FLAG_Z | FLAG_PV;

/// The values of `Registers::halt`. A halted processor's PC rests on the HALT; a sleeping Z180's is past the SLP.
enum HaltState : u8 { RUNNING, HALTED, SLEEPING };

/// Maskable interrupts are numbered by their source. The Z80 has only INT0.
constexpr s8 NO_INTERRUPT = -1;
constexpr s8 INT0 = 0;

/// The previous PC after an interrupt entry, which started no instruction.
constexpr u16 NO_INSTRUCTION = 0xFFFF;

struct Registers : MainRegisters {
    u16 ix = 0xFFFF, iy = 0xFFFF;
    u16 af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
    u16 prev_pc = 0;
    u16 ea = 0; ///< the operand address of an indexed bit instruction, which comes before its opcode
    u8 r = 0;   ///< counts as a whole byte, though only seven bits show
    u8 r2 = 0;  ///< bit 7 of R as last loaded
    u8 i = 0;
    u8 im = 0;
    u8 iff1 = 0, iff2 = 0;
    u8 halt = RUNNING;
    u8 nmi_state = 0;
    bool after_ei = false;               ///< the instruction after an enabling EI has yet to finish
    s8 delayed_interrupt = NO_INTERRUPT; ///< what will be entered when it has
    int extra_cycles = 0;                ///< owed for interrupt entries, and charged where a slice begins or ends
    DaisyChain daisy;

    u8 refresh() const { return (r & 0x7F) | (r2 & 0x80); }
    void set_refresh(u8 value) {
        r = value;
        r2 = value & 0x80;
    }
    /// While an interrupt waits for the instruction after EI, that instruction must not idle the slice away.
    bool ei_delay() const { return delayed_interrupt != NO_INTERRUPT; }
};

} // namespace z80
