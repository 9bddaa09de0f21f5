// The monochrome display adapter: 80 by 25 characters in cells nine pixels wide, with underline, intensity, reverse
// video and blinking, and a graphics mode of 720 by 348 in four interleaved banks on each of two pages.
#include "core/machine.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/screen.h"

namespace pc {
namespace {

// Turns the adapter's video memory and a 6845's registers into a picture, redrawing just the cells
// whose bytes are marked dirty. pc_MDA_w stores a new mode and marks everything;
// pc_mda_choosevideomode turns that mode into a renderer, which draws with the colour table and
// character sets prepared beforehand. pc_mda_timer marks the cells whose look changes by blinking
// alone. These routines share the single Mda state and mda_crtc, so pc_mda_attach, which fills
// both, has to come before drawing, port access and the timer.
constexpr u32 WINDOW = 0xB0000, WINDOW_SIZE = 0x10000;
/// The text wraps in the first 16 KB; the dirty map covers the whole window, which the graphics pages fill.
constexpr u32 TEXT_WRAP = 0x3FFF, BANK_WRAP = 0x1FFF, BANK_SIZE = 0x2000, SECOND_PAGE = 0x8000;
constexpr u32 PATTERNS = 0x8000;

enum ModeControl : u8 { GRAPHICS = 0x02, VIDEO_ENABLE = 0x08, BLINK_ENABLE = 0x20, GRAPHICS_PAGE = 0x80 };
// The bits that choose a renderer. GRAPHICS_PAGE is left out because it changes the address that
// pc_mda_graphics reads, not the renderer.
constexpr u8 MODE_BITS = GRAPHICS | VIDEO_ENABLE | BLINK_ENABLE;

enum MdaPen : u8 { BLACK = 0, GREEN = 2, BRIGHT_GREEN = 10 };
// Each of the 256 attributes takes two entries, background then foreground, so the graphics pair
// starts at 512 and the table ends at 514.
constexpr u32 GRAPHICS_CODES = 512, MDA_COLOURS = 32, MDA_COLOR_TABLE = 514;

struct Mda {
    u8 status = 0;
    TextBlink blink;
    CursorCells cursor_cells;
    u8 mode_control = 0;
    u8 configuration = 0;
    // Indexed by the low two bits of the video settings port; several entries may point to the
    // same set.
    std::array<const GfxSet*, 4> text_sets{};
    const GfxSet* graphics_set = nullptr;
};
Mda mda;

Crtc6845Chip* mda_crtc = nullptr;

/// Rows 0 to 7 of a character, then rows 8 to 15 from 2 KB further on; the sixteen repeat. The ninth column repeats
/// the eighth, and is cleared below but in the line-drawing characters.
constexpr GfxDecodeLayout pc_mda_charlayout = {
    .width = 9,
    .height = 32,
    .element_count = 256,
    .planes = 1,
    .x_offsets = {0, 1, 2, 3, 4, 5, 6, 7, 7},
    .y_offsets = tabulate<u32, MAX_GFX_SIZE>([](int row) { return u32(row % 16 / 8 * 0x800 * 8 + row % 8 * 8); }),
    .element_increment = 8 * 8,
};

constexpr GfxDecodeLayout pc_mda_gfxlayout_1bpp = gfx_byte_characters(1, 256);

constexpr GfxDecodeEntry pc_mda_gfxdecodeinfo[] = {
    {REGION_GFX1, 0, &pc_mda_charlayout, 0, 256},
    {REGION_GFX1, PATTERNS, &pc_mda_gfxlayout_1bpp, GRAPHICS_CODES, 1},
};

void palette_init_pc_mda(std::span<u16> colortable, std::span<const u8>) {
    palette_set_colors(0, cga_palette);
    fill_mda_colortable(colortable);
}

} // namespace

// Blink and intensity are masked off before the special cases are tested, so 0x00, 0x08, 0x80 and
// 0x88 are all black on black, and 0x78 is black on green like 0x70. Any other attribute has a
// black background: 0x47 looks like 0x07, and 0x0F is bright. The table must hold at least 514
// entries.
void fill_mda_colortable(std::span<u16> colortable) {
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int shown = attribute & 0x77;
        u16 background = BLACK, foreground = attribute & 0x08 ? BRIGHT_GREEN : GREEN;
        if (shown == 0x00) foreground = BLACK;
        if (shown == 0x70) background = GREEN, foreground = BLACK;
        colortable[2 * attribute] = background;
        colortable[2 * attribute + 1] = foreground;
    }
    colortable[GRAPHICS_CODES] = BLACK;
    colortable[GRAPHICS_CODES + 1] = BRIGHT_GREEN;
}

/// Characters 0xBF to 0xDF draw lines that join the next cell; the others leave the ninth column black.
void pc_mda_setup_charsets(int first, int flags, int graphics) {
    const auto& sets = Machine->gfx_sets;
    // The flags mask the set number: 0 gives the first set four times, 1 alternates between two
    // sets, and 3 gives four different ones.
    for (int set = 0; set < 4; ++set) mda.text_sets[set] = sets[first + (flags & set)];
    mda.graphics_set = sets[graphics];
    GfxSet* characters = sets[first];
    if (!characters || characters->decoded.empty()) return;
    for (u32 code = 0; code < characters->element_count; ++code) {
        if (code >= 0xBF && code <= 0xDF) continue;
        for (int row = 0; row < characters->height; ++row)
            characters->decoded[code * characters->element_stride + row * characters->row_stride + 8] = 0;
    }
}

namespace {

// ---- Text.

template <bool blink> void pc_mda_text(Bitmap& bitmap, Crtc6845Chip* crtc) {
    const int width = bitmap.width() / 80;
    const TextGeometry text = text_geometry(crtc);
    crtc6845_time(crtc);
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc);
    const bool cursor_shown = cursor.on && mda.blink.cursor_visible();
    const GfxSet* characters = mda.text_sets[readinputport(VIDEO_SETTINGS_PORT) & 3];
    u32 offset = text.start & TEXT_WRAP;
    for (int row = 0; row < text.rows; ++row) {
        const int y = row * text.cell_height;
        for (int column = 0; column < text.columns; ++column, offset = (offset + 2) & TEXT_WRAP) {
            // Both bytes' flags are taken before the decision, so a changed character does not
            // leave its attribute's flag behind for another redraw.
            const bool character_dirty = videoram_take_dirty(offset);
            if (!videoram_take_dirty(offset + 1) && !character_dirty) continue;
            u8 attribute = videoram[offset + 1];
            // Attribute 0 is black on black, so the whole cell goes dark in this phase, a reversed
            // background and the underline included.
            if (blink && attribute & 0x80 && mda.blink.phase != 0) attribute = 0;
            const int x = column * width;
            // The decoded characters are 32 rows high, so the clip keeps a glyph from running into
            // the row of text below.
            const Rect cell = Rect::sized(x, y, width, text.cell_height) & bitmap.bounds();
            drawgfx(bitmap, characters, videoram[offset], attribute, false, false, x, y, cell);
            // Underlining depends on the low three bits alone, so 0x01, 0x09 and 0x71 all have it.
            // It lies on row 12 of the cell, and the clip drops it where a cell is shorter than 13
            // rows.
            if ((attribute & 7) == 1) {
                const Pen pen = palette_get_pen(attribute & 0x08 ? BRIGHT_GREEN : GREEN);
                fill_clipped(bitmap, Rect::sized(x, y + 12, width, 1) & cell, pen);
            }
            // The cursor address counts characters and the offset counts bytes, hence the
            // doubling. The cursor is drawn only with a dirty cell, so its moves and blinks must
            // mark the cells concerned.
            if (cursor_shown && offset == u32(cursor.address) * 2)
                draw_cursor(bitmap, cursor, x, y, width, text.cell_height, palette_get_pen(GREEN));
        }
    }
}

// ---- Graphics.

void pc_mda_graphics(Bitmap& bitmap, Crtc6845Chip* crtc) {
    const TextGeometry text = text_geometry(crtc);
    const u32 page = mda.mode_control & GRAPHICS_PAGE ? SECOND_PAGE : 0;
    u32 row_address = text.start;
    for (int row = 0; row < text.rows; ++row) {
        for (int line = 0; line < text.cell_height; ++line) {
            const int y = row * text.cell_height + line;
            for (int k = 0; k < 2 * text.columns; ++k) {
                const u32 offset = page + (line & 3) * BANK_SIZE + ((row_address + k) & BANK_WRAP);
                if (videoram_take_dirty(offset))
                    drawgfx(bitmap, mda.graphics_set, videoram[offset], 0, false, false, 8 * k, y);
            }
        }
        row_address = (row_address + 2 * text.columns) & BANK_WRAP;
    }
}

} // namespace

PcVideoRenderer pc_mda_choosevideomode(int& width, int&, Crtc6845Chip*) {
    // Without VIDEO_ENABLE there is no renderer, whatever the other bits say. A text column is 9
    // pixels on a 720-pixel bitmap; a graphics column is two bytes, 16 pixels, so 45 columns fill
    // the same width.
    switch (mda.mode_control & MODE_BITS) {
    case VIDEO_ENABLE: width *= Machine->screen_bitmap->width() / 80; return pc_mda_text<false>;
    case VIDEO_ENABLE | BLINK_ENABLE: width *= Machine->screen_bitmap->width() / 80; return pc_mda_text<true>;
    case VIDEO_ENABLE | GRAPHICS:
    case VIDEO_ENABLE | GRAPHICS | BLINK_ENABLE: width *= 16; return pc_mda_graphics;
    default: return nullptr;
    }
}

// ---- Ports.

u8 pc_MDA_r(Offset offset) {
    if (offset <= 7) return crtc6845_port_r(mda_crtc, offset);
    if (offset != 10) return 0xFF;
    const u8 status = u8(mda.status | 0x08 | (readinputport(STATUS_PORT) & 0x80));
    // Bit 0 flips at each read, so a program that waits for it to change gets out of its loop:
    // with bit 7 clear, reads give 0x08, 0x09, 0x08.
    mda.status ^= 1;
    return status;
}

namespace {

/// A new mode shows all of the video RAM anew.
void repaint() {
    schedule_full_refresh();
    videoram_mark_all_dirty();
}

} // namespace

void pc_MDA_w(Offset offset, u8 data) {
    if (offset <= 7) return crtc6845_port_w(mda_crtc, offset, data);
    // The renderers skip clean cells, so without the repaint a change of mode or page would leave
    // the old picture standing. Writing the same value again repaints too.
    if (offset == 8) mda.mode_control = data, repaint();
    if (offset == 15) mda.configuration = data, repaint();
}

void pc_mda_cursor(const Crtc6845Cursor& cursor) { mda.cursor_cells.mark(cursor, videoram_size); }

// The state is cleared first, since clearing it after the character sets are chosen would lose
// their pointers.
void pc_mda_attach(Crtc6845Chip* crtc, int first_set, int flags, int graphics_set) {
    mda = {};
    pc_mda_setup_charsets(first_set, flags, graphics_set);
    mda_crtc = crtc;
}

namespace {

constexpr Crtc6845Config pc_mda_crtc_config = {.clock_hz = 14'318'180, .cursor_callback = pc_mda_cursor};

/// The dirty map covers the whole 64 KB window, so that writes to both graphics pages are redrawn too.
bool video_start_pc_mda() {
    Crtc6845Chip* crtc = pc_video_start(&pc_mda_crtc_config, pc_mda_choosevideomode, WINDOW_SIZE);
    // Flags of 0 make all four text choices set 0; set 1 holds the graphics patterns, in the order
    // of pc_mda_gfxdecodeinfo.
    if (crtc) pc_mda_attach(crtc, 0, 0, 1);
    return crtc != nullptr;
}

} // namespace

void construct_pcvideo_mda(MachineDescription& machine) {
    machine.gfx_decode_list = pc_mda_gfxdecodeinfo;
    machine.palette_init = palette_init_pc_mda;
    machine.video_start = video_start_pc_mda;
    machine.video_flags = 0;
    // Text fills this with 80 columns of 9 pixels and 25 rows of 14.
    machine.set_screen(720, 350);
    machine.palette_size = MDA_COLOURS;
    machine.color_table_len = MDA_COLOR_TABLE;
    machine.video_update = video_update_pc_video;
}

void pc_mda_init() {
    // The second decode entry reads the patterns from this place in the region, so they must be
    // written before the graphics set is decoded.
    write_pattern_table(PATTERNS);
    videoram = install_text_adapter(WINDOW, WINDOW_SIZE, 0x3B0, pc_MDA_r, pc_MDA_w);
}

void pc_mda_timer() {
    // A change of blink phase writes nothing to video RAM, so the blinking cells are marked here
    // or they would stay as last drawn. The text's 16 KB is enough, as graphics do not blink.
    if (mda.blink.advance()) mark_blinking_cells(mda_crtc, TEXT_WRAP + 1);
    if (mda.blink.cursor_changed()) mda.cursor_cells.mark(crtc6845_get_cursor(mda_crtc), videoram_size);
}

} // namespace pc
