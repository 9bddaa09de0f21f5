// The blitter: one template over the pixels of the image and of the surface.
#include "frontend/blit/blit.h"

#include "base/bits.h"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <limits>
#include <type_traits>

namespace frontend {
namespace {

template <typename Pixel> LineBuffers<Pixel> line_buffers;

u32 color_of(u16 pen, const u32* lookup) { return lookup[pen]; }
u32 color_of(u32 color, const u32*) { return color; }

template <typename Target> void put(Target* place, u32 color) { *place = static_cast<Target>(color); }

/// One store instead of three. It spills into the next pixel, which must be written afterwards.
void put(PackedPixel* place, u32 color) { store_le<u32>(reinterpret_cast<u8*>(place), color); }

/// `Scale` is an int, or a constant for the scales that deserve a loop of their own.
template <typename Source, typename Target, typename Scale>
void widen(Target* row, const Source* line, int count, Scale scale, const u32* lookup) {
    const int copies = scale;
    constexpr int BLOCK = 16;
    constexpr bool in_blocks = [] {
        if constexpr (std::is_same_v<Scale, int>)
            return false;
        else
            return Scale::value <= 4;
    }();
    if (!in_blocks || count < BLOCK) {
#pragma GCC unroll 16
        for (const Source* end = line + count; line != end; ++line) {
            const u32 color = color_of(*line, lookup);
#pragma GCC unroll 6
            for (int copy = 0; copy < copies; ++copy) put(row++, color);
        }
        return;
    }
    const auto widen_block = [&](int first) {
#pragma GCC unroll 16
        for (int pixel = first; pixel < first + BLOCK; ++pixel) {
            const u32 color = color_of(line[pixel], lookup);
            Target* place = row + pixel * copies;
            for (int copy = 0; copy < copies; ++copy) put(place++, color);
        }
    };
    // A line of up to four copies a pixel goes in blocks, and a last one that ends at the end and overlaps the one
    // before rather than leave a remainder, which a chain of tests would lead into: a pixel drawn again is drawn
    // alike, and what one spills into comes after it.
    int first = 0;
    for (; first <= count - BLOCK; first += BLOCK) widen_block(first);
    if (first != count) widen_block(count - BLOCK);
}

template <int scale> constexpr std::integral_constant<int, scale> fixed;

/// Fills the first `width` pixels of a row, and no byte more.
template <typename Source, typename Target>
void draw_row(Target* row, int width, const Source* line, int scale, const u32* lookup) {
    // The last source pixel comes separately: it may be cut, and nothing may spill after it.
    const int last = (width - 1) / scale;
    switch (scale) {
    case 1:
        if constexpr (sizeof(Source) == sizeof(u32))
            std::copy_n(line, last, row);
        else
            widen(row, line, last, fixed<1>, lookup);
        break;
    case 2: widen(row, line, last, fixed<2>, lookup); break;
    case 3: widen(row, line, last, fixed<3>, lookup); break;
    case 4: widen(row, line, last, fixed<4>, lookup); break;
    case 5: widen(row, line, last, fixed<5>, lookup); break;
    case 6: widen(row, line, last, fixed<6>, lookup); break;
    default: widen(row, line, last, scale, lookup); break;
    }
    std::fill(row + last * scale, row + width, static_cast<Target>(color_of(line[last], lookup)));
}

/// The row of the surface where visible line `y` begins.
int first_row_of(int y, const BlitSettings& settings) {
    if (!settings.arbheight) return y * settings.heightscale;
    const auto stretched = [&](int line) { return line * settings.arbheight / settings.visual.height(); };
    return stretched(settings.visual.min_y + y) - stretched(settings.visual.min_y);
}

/// Draws the visible lines, and returns the rows that they cover. `wanted(y, line)` says whether to draw a line whole,
/// or returns the span of its pixels to draw. Only the lines from `first_line` up to `end_line` are looked at.
template <typename Source, typename Target>
RowBand draw_enlarged(const Surface& surface, SourceLines<Source>& lines, const BlitSettings& settings,
                      const u32* lookup, auto wanted, int first_line = 0,
                      int end_line = std::numeric_limits<int>::max()) {
    const int scale = settings.widthscale;
    const int width = std::min(settings.picture_size().width, surface.width);
    const int last_shown = (width - 1) / scale; // the pixels after it lie beyond the surface's edge
    const int dark_rows = settings.scanlines && settings.heightscale > 1 && !settings.arbheight ? 1 : 0;

    RowBand band;
    const int lines_end = std::min(end_line, settings.visual.height());
    for (int y = first_line; y < lines_end; ++y) {
        const int top = first_row_of(y, settings);
        const int end = std::min(first_row_of(y + 1, settings) - dark_rows, surface.height);
        if (top >= end) continue;
        const Source* line = lines[y];

        int from = 0, left = 0, right = width; // the line's first pixel to draw, and the row's stretch
        if constexpr (std::same_as<decltype(wanted(y, line)), bool>) {
            if (!wanted(y, line)) continue;
        } else {
            const ColumnSpan span = wanted(y, line);
            if (span.empty() || span.first > last_shown) continue;
            // The last pixel shown fills the row to the surface's edge.
            from = span.first;
            left = span.first * scale;
            right = span.end > last_shown ? width : span.end * scale;
        }
        Target* first = surface.row<Target>(top) + left;
        draw_row(first, right - left, line + from, scale, lookup);
        for (int row = top + 1; row < end; ++row)
            std::memcpy(surface.row<Target>(row) + left, first, (right - left) * sizeof(Target));
        // Lines lie below one another, and a line drawn has at least one row.
        if (band.empty()) band.top = top;
        band.end = end;
    }
    return band;
}

/// Whether pixel `pixel` of a line differs from what was kept of it.
template <typename Source> bool differs_at(const u8* kept, const Source* line, int pixel) {
    Source was;
    std::memcpy(&was, kept + pixel * sizeof(Source), sizeof was);
    return was != line[pixel];
}

/// Where a line differs from what was kept of it, which must differ somewhere: from the first pixel that differs to
/// the last. A line is mostly compared sixteen bytes at a time, in two words that stay in registers.
template <typename Source> ColumnSpan differing_pixels(const u8* kept, const Source* line, int count) {
    const u8* now = reinterpret_cast<const u8*>(line);
    constexpr int BLOCK = 16 / sizeof(Source);
    const auto block_differs = [&](int pixel) {
        const std::size_t at = pixel * sizeof(Source);
        return ((load_le<u64>(kept + at) ^ load_le<u64>(now + at)) |
                (load_le<u64>(kept + at + 8) ^ load_le<u64>(now + at + 8))) != 0;
    };
    const auto pixel_differs = [&](int pixel) { return differs_at(kept, line, pixel); };

    int first = 0;
    while (first + BLOCK <= count && !block_differs(first)) first += BLOCK;
    while (!pixel_differs(first)) ++first;
    int end = count;
    while (end - BLOCK > first && !block_differs(end - BLOCK)) end -= BLOCK;
    while (!pixel_differs(end - 1)) --end;
    return {first, end};
}

} // namespace

void blit(const Surface& surface, const SourceImage& image, const BlitSettings& settings, const u32* lookup) {
    if (settings.visual.empty() || surface.width <= 0) return;
    with_pixel_types(image.depth, surface.depth, [&]<typename Source, typename Target>() {
        SourceLines<Source> lines(image, settings.orientation, settings.visual, line_buffers<Source>);
        draw_enlarged<Source, Target>(surface, lines, settings, lookup, [](int, const Source*) { return true; });
    });
}

RowBand blit_changed_lines(const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                           const u32* lookup, ShownLines& shown) {
    if (settings.visual.empty() || surface.width <= 0) return {};
    RowBand band;
    with_pixel_types(image.depth, surface.depth, [&]<typename Source, typename Target>() {
        const ShownLines::Means means{surface, settings, image.depth, lookup};
        const bool known = shown.drawn_with == means && shown.pixels_kept;
        shown.drawn_with = means;
        shown.pixels_kept = true;
        shown.recorded_image = nullptr;
        const std::size_t line_bytes = settings.visual.width() * sizeof(Source);
        shown.pixels.resize(line_bytes * settings.visual.height());

        // What the surface shows of a pixel depends on nothing but that pixel and the means, so a line is drawn only
        // from the first pixel that changed to the last: an object that moves changes little of the lines it crosses.
        const int count = settings.visual.width();
        SourceLines<Source> lines(image, settings.orientation, settings.visual, line_buffers<Source>);
        band = draw_enlarged<Source, Target>(surface, lines, settings, lookup, [&](int y, const Source* line) {
            u8* kept = &shown.pixels[y * line_bytes];
            // A line whose colours all change differs at both ends, and is drawn whole without a search.
            if (!known || (differs_at(kept, line, 0) && differs_at(kept, line, count - 1))) {
                std::memcpy(kept, line, line_bytes);
                return ColumnSpan{0, count};
            }
            if (std::memcmp(kept, line, line_bytes) == 0) return ColumnSpan{};
            const ColumnSpan span = differing_pixels(kept, line, count);
            std::memcpy(kept + span.first * sizeof(Source), line + span.first,
                        (span.end - span.first) * sizeof(Source));
            return span;
        });
    });
    return band;
}

RowBand blit_recorded_lines(const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                            const u32* lookup, ShownLines& shown, std::optional<std::span<const ColumnSpan>> changes) {
    if (settings.visual.empty() || surface.width <= 0) {
        shown.recorded_image = nullptr;
        return {};
    }
    const bool from_record = changes && changes->size() == std::size_t(image.size.height) &&
                             settings.orientation.upright() && shown.recorded_image == image.pixels &&
                             shown.drawn_with == ShownLines::Means{surface, settings, image.depth, lookup};
    if (!from_record) {
        const RowBand band = blit_changed_lines(surface, image, settings, lookup, shown);
        shown.recorded_image = image.pixels;
        return band;
    }
    // The lines kept for a comparison fall behind.
    shown.pixels_kept = false;
    RowBand band;
    with_pixel_types(image.depth, surface.depth, [&]<typename Source, typename Target>() {
        const Rect& visual = settings.visual;
        // Most frames change few lines, or none: only those from the first that changed to the last are looked at.
        const auto changed = [&](int y) -> const ColumnSpan& { return (*changes)[visual.min_y + y]; };
        int first = 0, end = visual.height();
        while (first < end && changed(first).empty()) ++first;
        while (end > first && changed(end - 1).empty()) --end;
        SourceLines<Source> lines(image, settings.orientation, visual, line_buffers<Source>);
        band = draw_enlarged<Source, Target>(
            surface, lines, settings, lookup,
            [&](int y, const Source*) {
                return ColumnSpan{std::max(changed(y).first, visual.min_x) - visual.min_x,
                                  std::min(changed(y).end, visual.max_x + 1) - visual.min_x};
            },
            first, end);
    });
    return band;
}

} // namespace frontend
