// The sizes of the values that searches compare and watches show.
#pragma once

#include "base/types.h"

namespace cheat {

enum SizeIndex : int { SIZE_BYTE, SIZE_WORD, SIZE_LONG, SIZE_BIT };

struct ValueSize {
    const char* name;
    int bytes;
    int hex_digits, decimal_digits;
    u32 mask, sign_bit;

    bool is_negative(u32 value) const { return value & sign_bit; }
    u32 sign_extended(u32 value) const { return is_negative(value) ? value | ~mask : value; }
};

inline constexpr ValueSize value_sizes[] = {
    {"1", 1, 2, 3, 0xFF, 0x80},
    {"2", 2, 4, 5, 0xFFFF, 0x8000},
    {"4", 4, 8, 10, 0xFFFFFFFF, 0x80000000},
    {"Bit", 1, 1, 1, 1, 0},
};

} // namespace cheat
