// Decoding of bit-plane graphics into graphics sets.
#include "video/gfx.h"

#include <algorithm>

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"

namespace {

// The top bit marks a value as a share of the region: bits 27 to 30 hold the numerator, bits 23 to
// 26 the denominator, and the low 23 bits an amount to add.
constexpr u32 FRACTION_MARK = 0x80000000;
constexpr u32 FRACTION_EXTRA_BITS = 0x007FFFFF;
// A mask of used pens is a u32 with one bit for each pen.
constexpr u32 MAX_PENS_IN_MASK = 32;

// Multiplies before dividing, in 64 bits, so that little is lost to rounding. 0x89000000 has
// numerator 1 and denominator 2 and gives half of the whole; a denominator of 0 gives 0.
u64 share_of(u64 whole, u32 fraction) {
    const u32 numerator = fraction >> 27 & 15;
    const u32 denominator = fraction >> 23 & 15;
    return denominator == 0 ? 0 : whole * numerator / denominator;
}

void resolve_offsets(std::span<u32> offsets, u64 region_bits) {
    for (u32& offset : offsets) {
        // In a region of 0x80000 bits, 0x89000008 becomes 0x40000 + 8 = 0x40008. Offsets without
        // the mark stay as they are.
        if (offset & FRACTION_MARK) offset = u32(share_of(region_bits, offset)) + (offset & FRACTION_EXTRA_BITS);
    }
}

// An element count that is still a fraction is refused, so such a layout must go through
// resolve_region_fractions first.
bool is_possible(const GfxDecodeLayout& layout) {
    const auto within = [](int value, int most) { return value >= 1 && value <= most; };
    return within(layout.width, MAX_GFX_SIZE) && within(layout.height, MAX_GFX_SIZE) &&
           within(layout.planes, MAX_GFX_PLANES) && !(layout.element_count & FRACTION_MARK);
}

// Bits are numbered from the top of each byte: number 10 is in byte 1, shifted down by 5. Bits
// past the end of the data read as 0.
unsigned fetch_bit(std::span<const u8> data, u32 number) {
    return number / 8 < data.size() ? data[number / 8] >> (7 - number % 8) & 1 : 0;
}

/// A value that has no bit of its own claims them all, so that drawing takes no shortcut.
u32 pen_bit(unsigned value) { return value < MAX_PENS_IN_MASK ? 1u << value : ~0u; }

void update_pens_used(GfxSet& set, u32 element) {
    if (set.pens_used.empty()) return;
    const std::size_t row_length = set.packed ? set.width / 2 : set.width;
    // Through a plain pointer, which every build takes in line: this runs over every pixel of a set.
    const u8* const pixels = set.pixels(element);
    // Pens 0 and 3 give 0x9. Packed bytes hold two pixels and add a bit for each half. A borrowed
    // set with five planes may hold bytes of 32 or more, and one of these sets the whole mask.
    u32 mask = 0;
    for (int y = 0; y < set.height; ++y) {
        const u8* const row = pixels + std::size_t(y) * set.row_stride;
        for (std::size_t x = 0; x < row_length; ++x)
            mask |= set.packed ? pen_bit(row[x] & 15) | pen_bit(row[x] >> 4) : pen_bit(row[x]);
    }
    set.pens_used[element] = mask;
}

/// Eight bits as eight bytes, the leftmost bit in the first byte.
constexpr auto spread_bits = [] {
    std::array<u64, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The byte 0x81 becomes 0x0100000000000001: its leftmost bit lands in the lowest byte,
        // which store_le later writes first.
        for (int bit = 0; bit < 8; ++bit) table[byte] |= u64(byte >> (7 - bit) & 1) << (8 * bit);
    }
    return table;
}();

/// True if each row of each plane is whole bytes, eight pixels to a byte: the commonest layout.
bool has_byte_rows(const GfxSet& set, const GfxDecodeLayout& layout, std::span<const u32> planes) {
    if (set.width % 8 != 0) return false;
    // Collects all the offsets with OR, so one test of the low three bits at the end shows whether
    // any of them is not a multiple of 8.
    u32 offsets = layout.element_increment | layout.x_offsets[0];
    for (const u32 plane : planes) offsets |= plane;
    for (const u32 row : std::span(layout.y_offsets).first(set.height)) offsets |= row;
    for (int x = 1; x < set.width; ++x) {
        // The pixels must follow each other bit by bit, or a byte would not hold eight neighbours
        // in order from left to right.
        if (layout.x_offsets[x] != layout.x_offsets[0] + u32(x)) return false;
    }
    return offsets % 8 == 0;
}

/// As the bit by bit decoding below, a byte of each plane for eight pixels at once. A byte lies wholly within the
/// data or wholly outside it, where its bits count as 0.
void decode_byte_rows(GfxSet& set, u32 element, std::span<const u8> data, const GfxDecodeLayout& layout,
                      std::span<const u32> planes) {
    const u32 start = element * layout.element_increment + layout.x_offsets[0];
    // The largest pen repeated in each byte; a pixel limit of 16 gives 0x0F0F0F0F0F0F0F0F.
    const u64 limit = u64{0x0101010101010101} * (set.pixel_limit - 1);
    u8* pixel = set.decoded.data() + std::size_t(element) * set.element_stride;
    // All through plain pointers, as the bytes are tested against the size and the rows and planes are counted.
    const u8* const bytes = data.data();
    const u32 *const rows = layout.y_offsets.data(), *const plane_offsets = planes.data();
    const u64* const spread = spread_bits.data();
    for (int y = 0; y < set.height; ++y) {
        for (int x = 0; x < set.width; x += 8, pixel += 8) {
            const u32 position = start + rows[y] + u32(x);
            u64 values = 0;
            for (std::size_t plane = 0; plane < planes.size(); ++plane) {
                const u32 byte = (position + plane_offsets[plane]) / 8;
                // Shifts eight pixels at once, and the first plane ends up as the highest bit. Two
                // planes with the bytes 0x80 and 0xC0 give 3 for the first pixel and 1 for the
                // second. With at most eight planes no bit spills into the neighbouring pixel.
                values = values << 1 | (byte < data.size() ? spread[bytes[byte]] : 0);
            }
            store_le<u64>(pixel, values & limit);
        }
    }
}

void decode_pixels(GfxSet& set, u32 element, std::span<const u8> data, const GfxDecodeLayout& layout) {
    // The count is clamped because decodechar can be called with a layout that is_possible has not
    // checked.
    const auto planes = std::span(layout.plane_offsets).first(std::clamp(layout.planes, 0, MAX_GFX_PLANES));
    if (has_byte_rows(set, layout, planes)) return decode_byte_rows(set, element, data, layout, planes);
    const u32 start = element * layout.element_increment;
    u8* pixel = set.decoded.data() + std::size_t(element) * set.element_stride;
    for (int y = 0; y < set.height; ++y) {
        for (int x = 0; x < set.width; ++x) {
            const u32 position = start + layout.y_offsets[y] + layout.x_offsets[x];
            unsigned value = 0;
            // The first plane gives the highest bit: planes that read 1, 0, 1 make pen 5.
            for (const u32 plane : planes) value = value << 1 | fetch_bit(data, position + plane);
            *pixel++ = u8(value & (set.pixel_limit - 1));
        }
    }
}

// Reads the layout in another way: the first y offset is the distance between rows, the first x
// offset the start of the pixels, and the increment the distance between elements, all in bits.
// The decoded pixels stay empty, which is how decodechar knows that there is nothing to decode.
void borrow_pixels(GfxSet& set, std::span<const u8> data, const GfxDecodeLayout& layout) {
    set.packed = layout.planes <= 4;
    set.pixel_limit = set.packed ? 16 : 256;
    set.row_stride = int(layout.y_offsets[0] / 8);
    set.element_stride = int(layout.element_increment / 8);
    set.borrowed = slice(data, layout.x_offsets[0] / 8);

    const int row_length = set.packed ? (set.width + 1) / 2 : set.width;
    // The bytes that one element spans, where its last row counts as a full stride or as its
    // pixels, whichever is longer.
    const u64 extent = u64(set.height - 1) * set.row_stride + std::max(set.row_stride, row_length);
    if (extent > set.borrowed.size()) {
        set.element_count = 0;
    } else if (set.element_stride != 0) {
        // Counts the elements that lie wholly within the data. With 1000 bytes, an extent of 128
        // and a stride of 128 this is 872 / 128 + 1 = 7. A stride of 0 never gets here, so it
        // cannot be a divisor.
        const u64 fitting = (set.borrowed.size() - extent) / set.element_stride + 1;
        set.element_count = u32(std::min<u64>(set.element_count, fitting));
    }
}

} // namespace

GfxDecodeLayout resolve_region_fractions(const GfxDecodeLayout& layout, std::size_t region_length) {
    const u64 region_bits = u64(region_length) * 8;
    GfxDecodeLayout resolved = layout;
    if (layout.element_count & FRACTION_MARK) {
        // A fractional count is a share of the elements that fit in the region, not of its bits:
        // 0x40000 bits with an increment of 0x200 hold 0x200 elements, and half of them is 0x100.
        const u64 elements = layout.element_increment == 0 ? 0 : region_bits / layout.element_increment;
        resolved.element_count = u32(share_of(elements, layout.element_count));
    }
    resolve_offsets(resolved.plane_offsets, region_bits);
    resolve_offsets(resolved.x_offsets, region_bits);
    resolve_offsets(resolved.y_offsets, region_bits);
    return resolved;
}

GfxSet decodegfx(std::span<const u8> data, const GfxDecodeLayout& layout) {
    if (!is_possible(layout)) {
        logerror("decodegfx() impossible layout: %d x %d, %d planes\n", layout.width, layout.height, layout.planes);
        return {};
    }
    GfxSet set = {
        .width = layout.width,
        .height = layout.height,
        .element_count = layout.element_count,
        .colors_per_code = 1u << layout.planes,
    };
    if (layout.plane_offsets[0] == GFX_RAW) {
        borrow_pixels(set, data, layout);
    } else {
        set.pixel_limit = set.colors_per_code;
        set.row_stride = set.width;
        set.element_stride = set.width * set.height;
        set.decoded.resize(std::size_t(set.element_count) * set.element_stride);
    }
    // Must follow the branch above, as borrowing can lower the element count. Sets with more than
    // 32 colours get no masks.
    if (set.colors_per_code <= MAX_PENS_IN_MASK) set.pens_used.resize(set.element_count);
    for (u32 element = 0; element < set.element_count; ++element) decodechar(set, element, data, layout);
    return set;
}

GfxSet decode_gfx_entry(const GfxDecodeEntry& entry, std::span<const u8> region, std::span<const Pen> colortable) {
    // Fractions are taken of the whole region, although the data handed on begins at the entry's
    // start.
    GfxSet set = decodegfx(slice(region, entry.start), resolve_region_fractions(*entry.layout, region.size()));
    set.colortable = slice(colortable, entry.colortable_start);
    set.color_code_count = entry.color_code_count;
    return set;
}

// Also works for a single element of a finished set. The pixels are decoded before the mask is
// made, because the mask is read from them; for a borrowed set only the mask is renewed.
void decodechar(GfxSet& set, u32 element, std::span<const u8> data, const GfxDecodeLayout& layout) {
    if (element >= set.element_count) return;
    if (!set.decoded.empty()) decode_pixels(set, element, data, layout);
    update_pens_used(set, element);
}
