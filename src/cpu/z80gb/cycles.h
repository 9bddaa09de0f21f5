// The clock cycles that the instructions of the Game Boy's processor take, four to a machine cycle.
#pragma once

#include "base/tables.h"
#include "cpu/opcode_map.h"
#include "cpu/z80/bit_group.h"

namespace z80gb {

// clang-format off
inline constexpr OpcodeMap<u8> z80gb_cycles_op = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 12,  8,  8,  4,  4,  8,  4, 20,  8,  8,  8,  4,  4,  8,  4, // 0x
     4, 12,  8,  8,  4,  4,  8,  4,  8,  8,  8,  8,  4,  4,  8,  4, // 1x
     8, 12,  8,  8,  4,  4,  8,  4,  8,  8,  8,  8,  4,  4,  8,  4, // 2x
     8, 12,  8,  8, 12, 12, 12,  4,  8,  8,  8,  8,  4,  4,  8,  4, // 3x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // 4x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // 5x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // 6x
     8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4, // 7x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // 8x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // 9x
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // Ax
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4, // Bx
     8, 12, 12, 12, 12, 16,  8, 16,  8,  8, 12,  0, 12, 24,  8, 16, // Cx
     8, 12, 12,  4, 12, 16,  8, 16,  8, 16, 12,  4, 12,  4,  8, 16, // Dx
    12, 12,  8,  4,  4, 16,  8, 16, 16,  4, 16,  4,  4,  4,  8, 16, // Ex
    12, 12,  8,  4,  4, 16,  8, 16, 12,  8, 16,  4,  4,  4,  8, 16, // Fx
};
// clang-format on

inline constexpr auto z80gb_cycles_cb = tabulate<u8, 256>([](u8 opcode) {
    constexpr u8 BIT_0_OF_MEMORY = 0x46;
    return opcode == BIT_0_OF_MEMORY ? 12 : z80::BitOpcode{opcode}.names_memory() ? 16 : 8;
});

// What a condition that holds adds.
constexpr int TAKEN_JUMP_CYCLES = 4;
constexpr int TAKEN_CALL_CYCLES = 12;
constexpr int TAKEN_RETURN_CYCLES = 12;

constexpr int INTERRUPT_CYCLES = 20;

constexpr int whole_machine_cycles(int cycles) { return (cycles + 3) & ~3; }

} // namespace z80gb
