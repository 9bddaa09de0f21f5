// The addressing modes of the Z80 family, and the instructions that only move data, which all three members share.
//
// An operand is a type whose `of(cpu)` gives something to read or to assign to: a register, a value, a byte of memory.
// `cpu` is a member's live registers together with its bus: `read`, `write` and `argument_at`.
#pragma once

#include "cpu/z80/registers.h"

#include <tuple>

namespace z80 {
inline namespace addressing {

u8 fetch_byte(auto& cpu) {
    const u8 value = cpu.argument_at(cpu.pc);
    ++cpu.pc;
    return value;
}

/// A member may read and write its words itself, where it can take both bytes at once.
template <class Cpu> u16 read_word(Cpu& cpu, u16 address) {
    if constexpr (requires { cpu.read_word(address); }) {
        return cpu.read_word(address);
    } else if constexpr (Cpu::READS_HIGH_BYTE_FIRST) {
        const u8 high = cpu.read(address + 1);
        return make_word(high, cpu.read(address));
    } else {
        const u8 low = cpu.read(address);
        return make_word(cpu.read(address + 1), low);
    }
}

[[gnu::cold, gnu::noinline]] u16 fetch_word_bytewise(auto& cpu, u16 at) {
    const u8 low = cpu.argument_at(at);
    return make_word(cpu.argument_at(at + 1), low);
}

/// A member without an opcode window reads its code like data.
u16 fetch_word(auto& cpu) {
    const u16 at = cpu.pc;
    cpu.pc += 2;
    if constexpr (requires { cpu.window(); }) {
        const auto& window = cpu.window();
        if (window.holds(at, 2)) [[likely]]
            return load_le<u16>(window.arguments + (at - window.start));
        return fetch_word_bytewise(cpu, at);
    } else {
        return read_word(cpu, at);
    }
}

void write_word(auto& cpu, u16 address, u16 value) {
    if constexpr (requires { cpu.write_word(address, value); }) {
        cpu.write_word(address, value);
    } else {
        cpu.write(address, low_byte(value));
        cpu.write(address + 1, high_byte(value));
    }
}

void push_word(auto& cpu, u16 value) {
    cpu.sp -= 2;
    write_word(cpu, cpu.sp, value);
}

u16 pop_word(auto& cpu) {
    const u16 value = read_word(cpu, cpu.sp);
    cpu.sp += 2;
    return value;
}

// Registers

template <auto member> struct Register {
    static auto& of(auto& cpu) { return cpu.*member; }
};
template <class Pair> struct High {
    static u8& of(auto& cpu) { return high_half(Pair::of(cpu)); }
};
template <class Pair> struct Low {
    static u8& of(auto& cpu) { return low_half(Pair::of(cpu)); }
};

using AF = Register<&MainRegisters::af>;
using BC = Register<&MainRegisters::bc>;
using DE = Register<&MainRegisters::de>;
using HL = Register<&MainRegisters::hl>;
using SP = Register<&MainRegisters::sp>;
using PC = Register<&MainRegisters::pc>;
using IX = Register<&Registers::ix>;
using IY = Register<&Registers::iy>;
using I = Register<&Registers::i>;
using A = High<AF>;
using B = High<BC>;
using C = Low<BC>;
using D = High<DE>;
using E = Low<DE>;
using H = High<HL>;
using L = Low<HL>;

// Values in the instruction

struct Byte {
    static u8 of(auto& cpu) { return fetch_byte(cpu); }
};
struct Word {
    static u16 of(auto& cpu) { return fetch_word(cpu); }
};
template <class Base> struct Displaced {
    static u16 of(auto& cpu) {
        const auto displacement = static_cast<s8>(fetch_byte(cpu));
        return Base::of(cpu) + displacement;
    }
};
using Relative = Displaced<PC>;

// Memory

template <class Cpu> struct MemoryByte {
    Cpu& cpu;
    u16 address;

    operator u8() const { return cpu.read(address); }
    void operator=(u8 value) const { cpu.write(address, value); }
};

template <class Cpu> struct MemoryWord {
    Cpu& cpu;
    u16 address;

    operator u16() const { return read_word(cpu, address); }
    void operator=(u16 value) const { write_word(cpu, address, value); }
};

template <class Address> struct At {
    template <class Cpu> static MemoryByte<Cpu> of(Cpu& cpu) { return {cpu, Address::of(cpu)}; }
};
template <class Address> struct WordAt {
    template <class Cpu> static MemoryWord<Cpu> of(Cpu& cpu) { return {cpu, Address::of(cpu)}; }
};

using M = At<HL>;

/// The operand that three bits of an opcode name. Some groups put another in the place of (HL).
template <int field, class Sixth = M>
using ByteOperand = std::tuple_element_t<field & 7, std::tuple<B, C, D, E, H, L, Sixth, A>>;
template <int field> using PairOperand = std::tuple_element_t<field & 3, std::tuple<BC, DE, HL, SP>>;

// Instructions

void nop(auto&) {}

template <class To, class From> void load(auto& cpu) {
    auto&& target = To::of(cpu); // a displacement comes before an immediate value
    target = From::of(cpu);
}

template <class Pair> void push(auto& cpu) { push_word(cpu, Pair::of(cpu)); }

template <class Pair> void pop(auto& cpu) { Pair::of(cpu) = pop_word(cpu); }

template <class Pair, int amount> void step_pair(auto& cpu) { Pair::of(cpu) += amount; }

/// Combines an operand with the accumulator.
template <auto operation, class Operand> void alu(auto& cpu) { operation(cpu, Operand::of(cpu)); }

/// Reads an operand once, and writes it back once. A member may modify a byte of memory its own way.
template <auto operation, class Operand> void modify(auto& cpu) {
    auto&& operand = Operand::of(cpu);
    if constexpr (requires { cpu.template modify<operation>(operand.address); })
        cpu.template modify<operation>(operand.address);
    else
        operand = operation(cpu, operand);
}

} // namespace addressing
} // namespace z80
