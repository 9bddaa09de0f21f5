// Copies between bitmaps: plain, scrolled, and rotated and zoomed.
#include <cstring>

#include "core/machine.h"
#include "core/message.h"
#include "video/drawgfx.h"
#include "video/palette.h"

namespace {

using enum TransparencyMode;

bool have_same_pixels(const Bitmap& destination, const Bitmap& source) {
    return !source.empty() && source.bytes_per_pixel() == destination.bytes_per_pixel();
}

// ---- Plain copies.

struct Copy {
    Bitmap& destination;
    const Bitmap& source;
    bool flip_x;
    bool flip_y;
    Rect area;
    int column; ///< the source pixel that the top left of the area shows
    int row;
};

template <typename Pixel, typename Move> void for_each_row(const Copy& copy, Move move) {
    const int step = copy.flip_y ? -1 : 1;
    for (int y = 0; y < copy.area.height(); ++y) {
        move(copy.destination.row<Pixel>(copy.area.min_y + y) + copy.area.min_x,
             copy.source.row<Pixel>(copy.row + step * y) + copy.column);
    }
}

/// `rule` gives the new destination pixel from the old one and the source pixel.
template <typename Pixel, typename Rule> void combine(const Copy& copy, Rule rule) {
    const std::ptrdiff_t width = copy.area.width();
    const auto walk = [&]<int step>(std::integral_constant<int, step>) {
        for_each_row<Pixel>(copy, [=](Pixel* to, const Pixel* from) {
            for (std::ptrdiff_t x = 0; x < width; ++x) to[x] = Pixel(rule(to[x], from[step * x]));
        });
    };
    if (copy.flip_x) return walk(std::integral_constant<int, -1>{});
    walk(std::integral_constant<int, 1>{});
}

template <typename Pixel> void copybitmap_core(const Copy& copy, TransparencyMode mode, u32 value) {
    // A pixel that is looked up is meant to index the pens as it stands. One beyond the table, which only a bitmap of
    // wider values than the machine has colours can hold, would be read from past its end; here it takes the first pen.
    const auto remap = [pens = std::span<const Pen>(Machine->pens), first = palette_get_pen(0)](u32 index) {
        return index < pens.size() ? pens[index] : first;
    };
    const u32 shift = value & 31;
    const std::size_t row_bytes = copy.area.width() * sizeof(Pixel);
    switch (mode) {
    case opaque_raw:
        if (copy.flip_x) return combine<Pixel>(copy, [](u32, u32 pixel) { return pixel; });
        return for_each_row<Pixel>(copy, [=](Pixel* to, const Pixel* from) { std::memmove(to, from, row_bytes); });
    case opaque: return combine<Pixel>(copy, [=](u32, u32 pixel) { return remap(pixel); });
    case transpen_raw: return combine<Pixel>(copy, [=](u32 old, u32 pixel) { return pixel == value ? old : pixel; });
    case transblend: return combine<Pixel>(copy, [=](u32 old, u32 pixel) { return remap(old | pixel << shift); });
    case transblend_raw: return combine<Pixel>(copy, [=](u32 old, u32 pixel) { return old | pixel << shift; });
    default: usrintf_showmessage("copybitmap pen mode not supported");
    }
}

// ---- Scrolled copies.

int normalised_scroll(int scroll, int length) { return scroll % length + (scroll < 0 ? length : 0); }

/// Calls `draw` with the first and last pixel and the scroll value of each run of bands that move together.
template <typename Draw> void for_each_strip(std::span<const int> scrolls, int length, Draw draw) {
    const int count = int(scrolls.size());
    const int band = length / count;
    for (int first = 0, end = 0; first < count; first = end) {
        while (end < count && scrolls[end] == scrolls[first]) ++end;
        draw(first * band, end * band - 1, scrolls[first]);
    }
}

/// Bands that slide along their `length` and together span `breadth`; `across`, if it has an entry, moves them all
/// sideways. `place` draws the source at (along, sideways) within the given first and last sideways pixel.
template <typename Place>
void scroll_bands(std::span<const int> scrolls, std::span<const int> across, int length, int breadth, Place place) {
    const int offset = across.empty() ? 0 : normalised_scroll(across[0], breadth);
    for_each_strip(scrolls, breadth, [&](int first, int last, int scroll) {
        const int along = normalised_scroll(scroll, length);
        for (const int sideways : {offset, offset - breadth}) {
            place(along, sideways, sideways + first, sideways + last);
            place(along - length, sideways, sideways + first, sideways + last);
            if (across.empty()) break;
        }
    });
}

// ---- Rotated and zoomed copies.

/// A source position in 16.16 fixed point. One that has gone negative lies beyond every limit.
struct Position {
    u32 x;
    u32 y;

    Position moved(Position step, int times = 1) const { return {x + step.x * times, y + step.y * times}; }
};

struct Mapping {
    Rect area;
    Position start; ///< at the top left of the area
    Position per_column;
    Position per_row;
    bool wraparound;
    u32 transparent;
    u8 priority;
};

/// Without rotation every row shows the same columns: narrows the area to the first stretch that meets the source.
void narrow_to_source(Mapping& mapping, u32 source_width) {
    Rect& area = mapping.area;
    for (; !area.empty() && mapping.start.x >> 16 >= source_width; ++area.min_x)
        mapping.start.x += mapping.per_column.x;
    int end = area.min_x;
    for (u32 x = mapping.start.x; end <= area.max_x && x >> 16 < source_width; x += mapping.per_column.x) ++end;
    area.max_x = end - 1;
}

template <typename Pixel, bool prioritised>
void copyrozbitmap_core(Bitmap& destination, const Bitmap& source, Mapping mapping) {
    const u32 width = source.width();
    const u32 height = source.height();
    const Pixel* origin = source.row<Pixel>(0);
    const std::size_t stride = source.row_pixels();
    const bool upright = !mapping.wraparound && mapping.per_column.y == 0 && mapping.per_row.x == 0;
    if (upright) narrow_to_source(mapping, width);

    const Rect& area = mapping.area;
    for (int y = area.min_y; y <= area.max_y; ++y) {
        Pixel* line = destination.row<Pixel>(y);
        u8* levels = prioritised ? priority_bitmap.row<u8>(y) : nullptr;
        const Position start = mapping.start.moved(mapping.per_row, y - area.min_y);
        // `sample` gives the address of the source pixel for a column and a row, or null for none.
        const auto walk = [&](auto sample) {
            Position at = start;
            for (int x = area.min_x; x <= area.max_x; ++x, at = at.moved(mapping.per_column)) {
                const Pixel* pixel = sample(at.x >> 16, at.y >> 16);
                if (!pixel || *pixel == mapping.transparent) continue;
                line[x] = *pixel;
                if constexpr (prioritised) levels[x] |= mapping.priority;
            }
        };
        if (mapping.wraparound) {
            walk([&](u32 column, u32 row) { return &origin[(row & (height - 1)) * stride + (column & (width - 1))]; });
        } else if (!upright) {
            walk([&](u32 column, u32 row) {
                return column < width && row < height ? &origin[row * stride + column] : nullptr;
            });
        } else if (start.y >> 16 < height) {
            walk([from = origin + (start.y >> 16) * stride](u32 column, u32) { return &from[column]; });
        }
    }
}

} // namespace

void copybitmap_remap(Bitmap& destination, const Bitmap& source, bool flip_x, bool flip_y, int x, int y,
                      const Rect& clip, TransparencyMode mode, u32 value) {
    const Rect area = visible_part(destination.bounds() & clip, x, y, source.width(), source.height());
    if (area.empty() || !have_same_pixels(destination, source)) return;
    const int left_skip = area.min_x - x;
    const int top_skip = area.min_y - y;
    const int column = flip_x ? source.width() - 1 - left_skip : left_skip;
    const int row = flip_y ? source.height() - 1 - top_skip : top_skip;
    const Copy copy = {destination, source, flip_x, flip_y, area, column, row};
    with_pixel_type(destination, [&]<typename Pixel>(Pixel) { copybitmap_core<Pixel>(copy, mode, value); });
}

void copybitmap(Bitmap& destination, const Bitmap& source, bool flip_x, bool flip_y, int x, int y, const Rect& clip,
                TransparencyMode mode, u32 value) {
    if (mode == transcolor) value = palette_get_pen(value);
    if (mode == transpen || mode == transcolor) mode = transpen_raw;
    if (mode == opaque) mode = opaque_raw;
    copybitmap_remap(destination, source, flip_x, flip_y, x, y, clip, mode, value);
}

void copyscrollbitmap(Bitmap& destination, const Bitmap& source, std::span<const int> row_scroll,
                      std::span<const int> column_scroll, const Rect& clip, TransparencyMode mode, u32 value) {
    if (source.bounds().empty()) return;
    const int width = source.width();
    const int height = source.height();
    const std::size_t rows = row_scroll.size();
    const std::size_t columns = column_scroll.size();
    const auto place = [&](int x, int y, const Rect& strip) {
        copybitmap(destination, source, false, false, x, y, clip & strip, mode, value);
    };

    if (rows == 0 && columns == 0) {
        place(0, 0, clip);
    } else if (rows == 1 && columns == 1) {
        const int top = normalised_scroll(column_scroll[0], height) - height;
        for (int x = normalised_scroll(row_scroll[0], width) - width; x < destination.width(); x += width) {
            for (int y = top; y < destination.height(); y += height) place(x, y, clip);
        }
    } else if (rows <= 1 && columns > rows) {
        scroll_bands(column_scroll, row_scroll, height, width, [&](int y, int x, int first, int last) {
            place(x, y, {first, last, clip.min_y, clip.max_y});
        });
    } else if (columns <= 1) {
        scroll_bands(row_scroll, column_scroll, width, height, [&](int x, int y, int first, int last) {
            place(x, y, {clip.min_x, clip.max_x, first, last});
        });
    }
}

void copyrozbitmap(Bitmap& destination, const Bitmap& source, u32 start_x, u32 start_y, int inc_xx, int inc_xy,
                   int inc_yx, int inc_yy, bool wraparound, const Rect& clip, TransparencyMode mode, u32 value,
                   u32 priority) {
    if (mode != opaque && mode != transpen && mode != transcolor) {
        usrintf_showmessage("copyrozbitmap unsupported trans %02x", unsigned(mode));
        return;
    }
    if (mode == opaque) value = u32(NO_TRANSPARENT_PEN);
    if (mode == transcolor) value = palette_get_pen(value);

    const bool prioritised = priority != 0 && !priority_bitmap.empty();
    const Rect area = destination.bounds() & clip & (prioritised ? priority_bitmap.bounds() : NO_CLIP);
    if (area.empty() || source.bounds().empty() || !have_same_pixels(destination, source)) return;

    const Position per_column = {u32(inc_xx), u32(inc_xy)};
    const Position per_row = {u32(inc_yx), u32(inc_yy)};
    const Position start = Position{start_x, start_y}.moved(per_column, area.min_x).moved(per_row, area.min_y);
    const Mapping mapping = {area, start, per_column, per_row, wraparound, value, u8(priority)};
    with_pixel_type(destination, [&]<typename Pixel>(Pixel) {
        if (prioritised) return copyrozbitmap_core<Pixel, true>(destination, source, mapping);
        copyrozbitmap_core<Pixel, false>(destination, source, mapping);
    });
}
