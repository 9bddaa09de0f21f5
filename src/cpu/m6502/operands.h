// How the 6502 family reaches memory: fetches, the stack and the addressing modes.
#pragma once

#include "core/bus.h"
#include "cpu/m6502/registers.h"

namespace m6502 {

inline u8 read_physical(Offset address) { return Bus8::read<u8>(address); }
inline void write_physical(Offset address, u8 value) { Bus8::write<u8>(address, value); }

u8 read(auto& cpu, u16 address) { return read_physical(cpu.physical(address)); }
void write(auto& cpu, u16 address, u8 value) { write_physical(cpu.physical(address), value); }

u16 read_word(auto& cpu, u16 address) {
    const u8 low = read(cpu, address);
    return make_word(read(cpu, address + 1), low);
}

void write_word(auto& cpu, u16 address, u16 value) {
    write(cpu, address, low_byte(value));
    write(cpu, address + 1, high_byte(value));
}

/// The two bytes at an offset in a page, which the second does not leave.
u16 read_word_in_page(auto& cpu, u16 page, u8 offset) {
    const u8 low = read(cpu, page | offset);
    return make_word(read(cpu, page | low_byte(offset + 1)), low);
}

// The instruction stream

u8 fetch_opcode(auto& cpu) { return cpu_fetch_op(cpu.physical(cpu.pc++)); }
u8 fetch_byte(auto& cpu) { return cpu_fetch_arg(cpu.physical(cpu.pc++)); }

u16 fetch_word(auto& cpu) {
    const u8 low = fetch_byte(cpu);
    return make_word(fetch_byte(cpu), low);
}

void follow_pc(auto& cpu) { cpu_change_pc(cpu.physical(cpu.pc)); }

/// Goes on at an address from the stack or from a vector.
void resume_at(auto& cpu, u16 address) {
    cpu.pc = address;
    follow_pc(cpu);
}

/// Goes on at an address that the instruction gave.
void jump_to(auto& cpu, u16 target) {
    cpu.set_pc(target);
    follow_pc(cpu);
}

// The stack

void push(auto& cpu, u8 value) {
    write(cpu, cpu.stack_page() | cpu.s, value);
    cpu.move_stack(-1);
}

u8 pull(auto& cpu) {
    cpu.move_stack(+1);
    return read(cpu, cpu.stack_page() | cpu.s);
}

void push_word(auto& cpu, u16 value) {
    push(cpu, high_byte(value));
    push(cpu, low_byte(value));
}

u16 pull_word(auto& cpu) {
    const u8 low = pull(cpu);
    return make_word(pull(cpu), low);
}

// Registers as operands

constexpr auto A = &Registers::a;
constexpr auto X = &Registers::x;
constexpr auto Y = &Registers::y;
constexpr auto S = &Registers::s;
constexpr auto P = &Registers::p;

// Addressing modes. Each one's `address` takes the operand bytes and gives a physical address.

Offset effective(auto& cpu, u16 address) {
    cpu.set_ea(address);
    return cpu.physical(address);
}

Offset in_zero_page(auto& cpu, u8 offset) {
    cpu.set_zp(offset);
    return effective(cpu, cpu.zero_page() | offset);
}

u16 zero_page_pointer(auto& cpu, u8 offset) {
    cpu.set_zp(offset + 1);
    return read_word_in_page(cpu, cpu.zero_page(), offset);
}

u16 index_pointer(auto& cpu, u16 pointer, u8 index) {
    if (low_byte(pointer) + index > 0xFF) cpu.icount -= cpu.penalties.index_into_other_page;
    return pointer + index;
}

struct Imm {};

struct Zp {
    static Offset address(auto& cpu) { return in_zero_page(cpu, fetch_byte(cpu)); }
};

template <auto index> struct ZpIndexed {
    static Offset address(auto& cpu) { return in_zero_page(cpu, fetch_byte(cpu) + cpu.*index); }
};
using ZpX = ZpIndexed<X>;
using ZpY = ZpIndexed<Y>;

struct Abs {
    static Offset address(auto& cpu) { return effective(cpu, fetch_word(cpu)); }
};

template <auto index> struct AbsIndexed {
    static Offset address(auto& cpu) { return effective(cpu, fetch_word(cpu) + cpu.*index); }
};
using AbsX = AbsIndexed<X>;
using AbsY = AbsIndexed<Y>;

/// (zp,X)
struct IndX {
    static Offset address(auto& cpu) { return effective(cpu, zero_page_pointer(cpu, fetch_byte(cpu) + cpu.x)); }
};

/// (zp),Y
struct IndY {
    static Offset address(auto& cpu) {
        const u16 pointer = zero_page_pointer(cpu, fetch_byte(cpu));
        return effective(cpu, index_pointer(cpu, pointer, cpu.y));
    }
};

/// (zp) of the CMOS processors, which on the 4510 is (zp),Z
struct Ind {
    static Offset address(auto& cpu) {
        const u16 pointer = zero_page_pointer(cpu, fetch_byte(cpu));
        return effective(cpu, index_pointer(cpu, pointer, cpu.z));
    }
};

template <class Mode> u8 operand(auto& cpu) {
    if constexpr (std::is_same_v<Mode, Imm>)
        return fetch_byte(cpu);
    else
        return read_physical(Mode::address(cpu));
}

} // namespace m6502
