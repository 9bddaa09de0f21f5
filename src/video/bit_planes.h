// Turns a row of a planar tile into its eight pixels at once, for chips that draw line by line.
#pragma once

#include "base/bits.h"
#include "base/tables.h"

/// Eight pixels of a byte each. The leftmost is the lowest, and so comes first in memory.
using PixelRow = u64;

/// A bit plane has its leftmost pixel in bit 7.
inline constexpr auto pixels_of_plane = tabulate<PixelRow, 256>([](int plane) {
    PixelRow row = 0;
    for (int x = 0; x < 8; ++x) row |= PixelRow{bit(plane, 7 - x)} << 8 * x;
    return row;
});

/// The first plane gives bit 0 of each pixel, the second bit 1, and so on.
constexpr PixelRow merge_planes(u8 first, std::same_as<u8> auto... more) {
    if constexpr (sizeof...(more) == 0)
        return pixels_of_plane[first];
    else
        return pixels_of_plane[first] | merge_planes(more...) << 1;
}

constexpr PixelRow mirrored_if(bool mirror, PixelRow row) { return mirror ? swap_bytes(row) : row; }

/// To be combined with a row, for the bits that all its pixels share.
constexpr PixelRow in_every_pixel(u8 value) { return value * PixelRow{0x0101010101010101}; }

constexpr u8 pixel_at(PixelRow row, int x) { return static_cast<u8>(row >> 8 * x); }
