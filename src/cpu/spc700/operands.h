// The registers of the SPC700 and its addressing modes.
//
// An operand is a type whose `place()` gives something to read or to assign to: a register, a value, a byte of memory.
#pragma once

#include "core/page_cache.h"
#include "cpu/spc700/spc700.h"

namespace spc700 {

constexpr u16 STACK_PAGE = 0x0100;

struct Registers {
    u16 pc = 0, prev_pc = 0;
    u8 a = 0, x = 0, y = 0, s = 0;

    // The flags, as instructions leave them.
    u16 z_result = 1;    ///< 0 for Z
    u8 n_result = 0;     ///< N is bit 7
    u16 direct_page = 0; ///< P is bit 8
    bool overflow = false, in_break = false, half_carry = false, interrupts_enabled = false, carry = false;

    bool stopped = false; ///< by SLEEP or STOP, until a reset
};

inline constinit Registers cpu;

inline bool negative() { return bit(cpu.n_result, 7); }
inline bool zero() { return cpu.z_result == 0; }
inline bool carry() { return cpu.carry; }
inline bool overflow() { return cpu.overflow; }

inline u8 status() {
    return negative() << 7 | cpu.overflow << 6 | bit(cpu.direct_page, 8) << 5 | cpu.in_break << 4 |
           cpu.half_carry << 3 | cpu.interrupts_enabled << 2 | zero() << 1 | cpu.carry << 0;
}

inline void set_status(u8 psw) {
    cpu.n_result = psw;
    cpu.overflow = bit(psw, 6);
    cpu.direct_page = bit(psw, 5) << 8;
    cpu.in_break = bit(psw, 4);
    cpu.half_carry = bit(psw, 3);
    cpu.interrupts_enabled = bit(psw, 2);
    cpu.z_result = !bit(psw, 1);
    cpu.carry = bit(psw, 0);
}

// Memory

struct MemoryByte {
    u16 address;

    operator u8() const { return cached_read(address); }
    void operator=(u8 value) const { cached_write(address, value); }
};

struct MemoryWord {
    MemoryByte low, high;

    operator u16() const {
        const u8 first = low;
        return make_word(high, first);
    }
    void operator=(u16 value) const {
        low = low_byte(value);
        high = high_byte(value);
    }
};

inline MemoryByte byte_at(u16 address) { return {address}; }
inline MemoryWord word_at(u16 address) { return {byte_at(address), byte_at(address + 1)}; }
inline MemoryByte direct_byte(u8 offset) { return byte_at(cpu.direct_page | offset); }
inline MemoryWord direct_word(u8 offset) { return {direct_byte(offset), direct_byte(offset + 1)}; }

inline u8 fetch_byte() { return cpu_fetch_arg(cpu.pc++); }

inline u16 fetch_word() {
    const u8 low = fetch_byte();
    return make_word(fetch_byte(), low);
}

inline void push(u8 value) { byte_at(STACK_PAGE | cpu.s--) = value; }
inline u8 pop() { return byte_at(STACK_PAGE | ++cpu.s); }

// Operands

template <u8 Registers::*member> struct Register {
    static u8& place() { return cpu.*member; }
};
using A = Register<&Registers::a>;
using X = Register<&Registers::x>;
using Y = Register<&Registers::y>;
using SP = Register<&Registers::s>;

struct Immediate {
    static u8 place() { return fetch_byte(); }
};

/// The byte of the direct page at the sum of other operands.
template <class... Offsets> struct InDirectPage {
    static MemoryByte place() { return direct_byte((Offsets::place() + ...)); }
};
using Direct = InDirectPage<Immediate>;
using DirectX = InDirectPage<Immediate, X>;
using DirectY = InDirectPage<Immediate, Y>;
using AtX = InDirectPage<X>;
using AtY = InDirectPage<Y>;

struct AtXStepping {
    static MemoryByte place() { return direct_byte(cpu.x++); }
};

template <class... Index> struct AbsolutePlus {
    static MemoryByte place() { return byte_at((fetch_word() + ... + Index::place())); }
};
using Absolute = AbsolutePlus<>;
using AbsoluteX = AbsolutePlus<X>;
using AbsoluteY = AbsolutePlus<Y>;

struct IndirectX {
    static MemoryByte place() { return byte_at(direct_word(fetch_byte() + cpu.x)); }
};

struct IndirectY {
    static MemoryByte place() {
        const u16 base = direct_word(fetch_byte());
        if (low_byte(base) + cpu.y > 0xFF) --spc700_ICount;
        return byte_at(base + cpu.y);
    }
};

/// One bit of the first 8 KB, named by the two bytes after the opcode.
struct MemoryBit {
    u16 operand = fetch_word();

    MemoryByte byte() const { return byte_at(bits(operand, 0, 13)); }
    u8 mask() const { return 1 << bits(operand, 13, 3); }
    bool is_set() const { return byte() & mask(); }
};

} // namespace spc700
