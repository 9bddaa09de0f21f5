// Bits, fields and bytes of integers.
#pragma once

#include "base/types.h"

#include <array>
#include <bit>
#include <concepts>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "wide emulated memory is laid out for a little-endian host");

template <std::integral T> constexpr bool bit(T value, int position) { return (value >> position) & 1; }

/// The `count` bits from `position` up.
template <std::integral T> constexpr T bits(T value, int position, int count) {
    return static_cast<T>((value >> position) & ((u64{1} << count) - 1));
}

/// Sets or clears the bits of `mask`.
template <std::integral T> constexpr void set_bits(T& value, std::type_identity_t<T> mask, bool on) {
    value = static_cast<T>(on ? value | mask : value & ~mask);
}

/// The low `count` bits as a signed number.
constexpr s32 sign_extend(u32 value, int count) { return static_cast<s32>(value << (32 - count)) >> (32 - count); }

/// The low `count` bits set; `count` is 0 to 32.
constexpr u32 low_mask(int count) { return static_cast<u32>((u64{1} << count) - 1); }

constexpr u8 low_byte(u32 value) { return static_cast<u8>(value); }
constexpr u8 high_byte(u32 value) { return static_cast<u8>(value >> 8); }
constexpr u16 make_word(u8 high, u8 low) { return static_cast<u16>(high << 8 | low); }

template <std::unsigned_integral T> constexpr void set_low_byte(T& word, u8 value) { word = (word & ~T{0xFF}) | value; }
template <std::unsigned_integral T> constexpr void set_high_byte(T& word, u8 value) {
    word = (word & ~T{0xFF00}) | value << 8;
}

template <std::integral T> constexpr T swap_bytes(T value) {
    if constexpr (sizeof(T) == 1) return value;
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(value));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(value));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(value));
}

/// Each byte with its bits in the other order, looked up rather than worked out each time.
inline constexpr auto reversed_bytes = [] {
    std::array<u8, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit) table[value] |= u8((value >> bit & 1) << (7 - bit));
    return table;
}();
constexpr u8 reverse_bits(u8 value) { return reversed_bytes[value]; }

// Wide values at any alignment. The caller vouches for the bytes; files are read with ByteReader instead.

template <std::integral T> T load_le(const u8* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
template <std::integral T> T load_be(const u8* bytes) { return swap_bytes(load_le<T>(bytes)); }

template <std::integral T> void store_le(u8* bytes, std::type_identity_t<T> value) {
    std::memcpy(bytes, &value, sizeof value);
}
template <std::integral T> void store_be(u8* bytes, std::type_identity_t<T> value) {
    store_le<T>(bytes, swap_bytes(value));
}
