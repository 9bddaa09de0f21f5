// The colour graphics adapter: 40- and 80-column text in sixteen colours with blinking, 320 by 200 in four colours and
// 640 by 200 in two, and the two-plane modes of the Plantronics register that the ATI chipset adds.
#include "core/machine.h"
#include "core/regions.h"
#include "core/state.h"
#include "input/ports.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/screen.h"

namespace pc {
namespace {

// Draws the CGA's text and graphics modes from video memory and answers the adapter's ports. Port
// writes store the mode and colour registers in cga and mark the whole screen when the picture
// changes; pc_cga_choosevideomode turns the mode register into a renderer, and that renderer
// redraws only the bytes whose dirty marks are set, clearing the marks as it goes. The frame timer
// marks blinking cells and the cursor, and leaves the drawing to the renderer. The video start
// must succeed before the ports or the timer are used, since it sets the cga_crtc they work on.
constexpr u32 WINDOW = 0xB8000, WINDOW_SIZE = 0x8000;
constexpr u32 TEXT_WRAP = 0x3FFF, BANK_WRAP = 0x1FFF, ODD_LINES = 0x2000, SECOND_PLANE = 0x4000;
constexpr u32 PATTERNS = 0x8000;

enum ModeControl : u8 {
    COLUMNS_80 = 0x01,
    GRAPHICS = 0x02,
    BLACK_AND_WHITE = 0x04,
    VIDEO_ENABLE = 0x08,
    GRAPHICS_640 = 0x10,
    BLINK_ENABLE = 0x20,
};
// The sum of COLUMNS_80, GRAPHICS, VIDEO_ENABLE, GRAPHICS_640 and BLINK_ENABLE: 0x01 + 0x02 + 0x08
// + 0x10 + 0x20.
constexpr u8 REPAINTING_MODE_BITS = 0x3B;

enum Plantronics : u8 { SIXTEEN_COLOURS = 0x10, FOUR_COLOURS_640 = 0x20, SWAP_PLANES = 0x40 };
constexpr u8 PLANTRONICS_BITS = 0x70;

// Input port 20.
enum VideoSetting : u16 { CHARACTER_SET = 0x03, MONITOR = 0x1C, CHIPSET = 0xE0 };
// The values stand in their place within the port word, so a masked setting compares with them
// unshifted: 0x68 holds COMPOSITE (0x08) and ATI (0x60).
enum Monitor : u16 { COLOUR_RGB = 0x00, MONO_RGB = 0x04, COMPOSITE = 0x08, TELEVISION = 0x0C, LCD = 0x10 };
enum Chipset : u16 { IBM = 0x00, PC1512 = 0x20, PPC512 = 0x40, ATI = 0x60, PARADISE = 0x80 };

// These numbers are positions in pc_cga_gfxdecodeinfo, with four character sets first, and must
// change along with that list.
enum GfxSetNumber { TEXT_SETS = 0, ONE_BIT_SET = 4, TWO_BIT_SET = 5 };
// Start of each part of the colour table: 256 attributes of 2 entries end at 512, 16 codes of 2 at
// 544, and 96 codes of 4 at 928, the full length.
constexpr u32 TEXT_CODES = 512, ONE_BIT_CODES = 544, CGA_COLOURS = 16, CGA_COLOR_TABLE = 928;

struct Cga {
    u8 mode_control = 0;
    u8 color_select = 0;
    u8 status = 0;
    u8 plantronics = 0;
    TextBlink blink;
    CursorCells cursor_cells;
    // First entry of cga_palette now loaded, 0 for colours or 16 for greys. It starts at 0 because
    // pc_cga_palette_init loads the first sixteen.
    int monitor_base = 0;
};
Cga cga;

Crtc6845Chip* cga_crtc = nullptr;

u16 video_settings() { return readinputport(VIDEO_SETTINGS_PORT); }
u16 chipset() { return video_settings() & CHIPSET; }

void repaint() {
    // The renderers skip unmarked bytes, so anything that changes the look of the whole screen
    // must come through here.
    schedule_full_refresh();
    videoram_mark_all_dirty();
}

// ---- Characters and patterns.

constexpr GfxDecodeLayout CGA_charlayout = {
    .width = 8,
    .height = 16,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = tabulate<u32, MAX_GFX_SIZE>([](int row) { return u32(row % 8 * 8); }),
    .element_increment = 8 * 8,
};

constexpr GfxDecodeLayout CGA_gfxlayout_1bpp = gfx_byte_characters(1, 256);

// A font is 256 characters of 8 bytes, hence the steps of 0x800. The layout repeats its 8 rows to
// fill 16, so row 9 shows row 1 again. Both pattern sets read the table that pc_cga_init writes at
// PATTERNS.
constexpr GfxDecodeEntry pc_cga_gfxdecodeinfo[] = {
    {REGION_GFX1, 0x0000, &CGA_charlayout, 0, 256},
    {REGION_GFX1, 0x0800, &CGA_charlayout, 0, 256},
    {REGION_GFX1, 0x1000, &CGA_charlayout, 0, 256},
    {REGION_GFX1, 0x1800, &CGA_charlayout, 0, 256},
    {REGION_GFX1, PATTERNS, &CGA_gfxlayout_1bpp, TEXT_CODES, 16},
    {REGION_GFX1, PATTERNS, &two_bit_pixels, ONE_BIT_CODES, 96},
};

/// The three foreground pens of the 2-bit codes, by code / 16: the two palettes, dim and bright, and the two of
/// the black-and-white mode.
constexpr u8 TWO_BIT_PENS[6][3] = {{2, 4, 6}, {10, 12, 14}, {3, 5, 7}, {11, 13, 15}, {3, 4, 7}, {11, 12, 15}};

void pc_cga_palette_init(std::span<u16> colortable, std::span<const u8>) {
    palette_set_colors(0, std::span(cga_palette).first(CGA_COLOURS));
    fill_cga_colortable(colortable);
}

} // namespace

void fill_cga_colortable(std::span<u16> colortable) {
    for (int attribute = 0; attribute < 256; ++attribute) {
        // Background first, then foreground: attribute 0x1E puts 1 in entry 60 and 14 in entry 61.
        colortable[2 * attribute] = u16(attribute >> 4);
        colortable[2 * attribute + 1] = u16(attribute & 15);
    }
    for (int code = 0; code < 16; ++code) {
        colortable[TEXT_CODES + 2 * code] = 0;
        colortable[TEXT_CODES + 2 * code + 1] = u16(code);
    }
    for (int code = 0; code < 96; ++code) {
        u16* entry = &colortable[ONE_BIT_CODES + 4 * code];
        // The low four bits of the code give the background and the rest picks a row of pens: code
        // 0x25 gives background 5 and pens 3, 5, 7.
        entry[0] = u16(code & 15);
        for (int pen = 0; pen < 3; ++pen) entry[pen + 1] = TWO_BIT_PENS[code / 16][pen];
    }
}

namespace {

/// Colours 0 to 15 show as greys on a monochrome monitor, and on a composite one in the black-and-white modes.
void pc_cga_monitor_palette() {
    const u16 monitor = video_settings() & MONITOR;
    const bool greys =
        monitor == MONO_RGB || monitor == LCD || (monitor == COMPOSITE && cga.mode_control & BLACK_AND_WHITE);
    const int base = greys ? 16 : 0;
    // Renderers call this on every draw, so it must stop here when nothing changed; otherwise the
    // repaint below would redraw the whole screen each time.
    if (base == cga.monitor_base) return;
    palette_set_colors(0, std::span(cga_palette).subspan(base, CGA_COLOURS));
    cga.monitor_base = base;
    repaint();
}

// ---- Text.

enum class TextKind { PLAIN, PPC, BLINK, BLINK_PPC };

u32 text_color(TextKind kind, u8 attribute, bool ppc) {
    // Only attributes with bit 7 set blink, and they are hidden while the phase is not zero.
    const bool hidden = attribute & 0x80 && cga.blink.phase != 0;
    switch (kind) {
    case TextKind::PLAIN: return attribute;
    case TextKind::PPC: return ppc ? attribute & 0x0F : attribute;
    case TextKind::BLINK:
        if (!(attribute & 0x80)) return attribute;
        // Hidden text takes its background as foreground too: 0x9E becomes 0x11 while hidden and
        // 0x1E while shown, bit 7 being no part of the colour.
        return hidden ? ((attribute >> 4) & 7) * 0x11 : attribute & 0x7F;
    case TextKind::BLINK_PPC:
        if (!ppc) return text_color(TextKind::BLINK, attribute, ppc);
        return hidden ? (attribute >> 4) & 7 : attribute & 0x0F;
    }
    return attribute;
}

template <TextKind kind> void pc_cga_text(Bitmap& bitmap, Crtc6845Chip* crtc) {
    crtc6845_time(crtc);
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc);
    // This may mark the whole screen, so it must come before the loop that takes the marks.
    pc_cga_monitor_palette();
    const TextGeometry text = text_geometry(crtc);
    const GfxSet* characters = Machine->gfx_sets[TEXT_SETS + (video_settings() & CHARACTER_SET)];
    const bool cursor_shown = cursor.on && cga.blink.cursor_visible(), ppc = chipset() == PPC512;
    u32 offset = text.start & TEXT_WRAP;
    for (int row = 0; row < text.rows; ++row) {
        const int y = row * text.cell_height;
        // Rows below the bitmap, which nothing of would show, are left with their marks in every text mode.
        if (y >= bitmap.height()) break;
        for (int column = 0; column < text.columns; ++column, offset = (offset + 2) & TEXT_WRAP) {
            const bool character_dirty = videoram_take_dirty(offset);
            // The attribute's mark is taken even if the character's was set. Were the test to stop
            // at the first, the second mark would stay and the cell would be drawn again next
            // time.
            if (!videoram_take_dirty(offset + 1) && !character_dirty) continue;
            const int x = column * 8;
            // The characters are 16 lines high, so the clip cuts them to the cell's height and to
            // the bitmap.
            const Rect cell = Rect::sized(x, y, 8, text.cell_height) & bitmap.bounds();
            drawgfx(bitmap, characters, videoram[offset], text_color(kind, videoram[offset + 1], ppc), false, false, x,
                    y, cell);
            // The cursor address counts characters and the offset counts bytes, hence the
            // doubling. The cursor is drawn only along with its cell, so a move or a blink has to
            // get that cell marked.
            if (cursor_shown && offset == u32(cursor.address) * 2)
                draw_cursor(bitmap, cursor, x, y, 8, text.cell_height, palette_get_pen(7));
        }
    }
}

// ---- Graphics.

/// Calls `draw(offset, x, y)` for each byte of the picture whose dirty mark is set, in the interleaved banks.
template <typename Draw> void for_each_graphics_byte(const Crtc6845Chip* crtc, int pixels_per_byte, Draw draw) {
    const TextGeometry text = text_geometry(crtc);
    u32 row_address = text.start;
    for (int row = 0; row < text.rows; ++row) {
        for (int line = 0; line < text.cell_height; ++line) {
            const int y = row * text.cell_height + line;
            for (int k = 0; k < 2 * text.columns; ++k)
                draw(((row_address + k) & BANK_WRAP) + (line & 1) * ODD_LINES, k * pixels_per_byte, y);
        }
        row_address = (row_address + 2 * text.columns) & BANK_WRAP;
    }
}

/// The colour code of the four-colour modes.
u32 four_colour_code() {
    // Bits 0 to 3 are the background, bit 4 the bright pens and bit 5 the palette, which gives
    // codes up to 0x3F. The black-and-white pens follow from 0x40 to 0x5F, the last of the 96
    // codes.
    u32 code = cga.color_select & 0x3F;
    const bool black_and_white = cga.mode_control & BLACK_AND_WHITE;
    switch (chipset()) {
    case PC1512:
        // Here the black-and-white bit acts only while the palette bit is clear: 0x15 becomes
        // 0x55, but 0x35 stays.
        if (code <= 0x1F && black_and_white) code += 0x40;
        break;
    case PPC512:
    case ATI:
    case PARADISE:
        // These chipsets drop the palette bit first, so 0x15 and 0x35 both become 0x55.
        if (black_and_white) code = (code & 0x1F) | 0x40;
        break;
    default: break;
    }
    return code;
}

void pc_cga_gfx_320(Bitmap& bitmap, Crtc6845Chip* crtc) {
    pc_cga_monitor_palette();
    const GfxSet* patterns = Machine->gfx_sets[TWO_BIT_SET];
    const u32 code = four_colour_code();
    for_each_graphics_byte(crtc, 4, [&](u32 offset, int x, int y) {
        // The byte in memory is itself the number of the pattern, which draws its four pixels in
        // one go.
        if (videoram_take_dirty(offset)) drawgfx(bitmap, patterns, videoram[offset], code, false, false, x, y);
    });
}

void pc_cga_gfx_640(Bitmap& bitmap, Crtc6845Chip* crtc) {
    const GfxSet* patterns = Machine->gfx_sets[ONE_BIT_SET];
    const u32 code = cga.color_select & 0x0F;
    for_each_graphics_byte(crtc, 8, [&](u32 offset, int x, int y) {
        if (videoram_take_dirty(offset)) drawgfx(bitmap, patterns, videoram[offset], code, false, false, x, y);
    });
}

/// The bytes of both planes at an offset of the first, in the order that the swap bit gives.
std::pair<u8, u8> plane_bytes(u32 offset) {
    // Offsets from for_each_graphics_byte stay below 0x4000, so the second plane ends within the
    // 32 KB window.
    const u8 first = videoram[offset], second = videoram[offset + SECOND_PLANE];
    return cga.plantronics & SWAP_PLANES ? std::pair{second, first} : std::pair{first, second};
}

bool take_both_planes(u32 offset) {
    const bool first = videoram_take_dirty(offset);
    // Each pixel needs both planes, so a change in either redraws it. Both marks are taken
    // whatever the first one says, so that none is left behind.
    return videoram_take_dirty(offset + SECOND_PLANE) || first;
}

void pc_plantronics_320(Bitmap& bitmap, Crtc6845Chip* crtc) {
    for_each_graphics_byte(crtc, 4, [&](u32 offset, int x, int y) {
        if (!take_both_planes(offset)) return;
        const auto [a, b] = plane_bytes(offset);
        for (int pixel = 0; pixel < 4; ++pixel) {
            const int shift = 6 - 2 * pixel;
            const int high = 1 << (shift + 1), low = 1 << shift;
            // The planes' bits are interleaved in the pen: with a = 0x80 and b = 0x40, pixel 0
            // gets 8 + 4 = 12.
            const int pen = (b & low ? 8 : 0) | (a & high ? 4 : 0) | (a & low ? 2 : 0) | (b & high ? 1 : 0);
            plot_pixel(bitmap, x + pixel, y, palette_get_pen(pen));
        }
    });
}

void pc_plantronics_640(Bitmap& bitmap, Crtc6845Chip* crtc) {
    pc_cga_monitor_palette();
    const GfxSet* patterns = Machine->gfx_sets[TWO_BIT_SET];
    const u32 code = four_colour_code();
    for_each_graphics_byte(crtc, 8, [&](u32 offset, int x, int y) {
        if (!take_both_planes(offset)) return;
        const auto [high, low] = plane_bytes(offset);
        for (int half = 0; half < 2; ++half) {
            u8 element = 0;
            for (int pixel = 0; pixel < 4; ++pixel) {
                const int bit = 7 - (4 * half + pixel);
                // The two planes' bits are packed into the 2-bit pixels that the pattern set
                // expects, four to an element. With high = 0xF0 and low = 0x0F the left half
                // becomes 0x55 and the right half 0xAA.
                const int value = ((low >> bit) & 1) * 2 + ((high >> bit) & 1);
                element |= u8(value << (6 - 2 * pixel));
            }
            drawgfx(bitmap, patterns, element, code, false, false, x + 4 * half, y);
        }
    });
}

} // namespace

// ---- The mode.

PcVideoRenderer pc_cga_choosevideomode(int& width, int&, Crtc6845Chip*) {
    const u8 mode = cga.mode_control;
    if (!(mode & VIDEO_ENABLE)) return nullptr;
    PcVideoRenderer renderer = nullptr;
    if (mode & GRAPHICS) {
        const bool pc1512 = crtc6845_get_personality(cga_crtc) == CRTC6845_FIXED_TIMING;
        renderer = mode & GRAPHICS_640 ? (pc1512 ? pc1512_gfx_640 : pc_cga_gfx_640) : pc_cga_gfx_320;
        // The Plantronics bits override the choice made from the mode register, and sixteen
        // colours win if both are set.
        if (cga.plantronics & FOUR_COLOURS_640) renderer = pc_plantronics_640;
        if (cga.plantronics & SIXTEEN_COLOURS) renderer = pc_plantronics_320;
    } else {
        static constexpr PcVideoRenderer TEXT[2][2] = {
            {pc_cga_text<TextKind::PLAIN>, pc_cga_text<TextKind::PPC>},
            {pc_cga_text<TextKind::BLINK>, pc_cga_text<TextKind::BLINK_PPC>},
        };
        const bool pc1512 = crtc6845_get_personality(cga_crtc) == CRTC6845_FIXED_TIMING;
        // In text modes the 640 bit picks the PPC renderers, which still treat attributes as usual
        // unless the chipset setting is PPC512.
        renderer = TEXT[bool(mode & BLINK_ENABLE)][bool(mode & GRAPHICS_640) && !pc1512];
    }
    // A column is two bytes, so it is 16 pixels wide at 8 pixels a byte and 8 pixels wide at 4.
    // Text cells are 8 wide.
    width *= renderer == pc_cga_gfx_640 || renderer == pc1512_gfx_640 || renderer == pc_plantronics_640 ? 16 : 8;
    return renderer;
}

// ---- Ports.

u8 pc_CGA_r(Offset offset) {
    if (offset <= 7) return crtc6845_port_r(cga_crtc, offset);
    if (offset != 10) return 0xFF;
    const u8 status = u8((readinputport(STATUS_PORT) & 0x08) | cga.status);
    // Bit 0 flips on each read, so a guest loop that waits for either value of it ends after a
    // read or two.
    cga.status ^= 1;
    return status;
}

void pc_CGA_w(Offset offset, u8 data) {
    switch (offset) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: crtc6845_port_w(cga_crtc, offset, data); break;
    case 8:
        // The comparison needs the old value, so it comes before the store.
        if ((data ^ cga.mode_control) & REPAINTING_MODE_BITS) repaint();
        cga.mode_control = data;
        break;
    case 9:
        if (data == cga.color_select) break;
        cga.color_select = data;
        repaint();
        break;
    case 13:
        // Only the ATI setting takes this register; with the others the bits stay as they were,
        // zero after pc_cga_attach.
        if (chipset() != ATI || (data & PLANTRONICS_BITS) == cga.plantronics) break;
        cga.plantronics = data & PLANTRONICS_BITS;
        repaint();
        break;
    default: break;
    }
}

void pc_cga_cursor(const Crtc6845Cursor& cursor) { cga.cursor_cells.mark(cursor, videoram_size); }

u8 pc_cga_color_select() { return cga.color_select; }

void pc_cga_attach(Crtc6845Chip* crtc) {
    // Registers, blink state and monitor_base all return to their defaults, in place, so
    // references to the fields stay good.
    cga = {};
    cga_crtc = crtc;
}

namespace {

bool start_cga(Crtc6845Personality personality) {
    const Crtc6845Config config = {
        .clock_hz = 14'318'180, .cursor_callback = pc_cga_cursor, .personality = personality};
    Crtc6845Chip* crtc = pc_video_start(&config, pc_cga_choosevideomode, WINDOW_SIZE);
    // On failure the old state and chip pointer are left alone.
    if (!crtc) return false;
    pc_cga_attach(crtc);
    StateSection("pccga")
        .add("mode_control", cga.mode_control)
        .add("color_select", cga.color_select)
        .add("status", cga.status)
        .add("plantronics", cga.plantronics);
    return true;
}

bool video_start_pc_cga() { return start_cga(CRTC6845_GENUINE); }

} // namespace

void construct_pcvideo_cga(MachineDescription& machine) {
    machine.gfx_decode_list = pc_cga_gfxdecodeinfo;
    machine.palette_init = pc_cga_palette_init;
    machine.video_start = video_start_pc_cga;
    machine.video_flags = 0;
    machine.set_screen(640, 200);
    machine.palette_size = CGA_COLOURS;
    // Must equal the number of entries that fill_cga_colortable writes.
    machine.color_table_len = CGA_COLOR_TABLE;
    machine.video_update = video_update_pc_video;
}

void pc_cga_init() {
    write_pattern_table(PATTERNS);
    videoram = install_text_adapter(WINDOW, WINDOW_SIZE, 0x3D0, pc_CGA_r, pc_CGA_w);
}

// The fixed-timing personality is also what makes pc_cga_choosevideomode pick the PC1512 renderer
// for 640 pixels.
bool video_start_pc_cga_fixed_timing() { return start_cga(CRTC6845_FIXED_TIMING); }

void pc_cga_timer() {
    // TEXT_WRAP + 1 is 0x4000, the 16 KB that text wraps in. The cells are only marked here; the
    // text renderer draws them in their new phase.
    if (cga.blink.advance()) mark_blinking_cells(cga_crtc, TEXT_WRAP + 1);
    if (cga.blink.cursor_changed()) cga.cursor_cells.mark(crtc6845_get_cursor(cga_crtc), videoram_size);
}

} // namespace pc
