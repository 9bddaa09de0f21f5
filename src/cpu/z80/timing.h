// How the Z80 and the Z180 count cycles: six tables that a machine may replace, and the short cuts through idle loops.
#pragma once

#include "base/tables.h"
#include "cpu/opcode_map.h"
#include "cpu/z80/bit_group.h"
#include "cpu/z80/operands.h"
#include "cpu/z80/z80.h"

#include <algorithm>

namespace z80 {

using CycleTable = OpcodeMap<u8>;

struct CycleTables {
    std::array<const u8*, Z80_TABLE_COUNT> tables;

    std::span<const u8> get(int which) const {
        if (which < 0 || which >= Z80_TABLE_EX) return {};
        return {tables[which], sizeof(CycleTable)};
    }
    void set(int which, std::span<const u8> table) {
        if (which >= 0 && which < Z80_TABLE_COUNT && table.size() >= sizeof(CycleTable)) tables[which] = table.data();
    }
};

/// The cycles of a CB group, or of an indexed one: they depend only on where the operand is and whether it is written.
constexpr CycleTable bit_group_cycles(u8 test_register, u8 change_register, u8 test_memory, u8 change_memory) {
    return tabulate<u8, 256>([=](u8 opcode) {
        const BitOpcode instruction{opcode};
        if (instruction.kind() == BitOpcode::TEST) return instruction.names_memory() ? test_memory : test_register;
        return instruction.names_memory() ? change_memory : change_register;
    });
}

/// The opcodes that the core looks for, or whose cycles it borrows.
enum Opcode : u8 {
    OP_NOP = 0x00,
    OP_DJNZ = 0x10,
    OP_JR = 0x18,
    OP_JR_NZ = 0x20,
    OP_LD_SP = 0x31,
    OP_LD_A_B = 0x78,
    OP_OR_B = 0xB0,
    OP_OTIR = 0xB3,
    OP_RET_NZ = 0xC0,
    OP_JP_NZ = 0xC2,
    OP_JP = 0xC3,
    OP_CALL_NZ = 0xC4,
    OP_RST_00 = 0xC7,
    OP_CALL = 0xCD,
    OP_PREFIX_IX = 0xDD,
    OP_PREFIX_ED = 0xED,
    OP_EI = 0xFB,
    OP_PREFIX_IY = 0xFD,
    OP_RST_38 = 0xFF,
};

int cost(auto& cpu, u8 opcode) { return cpu.cycles.tables[Z80_TABLE_OP][opcode]; }

/// What a taken branch, a repeat or an interrupt's latency adds.
int extra_cost(auto& cpu, u8 opcode) { return cpu.cycles.tables[Z80_TABLE_EX][opcode]; }

/// Fetches an opcode, refreshes, and pays for the instruction in advance.
u8 fetch_opcode(auto& cpu, Z80CycleTable table) {
    const u8 opcode = cpu.opcode_at(cpu.pc);
    ++cpu.pc;
    cpu.r += table == Z80_TABLE_XY ? 2 : 1; // an index instruction refreshes once more than it has opcodes
    cpu.icount -= cpu.cycles.tables[table][opcode];
    return opcode;
}

/// Spends at least `cycles` on the NOPs that a halted processor runs.
void burn(auto& cpu, int cycles) {
    if (cycles <= 0) return;
    const int nops = (cycles - 1) / cpu.traits.nop_cycles + 1;
    cpu.r += nops;
    cpu.icount -= nops * cpu.traits.nop_cycles;
}

/// Spends at most `cycles` on whole passes of a loop.
void burn_loop(auto& cpu, int cycles, int opcodes, int pass_cycles) {
    if (cycles <= 0) return;
    const int passes = cycles / pass_cycles;
    cpu.r += passes * opcodes;
    cpu.icount -= passes * pass_cycles;
}

/// For a jump that has gone `distance` bytes back from its own opcode: a loop that only an interrupt can end is not
/// run pass by pass.
[[gnu::noinline]] void skip_idle_loop(auto& cpu, Opcode jump, u16 distance) {
    if (cpu.ei_delay()) return;
    if (distance == 0) {
        burn_loop(cpu, cpu.icount, 1, cost(cpu, jump));
        return;
    }
    const u8 first = cpu.opcode_at(cpu.pc);
    if (distance == 1 && (first == OP_NOP || first == OP_EI)) {
        burn_loop(cpu, cpu.icount - cost(cpu, OP_NOP), 2, cost(cpu, OP_NOP) + cost(cpu, jump));
    } else if (distance == 3 && first == OP_LD_SP) {
        burn_loop(cpu, cpu.icount - cost(cpu, OP_LD_SP), 2, cost(cpu, OP_LD_SP) + cost(cpu, jump));
    }
}

/// For a DJNZ that has jumped to itself: the passes that begin before the slice ends are counted down at once, but
/// for the last, which falls through.
[[gnu::noinline]] void skip_djnz_loop(auto& cpu) {
    if (!cpu.traits.repeats_in_place || cpu.ei_delay() || !cpu.window().holds(cpu.pc, 2)) return;
    const int pass_cycles = cost(cpu, OP_DJNZ) + extra_cost(cpu, OP_DJNZ);
    const int passes = std::min((cpu.icount + pass_cycles - 1) / pass_cycles, cpu.b() - 1);
    if (passes <= 0) return;
    cpu.r += passes;
    cpu.icount -= passes * pass_cycles;
    cpu.b() -= passes;
}

/// For a pair that has just been decremented and is followed by a load of one half into A: if the rest is OR with the
/// other half and a jump back while not zero, the delay loop is counted down at once.
[[gnu::noinline]] void skip_delay_loop(auto& cpu, u16& counter, u8 load_half) {
    if (counter < 2 || cpu.pc > 0xFFFB) return;
    const u8 or_other_half = OP_OR_B | ((load_half & 7) ^ 1);
    if (cpu.opcode_at(cpu.pc + 1) != or_other_half) return;

    const u8 jump = cpu.opcode_at(cpu.pc + 2);
    if (jump == OP_JR_NZ) {
        if (static_cast<s8>(cpu.opcode_at(cpu.pc + 3)) != -5) return;
    } else if (jump != OP_JP_NZ || make_word(cpu.argument_at(cpu.pc + 4), cpu.argument_at(cpu.pc + 3)) + 1 != cpu.pc) {
        return;
    }

    const int pass_cycles = cost(cpu, load_half) + cost(cpu, or_other_half) + cost(cpu, jump) + extra_cost(cpu, jump);
    const int passes = std::clamp<int>((cpu.icount - 1) / pass_cycles, 0, counter);
    burn_loop(cpu, passes * pass_cycles, 4, pass_cycles);
    counter -= passes;
}

} // namespace z80
