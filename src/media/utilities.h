// Small sums that devices and systems share: the CCITT CRC, BCD and the calendar.
#pragma once

#include "base/types.h"

#include <bit>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text is a std::string throughout, so the routines of fixed buffers are not here: strncpyz, strncatz, rtrim,
// stripspace with its one static buffer of 512 bytes, memset16, and findextension over a list of NUL-ended names.
// trim(), the standard algorithms and findextension over a list separated by spaces take their places.

/// Without the part from the last dot on, unless that dot is in a directory's name.
std::string strip_extension(std::string_view name);

/// n for 2 to the power n; nothing for any other value, where -1 would stand for that, and 0 for a negative value.
constexpr std::optional<int> compute_log2(u32 value) {
    if (!std::has_single_bit(value)) return std::nullopt;
    return std::countr_zero(value);
}

/// Continues the CRC of polynomial 0x1021, most significant bit first.
u16 ccitt_crc16(u16 crc, std::span<const u8> data);
u16 ccitt_crc16_one(u16 crc, u8 byte);

/// Carries the digits of a BCD sum that have passed 9. The result can exceed a byte.
constexpr int bcd_adjust(int value) {
    if ((value & 0x0F) > 0x09) value += 0x06;
    if ((value & 0xF0) > 0x90) value += 0x60;
    return value;
}

constexpr int dec_2_bcd(int value) { return value / 10 * 16 + value % 10; }
constexpr int bcd_2_dec(int value) { return (value >> 4) * 10 + (value & 0x0F); }

constexpr bool gregorian_is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

/// January is month 1. A month that does not exist, as a guest may set in a clock chip, has 31 days.
int gregorian_days_in_month(int month, int year);
