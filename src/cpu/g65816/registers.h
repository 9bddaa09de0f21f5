// The registers of the 65C816, and the modes that decide their widths.
#pragma once

#include "cpu/g65816/g65816.h"
#include "cpu/opcode_map.h"

namespace g65816 {

constexpr u8 FLAG_C = 0x01;
constexpr u8 FLAG_Z = 0x02;
constexpr u8 FLAG_I = 0x04;
constexpr u8 FLAG_D = 0x08;
constexpr u8 FLAG_X = 0x10;
constexpr u8 FLAG_B = FLAG_X; ///< as emulation mode pushes it
constexpr u8 FLAG_M = 0x20;
constexpr u8 FLAG_V = 0x40;
constexpr u8 FLAG_N = 0x80;

using Instruction = void (*)();

/// The instruction set for each pair of widths, by the bits M and X, and then that of emulation mode.
extern const std::array<const OpcodeMap<Instruction>*, 5> g65816i_opcodes;
constexpr int EMULATION_UNIT = 4;

enum class Activity : u8 {
    running,
    waiting,
    /// An IRQ has ended the wait, and is taken before any instruction if it is enabled, as on the chip: its handler
    /// returns to the instruction after WAI, which has not run yet.
    woken,
    stopped,
};

struct Registers {
    u16 a = 0;
    u16 x = 0, y = 0; ///< below 0x100 while they are 8 bits wide
    u16 s = 0x01FF;
    u16 d = 0;
    u16 pc = 0, prev_pc = 0;
    Offset pb = 0, db = 0; ///< in bits 16 to 23

    // The flags, as instructions leave them.
    u16 z_result = 1; ///< 0 for Z
    u8 n_result = 0;  ///< N is bit 7
    bool carry = false, overflow = false, decimal = false, irq_disabled = true;
    u8 widths = FLAG_M | FLAG_X;
    bool emulation = true;

    bool irq_request = false, nmi_line = false;
    Activity activity = Activity::running;
    const OpcodeMap<Instruction>* opcodes = nullptr;
};

inline constinit Registers cpu;

inline void charge(int cycles) { g65816_ICount -= cycles; }

constexpr Offset bank_address(u8 bank) { return Offset{bank} << 16; }
constexpr u8 bank_of(Offset address) { return static_cast<u8>(address >> 16); }
constexpr u16 in_page_one(u32 address) { return make_word(1, low_byte(address)); }

/// An operation of 8 bits leaves the register's high byte alone.
inline void assign(u16& reg, u8 value) { set_low_byte(reg, value); }
inline void assign(u16& reg, u16 value) { reg = value; }

[[gnu::noinline]] u8 status();

// These two also choose the instruction set.
[[gnu::noinline]] void set_status(u8 p);
[[gnu::noinline]] void set_emulation(bool on);

struct Interrupt {
    u16 native_vector, emulation_vector;
    bool is_instruction;
};

inline constexpr Interrupt COP = {0xFFE4, 0xFFF4, true};
inline constexpr Interrupt BRK = {0xFFE6, 0xFFFE, true};
inline constexpr Interrupt NMI = {0xFFEA, 0xFFFA, false};
inline constexpr Interrupt IRQ = {0xFFEE, 0xFFFE, false};

[[gnu::noinline]] void enter_interrupt(const Interrupt& interrupt);

} // namespace g65816
