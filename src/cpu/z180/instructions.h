// The ED group of the Z180: the Z80's, with the instructions that the Z180 adds to it.
#pragma once

#include "cpu/z80/opcodes.h"

namespace z180 {

using namespace z80::addressing;
using z80::Registers;

inline void tst(Registers& cpu, u8 value) { cpu.f() = z80::flags_szp[cpu.a() & value] | z80::FLAG_H; }

/// Its flags are TST's, as the chip sets them: H set, N and C clear, where a rule that kept C and cleared H would set
/// TSTIO apart from TST, whose result it reports in the same way.
void tstio(auto& cpu) {
    const u8 mask = fetch_byte(cpu);
    cpu.f() = z80::flags_szp[cpu.in(cpu.c()) & mask] | z80::FLAG_H;
}

template <class Pair> void mlt(auto& cpu) { Pair::of(cpu) = High<Pair>::of(cpu) * Low<Pair>::of(cpu); }

/// Slices pass idly from now on, until an interrupt is entered. The chip's documented SLP sets the count to 0; here it
/// is only lowered to 0, so that cycles that the slice has already run past its end stay charged and the slice is not
/// reported shorter than it ran. After an EI with an interrupt waiting, the count is left alone: that interrupt is
/// entered right after the SLP and wakes the processor, so the rest of the slice runs its handler, where a count of 0
/// would pass it idly.
void slp(auto& cpu) {
    cpu.halt = z80::SLEEPING;
    if (!cpu.ei_delay()) cpu.icount = std::min(cpu.icount, 0);
}

/// OTIM and its relatives, which step through the ports as well as through memory.
struct BlockOutputToPorts {
    static bool round(auto& cpu, int direction) {
        --cpu.b();
        cpu.out(cpu.c(), cpu.read(cpu.hl));
        cpu.hl += direction;
        cpu.c() += direction;
        cpu.f() = z80::FLAG_N | flag_if(cpu.b() == 0, z80::FLAG_Z);
        return cpu.b() != 0;
    }
};

/// H, P/V and C after a round of INI, OUTI or a relative.
inline u8 port_block_flags(u8 b, u8 c, u8 value, int direction) {
    // Rows of bits, each read from the left: by the low two bits of C and of the byte, and by the digits of B.
    constexpr u8 block_io_parity_inc[] = {0b0010, 0b0101, 0b1011, 0b0110};
    constexpr u8 block_io_parity_dec[] = {0b0100, 0b1001, 0b0010, 0b0101};
    constexpr u16 block_io_parity_b[] = {0x34CB, 0x4B34, 0xCB34, 0xB4CB, 0x4B34, 0xB4CB, 0x34CB, 0x4B34,
                                         0xCB34, 0xB4CB, 0x34CB, 0x4B34, 0xB4CB, 0x4B34, 0xCB34, 0xB4CB};

    const u8 row = (direction > 0 ? block_io_parity_inc : block_io_parity_dec)[c & 3];
    const bool parity = bit(row, 3 - (value & 3)) ^ bit(block_io_parity_b[b >> 4], 15 - (b & 15)) ^ bit(c ^ value, 2);
    return flag_if(bit(c + value + direction, 8), z80::FLAG_H | z80::FLAG_C) | flag_if(parity, z80::FLAG_PV);
}

template <class Cpu, u8 opcode> constexpr z80::Instruction<Cpu> extended_instruction() {
    constexpr int row = opcode >> 3;
    if constexpr ((opcode & 0xC7) == 0x00) {
        return z80::in<ByteOperand<row, z80::Nothing>, Byte>;
    } else if constexpr ((opcode & 0xC7) == 0x01) {
        return z80::out<Byte, ByteOperand<row, z80::Nothing>>;
    } else if constexpr ((opcode & 0xC7) == 0x04) {
        return alu<tst, ByteOperand<row>>;
    } else if constexpr ((opcode & 0xCF) == 0x4C) {
        return mlt<PairOperand<row / 2>>;
    } else if constexpr (opcode == 0x64) {
        return alu<tst, Byte>;
    } else if constexpr (opcode == 0x74) {
        return tstio;
    } else if constexpr (opcode == 0x76) {
        return slp;
    } else if constexpr ((opcode & 0xE7) == 0x83) {
        return z80::block<BlockOutputToPorts, opcode, z80::OP_OTIR>;
    } else {
        return z80::extended_instruction<Cpu, opcode>();
    }
}

} // namespace z180
