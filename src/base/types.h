// The integer types that everything else is written in.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

/// An address on an emulated bus, or a distance from the start of a mapped range.
using Offset = u32;

/// What a bitmap holds for a colour: a palette index, or the colour itself on a direct-colour screen.
using Pen = u32;

constexpr u32 operator""_KiB(unsigned long long count) { return static_cast<u32>(count << 10); }
constexpr u32 operator""_MiB(unsigned long long count) { return static_cast<u32>(count << 20); }
