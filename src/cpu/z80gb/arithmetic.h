// The arithmetic unit of the Game Boy's processor, which has only four of the Z80's flags, and in other places.
#pragma once

#include "cpu/z80/bit_group.h"
#include "cpu/z80/registers.h"
#include "cpu/z80gb/z80gb.h"

namespace z80gb {

using z80::MainRegisters;

constexpr u8 FLAG_C = 0x10;
constexpr u8 FLAG_H = 0x20;
constexpr u8 FLAG_N = 0x40;
constexpr u8 FLAG_Z = 0x80;
constexpr u8 ALL_FLAGS = 0xF0;

constexpr unsigned HALF_CARRY = 0x10, CARRY = 0x100;

/// The flags as the instructions leave them: each as what it is made from, which most instructions give without the
/// work of making the flag, and most of the flags they set are set again before anything reads them. They are made
/// into F only where F is read: by PUSH AF, and by those who ask for the registers; `take_up` takes F when it is set.
struct Flags {
    u8 zero_source = 0; ///< Z is set while this is 0
    u8 subtracted = 0;  ///< N, as it lies in F
    /// H is bit 4 of this, C bit 8: the carries into those bits of a sum, as `left ^ right ^ result` has them.
    unsigned carries = 0;

    u8 value() const {
        return flag_if(zero_source == 0, FLAG_Z) | subtracted | (carries << 1 & FLAG_H) | (carries >> 4 & FLAG_C);
    }
    void take_up(u8 f) {
        zero_source = ~f & FLAG_Z;
        subtracted = f & FLAG_N;
        carries = (f & FLAG_H) >> 1 | (f & FLAG_C) << 4;
    }
    /// Keeps C.
    void set_half_carry(unsigned half_carries) { carries ^= (carries ^ half_carries) & HALF_CARRY; }
};

/// The registers and the flags, which the operations below change.
struct Registers : Z80GBContext {
    Flags flags;
};

inline bool carry(const Registers& cpu) { return cpu.flags.carries & CARRY; }

inline u8 sum(Flags& flags, u8 left, u8 right, bool carry_in) {
    const unsigned result = left + right + carry_in;
    flags = {.zero_source = low_byte(result), .subtracted = 0, .carries = left ^ right ^ result};
    return low_byte(result);
}

inline u8 difference(Flags& flags, u8 left, u8 right, bool borrow_in) {
    const unsigned result = left - right - borrow_in;
    flags = {.zero_source = low_byte(result), .subtracted = FLAG_N, .carries = left ^ right ^ result};
    return low_byte(result);
}

/// Logical operations clear N and C, and set H or not.
inline u8 logical(Flags& flags, u8 result, unsigned half_carry) {
    flags = {.zero_source = result, .subtracted = 0, .carries = half_carry};
    return result;
}

// The accumulator with an operand

inline void add(Registers& cpu, u8 value) { cpu.a() = sum(cpu.flags, cpu.a(), value, false); }
inline void adc(Registers& cpu, u8 value) { cpu.a() = sum(cpu.flags, cpu.a(), value, carry(cpu)); }
inline void sub(Registers& cpu, u8 value) { cpu.a() = difference(cpu.flags, cpu.a(), value, false); }
inline void sbc(Registers& cpu, u8 value) { cpu.a() = difference(cpu.flags, cpu.a(), value, carry(cpu)); }
inline void bit_and(Registers& cpu, u8 value) { cpu.a() = logical(cpu.flags, cpu.a() & value, HALF_CARRY); }
inline void bit_xor(Registers& cpu, u8 value) { cpu.a() = logical(cpu.flags, cpu.a() ^ value, 0); }
inline void bit_or(Registers& cpu, u8 value) { cpu.a() = logical(cpu.flags, cpu.a() | value, 0); }
inline void cp(Registers& cpu, u8 value) { difference(cpu.flags, cpu.a(), value, false); }

// One operand. Adding or taking 1 carries into bit 4 where the bit changes, and leaves C as it is.

inline u8 inc(Registers& cpu, u8 value) {
    const u8 result = value + 1;
    cpu.flags.zero_source = result;
    cpu.flags.subtracted = 0;
    cpu.flags.set_half_carry(value ^ result);
    return result;
}

inline u8 dec(Registers& cpu, u8 value) {
    const u8 result = value - 1;
    cpu.flags.zero_source = result;
    cpu.flags.subtracted = FLAG_N;
    cpu.flags.set_half_carry(value ^ result);
    return result;
}

inline u8 cpl(Registers& cpu, u8 value) {
    cpu.flags.subtracted = FLAG_N;
    cpu.flags.carries |= HALF_CARRY;
    return ~value;
}

/// After a subtraction only the flags tell what to correct; after an addition the digits do too. That holds for every
/// accumulator and flags, also for 9A to 9F with H set after an addition, which the console corrects by 66 to 00 to 05
/// with the carry set: a table that gave A0 to A5 without the carry there would not be the console's.
inline u8 daa(Registers& cpu, u8 value) {
    const bool subtracted = cpu.flags.subtracted;
    const bool fix_low = (cpu.flags.carries & HALF_CARRY) || (!subtracted && (value & 0x0F) > 9);
    const bool fix_high = carry(cpu) || (!subtracted && value > 0x99);
    const u8 correction = (fix_low ? 0x06 : 0) | (fix_high ? 0x60 : 0);
    const u8 result = subtracted ? value - correction : value + correction;
    cpu.flags.zero_source = result;
    cpu.flags.carries = fix_high ? CARRY : 0;
    return result;
}

/// The one-byte rotates of the accumulator clear Z whatever the result.
template <z80::Shift kind> u8 rotate(Registers& cpu, u8 value) {
    const z80::Shifted result = z80::shift(kind, value, carry(cpu));
    cpu.flags = {.zero_source = 1, .subtracted = 0, .carries = result.carry ? CARRY : 0};
    return result.value;
}

template <z80::Shift kind> u8 shift(Registers& cpu, u8 value) {
    const u8 result = rotate<kind>(cpu, value);
    cpu.flags.zero_source = result;
    return result;
}

inline void test_bit(Registers& cpu, u8 mask, u8 value) {
    cpu.flags.zero_source = value & mask;
    cpu.flags.subtracted = 0;
    cpu.flags.carries |= HALF_CARRY;
}

// Sixteen bits

inline void add_to_hl(Registers& cpu, u16 value) {
    const unsigned result = cpu.hl + value;
    cpu.flags.subtracted = 0;
    cpu.flags.carries = (cpu.hl ^ value ^ result) >> 8;
    cpu.hl = static_cast<u16>(result);
}

/// The offset is signed, but the flags are those of adding it, unsigned, to the low byte: the carries into bits 4 and 8
/// of the signed sum are those. So H and C are the carries out of bits 3 and 7, as the console sets them, and not out
/// of bits 11 and 15 of the whole sum: SP = 0000 plus -1 leaves both clear, SP = 00FF plus 1 sets both.
inline u16 offset_sp(Registers& cpu, u8 offset) {
    const u16 added = static_cast<s8>(offset);
    const u16 result = cpu.sp + added;
    cpu.flags = {.zero_source = 1, .subtracted = 0, .carries = static_cast<unsigned>(cpu.sp ^ added ^ result)};
    return result;
}

} // namespace z80gb
