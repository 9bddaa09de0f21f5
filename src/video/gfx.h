// Graphics sets: characters, tiles and sprites, decoded from the bit planes that the video hardware reads.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/types.h"
#include "core/regions.h"

inline constexpr int MAX_GFX_PLANES = 8;
inline constexpr int MAX_GFX_SIZE = 256;

/// The bit offset of each column or each row of an element.
using GfxOffsets = std::array<u32, MAX_GFX_SIZE>;

/// Evenly spaced offsets: `.x_offsets = gfx_steps(1), .y_offsets = gfx_steps(8)` is a plain 8-pixel-wide font.
constexpr GfxOffsets gfx_steps(int step, int first = 0) {
    GfxOffsets offsets{};
    for (int i = 0; i < MAX_GFX_SIZE; ++i) offsets[i] = u32(first + i * step);
    return offsets;
}

/// An element count or an offset as a share of the region's length. An offset may add up to 2^23 - 1 bits to it.
constexpr u32 region_fraction(u32 numerator, u32 denominator) {
    return 0x80000000 | numerator << 27 | denominator << 23;
}

/// As the first plane offset: the data already are pixels, two to a byte with up to 4 planes, and are used in place.
/// The first x offset is then the start of element 0, and the first y offset the row stride.
inline constexpr u32 GFX_RAW = 0x12345678;

/// Where to find every bit of every element. Offsets count bits, from the most significant bit of the first byte.
struct GfxDecodeLayout {
    int width = 0;
    int height = 0;
    u32 element_count = 0;
    int planes = 0;
    std::array<u32, MAX_GFX_PLANES> plane_offsets{}; ///< plane 0 is a pixel's most significant bit
    GfxOffsets x_offsets{};
    GfxOffsets y_offsets{};
    u32 element_increment = 0;
};

/// `count` characters of 8 dots by `height` rows, one after the other, a byte a row, the leftmost dot in bit 7. Of
/// height 1, they are the 256 rows of dots that a byte can give.
constexpr GfxDecodeLayout gfx_byte_characters(int height, u32 count) {
    return {
        .width = 8,
        .height = height,
        .element_count = count,
        .planes = 1,
        .x_offsets = gfx_steps(1),
        .y_offsets = gfx_steps(8),
        .element_increment = u32(8 * height),
    };
}

/// The commonest character set: 256 characters of 8 by 8 dots.
inline constexpr GfxDecodeLayout gfx_8x8_characters = gfx_byte_characters(8, 256);

/// A line of a machine's decode list; line i becomes graphics set i.
struct GfxDecodeEntry {
    RegionCode region = REGION_NONE;
    u32 start = 0;
    const GfxDecodeLayout* layout = nullptr;
    u32 colortable_start = 0;
    u32 color_code_count = 0;
};

/// Elements of one size, made by `decodegfx`. Its maker then sets `colortable` and `color_code_count`.
struct GfxSet {
    int width = 0;
    int height = 0;
    u32 element_count = 0;
    u32 colors_per_code = 0;
    u32 color_code_count = 0;
    /// Colour code c starts at entry c * colors_per_code. Drawing takes entries past the end as pen 0.
    std::span<const Pen> colortable{};
    /// Bit n of an element's mask: it holds pixel value n. Empty in a set of more than 32 colours a code.
    std::vector<u32> pens_used{};
    int row_stride = 0; ///< in bytes, as is the next
    int element_stride = 0;
    bool packed = false;            ///< two pixels to a byte, the left one in the low nibble
    u32 pixel_limit = 0;            ///< every pixel value is below this
    std::vector<u8> decoded{};      ///< the pixels of a decoded set
    std::span<const u8> borrowed{}; ///< those of a raw set, which must not outlive them
    /// Set in one that its machine decodes only when something besides its own drawing looks at it (the graphics
    /// viewer), which calls it first: it brings the set up to date.
    void (*prepare)(GfxSet& set) = nullptr;

    /// The first row of an element; `element` is below `element_count`.
    const u8* pixels(u32 element) const {
        return (borrowed.empty() ? decoded.data() : borrowed.data()) + std::size_t(element) * element_stride;
    }
};

/// The layout with each region fraction replaced by its value for a region of `region_length` bytes.
GfxDecodeLayout resolve_region_fractions(const GfxDecodeLayout& layout, std::size_t region_length);

/// Bits past the end of `data` read as 0; a raw set is cut to the elements that lie inside it.
/// An impossible layout is logged and gives a set without elements.
GfxSet decodegfx(std::span<const u8> data, const GfxDecodeLayout& layout);

/// The set for a line of the decode list, with its colours attached. `region` is all of the line's region.
GfxSet decode_gfx_entry(const GfxDecodeEntry& entry, std::span<const u8> region, std::span<const Pen> colortable);

/// Decodes one element again, after the guest has changed its pattern. An element beyond the set is ignored.
void decodechar(GfxSet& set, u32 element, std::span<const u8> data, const GfxDecodeLayout& layout);
