// Drawing: graphics elements, copies between bitmaps, scanlines and the crosshair.
// Every call clips to its bitmaps, and no element number, colour or pen can reach outside a table.
#pragma once

#include <array>
#include <span>

#include "video/alpha.h"
#include "video/bitmap.h"
#include "video/gfx.h"

/// Which pixels are drawn, and how; each mode says what the `value` that goes with it means. The raw modes add the
/// colour argument to each pixel value, where the others look it up in the set's colour table.
enum class TransparencyMode {
    opaque,
    opaque_raw,
    transpen, ///< the pixel value to leave out
    transpen_raw,
    transmask, ///< bit n leaves out pixel value n
    transmask_raw,
    transcolor, ///< the palette index to leave out
    pen_table,  ///< as transpen; other pixels act as `gfx_drawmode_table` says
    pen_table_raw,
    transblend,     ///< copies only: the source, shifted left by `value`, is ORed into the destination
    transblend_raw, ///< elements: as transpen, ORed into the destination
    alphaone,       ///< bits 0-7 the pixel value to leave out, bits 8-15 the one to blend
    alpha,          ///< as transpen, blended at the current level
    alpharange,     ///< as transpen, blended at the levels of `gfx_alpharange_table`
};

/// One byte under each screen pixel: bits 0-4 a priority level, bit 7 the mark of a shadow.
/// The tilemap manager makes it; while it is empty, priority drawing is plain drawing.
inline Bitmap priority_bitmap;

enum DrawMode : u8 { DRAWMODE_SKIP, DRAWMODE_DRAW, DRAWMODE_SHADOW };

/// The `DrawMode` of each pixel value in the pen-table modes.
inline std::array<u8, 256> gfx_drawmode_table{};

/// When set, a shadow does not fall on the elements that are drawn after it.
inline bool pdrawgfx_shadow_lowpri = false;

// ---- Elements. `code` and `color` wrap around at the set's counts; (x, y) is the top left corner.

void drawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
             const Rect& clip = NO_CLIP, TransparencyMode mode = TransparencyMode::opaque, u32 value = 0);

/// A row of elements side by side from (x, y), opaque and unflipped: `codes[i]` in colour `colors[i]` at x plus i times
/// the set's width. It draws what a `drawgfx` call for each would, with the checks made once for the row.
void drawgfx_row(Bitmap& destination, const GfxSet* set, std::span<const u32> codes, std::span<const u32> colors, int x,
                 int y, const Rect& clip = NO_CLIP);

/// Bit n of `priority_mask` hides the element behind pixels of priority level n. Its own pixels get level 31, which
/// `pdrawgfx` adds to the mask, so that the first element drawn stays in front; `mdrawgfx` takes the mask as it is.
void pdrawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
              const Rect& clip, TransparencyMode mode, u32 value, u32 priority_mask);
void mdrawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
              const Rect& clip, TransparencyMode mode, u32 value, u32 priority_mask);

/// 1.0 as a scale or an increment, which are 16.16 fixed point.
inline constexpr int UNIT_SCALE = 0x10000;

void drawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                 const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y);
void pdrawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                  const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y, u32 priority_mask);
void mdrawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                  const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y, u32 priority_mask);

// ---- Copies. The two bitmaps have pixels of one size; otherwise nothing is drawn.

/// Copies a bitmap of pens: opaque, transpen, transcolor or transblend.
void copybitmap(Bitmap& destination, const Bitmap& source, bool flip_x, bool flip_y, int x, int y,
                const Rect& clip = NO_CLIP, TransparencyMode mode = TransparencyMode::opaque, u32 value = 0);

/// The plain copy: pixel for pixel, in place.
inline void copybitmap(Bitmap& destination, const Bitmap& source, const Rect& clip = NO_CLIP) {
    copybitmap(destination, source, false, false, 0, 0, clip);
}

/// Here opaque and transblend take the pixels as palette indexes and store the machine's pens for them.
void copybitmap_remap(Bitmap& destination, const Bitmap& source, bool flip_x, bool flip_y, int x, int y,
                      const Rect& clip = NO_CLIP, TransparencyMode mode = TransparencyMode::opaque, u32 value = 0);

/// A copy that wraps around. The source is cut into as many equal bands as `row_scroll` has entries, each moved right
/// by its entry; `column_scroll` moves columns down likewise. At most one of the two has several entries.
void copyscrollbitmap(Bitmap& destination, const Bitmap& source, std::span<const int> row_scroll,
                      std::span<const int> column_scroll, const Rect& clip = NO_CLIP,
                      TransparencyMode mode = TransparencyMode::opaque, u32 value = 0);
inline constexpr auto& copyscrollbitmap_remap = copyscrollbitmap;

/// A copy through an affine mapping, in 16.16 fixed point. (start_x, start_y) is the source position of destination
/// pixel (0, 0); it moves by (inc_xx, inc_xy) with each column and by (inc_yx, inc_yy) with each row. `wraparound`
/// needs a source whose sizes are powers of two. `priority` is ORed into the priority byte of each pixel drawn.
void copyrozbitmap(Bitmap& destination, const Bitmap& source, u32 start_x, u32 start_y, int inc_xx, int inc_xy,
                   int inc_yx, int inc_yy, bool wraparound, const Rect& clip = NO_CLIP,
                   TransparencyMode mode = TransparencyMode::opaque, u32 value = 0, u32 priority = 0);

// ---- Scanlines. The number in a name is the width of the caller's values; the bitmap may have any depth.

inline constexpr int NO_TRANSPARENT_PEN = -1;

/// Draws `source` from (x, y) rightwards, through `pens` unless that is empty. A value beyond `pens` draws pen 0.
void draw_scanline8(Bitmap& bitmap, int x, int y, std::span<const u8> source, std::span<const Pen> pens = {},
                    int transparent = NO_TRANSPARENT_PEN);
void draw_scanline16(Bitmap& bitmap, int x, int y, std::span<const u16> source, std::span<const Pen> pens = {},
                     int transparent = NO_TRANSPARENT_PEN);
void draw_scanline32(Bitmap& bitmap, int x, int y, std::span<const u32> source, std::span<const Pen> pens = {},
                     int transparent = NO_TRANSPARENT_PEN);

/// These also store `priority` under each pixel drawn.
void pdraw_scanline8(Bitmap& bitmap, int x, int y, std::span<const u8> source, std::span<const Pen> pens,
                     int transparent, int priority);
void pdraw_scanline16(Bitmap& bitmap, int x, int y, std::span<const u16> source, std::span<const Pen> pens,
                      int transparent, int priority);
void pdraw_scanline32(Bitmap& bitmap, int x, int y, std::span<const u32> source, std::span<const Pen> pens,
                      int transparent, int priority);

/// Fills `destination` with the pixels from (x, y) rightwards; those beyond the guard border read as 0.
void extract_scanline8(const Bitmap& bitmap, int x, int y, std::span<u8> destination);
void extract_scanline16(const Bitmap& bitmap, int x, int y, std::span<u16> destination);
void extract_scanline32(const Bitmap& bitmap, int x, int y, std::span<u32> destination);

// ---- The light gun's crosshair, which the user can hide.

void draw_crosshair(Bitmap& bitmap, int x, int y, const Rect& clip);
void drawgfx_toggle_crosshair();
