// Runs of pixels between a caller's buffer and one row of a bitmap.
#include <limits>

#include "video/drawgfx.h"

namespace {

/// The part of a run that lies in a bitmap's storage.
Rect stored_part(const Bitmap& bitmap, int x, int y, std::size_t length) {
    // The length is capped before it is narrowed to int, since a very large size_t could otherwise
    // turn into a negative width.
    const int width = int(std::min<std::size_t>(length, NO_CLIP.max_x));
    return bitmap.empty() ? Rect{} : visible_part(bitmap.storage_bounds(), x, y, width, 1);
}

/// Finding the highest value costs far less than checking each one.
template <typename Value> Value highest(std::span<const Value> values) {
    Value most = 0;
    for (const Value value : values) most = std::max(most, value);
    return most;
}

// The caller has already clipped: line points at the pixel for source[0], and nothing here checks
// bounds. Transparency is tested on the source value before convert sees it, so a skipped value is
// never looked up.
template <typename Pixel, typename Value, typename Convert>
void store_run(Pixel* line, std::span<const Value> source, int transparent, Convert convert) {
    const std::size_t length = source.size();
    // Testing this once, outside the loops, keeps the comparison out of the opaque run.
    if (transparent == NO_TRANSPARENT_PEN) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < length; ++i) line[i] = Pixel(convert(source[i]));
    } else {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < length; ++i) {
            if (source[i] != u32(transparent)) line[i] = Pixel(convert(source[i]));
        }
    }
}

template <typename Value>
void draw_scanline(Bitmap& bitmap, int x, int y, std::span<const Value> source, std::span<const Pen> pens,
                   int transparent) {
    const Rect part = stored_part(bitmap, x, y, source.size());
    if (part.empty()) return;
    // Drops the values that fall left of the storage. If it begins at column 0, a run at x = -3
    // starts with source[3].
    const auto values = source.subspan(part.min_x - x, part.width());
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        Pixel* line = bitmap.row<Pixel>(y) + part.min_x;
        if (pens.empty()) {
            store_run(line, values, transparent, [](Value value) { return value; });
        } else if (pens.size() > std::numeric_limits<Value>::max() || pens.size() > highest(values)) {
            // No lookup can pass the end of pens here. With u8 values, 256 pens exceed the limit
            // of 255, so the scan for the highest value is skipped; with 16 pens the scan must
            // find nothing above 15.
            store_run(line, values, transparent, [pens](Value value) { return pens[value]; });
        } else {
            // Values beyond the table take pens[0], which exists because an empty table was
            // handled above.
            store_run(line, values, transparent, [pens](Value value) { return pens[value < pens.size() ? value : 0]; });
        }
    });
}

template <typename Value>
void pdraw_scanline(Bitmap& bitmap, int x, int y, std::span<const Value> source, std::span<const Pen> pens,
                    int transparent, int priority) {
    draw_scanline(bitmap, x, y, source, pens, transparent);
    // The priority bitmap may cover a different area, so the run is clipped to both; pixels
    // outside it are still drawn, but leave no priority.
    const Rect part = stored_part(bitmap, x, y, source.size()) & stored_part(priority_bitmap, x, y, source.size());
    if (part.empty()) return;
    // The same source values and transparent pen are used as for drawing, so a transparent pixel
    // keeps its old priority.
    store_run(priority_bitmap.row<u8>(y) + part.min_x, source.subspan(part.min_x - x, part.width()), transparent,
              [priority](Value) { return priority; });
}

template <typename Value> void extract_scanline(const Bitmap& bitmap, int x, int y, std::span<Value> destination) {
    // Clearing first makes positions outside the storage read 0, including when the whole run
    // misses it.
    std::fill(destination.begin(), destination.end(), 0);
    const Rect part = stored_part(bitmap, x, y, destination.size());
    if (part.empty()) return;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        // Each pixel is converted to Value, so a destination narrower than the pixel keeps just
        // the low bits: 0x1234 becomes 0x34 in a u8.
        std::copy_n(bitmap.row<Pixel>(y) + part.min_x, part.width(), &destination[part.min_x - x]);
    });
}

} // namespace

void draw_scanline8(Bitmap& bitmap, int x, int y, std::span<const u8> source, std::span<const Pen> pens,
                    int transparent) {
    draw_scanline(bitmap, x, y, source, pens, transparent);
}

void pdraw_scanline8(Bitmap& bitmap, int x, int y, std::span<const u8> source, std::span<const Pen> pens,
                     int transparent, int priority) {
    pdraw_scanline(bitmap, x, y, source, pens, transparent, priority);
}

void extract_scanline8(const Bitmap& bitmap, int x, int y, std::span<u8> destination) {
    extract_scanline(bitmap, x, y, destination);
}

void draw_scanline16(Bitmap& bitmap, int x, int y, std::span<const u16> source, std::span<const Pen> pens,
                     int transparent) {
    draw_scanline(bitmap, x, y, source, pens, transparent);
}

void pdraw_scanline16(Bitmap& bitmap, int x, int y, std::span<const u16> source, std::span<const Pen> pens,
                      int transparent, int priority) {
    pdraw_scanline(bitmap, x, y, source, pens, transparent, priority);
}

void extract_scanline16(const Bitmap& bitmap, int x, int y, std::span<u16> destination) {
    extract_scanline(bitmap, x, y, destination);
}

// A pen table cannot practically outgrow the u32 range, so runs with pens are scanned for their
// highest value.
void draw_scanline32(Bitmap& bitmap, int x, int y, std::span<const u32> source, std::span<const Pen> pens,
                     int transparent) {
    draw_scanline(bitmap, x, y, source, pens, transparent);
}

void pdraw_scanline32(Bitmap& bitmap, int x, int y, std::span<const u32> source, std::span<const Pen> pens,
                      int transparent, int priority) {
    pdraw_scanline(bitmap, x, y, source, pens, transparent, priority);
}

void extract_scanline32(const Bitmap& bitmap, int x, int y, std::span<u32> destination) {
    extract_scanline(bitmap, x, y, destination);
}
