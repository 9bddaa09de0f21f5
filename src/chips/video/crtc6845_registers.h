// The registers of the 6845, for both forms of the chip.
#pragma once

#include "base/bits.h"

#include <span>

namespace mc6845 {

// The values are the chip's register numbers and index the register array, so their order is
// fixed. `REGISTERS` comes to 18, one past the last.
enum Register {
    HORIZONTAL_TOTAL,
    HORIZONTAL_DISPLAYED,
    HORIZONTAL_SYNC_POSITION,
    // Horizontal width in the low four bits, vertical in the high four.
    SYNC_WIDTHS,
    VERTICAL_TOTAL,
    VERTICAL_ADJUST,
    VERTICAL_DISPLAYED,
    VERTICAL_SYNC_POSITION,
    MODE,
    LAST_ROW_ADDRESS,
    CURSOR_START,
    CURSOR_END,
    START_HIGH,
    START_LOW,
    CURSOR_HIGH,
    CURSOR_LOW,
    LIGHT_PEN_HIGH,
    LIGHT_PEN_LOW,
    REGISTERS,
};

constexpr u8 REGISTER_NUMBER = 0x1F, ROW_ADDRESS_MASK = 0x1F;
// Interlaced video needs both bits, so test for equality with 3.
constexpr u8 MODE_INTERLACE = 0x01, MODE_INTERLACE_VIDEO = 0x03;

// In the order of bits 5 and 6 of R10, which `cursor_mode` casts directly.
enum CursorMode { CURSOR_STEADY, CURSOR_HIDDEN, CURSOR_FAST_BLINK, CURSOR_SLOW_BLINK };

using Registers = std::span<const u8>;

inline CursorMode cursor_mode(Registers registers) { return CursorMode(bits(registers[CURSOR_START], 5, 2)); }
inline int cursor_top(Registers registers) { return registers[CURSOR_START] & ROW_ADDRESS_MASK; }
inline u16 cursor_address(Registers registers) { return make_word(registers[CURSOR_HIGH], registers[CURSOR_LOW]); }
inline u16 start_address(Registers registers) { return make_word(registers[START_HIGH], registers[START_LOW]); }

} // namespace mc6845
