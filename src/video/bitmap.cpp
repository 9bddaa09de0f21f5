// Bitmap storage and fills.
#include "video/bitmap.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/machine.h"

namespace {

// Allocates bitmaps, fills boxes in them and stores rows so that only the differing stretch is
// written. The constructor settles the shape that later address arithmetic relies on, and both
// fill calls clip first and then share `fill_area`. `write_differing` gets its byte span from
// `differing_bytes` and enters it, as pixels, in the record of changes if one is kept.
int pixel_size(int depth) {
    switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;
    }
}

/// `area` lies inside the bitmap's storage.
void fill_area(Bitmap& bitmap, const Rect& area, Pen pen) {
    if (area.empty()) return;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        const int width = area.width();
        const int stride = bitmap.row_pixels();
        // Taking the row through `row` also drops the record of changes, as a fill does not note
        // what it alters.
        Pixel* first = bitmap.row<Pixel>(area.min_y) + area.min_x;
        // The wide counter keeps `y * stride` from overflowing an int in the largest bitmaps.
        for (std::ptrdiff_t y = 0; y < area.height(); ++y) {
            Pixel* const row = first + y * stride;
            // Unrolled, the vectorised loop spends on stores rather than on its count.
#pragma GCC unroll 4
            for (int x = 0; x < width; ++x) row[x] = Pixel(pen);
        }
    });
}

} // namespace

Bitmap::Bitmap(int width, int height, int depth) {
    // Only -1 to -32 are negated, so -16 becomes 16, while the lowest int, which has no positive
    // counterpart, is left to fail as unknown.
    const int bits = depth < 0 && depth >= -32 ? -depth : depth;
    if (pixel_size(bits) == 0) {
        logerror("osd_alloc_bitmap() unknown depth %d\n", depth);
        return;
    }
    if (width < 0 || width > MAX_SIZE || height < 0 || height > MAX_SIZE) {
        logerror("osd_alloc_bitmap() impossible size %d x %d\n", width, height);
        return;
    }
    // Widths round up to a multiple of 8 before the guard is added: 225 gives 232 + 32 = 264.
    shape_ = {
        .width = width,
        .height = height,
        .depth = bits,
        .bytes_per_pixel = pixel_size(bits),
        .row_pixels = ((width + 7) & ~7) + 2 * GUARD,
        .rows = height + 2 * GUARD,
    };
    // `row_bytes` reads `shape_`, so the shape must be set first.
    storage_ = ZeroedBytes(std::size_t(shape_.rows) * row_bytes());
}

// The byte loops have no bound of their own and rely on a difference existing. With 32 bytes that
// differ at 5 and 20, the result is 5 to 21, the end being exclusive.
ColumnSpan differing_bytes(const u8* was, const u8* now, std::size_t count) {
    // The ends are looked for sixteen bytes at a time, in two words that stay in registers.
    constexpr std::size_t BLOCK = 16;
    const auto block_differs = [&](std::size_t at) {
        return ((load_le<u64>(was + at) ^ load_le<u64>(now + at)) |
                (load_le<u64>(was + at + 8) ^ load_le<u64>(now + at + 8))) != 0;
    };
    std::size_t first = 0;
    while (first + BLOCK <= count && !block_differs(first)) first += BLOCK;
    while (was[first] == now[first]) ++first;
    std::size_t end = count;
    while (end - first >= BLOCK && !block_differs(end - BLOCK)) end -= BLOCK;
    while (was[end - 1] == now[end - 1]) --end;
    return {int(first), int(end)};
}

void Bitmap::write_differing(u8* place, const u8* pixels, std::size_t bytes, int x, int y, int pixel_size) {
    const ColumnSpan differ = differing_bytes(place, pixels, bytes);
    // Rounds outwards to whole pixels: bytes 5 to 21 of two-byte pixels become pixels 2 to 11.
    const ColumnSpan changed{differ.first / pixel_size, (differ.end + pixel_size - 1) / pixel_size};
    std::memcpy(place + changed.first * pixel_size, pixels + changed.first * pixel_size,
                (changed.end - changed.first) * pixel_size);
    if (records_changes()) changed_rows_[y].take_in({x + changed.first, x + changed.end});
}

Bitmap bitmap_alloc(int width, int height) { return {width, height, Machine->screen_depth}; }

void plot_box(Bitmap& bitmap, int x, int y, int width, int height, Pen pen) {
    // Clips to the storage, so a box may reach into the guard border, unlike `fillbitmap`.
    fill_area(bitmap, visible_part(bitmap.storage_bounds(), x, y, width, height), pen);
}

void fillbitmap(Bitmap& bitmap, Pen pen, const Rect& clip) { fill_area(bitmap, bitmap.bounds() & clip, pen); }
