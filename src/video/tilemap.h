// Scrollable layers of tiles. A tilemap keeps a picture of its whole layer, and asks the driver about a tile again only
// after that tile has been marked dirty.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <span>

class Bitmap;
struct Tilemap;

/// How the pixels of a tile are told apart.
enum TilemapKind {
    TILEMAP_OPAQUE = 0,
    TILEMAP_TRANSPARENT = 1,       ///< the transparent pen is not drawn
    TILEMAP_SPLIT = 2,             ///< pen masks give a front and a back layer
    TILEMAP_BITMASK = 4,           ///< each tile brings a bit for each pixel
    TILEMAP_TRANSPARENT_COLOR = 8, ///< pens whose colour is the transparent pen are not drawn
    TILEMAP_SPLIT_PEN_BIT = 16,    ///< pens with all bits of the transparent pen are in front, the others behind
};

// The flags of a tile.
constexpr u32 TILE_FLIP_X = 0x01;
constexpr u32 TILE_FLIP_Y = 0x02;
constexpr u32 TILE_IGNORE_TRANSPARENCY = 0x08;
constexpr u32 TILE_PACKED_4BPP = 0x10;
constexpr u32 tile_split_group(u32 group) { return (group & 3) << 5; }

// The flip attributes of a whole tilemap.
constexpr u32 TILEMAP_FLIP_X = 0x01;
constexpr u32 TILEMAP_FLIP_Y = 0x02;

// The flags of a draw. Their low four bits name the category of tiles to draw.
constexpr u32 TILEMAP_IGNORE_TRANSPARENCY = 0x10;
constexpr u32 TILEMAP_BACK = 0x20;
constexpr u32 TILEMAP_FRONT = 0x40;
constexpr u32 TILEMAP_ALPHA = 0x80;

/// Stands for every tilemap in tilemap_set_flip and tilemap_mark_all_tiles_dirty.
constexpr Tilemap* ALL_TILEMAPS = nullptr;

/// What a tile callback fills in. It is cleared before each draw, not before each tile.
struct TileInfo {
    std::span<const u8> pixel_data; ///< from the tile's first pixel on
    u32 color_base = 0;             ///< the place of the tile's first colour in the machine's colour table
    u32 flags = 0;
    int skip = 0; ///< pixels between the end of one row and the start of the next
    u32 tile_number = 0;
    u32 pen_usage = 0;
    u32 category = 0; ///< 0 to 15
    std::span<const u8> opacity_mask;
};

inline TileInfo tile_info;

/// Fills `tile_info` with an element of one of the machine's graphics sets.
void set_tile_info(int gfx_set, u32 code, u32 color, u32 flags = 0);

using TileInfoCallback = void (*)(Offset memory_offset);

/// Says where in video memory the tile of a cell is.
using TilemapScan = Offset (*)(u32 col, u32 row, u32 cols, u32 rows);

template <bool by_columns, bool flip_x, bool flip_y> Offset tilemap_scan(u32 col, u32 row, u32 cols, u32 rows) {
    if (flip_x) col = cols - 1 - col;
    if (flip_y) row = rows - 1 - row;
    return by_columns ? col * rows + row : row * cols + col;
}

inline constexpr TilemapScan tilemap_scan_rows = tilemap_scan<false, false, false>;
inline constexpr TilemapScan tilemap_scan_rows_flip_x = tilemap_scan<false, true, false>;
inline constexpr TilemapScan tilemap_scan_rows_flip_y = tilemap_scan<false, false, true>;
inline constexpr TilemapScan tilemap_scan_rows_flip_xy = tilemap_scan<false, true, true>;
inline constexpr TilemapScan tilemap_scan_cols = tilemap_scan<true, false, false>;
inline constexpr TilemapScan tilemap_scan_cols_flip_x = tilemap_scan<true, true, false>;
inline constexpr TilemapScan tilemap_scan_cols_flip_y = tilemap_scan<true, false, true>;
inline constexpr TilemapScan tilemap_scan_cols_flip_xy = tilemap_scan<true, true, true>;

/// Creates the priority bitmap. Follows video_open, and precedes the driver's video start.
void tilemap_init();
void tilemap_close();

/// The tilemap lives until it is disposed of, or until tilemap_close. Sizes are at least 1.
Tilemap* tilemap_create(TileInfoCallback tile_info_callback, TilemapScan scan, TilemapKind kind, int tile_width,
                        int tile_height, int cols, int rows);
void tilemap_dispose(Tilemap* tilemap);

void tilemap_set_enable(Tilemap* tilemap, bool enable);
void tilemap_set_flip(Tilemap* tilemap, u32 attributes);
void tilemap_set_depth(Tilemap* tilemap, int depth, int granularity);
void tilemap_set_palette_offset(Tilemap* tilemap, int offset);

/// Holds for the tiles rendered from now on.
void tilemap_set_transparent_pen(Tilemap* tilemap, int pen);

/// The pens, a bit for each, that are transparent in the front and in the back layer of a split group.
void tilemap_set_transmask(Tilemap* tilemap, int group, u32 front_mask, u32 back_mask);

void tilemap_mark_tile_dirty(Tilemap* tilemap, Offset memory_offset);
void tilemap_mark_all_tiles_dirty(Tilemap* tilemap);

// A layer scrolls as a whole, in rows that each have their own x, or in columns that each have their own y.
// The number of bands is set before their values.
void tilemap_set_scroll_rows(Tilemap* tilemap, int count);
void tilemap_set_scroll_cols(Tilemap* tilemap, int count);
void tilemap_set_scrollx(Tilemap* tilemap, int row, int value);
void tilemap_set_scrolly(Tilemap* tilemap, int col, int value);
void tilemap_set_scrolldx(Tilemap* tilemap, int dx, int dx_if_flipped);
void tilemap_set_scrolldy(Tilemap* tilemap, int dy, int dy_if_flipped);

/// Draws the layer, and ORs `priority` into the priority bitmap wherever it does. Without a destination only the
/// priority bitmap changes; without a clip the layer covers its own size.
void tilemap_draw(Bitmap* destination, const Rect* clip, Tilemap* tilemap, u32 flags, u32 priority);

inline void tilemap_draw(Bitmap& destination, const Rect& clip, Tilemap* tilemap, u32 flags = 0, u32 priority = 0) {
    tilemap_draw(&destination, &clip, tilemap, flags, priority);
}

/// Draws the layer rotated and zoomed, in 16.16 fixed point: the destination's corner shows the layer at `start`, a
/// step right adds (incxx, incxy) and a step down (incyx, incyy).
void tilemap_draw_roz(Bitmap& destination, const Rect* clip, Tilemap* tilemap, s32 start_x, s32 start_y, s32 incxx,
                      s32 incxy, s32 incyx, s32 incyy, bool wraparound, u32 flags, u32 priority);

/// The whole layer, brought up to date.
const Bitmap& tilemap_get_pixmap(Tilemap* tilemap);

/// For each pixel its category, with 0x10 if it is opaque in the front layer and 0x20 if it is in the back layer.
const Bitmap& tilemap_get_transparency_bitmap(const Tilemap* tilemap);

/// For each tile the flags in which its pixels differ, or 0x80 if it is dirty.
std::span<const u8> tilemap_get_transparency_data(const Tilemap* tilemap);

// For the viewer, which numbers the tilemaps from 0 in the order of their creation.
int tilemap_count();
void tilemap_nb_size(int number, int& width, int& height);
void tilemap_nb_draw(Bitmap& destination, int number, u32 scroll_x, u32 scroll_y);
