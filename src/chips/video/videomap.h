// The scanline video mapper, for displays that are a linear image of RAM inside a border; a machine has one.
//
// Its user describes the picture through callbacks, and calls a `videomap_invalidate_` routine after changing what one
// of them would answer. The mapper times the change by the beam. Every update draws afresh, straight into the 16-bit
// screen, so writes to video RAM need not be reported. Any layout is safe: fetches wrap at the end of the RAM, and
// lines are cut to the screen.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <span>

class Bitmap;

struct VideomapFrameInfo {
    u32 video_ram_offset = 0; ///< of the first row
    int first_display_line = 0;
    int display_line_count = 0;
    int bytes_per_row = 0;
};

/// The pens of a character cell, drawn as they are.
struct VideomapCellColors {
    u16 background = 0, foreground = 0;
};

/// Gives one line of a cell's dots, bit 7 leftmost, and its colours. A 16-bit cell has its first byte in bits 0-7.
using VideomapCharProc = u8 (*)(u32 cell, VideomapCellColors& colors, int glyph_line);

enum VideomapLineFlag : u8 {
    /// For 1 bit a pixel. A pair of pixels and the two on each side form a number w of six bits, the leftmost in
    /// bit 5; the pair takes entries 2w and 2w + 1 of the pen map.
    VIDEOMAP_ARTIFACT = 0x01,
    /// The (mapped) pixel value indexes `paletteram`, whose byte is the palette index.
    VIDEOMAP_USE_PALETTERAM = 0x02,
};

struct VideomapLineInfo {
    int start_offset = 0; ///< of a line's first byte within its row
    int wrap_length = 0;  ///< unless 0, offsets within a row wrap here
    int left_border = 0;
    int display_width = 0; ///< in screen pixels; each dot takes as many whole pixels as fit
    int scanlines_per_row = 1;
    int units_per_line = 0; ///< pixels, or character cells
    int bits_per_unit = 1;  ///< 1, 2, 4 or 8 for pixels; 8 or 16 for cells
    /// Unless 0, glyph lines count from the top of the display modulo this, and not from the top of each row.
    int glyph_line_modulus = 0;
    /// From pixel values to palette indices, read at each update; those beyond it stand for themselves.
    std::span<const u16> pen_map;
    VideomapCharProc character_callback = nullptr; ///< makes the lines text
    /// Optional, for speed: draws a whole line of text just as the character callback would, at a pixel to a dot.
    void (*draw_text_line)(u16* pixels, std::span<const u8> cells, int glyph_line) = nullptr;
    u8 edge_byte = 0; ///< what artifact lines see beyond their ends
    u8 flags = 0;
};

/// The layout callbacks are handed a record with the default values.
struct VideomapCallbacks {
    bool swapped_words = false; ///< the RAM holds a big-endian processor's 16-bit words in host order
    void (*frame_info)(VideomapFrameInfo& info) = nullptr;
    void (*line_info)(VideomapLineInfo& info) = nullptr;
    u16 (*border_color)() = nullptr; ///< a pen; 0 without the callback
};

struct VideomapConfig {
    VideomapCallbacks callbacks;
    std::span<const u8> video_ram; ///< `dorv_ram` when empty
};

/// From the video start. Fails without RAM.
bool videomap_init(const VideomapConfig& config);

/// Asks all three callbacks again, with effect at once.
void videomap_reset();

/// Takes effect with the next frame.
void videomap_invalidate_frameinfo();

/// Takes effect on this scanline while the beam is in its left half, and otherwise on the next.
void videomap_invalidate_lineinfo();

/// Takes effect at the beam's very pixel.
void videomap_invalidate_border();

/// Draws the scanlines that the beam has left. Call it before changing what a character callback or a pen map reads,
/// to keep the change from showing on them.
void videomap_draw_above_beam();

/// What a video update calls in place of `videomap_invalidate_lineinfo`: it holds for the band about to be drawn.
void videomap_reload_lineinfo();

void video_update_videomap(Bitmap& bitmap, const Rect& clip);
