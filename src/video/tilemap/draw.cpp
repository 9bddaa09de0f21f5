// Draws a tilemap's pixmap on the screen: scrolled, rotated and zoomed, or for the viewer.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/machine.h"
#include "video/drawgfx.h"
#include "video/tilemap/layer.h"

#include <climits>

using namespace tilemaps;

namespace {

/// A band with this placement is not drawn.
constexpr int BAND_DISABLED = INT_MIN;

/// Picks the pixels to draw by their flags.
struct FlagTest {
    u8 mask = 0, value = 0;

    bool passes(u8 flags) const { return (flags & mask) == value; }
};

FlagTest flag_test(const Tilemap& tilemap, u32 draw_flags) {
    u8 layer = draw_flags & TILEMAP_BACK ? OPAQUE_BEHIND : OPAQUE_IN_FRONT;
    if (tilemap.kind == TILEMAP_OPAQUE || (draw_flags & TILEMAP_IGNORE_TRANSPARENCY)) layer = 0;
    return {u8(CATEGORY_MASK | layer), u8((draw_flags & CATEGORY_MASK) | layer)};
}

/// One draw.
struct Drawing {
    Tilemap& tilemap;
    Bitmap* destination = nullptr;
    FlagTest test;
    u8 priority = 0;
    bool blends = false;
};

/// A tilemap draws at 15, 16 and 32 bits. At another depth it is to end the process at once, with status 1 and no
/// word; that would lose what the run has not saved, so the layer is left undrawn and the log says why. A draw into
/// the priority bitmap alone writes no pixel of the screen, so it goes ahead whatever the screen's depth.
bool has_supported_depth(const Bitmap* destination) {
    if (!destination || destination->depth() >= 15) return true;
    logerror("Tilemaps cannot be drawn at depth %d\n", destination->depth());
    return false;
}

Rect drawable_area(const Bitmap* destination) {
    return priority_bitmap.bounds() & (destination ? destination->bounds() : NO_CLIP);
}

// ---- Pixel rules: what a destination pixel becomes under a value of the pixmap.

struct MarkPriority {
    using Pixel = u8;
    u8 priority;

    Pixel operator()(Pixel below, u16) const { return below | priority; }
};

struct AddOffset {
    using Pixel = u16;
    u16 offset;

    Pixel operator()(Pixel, u16 value) const { return u16(value + offset); }
};

/// Without `checked` every value must lie inside the table.
template <typename DirectPixel, bool blends, bool checked> struct LookUp {
    using Pixel = DirectPixel;
    std::span<const Pen> table;

    Pixel operator()(Pixel below, u16 value) const {
        const Pen pen = checked && value >= table.size() ? 0 : table[value];
        if constexpr (blends) return Pixel(sizeof(Pixel) == 2 ? alpha_mix15(below, pen) : alpha_mix32(below, pen));
        return Pixel(pen);
    }
};

template <typename Pixel> void with_lookup_rule(const Drawing& drawing, u16 offset, auto action) {
    const std::span<const Pen> table = slice(Machine->pen_colortable, offset);
    if (drawing.blends)
        action(LookUp<Pixel, true, true>{table});
    else if (drawing.tilemap.highest_value < table.size())
        action(LookUp<Pixel, false, false>{table});
    else
        action(LookUp<Pixel, false, true>{table});
}

/// Calls `action` with the rule for the destination. The tiles that it draws must have been rendered.
void with_rule(const Drawing& drawing, auto action) {
    const u16 offset = u16(drawing.tilemap.palette_offset);
    switch (drawing.destination->depth()) {
    case 16: return action(AddOffset{offset});
    case 15: return with_lookup_rule<u16>(drawing, offset, action);
    default: return with_lookup_rule<u32>(drawing, offset, action);
    }
}

// ---- Scrolled drawing.

/// Pixels are painted this many at a time.
constexpr int BLOCK = 8;

template <int count, bool tested, typename Rule>
void paint_pixels(typename Rule::Pixel* pixels, const u16* values, const u8* __restrict flags, FlagTest test,
                  Rule rule) {
    using Pixel = typename Rule::Pixel;
#pragma GCC unroll 8
    for (int i = 0; i < count; ++i) {
        const Pixel drawn = !tested || test.passes(flags[i]) ? Pixel(~0u) : 0;
        pixels[i] = (rule(pixels[i], values[i]) & drawn) | (pixels[i] & ~drawn);
    }
}

/// A block of 16-bit pixels fills one vector register.
template <int count, bool tested>
requires(count == BLOCK) void paint_pixels(u16* pixels, const u16* values, const u8* flags, FlagTest test,
                                           AddOffset rule) {
    using Words = u16 __attribute__((vector_size(2 * BLOCK)));
    using Bytes = u8 __attribute__((vector_size(2 * BLOCK)));
    using Halves = u64 __attribute__((vector_size(2 * BLOCK)));
    Words block;
    std::memcpy(&block, values, sizeof block);
    block += rule.offset;
    if constexpr (tested) {
        Words below;
        std::memcpy(&below, pixels, sizeof below);
        const auto bytes = Bytes(Halves{load_le<u64>(flags)});
        const auto doubled =
            Words(__builtin_shufflevector(bytes, bytes, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
        block = (doubled & u16{test.mask}) == u16{test.value} ? block : below;
    }
    std::memcpy(pixels, &block, sizeof block);
}

/// Where a copy of the layer has its top left corner.
struct Origin {
    int x, y;
};

/// `area` is a part of the layer.
template <bool tested, typename Rule>
void paint_area(Bitmap& target, const Drawing& drawing, const Rect& area, Origin origin, Rule rule) {
    const Tilemap& tilemap = drawing.tilemap;
    auto* pixels = target.row<typename Rule::Pixel>(origin.y + area.min_y) + (origin.x + area.min_x);
    const u16* values = tilemap.pixmap.row<u16>(area.min_y) + area.min_x;
    const u8* flags = tilemap.transparency_bitmap.row<u8>(area.min_y) + area.min_x;
    const std::ptrdiff_t width = area.width(), target_pitch = target.row_pixels(), pitch = tilemap.pixmap.row_pixels();
    const FlagTest test = drawing.test;
    // Painting a pixel twice does no harm, unless it is blended.
    const std::ptrdiff_t last_block = width - BLOCK;
    const bool ends_in_overlap = width > BLOCK && width % BLOCK != 0 && !drawing.blends;

    for (int lines = area.height(); lines > 0; --lines) {
        std::ptrdiff_t x = 0;
        for (; x <= last_block; x += BLOCK) paint_pixels<BLOCK, tested>(pixels + x, values + x, flags + x, test, rule);
        if (ends_in_overlap) {
            paint_pixels<BLOCK, tested>(pixels + last_block, values + last_block, flags + last_block, test, rule);
        } else {
            for (; x < width; ++x) paint_pixels<1, tested>(pixels + x, values + x, flags + x, test, rule);
        }
        pixels += target_pitch;
        values += pitch;
        flags += pitch;
    }
}

template <bool tested> void paint_run(const Drawing& drawing, const Rect& area, Origin origin) {
    if (drawing.destination) {
        with_rule(drawing, [&](auto rule) { paint_area<tested>(*drawing.destination, drawing, area, origin, rule); });
    }
    if (drawing.priority != 0)
        paint_area<tested>(priority_bitmap, drawing, area, origin, MarkPriority{drawing.priority});
}

/// Whether all pixels pass the test, in as many neighbouring tiles as `Bytes` has bytes.
template <typename Bytes> bool are_solid(const u8* summaries, const u8* common_flags, FlagTest test) {
    constexpr Bytes EACH = Bytes(~u64{0} / 0xFF);
    const Bytes uncertain = load_le<Bytes>(summaries) & EACH * (test.mask | TILE_DIRTY);
    return uncertain == 0 && (load_le<Bytes>(common_flags) & EACH * test.mask) == EACH * test.value;
}

/// Draws lines of the layer that lie in one row of tiles. Only a tile of mixed flags is tested pixel by pixel, and
/// neighbours of one sort are drawn together.
void draw_tile_row(const Drawing& drawing, const Rect& lines, Origin origin) {
    Tilemap& tilemap = drawing.tilemap;
    const FlagTest test = drawing.test;
    const int row_start = lines.min_y / tilemap.tile_height * tilemap.cols;
    const u8* const summaries = &tilemap.transparency_data[row_start];
    const u8* const common_flags = &tilemap.common_flags[row_start];
    const int start_col = lines.min_x / tilemap.tile_width, end_col = lines.max_x / tilemap.tile_width + 1;

    // A changed tile is rendered as the run before it reaches it, so that a row of tiles that all changed is still
    // drawn in runs.
    const auto rendered = [&](int col) {
        if (summaries[col] == TILE_DIRTY) render_tile(tilemap, row_start + col);
        return col;
    };
    for (int col = start_col; col < end_col;) {
        const int first = rendered(col++);
        const auto run = [&] {
            return lines & Rect{first * tilemap.tile_width, col * tilemap.tile_width - 1, lines.min_y, lines.max_y};
        };
        if (summaries[first] & test.mask) {
            while (col < end_col && (summaries[rendered(col)] & test.mask)) ++col;
            paint_run<true>(drawing, run(), origin);
        } else if (test.passes(common_flags[first])) {
            while (col + 8 <= end_col && are_solid<u64>(summaries + col, common_flags + col, test)) col += 8;
            while (col < end_col && are_solid<u8>(summaries + rendered(col), common_flags + col, test)) ++col;
            paint_run<false>(drawing, run(), origin);
        }
    }
}

void draw_copy(const Drawing& drawing, const Rect& clip, Origin origin) {
    const Rect area = Rect::sized(clip.min_x - origin.x, clip.min_y - origin.y, clip.width(), clip.height()) &
                      drawing.tilemap.pixmap.bounds();
    if (area.empty()) return;
    const int tile_height = drawing.tilemap.tile_height;
    for (Rect lines = area; lines.min_y <= area.max_y; lines.min_y = lines.max_y + 1) {
        lines.max_y = std::min((lines.min_y / tile_height + 1) * tile_height - 1, area.max_y);
        draw_tile_row(drawing, lines, origin);
    }
}

/// Fills the clip with copies of the layer, one of which lies at `origin`, from 0 to the layer's size.
void draw_repeated(const Drawing& drawing, const Rect& clip, Origin origin) {
    if (clip.empty()) return;
    const int width = drawing.tilemap.width(), height = drawing.tilemap.height();
    for (int y = origin.y - height; y <= clip.max_y; y += height) {
        for (int x = origin.x - width; x <= clip.max_x; x += width) draw_copy(drawing, clip, {x, y});
    }
}

/// A negative multiple of `size` gives `size`.
int normalized(int placement, int size) { return placement >= 0 ? placement % size : size + placement % size; }

/// A band repeats without end along its length, but appears only twice across it.
void draw_bands(const Drawing& drawing, const Rect& clip, bool in_rows) {
    const Tilemap& tilemap = drawing.tilemap;
    const Scroll& along = in_rows ? tilemap.horizontal_scroll() : tilemap.vertical_scroll();
    const Scroll& across = in_rows ? tilemap.vertical_scroll() : tilemap.horizontal_scroll();
    const int length = in_rows ? tilemap.width() : tilemap.height();
    const int breadth = in_rows ? tilemap.height() : tilemap.width();
    const int band_size = breadth / along.band_count;
    const int shift = normalized(across.placements[0], breadth);

    for (int band = 0, end = 0; band < along.band_count; band = end) {
        const int placement = along.placements[band];
        while (end < along.band_count && along.placements[end] == placement) ++end;
        if (placement == BAND_DISABLED) continue;

        const int position = normalized(placement, length);
        for (const int edge : {shift, shift - breadth}) {
            const int first = edge + band * band_size, last = edge + end * band_size - 1;
            if (in_rows)
                draw_repeated(drawing, clip & Rect{clip.min_x, clip.max_x, first, last}, {position, shift});
            else
                draw_repeated(drawing, clip & Rect{first, last, clip.min_y, clip.max_y}, {shift, position});
        }
    }
}

/// A rectangle in the driver's axes, as it lies on a bitmap.
Rect oriented(Rect rect, const Bitmap& bitmap) {
    const int last_x = bitmap.width() - 1, last_y = bitmap.height() - 1;
    rect = rect & NO_CLIP;
    if (rect.empty()) return {};
    if (Machine->orientation & ORIENTATION_SWAP_XY) rect = {rect.min_y, rect.max_y, rect.min_x, rect.max_x};
    if (Machine->orientation & ORIENTATION_FLIP_X)
        rect = {last_x - rect.max_x, last_x - rect.min_x, rect.min_y, rect.max_y};
    if (Machine->orientation & ORIENTATION_FLIP_Y)
        rect = {rect.min_x, rect.max_x, last_y - rect.max_y, last_y - rect.min_y};
    return rect;
}

// ---- Rotated and zoomed drawing.

/// A place or a step in the layer, in 16.16 fixed point that wraps around.
struct Fixed2 {
    u32 x, y;

    Fixed2 moved(Fixed2 step, int times) const { return {x + step.x * u32(times), y + step.y * u32(times)}; }
};

/// Which place of the layer each destination pixel shows.
struct Mapping {
    Fixed2 start, per_column, per_line;
};

Mapping oriented(Mapping mapping, const Tilemap& tilemap, const Bitmap& destination) {
    auto& [start, per_column, per_line] = mapping;
    if (Machine->orientation & ORIENTATION_SWAP_XY) {
        mapping = {{start.y, start.x}, {per_line.y, per_line.x}, {per_column.y, per_column.x}};
    }
    // Both the destination and the layer are mirrored.
    if (Machine->orientation & ORIENTATION_FLIP_X) {
        const Fixed2 corner = start.moved(per_column, destination.width() - 1);
        start = {(u32(tilemap.width()) << 16) - 1 - corner.x, corner.y};
        per_column.y = -per_column.y;
        per_line.x = -per_line.x;
    }
    if (Machine->orientation & ORIENTATION_FLIP_Y) {
        const Fixed2 corner = start.moved(per_line, destination.height() - 1);
        start = {corner.x, (u32(tilemap.height()) << 16) - 1 - corner.y};
        per_column.y = -per_column.y;
        per_line.x = -per_line.x;
    }
    return mapping;
}

template <typename Rule>
void paint_mapped(const Drawing& drawing, const Rect area, const Mapping mapping, bool wraparound, Rule rule) {
    const Tilemap& tilemap = drawing.tilemap;
    const u32 width = tilemap.width(), height = tilemap.height();
    // The wrap is true only for sizes that are powers of two.
    const u32 x_mask = wraparound ? width - 1 : ~0u, y_mask = wraparound ? height - 1 : ~0u;
    const u16* values = tilemap.pixmap.row<u16>(0);
    const u8* flags = tilemap.transparency_bitmap.row<u8>(0);
    const std::size_t pitch = tilemap.pixmap.row_pixels();

    for (int y = area.min_y; y <= area.max_y; ++y) {
        auto* pixels = drawing.destination->row<typename Rule::Pixel>(y);
        u8* priorities = priority_bitmap.row<u8>(y);
        Fixed2 place = mapping.start.moved(mapping.per_line, y).moved(mapping.per_column, area.min_x);
        for (int x = area.min_x; x <= area.max_x; ++x, place = place.moved(mapping.per_column, 1)) {
            const u32 column = place.x >> 16 & x_mask, line = place.y >> 16 & y_mask;
            if (column >= width || line >= height || !drawing.test.passes(flags[line * pitch + column])) continue;
            pixels[x] = rule(pixels[x], values[line * pitch + column]);
            priorities[x] |= drawing.priority;
        }
    }
}

} // namespace

void tilemap_draw(Bitmap* destination, const Rect* clip, Tilemap* tilemap, u32 flags, u32 priority) {
    if (!has_supported_depth(destination) || !tilemap->enabled) return;
    begin_rendering(*tilemap);
    const Rect area = (clip ? oriented(*clip, priority_bitmap) : tilemap->pixmap.bounds()) & drawable_area(destination);
    const Drawing drawing{*tilemap, destination, flag_test(*tilemap, flags), u8(priority),
                          (flags & TILEMAP_ALPHA) != 0};

    const Scroll& horizontal = tilemap->horizontal_scroll();
    const Scroll& vertical = tilemap->vertical_scroll();
    const bool in_rows = horizontal.band_count > 1, in_columns = vertical.band_count > 1;
    if (in_rows != in_columns) {
        draw_bands(drawing, area, in_rows);
    } else if (!in_rows) {
        const int x = normalized(horizontal.placements[0], tilemap->width());
        const int y = normalized(vertical.placements[0], tilemap->height());
        draw_repeated(drawing, area, {x, y});
    }
}

// Rotated and zoomed drawing writes what plain drawing writes: on a 15- or 32-bit screen the pixmap's value looked up
// in the colour table. Written as it stands, with only the palette offset added, it would show a colour's number in the
// table as if it were the colour.
void tilemap_draw_roz(Bitmap& destination, const Rect* clip, Tilemap* tilemap, s32 start_x, s32 start_y, s32 incxx,
                      s32 incxy, s32 incyx, s32 incyy, bool wraparound, u32 flags, u32 priority) {
    if (incxx == UNIT_SCALE && incxy == 0 && incyx == 0 && incyy == UNIT_SCALE && wraparound) {
        tilemap_set_scrollx(tilemap, 0, int(u32(start_x) >> 16));
        tilemap_set_scrolly(tilemap, 0, int(u32(start_y) >> 16));
        return tilemap_draw(&destination, clip, tilemap, flags, priority);
    }
    if (!tilemap->enabled || !has_supported_depth(&destination)) return;
    tilemap_get_pixmap(tilemap);

    const Rect area = (clip ? oriented(*clip, destination) : NO_CLIP) & drawable_area(&destination);
    const Mapping logical{{u32(start_x), u32(start_y)}, {u32(incxx), u32(incxy)}, {u32(incyx), u32(incyy)}};
    const Mapping mapping = oriented(logical, *tilemap, destination);
    const Drawing drawing{*tilemap, &destination, flag_test(*tilemap, flags), u8(priority)};
    with_rule(drawing, [&](auto rule) { paint_mapped(drawing, area, mapping, wraparound, rule); });
}

void tilemap_nb_draw(Bitmap& destination, int number, u32 scroll_x, u32 scroll_y) {
    Tilemap* tilemap = tilemap_by_number(number);
    if (!has_supported_depth(&destination) || !tilemap) return;
    const int width = tilemap->width(), height = tilemap->height();
    const Origin origin{width - int(scroll_x % width), height - int(scroll_y % height)};
    draw_repeated({*tilemap, &destination}, tilemap->pixmap.bounds() & destination.bounds(), origin);
}
