// Bitmap storage and fills.
#include "video/bitmap.h"

#include "base/log.h"
#include "core/machine.h"

namespace {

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
        Pixel* first = bitmap.row<Pixel>(area.min_y) + area.min_x;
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
    const int bits = depth < 0 && depth >= -32 ? -depth : depth;
    if (pixel_size(bits) == 0) {
        logerror("osd_alloc_bitmap() unknown depth %d\n", depth);
        return;
    }
    if (width < 0 || width > MAX_SIZE || height < 0 || height > MAX_SIZE) {
        logerror("osd_alloc_bitmap() impossible size %d x %d\n", width, height);
        return;
    }
    shape_ = {
        .width = width,
        .height = height,
        .depth = bits,
        .bytes_per_pixel = pixel_size(bits),
        .row_pixels = ((width + 7) & ~7) + 2 * GUARD,
        .rows = height + 2 * GUARD,
    };
    storage_.resize(std::size_t(shape_.rows) * row_bytes());
}

Bitmap bitmap_alloc(int width, int height) { return {width, height, Machine->screen_depth}; }

void plot_box(Bitmap& bitmap, int x, int y, int width, int height, Pen pen) {
    fill_area(bitmap, visible_part(bitmap.storage_bounds(), x, y, width, height), pen);
}

void fillbitmap(Bitmap& bitmap, Pen pen, const Rect& clip) { fill_area(bitmap, bitmap.bounds() & clip, pen); }
