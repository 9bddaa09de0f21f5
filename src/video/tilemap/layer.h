// What a tilemap holds. "Logical" axes are the driver's; "cached" axes are the screen's, after the machine's
// orientation and the tilemap's flips.
#pragma once

#include "host/display.h"
#include "video/bitmap.h"
#include "video/tilemap.h"

namespace tilemaps {

// The flags of a pixel.
constexpr u8 CATEGORY_MASK = 0x0F;
constexpr u8 OPAQUE_IN_FRONT = 0x10;
constexpr u8 OPAQUE_BEHIND = 0x20;

/// The summary of a tile that must be rendered before it is drawn.
constexpr u8 TILE_DIRTY = 0x80;

constexpr u32 NO_TILE = ~0u;

/// The scrolling along one logical axis, in bands that lie across it.
struct Scroll {
    int band_count = 1;
    std::vector<int> values;
    int displacement = 0, flipped_displacement = 0;
    std::vector<int> placements; ///< for each cached band, where the layer's edge lies on the screen
};

struct SplitMasks {
    u32 front = 0, back = 0;

    bool operator==(const SplitMasks&) const = default;
};

/// Brings a tile of the pixmap, its flags and its summary up to date.
void render_tile(Tilemap& tilemap, int index);

/// Gets ready for a series of calls of the tile callback.
void begin_rendering(Tilemap& tilemap);

/// Null for a number that no tilemap has.
Tilemap* tilemap_by_number(int number);

} // namespace tilemaps

struct Tilemap {
    TileInfoCallback tile_info_callback = nullptr;
    TilemapScan scan = nullptr;
    TilemapKind kind = TILEMAP_OPAQUE;
    int logical_cols = 0, logical_rows = 0;
    int cols = 0, rows = 0, tile_width = 0, tile_height = 0; ///< cached

    bool enabled = true;
    u32 flip_attributes = 0;
    int orientation = 0;
    int transparent_pen = -1;
    std::array<tilemaps::SplitMasks, 4> split_masks{};
    int palette_offset = 0;
    int tile_depth = 0, tile_granularity = 0;
    tilemaps::Scroll scroll_x, scroll_y;

    std::vector<u32> memory_to_cache;
    std::vector<Offset> cache_to_memory;

    Bitmap pixmap;
    u16 highest_value = 0; ///< that the pixmap has ever held
    Bitmap transparency_bitmap;
    std::vector<u8> transparency_data; ///< for each tile, the flags in which its pixels differ
    std::vector<u8> common_flags;      ///< and those that they all have
    std::vector<u8> row_buffer;        ///< the pens of one row of a tile, when they cannot be read in place
    bool all_dirty = false, all_rendered = false;

    int width() const { return cols * tile_width; }
    int height() const { return rows * tile_height; }
    bool is_swapped() const { return orientation & ORIENTATION_SWAP_XY; }
    const tilemaps::Scroll& horizontal_scroll() const { return is_swapped() ? scroll_y : scroll_x; }
    const tilemaps::Scroll& vertical_scroll() const { return is_swapped() ? scroll_x : scroll_y; }
};
