// The instructions of the Z80 and the Z180, each a template over its operands.
//
// A member of the family is a struct that adds to its `Registers`:
//   live                                        its one instance
//   traits, icount, cycles                      what it is, its cycle counter and its `CycleTables`
//   read, write, in, out                        memory and ports
//   window, opcode_at, argument_at, jump        the instruction stream
//   waiting_interrupt, enter_handler            its maskable interrupts
//   run_extended, port_block_flags              its ED group
#pragma once

#include "cpu/z80/arithmetic.h"
#include "cpu/z80/interrupts.h"

#include <utility>

namespace z80 {

struct Traits {
    const char* name;
    int nop_cycles;
    /// Where the Z180 has its own rules for flags 5 and 3: in sums of words, in CP and in RRCA.
    bool z180_flags;
    /// Whether an instruction that repeats itself may run its further passes at once. Not where something else, such
    /// as DMA, is stepped between instructions.
    bool repeats_in_place = false;
};

/// Stands where an opcode names (HL) but cannot mean it: it reads as zero, and drops what is written to it.
struct Nothing {
    static Nothing of(auto&) { return {}; }
    operator u8() const { return 0; }
    void operator=(u8) const {}
};

// Arithmetic

template <class Operand> void cp(auto& cpu) {
    const u8 value = Operand::of(cpu);
    difference(cpu, cpu.a(), value, 0);
    if (!cpu.traits.z180_flags) cpu.f() = (cpu.f() & ~FLAGS_53) | (value & FLAGS_53);
}

template <auto operation, class Target, class Operand> void alu16(auto& cpu) {
    Target::of(cpu) = operation(cpu, Target::of(cpu), Operand::of(cpu));
    if (cpu.traits.z180_flags) cpu.f() &= ~FLAGS_53;
}

template <class Target, class Operand> void add16(auto& cpu) { alu16<add_words, Target, Operand>(cpu); }

/// DEC of a pair. With BC, DE or HL it is how most delay loops begin.
template <class Pair> void count_down(auto& cpu) {
    u16& counter = --Pair::of(cpu);
    constexpr int field = std::is_same_v<Pair, BC> ? 0 : std::is_same_v<Pair, DE> ? 1 : 2;
    if constexpr (std::is_same_v<Pair, PairOperand<field>>) {
        const u8 next = cpu.opcode_at(cpu.pc);
        if ((next & ~1) == OP_LD_A_B + 2 * field) skip_delay_loop(cpu, counter, next);
    }
}

template <Shift kind> void rotate_a(auto& cpu) {
    const Shifted result = shift(kind, cpu.a(), carry(cpu));
    const u8 shown = cpu.traits.z180_flags && kind == RRC ? cpu.a() : result.value;
    cpu.f() = (cpu.f() & FLAGS_SZP) | (shown & FLAGS_53) | flag_if(result.carry, FLAG_C);
    cpu.a() = result.value;
}

void scf(auto& cpu) { cpu.f() = (cpu.f() & FLAGS_SZP) | (cpu.a() & FLAGS_53) | FLAG_C; }

void ccf(auto& cpu) { cpu.f() = (cpu.f() & FLAGS_SZP) | (cpu.a() & FLAGS_53) | (carry(cpu) ? FLAG_H : FLAG_C); }

void rrd(auto& cpu) {
    const u8 digits = cpu.read(cpu.hl);
    cpu.write(cpu.hl, cpu.a() << 4 | digits >> 4);
    cpu.a() = (cpu.a() & 0xF0) | (digits & 0x0F);
    set_flags_but_carry(cpu, flags_szp[cpu.a()]);
}

void rld(auto& cpu) {
    const u8 digits = cpu.read(cpu.hl);
    cpu.write(cpu.hl, digits << 4 | (cpu.a() & 0x0F));
    cpu.a() = (cpu.a() & 0xF0) | digits >> 4;
    set_flags_but_carry(cpu, flags_szp[cpu.a()]);
}

// Bits

template <u8 opcode> void bit_instruction(auto& cpu) {
    constexpr BitOpcode instruction{opcode};
    auto&& operand = ByteOperand<opcode>::of(cpu);
    if constexpr (instruction.kind() == BitOpcode::TEST) {
        test_bit(cpu, instruction, operand);
    } else {
        operand = change_bits(cpu, instruction, operand);
    }
}

/// The operand is the byte at `ea`.
template <u8 opcode> void indexed_bit_instruction(auto& cpu) {
    constexpr BitOpcode instruction{opcode};
    const u8 value = cpu.read(cpu.ea);
    if constexpr (instruction.kind() == BitOpcode::TEST) {
        test_bit(cpu, instruction, value);
        cpu.f() = (cpu.f() & ~FLAGS_53) | (high_byte(cpu.ea) & FLAGS_53);
    } else {
        cpu.write(cpu.ea, change_bits(cpu, instruction, value));
    }
}

/// The undocumented forms, whose opcode names a register: that gets a copy of the result.
[[gnu::noinline]] void indexed_bit_instruction_with_copy(auto& cpu, BitOpcode instruction) {
    u8 result = change_bits(cpu, instruction, cpu.read(cpu.ea));
    const std::array copies{&B::of(cpu), &C::of(cpu), &D::of(cpu), &E::of(cpu),
                            &H::of(cpu), &L::of(cpu), &result,     &A::of(cpu)};
    *copies[instruction.opcode & 7] = result;
    cpu.write(cpu.ea, result);
}

// Exchanges and the special registers

void ex_af(auto& cpu) { std::swap(cpu.af, cpu.af2); }

void ex_de_hl(auto& cpu) { std::swap(cpu.de, cpu.hl); }

void exx(auto& cpu) {
    std::swap(cpu.bc, cpu.bc2);
    std::swap(cpu.de, cpu.de2);
    std::swap(cpu.hl, cpu.hl2);
}

template <class Pair> void ex_stack(auto& cpu) {
    const u16 top = read_word(cpu, cpu.sp);
    write_word(cpu, cpu.sp, Pair::of(cpu));
    Pair::of(cpu) = top;
}

struct R {
    static u8 of(Registers& cpu) { return cpu.refresh(); }
};

void load_r(auto& cpu) { cpu.set_refresh(cpu.a()); }

template <class Special> void load_a_special(auto& cpu) {
    cpu.a() = Special::of(cpu);
    set_flags_but_carry(cpu, flags_sz[cpu.a()] | flag_if(cpu.iff2, FLAG_PV));
}

// Jumps, calls and returns. A branch that is not taken steps over its operand without reading it.

/// In the order of their encoding. CY is the assembler's C, and MI its M.
enum Condition { NZ, Z, NC, CY, PO, PE, P, MI };

template <Condition condition> bool holds(Registers& cpu) {
    constexpr u8 flag = std::array{FLAG_Z, FLAG_C, FLAG_PV, FLAG_S}[condition / 2];
    return ((cpu.f() & flag) != 0) == bit(+condition, 0);
}

template <Opcode opcode, class Target> void jump_always(auto& cpu) {
    const u16 own_address = cpu.pc - 1;
    cpu.jump(Target::of(cpu));
    const u16 distance = own_address - cpu.pc;
    if (distance <= 3) skip_idle_loop(cpu, opcode, distance);
}

void jp(auto& cpu) { jump_always<OP_JP, Word>(cpu); }

void jr(auto& cpu) { jump_always<OP_JR, Relative>(cpu); }

template <class Pair> void jp_to(auto& cpu) { cpu.jump(Pair::of(cpu)); }

template <Condition condition> void jp_if(auto& cpu) {
    if (holds<condition>(cpu)) {
        cpu.jump(fetch_word(cpu));
    } else {
        cpu.pc += 2;
    }
}

void branch(auto& cpu, bool taken, u8 opcode) {
    if (taken) {
        cpu.jump(Relative::of(cpu));
        cpu.icount -= extra_cost(cpu, opcode);
    } else {
        ++cpu.pc;
    }
}

template <Condition condition> void jr_if(auto& cpu) { branch(cpu, holds<condition>(cpu), OP_JR_NZ + 8 * +condition); }

void djnz(auto& cpu) {
    const u16 own_address = cpu.pc - 1;
    branch(cpu, --cpu.b() != 0, OP_DJNZ);
    if (cpu.pc == own_address) skip_djnz_loop(cpu);
}

void call(auto& cpu) { call_address(cpu, fetch_word(cpu)); }

template <Condition condition> void call_if(auto& cpu) {
    if (holds<condition>(cpu)) {
        call(cpu);
        cpu.icount -= extra_cost(cpu, OP_CALL_NZ + 8 * +condition);
    } else {
        cpu.pc += 2;
    }
}

template <u16 address> void rst(auto& cpu) { call_address(cpu, address); }

void ret(auto& cpu) { cpu.jump(pop_word(cpu)); }

template <Condition condition> void ret_if(auto& cpu) {
    if (holds<condition>(cpu)) {
        ret(cpu);
        cpu.icount -= extra_cost(cpu, OP_RET_NZ + 8 * +condition);
    }
}

// Ports

void in_a(auto& cpu) {
    const u8 port = fetch_byte(cpu);
    cpu.a() = cpu.in(make_word(cpu.a(), port));
}

void out_a(auto& cpu) {
    const u8 port = fetch_byte(cpu);
    cpu.out(make_word(cpu.a(), port), cpu.a());
}

template <class Target, class Port> void in(auto& cpu) {
    const u8 value = cpu.in(Port::of(cpu));
    Target::of(cpu) = value;
    set_flags_but_carry(cpu, flags_szp[value]);
}

template <class Port, class Source> void out(auto& cpu) {
    const u16 port = Port::of(cpu);
    cpu.out(port, Source::of(cpu));
}

// Block instructions. One round moves HL by `direction`, and tells whether the repeating form would go on.

/// Flags 5 and 3 show bits 1 and 3 of a value that is seen nowhere else.
constexpr u8 block_flags(u8 hidden, u16 count) {
    return (hidden << 4 & FLAG_5) | (hidden & FLAG_3) | flag_if(count != 0, FLAG_PV);
}

struct BlockCopy {
    static bool round(auto& cpu, int direction) {
        const u8 value = cpu.read(cpu.hl);
        cpu.write(cpu.de, value);
        cpu.hl += direction;
        cpu.de += direction;
        cpu.f() = (cpu.f() & (FLAG_S | FLAG_Z | FLAG_C)) | block_flags(cpu.a() + value, --cpu.bc);
        return cpu.bc != 0;
    }
};

struct BlockSearch {
    static bool round(auto& cpu, int direction) {
        const u8 value = cpu.read(cpu.hl);
        const u8 result = cpu.a() - value;
        const u8 half = (cpu.a() ^ value ^ result) & FLAG_H;
        cpu.hl += direction;
        const u8 counted = block_flags(half ? result - 1 : result, --cpu.bc);
        set_flags_but_carry(cpu, (flags_sz[result] & ~FLAGS_53) | half | FLAG_N | counted);
        return cpu.bc != 0 && result != 0;
    }
};

/// The flags after a round on a port. H, P/V and C come from adding a register to the byte that was moved.
void set_port_block_flags(auto& cpu, u8 value, int direction, u8 addend) {
    cpu.f() = flags_sz[cpu.b()] | flag_if(value & 0x80, FLAG_N) | cpu.port_block_flags(value, direction, addend);
}

struct BlockInput {
    static bool round(auto& cpu, int direction) {
        const u8 value = cpu.in(cpu.bc);
        --cpu.b();
        cpu.write(cpu.hl, value);
        cpu.hl += direction;
        set_port_block_flags(cpu, value, direction, cpu.c() + direction);
        return cpu.b() != 0;
    }
};

struct BlockOutput {
    static bool round(auto& cpu, int direction) {
        const u8 value = cpu.read(cpu.hl);
        --cpu.b();
        cpu.out(cpu.bc, value);
        cpu.hl += direction;
        set_port_block_flags(cpu, value, direction, low_byte(cpu.hl));
        return cpu.b() != 0;
    }
};

/// How many rounds stay on the page of `address`, which each moves by `direction`.
constexpr int rounds_on_page(u16 address, int direction) {
    return direction > 0 ? 0x100 - low_byte(address) : low_byte(address) + 1;
}

/// The rounds of LDIR or LDDR after the first, as many at a time as keep to the pages that HL and DE are in while those
/// are plain memory, and stop short of the instruction's own bytes. Each is refreshed and paid for as the execute loop
/// would fetch it. The last round, and any that the slice has no room to begin, are left to that loop; so is every
/// round once the round before has written over the instruction, which the loop fetches again as what was written.
template <u8 opcode> [[gnu::noinline]] void copy_in_place(auto& cpu) {
    constexpr int direction = bit(opcode, 3) ? -1 : +1;
    const OpcodeWindow& window = cpu.window();
    if (cpu.after_ei || !window.holds(cpu.pc, 2)) return;
    const u8* const instruction = window.opcodes + (cpu.pc - window.start);
    if (instruction[0] != OP_PREFIX_ED || instruction[1] != opcode) return;
    // The instruction's bytes as the window shows them, and where a store to their addresses would go, which is the
    // same memory unless the window shows another copy of it.
    const u8* const own_bytes[] = {instruction, instruction + 1, cpu.plain_write_at(cpu.pc),
                                   cpu.plain_write_at(cpu.pc + 1)};
    const int round_cycles =
        cost(cpu, OP_PREFIX_ED) + cpu.cycles.tables[Z80_TABLE_ED][opcode] + extra_cost(cpu, opcode);
    while (cpu.icount > 0 && cpu.bc > 1) {
        const u8* from = cpu.plain_read_at(cpu.hl);
        u8* to = cpu.plain_write_at(cpu.de);
        if (!from || !to) return;
        int rounds = std::min({cpu.bc - 1, (cpu.icount + round_cycles - 1) / round_cycles,
                               rounds_on_page(cpu.hl, direction), rounds_on_page(cpu.de, direction)});
        for (const u8* own_byte : own_bytes) {
            if (!own_byte) continue;
            const std::intptr_t ahead =
                direction * (reinterpret_cast<std::intptr_t>(own_byte) - reinterpret_cast<std::intptr_t>(to));
            if (ahead >= 0 && ahead < rounds) rounds = int(ahead);
        }
        if (rounds == 0) return;
        u8 value = 0;
        for (int round = 0; round < rounds; ++round, from += direction, to += direction) *to = value = *from;
        cpu.hl += direction * rounds;
        cpu.de += direction * rounds;
        cpu.bc -= rounds;
        cpu.r += 2 * rounds;
        cpu.icount -= rounds * round_cycles;
        cpu.f() = (cpu.f() & (FLAG_S | FLAG_Z | FLAG_C)) | block_flags(cpu.a() + value, cpu.bc);
    }
}

/// Bit 3 of the opcode counts down, and bit 4 repeats, by going back to the prefix: each round is an instruction.
template <class Block, u8 opcode, u8 charged_as = opcode> void block(auto& cpu) {
    const bool unfinished = Block::round(cpu, bit(opcode, 3) ? -1 : +1);
    if (bit(opcode, 4) && unfinished) {
        cpu.pc -= 2;
        cpu.icount -= extra_cost(cpu, charged_as);
        if constexpr (std::is_same_v<Block, BlockCopy> && std::remove_cvref_t<decltype(cpu)>::traits.repeats_in_place)
            copy_in_place<opcode>(cpu);
    }
}

} // namespace z80
