// Small things that the registers of many processors have in common.
#pragma once

#include "core/cpu_type.h"

#include <optional>

// The halves of a register pair, where a little-endian host keeps them.
inline u8& low_half(u16& pair) { return reinterpret_cast<u8*>(&pair)[0]; }
inline u8& high_half(u16& pair) { return reinterpret_cast<u8*>(&pair)[1]; }

constexpr u8 flag_if(bool condition, u8 flag) { return condition ? flag : 0; }

/// Where the word lies that a register code names on a stack that grows down. Nothing for any other code, or for an
/// entry that would lie beyond the top of a 64K memory.
constexpr std::optional<u16> stack_word_address(u16 stack_pointer, int code) {
    const s64 address = stack_pointer + 2 * (s64{REG_SP_CONTENTS} - code);
    if (code > REG_SP_CONTENTS || address > 0xFFFE) return std::nullopt;
    return static_cast<u16>(address);
}

/// The five windows of a debugger, each as x, y, width and height.
inline constexpr u8 usual_window_layout[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};
