// How the 65C816 reaches memory: its code, its stack and its addressing modes.
//
// `T` is the width of a value, u8 or u16, and `E` is true in emulation mode.
#pragma once

#include "cpu/g65816/registers.h"

#include <type_traits>

namespace g65816 {

/// The cycle that the second byte of a value costs.
template <class T> constexpr int EXTRA_BYTES = sizeof(T) - 1;

inline u8 read(Offset address) { return cpu_readmem24(address); }
inline void write(Offset address, u8 value) { cpu_writemem24(address, value); }

inline u16 read_bytes(Offset low_address, Offset high_address) {
    const u8 low = read(low_address);
    return make_word(read(high_address), low);
}

inline u16 read_word_in_bank(Offset bank, u16 offset) {
    return read_bytes(bank | offset, bank | static_cast<u16>(offset + 1));
}

/// Long pointers lie in bank 0.
inline Offset read_long_pointer(u16 address) {
    const u16 offset = read_word_in_bank(0, address);
    return bank_address(read(static_cast<u16>(address + 2))) | offset;
}

// Code. Machines with this processor decode most addresses in handlers, so a fetch outside the opcode window is no
// rarity: it goes straight to the bus, and the window is moved only where a slice begins.

/// An operand that runs past offset FFFF of the program bank goes on at offset 0 of the same bank, as the chip's
/// program counter does not carry into PB. The documented core reads an operand at consecutive full addresses, and
/// would take that byte from the next bank.
template <class T> [[gnu::noinline]] T read_code(u16 at) {
    if constexpr (sizeof(T) == 1)
        return read(cpu.pb | at);
    else
        return read_word_in_bank(cpu.pb, at);
}

template <class T> T fetch() {
    const u16 at = cpu.pc;
    cpu.pc += sizeof(T);
    const OpcodeWindow& window = active_bus.window;
    const Offset address = cpu.pb | at;
    if (window.holds(address, sizeof(T)) && at <= 0x10000 - sizeof(T)) [[likely]]
        return load_le<T>(window.arguments + (address - window.start));
    return read_code<T>(at);
}

/// Three bytes, checked against the window at once.
inline Offset fetch_long() {
    const u16 at = cpu.pc;
    const OpcodeWindow& window = active_bus.window;
    const Offset address = cpu.pb | at;
    if (window.holds(address, 3) && at <= 0x10000 - 3) [[likely]] {
        cpu.pc += 3;
        const u8* bytes = window.arguments + (address - window.start);
        return bank_address(bytes[2]) | load_le<u16>(bytes);
    }
    const u16 offset = fetch<u16>();
    return bank_address(fetch<u8>()) | offset;
}

// The stack

/// In emulation mode the instructions that the 6502 has wrap within page 1. The newer ones may leave it while they
/// run, as on the chip: they use the native forms, and then `settle_stack`.
template <bool E> void step_stack(int amount) { cpu.s = E ? in_page_one(cpu.s + amount) : cpu.s + amount; }

template <bool E> void settle_stack() { step_stack<E>(0); }

template <class T, bool E = false> void push(u32 value) {
    if constexpr (sizeof(T) == 2) push<u8, E>(high_byte(value));
    write(cpu.s, low_byte(value));
    step_stack<E>(-1);
}

template <class T, bool E = false> T pull() {
    step_stack<E>(+1);
    const u8 low = read(cpu.s);
    if constexpr (sizeof(T) == 1)
        return low;
    else
        return make_word(pull<u8, E>(), low);
}

// Addressing modes. Each has the cycles of an 8-bit load, and charges its penalties as it forms the address.

template <int load_cycles, int store_cycles = load_cycles> struct DataMode {
    static constexpr int LOAD_CYCLES = load_cycles, STORE_CYCLES = store_cycles;
    /// The address of a value's second byte.
    static Offset next(Offset address) { return address + 1; }
};

/// A value in bank 0 by its mode (the direct page, the stack) takes its second byte from bank 0 too, as on the chip.
template <int cycles> struct BankZeroMode : DataMode<cycles> {
    static Offset next(Offset address) { return static_cast<u16>(address + 1); }
};

struct Immediate : DataMode<2> {};

/// The direct page wraps like the 6502's zero page only while it is a whole page, as on the chip: in emulation mode a
/// direct page that begins within a page does not wrap within the 256 bytes from D.
template <bool E> u16 in_direct_page(u32 offset) {
    return cpu.d + (E && low_byte(cpu.d) == 0 ? low_byte(offset) : offset);
}

inline u8 fetch_direct_offset() {
    if (low_byte(cpu.d) != 0) [[unlikely]]
        charge(1);
    return fetch<u8>();
}

template <bool E> Offset read_direct_pointer(u32 offset) {
    return cpu.db | read_bytes(in_direct_page<E>(offset), in_direct_page<E>(offset + 1));
}

inline Offset add_index(Offset base, u16 index) {
    const Offset address = base + index;
    if (high_byte(address ^ base) != 0) charge(1);
    return address;
}

struct Direct : BankZeroMode<3> {
    static Offset address() { return in_direct_page<false>(fetch_direct_offset()); }
};
template <u16 Registers::*index, bool E> struct DirectIndexed : BankZeroMode<4> {
    static Offset address() { return in_direct_page<E>(fetch<u8>() + cpu.*index); }
};
template <bool E> using DirectX = DirectIndexed<&Registers::x, E>;
template <bool E> using DirectY = DirectIndexed<&Registers::y, E>;

template <bool E> struct Indirect : DataMode<5> {
    static Offset address() { return read_direct_pointer<E>(fetch_direct_offset()); }
};
template <bool E> struct IndirectX : DataMode<6> {
    static Offset address() { return read_direct_pointer<E>(fetch<u8>() + cpu.x); }
};
template <bool E> struct IndirectY : DataMode<5> {
    static Offset address() { return add_index(Indirect<E>::address(), cpu.y); }
};
/// In emulation mode too the long pointer is read on across the end of the direct page, where the pointers of the
/// 6502's own modes wrap within it: [d] and [d],Y are no 6502 modes, and the chip wraps only those.
struct IndirectLong : DataMode<6> {
    static Offset address() { return read_long_pointer(Direct::address()); }
};
struct IndirectLongY : DataMode<6> {
    static Offset address() { return IndirectLong::address() + cpu.y; }
};

struct Absolute : DataMode<4> {
    static Offset address() { return cpu.db | fetch<u16>(); }
};
template <u16 Registers::*index> struct AbsoluteIndexed : DataMode<4, 5> {
    static Offset address() { return add_index(Absolute::address(), cpu.*index); }
};
using AbsoluteX = AbsoluteIndexed<&Registers::x>;
using AbsoluteY = AbsoluteIndexed<&Registers::y>;

struct Long : DataMode<5> {
    static Offset address() { return fetch_long(); }
};
struct LongX : DataMode<5> {
    static Offset address() { return fetch_long() + cpu.x; }
};

struct Stack : BankZeroMode<4> {
    static Offset address() { return static_cast<u16>(fetch<u8>() + cpu.s); }
};
struct StackIndirectY : DataMode<7> {
    static Offset address() { return (cpu.db | read_word_in_bank(0, Stack::address())) + cpu.y; }
};

template <class T, class Mode> T read_at(Offset address) {
    if constexpr (sizeof(T) == 1)
        return read(address);
    else
        return read_bytes(address, Mode::next(address));
}

template <class T, class Mode> void write_at(Offset address, u16 value) {
    write(address, low_byte(value));
    if constexpr (sizeof(T) == 2) write(Mode::next(address), high_byte(value));
}

/// Also charges the instruction.
template <class T, class Mode> T read_operand() {
    charge(Mode::LOAD_CYCLES + EXTRA_BYTES<T>);
    if constexpr (std::is_same_v<Mode, Immediate>)
        return fetch<T>();
    else
        return read_at<T, Mode>(Mode::address());
}

// Where jumps and calls go. The pointers of JMP (a), JML [a] and JMP or JSR (a,X) lie in one bank, bank 0 or the
// program bank, and one at offset FFFF takes its next byte from offset 0 of that bank, as the chip reads them. The
// documented core reads them on at the next full address, as a data value, and would take that byte from the next bank.

inline u16 target_indirect() { return read_word_in_bank(0, fetch<u16>()); }
inline u16 target_indexed_indirect() { return read_word_in_bank(cpu.pb, fetch<u16>() + cpu.x); }
inline Offset target_indirect_long() { return read_long_pointer(fetch<u16>()); }

} // namespace g65816
