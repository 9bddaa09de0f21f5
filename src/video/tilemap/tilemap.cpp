// The life of tilemaps, their settings and their scrolling.
#include "video/tilemap.h"

#include "base/log.h"
#include "core/machine.h"
#include "core/state.h"
#include "video/drawgfx.h"
#include "video/tilemap/layer.h"

#include <memory>
#include <utility>

using namespace tilemaps;

namespace {

/// In the order of their creation.
std::vector<std::unique_ptr<Tilemap>> all_tilemaps;

// A null `tilemap` runs the action on each existing tilemap in order of creation, and does nothing
// when there is none.
void for_one_or_all(Tilemap* tilemap, auto action) {
    if (tilemap) return action(*tilemap);
    for (const auto& each : all_tilemaps) action(*each);
}

// Builds both directions of the mapping between the driver's tile offsets and the cached cells. It
// depends on `orientation`, so it must run again whenever that changes.
void map_cells(Tilemap& tilemap) {
    tilemap.memory_to_cache.clear();
    for (int logical_row = 0; logical_row < tilemap.logical_rows; ++logical_row) {
        for (int logical_col = 0; logical_col < tilemap.logical_cols; ++logical_col) {
            int col = logical_col, row = logical_row;
            // The swap comes first because the flips act on cached axes. With 64 x 32 logical
            // cells, swapped and flipped along x, `cols` is 32: logical column 5, row 2 becomes
            // column 2, row 5, then column 31 - 2 = 29, which gives index 5 * 32 + 29 = 189.
            if (tilemap.is_swapped()) std::swap(col, row);
            if (tilemap.orientation & ORIENTATION_FLIP_X) col = tilemap.cols - 1 - col;
            if (tilemap.orientation & ORIENTATION_FLIP_Y) row = tilemap.rows - 1 - row;
            const u32 index = row * tilemap.cols + col;

            const std::size_t offset =
                tilemap.scan(logical_col, logical_row, tilemap.logical_cols, tilemap.logical_rows);
            // The scan may leave gaps in the offsets. Those entries stay `NO_TILE`, which
            // tilemap_mark_tile_dirty checks for.
            if (offset >= tilemap.memory_to_cache.size()) tilemap.memory_to_cache.resize(offset + 1, NO_TILE);
            tilemap.memory_to_cache[offset] = index;
            tilemap.cache_to_memory[index] = Offset(offset);
        }
    }
}

// Turns a band's logical scroll value into the screen position that the drawing code reads from
// `placements`. The arithmetic is unsigned so that extreme values wrap around instead of
// overflowing.
void place_band(Tilemap& tilemap, Scroll& scroll, int band) {
    const bool flipped = tilemap.flip_attributes & (&scroll == &tilemap.scroll_x ? TILEMAP_FLIP_X : TILEMAP_FLIP_Y);
    u32 placement = u32(flipped ? scroll.flipped_displacement : scroll.displacement) - u32(scroll.values[band]);

    // The priority bitmap has the size of the screen.
    const bool horizontal = &scroll == &tilemap.horizontal_scroll();
    const int spare =
        horizontal ? priority_bitmap.width() - tilemap.width() : priority_bitmap.height() - tilemap.height();
    // Mirrors the layer within the screen. With a screen 256 wide, a layer 512 wide and a
    // placement of -10, `spare` is -256 and the result is -246: the layer now reaches 10 pixels
    // past the right edge, as it did past the left.
    if (tilemap.orientation & (horizontal ? ORIENTATION_FLIP_X : ORIENTATION_FLIP_Y)) placement = spare - placement;
    // Bands of a horizontal scroll are stacked vertically, so it is the flip along the other axis
    // that reverses their order: of 32 bands, band 0 becomes 31.
    if (tilemap.orientation & (horizontal ? ORIENTATION_FLIP_Y : ORIENTATION_FLIP_X))
        band = scroll.band_count - 1 - band;
    // A value may be set for a band beyond the current count; when mirrored its index is negative
    // and it has no placement.
    if (band >= 0) scroll.placements[band] = int(placement);
}

void place_all_bands(Tilemap& tilemap) {
    for (Scroll* scroll : {&tilemap.scroll_x, &tilemap.scroll_y}) {
        for (int band = 0; band < scroll->band_count; ++band) place_band(tilemap, *scroll, band);
    }
}

Scroll scroll_of(int most_bands) {
    return {.values = std::vector<int>(most_bands), .placements = std::vector<int>(most_bands)};
}

// A count outside 1 to the number of allocated values is ignored, and the old one stays.
void set_band_count(Scroll& scroll, int count) {
    if (count >= 1 && count <= std::ssize(scroll.values)) scroll.band_count = count;
}

// The raw value is kept beside the placement, so that a later flip or displacement can place the
// band anew.
void set_band(Tilemap& tilemap, Scroll& scroll, int band, int value) {
    if (band < 0 || band >= std::ssize(scroll.values)) return;
    scroll.values[band] = value;
    place_band(tilemap, scroll, band);
}

void set_displacement(Tilemap& tilemap, Scroll& scroll, int normal, int flipped) {
    scroll.displacement = normal;
    scroll.flipped_displacement = flipped;
    place_all_bands(tilemap);
}

} // namespace

// A number is a position in the list, so disposing of a tilemap lowers the numbers of those
// created after it.
Tilemap* tilemaps::tilemap_by_number(int number) {
    return number >= 0 && number < tilemap_count() ? all_tilemaps[number].get() : nullptr;
}

void tilemap_init() {
    all_tilemaps.clear();
    // This must exist before any tilemap is created, since place_band measures the screen by it.
    priority_bitmap = Bitmap(Machine->screen_bitmap->width(), Machine->screen_bitmap->height(), 8);
    // Loading a state can change what the tile callbacks read without any tile being marked.
    state_save_register_func_postload([] { tilemap_mark_all_tiles_dirty(ALL_TILEMAPS); });
}

void tilemap_close() {
    all_tilemaps.clear();
    priority_bitmap = {};
}

Tilemap* tilemap_create(TileInfoCallback tile_info_callback, TilemapScan scan, TilemapKind kind, int tile_width,
                        int tile_height, int cols, int rows) {
    // A tilemap is meant to come back null only when its memory cannot be had, which here ends the program as any
    // allocation does. Sizes that no bitmap can hold are a fault of the machine's own description, found at its
    // first start, so they stop the program with the sizes rather than leave a driver to draw into nothing.
    const auto fits = [](s64 count, s64 size) { return count > 0 && size > 0 && count * size <= Bitmap::MAX_SIZE; };
    if (!fits(cols, tile_width) || !fits(rows, tile_height)) {
        fatal_error("tilemap_create: %d x %d tiles of %d x %d pixels are impossible\n", cols, rows, tile_width,
                    tile_height);
    }
    const bool swapped = Machine->orientation & ORIENTATION_SWAP_XY;
    // The list holds pointers, so a tilemap keeps its address as the list grows. There is one
    // possible scroll band for each logical pixel line: 64 x 32 tiles of 8 x 8 pixels allow 256
    // bands for `scroll_x` and 512 for `scroll_y`.
    Tilemap& tilemap = *all_tilemaps.emplace_back(std::make_unique<Tilemap>(Tilemap{
        .tile_info_callback = tile_info_callback,
        .scan = scan,
        .kind = kind,
        .logical_cols = cols,
        .logical_rows = rows,
        .cols = swapped ? rows : cols,
        .rows = swapped ? cols : rows,
        .tile_width = swapped ? tile_height : tile_width,
        .tile_height = swapped ? tile_width : tile_height,
        .orientation = Machine->orientation,
        .scroll_x = scroll_of(rows * tile_height),
        .scroll_y = scroll_of(cols * tile_width),
    }));
    const std::size_t tile_count = std::size_t(cols) * rows;
    // map_cells writes into this by index, so it needs its full size first.
    tilemap.cache_to_memory.resize(tile_count);
    tilemap.pixmap = Bitmap(tilemap.width(), tilemap.height(), 16);
    tilemap.transparency_bitmap = Bitmap(tilemap.width(), tilemap.height(), 8);
    tilemap.transparency_data.assign(tile_count, TILE_DIRTY);
    tilemap.common_flags.resize(tile_count);
    tilemap.row_buffer.resize(tilemap.tile_width);
    map_cells(tilemap);
    place_all_bands(tilemap);
    return &tilemap;
}

// The tilemap is destroyed here, and the caller's pointer must not be used again.
void tilemap_dispose(Tilemap* tilemap) {
    std::erase_if(all_tilemaps, [tilemap](const auto& each) { return each.get() == tilemap; });
}

void tilemap_set_enable(Tilemap* tilemap, bool enable) { tilemap->enabled = enable; }

void tilemap_set_flip(Tilemap* tilemap, u32 attributes) {
    attributes &= TILEMAP_FLIP_X | TILEMAP_FLIP_Y;
    for_one_or_all(tilemap, [attributes](Tilemap& each) {
        if (std::exchange(each.flip_attributes, attributes) == attributes) return;
        // Exclusive or lets a flip cancel a mirroring that the machine already has. The mapping
        // and the placements read this field, so it is set before both.
        each.orientation = Machine->orientation ^ int(attributes);
        map_cells(each);
        place_all_bands(each);
        tilemap_mark_all_tiles_dirty(&each);
    });
}

void tilemap_set_depth(Tilemap* tilemap, int depth, int granularity) {
    tilemap->tile_depth = depth;
    tilemap->tile_granularity = granularity;
}

// The offset is applied while drawing and is not part of the pixmap, so no tile needs rendering
// again.
void tilemap_set_palette_offset(Tilemap* tilemap, int offset) { tilemap->palette_offset = offset; }

void tilemap_set_transparent_pen(Tilemap* tilemap, int pen) { tilemap->transparent_pen = pen; }

void tilemap_set_transmask(Tilemap* tilemap, int group, u32 front_mask, u32 back_mask) {
    const SplitMasks masks{front_mask, back_mask};
    // The masks are baked into the pixel flags when a tile is rendered, so a real change makes all
    // tiles stale.
    if (std::exchange(tilemap->split_masks[group & 3], masks) != masks) tilemap_mark_all_tiles_dirty(tilemap);
}

void tilemap_mark_tile_dirty(Tilemap* tilemap, Offset memory_offset) {
    if (memory_offset >= tilemap->memory_to_cache.size()) return;
    const u32 index = tilemap->memory_to_cache[memory_offset];
    if (index == NO_TILE) return;
    tilemap->transparency_data[index] = TILE_DIRTY;
    // Without this, tilemap_get_pixmap would return early and skip the changed tile.
    tilemap->all_rendered = false;
}

void tilemap_mark_all_tiles_dirty(Tilemap* tilemap) {
    for_one_or_all(tilemap, [](Tilemap& each) {
        // Only a note is made here; begin_rendering marks the single tiles later, once, however
        // often this was called.
        each.all_dirty = true;
        each.all_rendered = false;
    });
}

void tilemap_set_scroll_rows(Tilemap* tilemap, int count) { set_band_count(tilemap->scroll_x, count); }
void tilemap_set_scroll_cols(Tilemap* tilemap, int count) { set_band_count(tilemap->scroll_y, count); }
void tilemap_set_scrollx(Tilemap* tilemap, int row, int value) { set_band(*tilemap, tilemap->scroll_x, row, value); }
void tilemap_set_scrolly(Tilemap* tilemap, int col, int value) { set_band(*tilemap, tilemap->scroll_y, col, value); }

void tilemap_set_scrolldx(Tilemap* tilemap, int dx, int dx_if_flipped) {
    set_displacement(*tilemap, tilemap->scroll_x, dx, dx_if_flipped);
}

void tilemap_set_scrolldy(Tilemap* tilemap, int dy, int dy_if_flipped) {
    set_displacement(*tilemap, tilemap->scroll_y, dy, dy_if_flipped);
}

// Neither getter renders, so changed tiles show up only after a draw or tilemap_get_pixmap has
// reached them.
const Bitmap& tilemap_get_transparency_bitmap(const Tilemap* tilemap) { return tilemap->transparency_bitmap; }
std::span<const u8> tilemap_get_transparency_data(const Tilemap* tilemap) { return tilemap->transparency_data; }

int tilemap_count() { return int(all_tilemaps.size()); }

void tilemap_nb_size(int number, int& width, int& height) {
    const Tilemap* tilemap = tilemap_by_number(number);
    width = tilemap ? tilemap->width() : 0;
    height = tilemap ? tilemap->height() : 0;
}
