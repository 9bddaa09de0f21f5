// The video of the Tandy 1000 and the PCjr: a 6845 and CGA-like registers, with a gate array whose palette recolours
// every mode, and a page register that finds the picture and the CPU's window in system RAM from 0x80000 up.
#include "base/log.h"
#include "core/machine.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/ram.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/screen.h"

#include <array>
#include <optional>

namespace pc {
namespace {

// Draws text and graphics from a page of system RAM and handles the video ports at 0x3D0 to 0x3DF.
// Port writes land in the shared t1t state, and pc_t1t_choosevideomode picks a renderer from the
// mode and page registers. write_page sets both the page on show and the window that the CPU reads
// through videoram; until it has first run, no renderer is chosen. The renderers redraw bytes
// marked dirty, so a change of mode, colours, page, cursor or blink phase has to mark what it
// affects.
constexpr u32 PAGE_SIZE = 0x4000, WINDOW_SIZE = 0x8000, PAGE_BASE = 0x80000, PATTERNS = 0x1000;
// Offsets into the colour table, each where the entries before it end: 256 text attributes of two
// make 512, sixteen one-bit pairs reach 544, two palettes of four reach 552, and sixteen single
// pens end at 568.
constexpr u32 TEXT_CODES = 512, ONE_BIT_CODES = 544, FOUR_BIT_CODES = 552, T1T_COLOR_TABLE = 568;
// These index Machine->gfx_sets, so their order is that of pc_t1t_gfxdecodeinfo.
enum GfxSetNumber { LOW_CHARACTERS, HIGH_CHARACTERS, ONE_BIT_SET, TWO_BIT_SET, FOUR_BIT_SET };
enum ModeControl : u8 { GRAPHICS = 0x02, VIDEO_ENABLE = 0x08, HIGH_RESOLUTION = 0x10, BLINK_ENABLE = 0x20 };

struct T1t {
    u8 mode_control = 0, color_select = 0, status = 0, gate_index = 0;
    std::array<u8, 32> gate{};
    u8 page = 0;
    TextBlink blink;
    CursorCells cursor_cells;
    std::optional<u32> display_page, cpu_page; ///< addresses in the CPU region
};
T1t t1t;

Crtc6845Chip* t1t_crtc = nullptr;

/// The pages lie in the system RAM, where the processor's writes from 0x80000 up land, not in the bytes of the
/// processor's region at those addresses, which the RAM's bank hides and nothing writes. A page at the RAM's top
/// reaches past it, into no memory of the machine's: the picture shows 0 there, and the processor's window reads 0xFF
/// and drops its writes, as it does before a page is chosen.
std::span<u8> ram_window(u32 address) {
    // A start past the RAM must be caught here, since subspan may not begin beyond the end. With
    // 0xA0000 bytes of RAM, a page at 0x9C000 gets 0x4000 bytes and not the full 0x8000.
    if (address >= dorv_ram.size()) return {};
    return dorv_ram.subspan(address, std::min<std::size_t>(WINDOW_SIZE, dorv_ram.size() - address));
}

struct Page {
    std::span<u8> bytes;
    u8 operator[](u32 offset) const { return offset < bytes.size() ? bytes[offset] : 0; }
};

// Expects display_page to be set; the renderer choice and pc_t1t_timer both test it before they
// come here.
Page display() { return {ram_window(*t1t.display_page)}; }

void log_access(const char* name) { logerror("%11.6f: %-24s", timer_get_time(), name); }

void repaint() {
    schedule_full_refresh();
    videoram_mark_all_dirty();
}

// ---- Characters and patterns.

constexpr GfxDecodeLayout pc_t1t_charlayout = gfx_byte_characters(8, 128);
constexpr GfxDecodeLayout one_bit = gfx_byte_characters(1, 256);
/// The high nibble is the left pixel.
constexpr GfxDecodeLayout pc_t1t_gfxlayout_4bpp = {.width = 2,
                                                   .height = 1,
                                                   .element_count = 256,
                                                   .planes = 4,
                                                   .plane_offsets = {0, 1, 2, 3},
                                                   .x_offsets = {0, 4},
                                                   .element_increment = 8};

// The two models keep the glyphs for characters 128 to 255 at different ROM addresses, hence the
// parameter; the low half is at the same one. The last three sets read one table as one, two or
// four bits a pixel.
template <u32 high_font>
constexpr GfxDecodeEntry pc_t1t_gfxdecodeinfo[] = {
    {REGION_CPU1, 0xFFA6E, &pc_t1t_charlayout, 0, 128},
    {REGION_CPU1, high_font, &pc_t1t_charlayout, 0, 128},
    {REGION_GFX1, PATTERNS, &one_bit, TEXT_CODES, 16},
    {REGION_GFX1, PATTERNS, &two_bit_pixels, ONE_BIT_CODES, 4},
    {REGION_GFX1, PATTERNS, &pc_t1t_gfxlayout_4bpp, FOUR_BIT_CODES, 16},
};

// A text code puts its background before its foreground: 0x1E gives pens 1 and 14. The entries are
// pen numbers, so a palette register recolours all that use its pen.
void pc_t1t_palette_init(std::span<u16> colortable, std::span<const u8>) {
    palette_set_colors(0, cga_palette);
    for (int attribute = 0; attribute < 256; ++attribute) {
        colortable[2 * attribute] = u16(attribute >> 4);
        colortable[2 * attribute + 1] = u16(attribute & 15);
    }
    for (int code = 0; code < 16; ++code) {
        colortable[TEXT_CODES + 2 * code] = 0;
        colortable[TEXT_CODES + 2 * code + 1] = u16(code);
    }
    constexpr u16 TWO_BIT[8] = {0, 10, 12, 14, 0, 11, 13, 15};
    for (int i = 0; i < 8; ++i) colortable[ONE_BIT_CODES + i] = TWO_BIT[i];
    for (int pen = 0; pen < 16; ++pen) colortable[FOUR_BIT_CODES + pen] = u16(pen);
}

// ---- Text.

void pc_t1t_draw_char(Bitmap& bitmap, const Rect& cell, u8 character, u8 attribute) {
    const GfxSet* set = Machine->gfx_sets[character & 0x80 ? HIGH_CHARACTERS : LOW_CHARACTERS];
    // The text sets have 128 colour codes, so bit 7 is dropped to stay in range.
    const u32 code = attribute & 0x7F;
    drawgfx(bitmap, set, character & 0x7F, code, false, false, cell.min_x, cell.min_y, cell);
    // Glyphs are eight lines high; the rest of a taller cell takes the background, the first entry
    // of the code's pair.
    if (cell.height() > 8)
        fill_clipped(bitmap, Rect{cell.min_x, cell.max_x, cell.min_y + 8, cell.max_y},
                     Machine->pen_colortable[2 * code]);
}

template <bool blink> void pc_t1t_text(Bitmap& bitmap, Crtc6845Chip* crtc) {
    crtc6845_time(crtc);
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc);
    const TextGeometry text = text_geometry(crtc);
    const Page page = display();
    const bool cursor_shown = cursor.on && t1t.blink.cursor_visible();
    u32 offset = text.start & 0x3FFF;
    for (int row = 0; row < text.rows; ++row) {
        const int y = row * text.cell_height;
        if (y >= bitmap.height()) break;
        for (int column = 0; column < text.columns; ++column, offset = (offset + 2) & 0x3FFF) {
            // Both flags are taken before either is tested: were the second skipped when the first
            // is set, it would stay dirty and draw the cell again next time.
            const bool character_dirty = videoram_take_dirty(offset);
            if (!videoram_take_dirty(offset + 1) && !character_dirty) continue;
            u8 attribute = page[offset + 1];
            // In one phase the background is copied over the foreground, which hides the
            // character: 0x9E becomes 0x11, and 0x1E in the other phase.
            if (blink && attribute & 0x80)
                attribute = t1t.blink.phase ? ((attribute >> 4) & 7) * 0x11 : attribute & 0x7F;
            const Rect cell = Rect::sized(column * 8, y, 8, text.cell_height) & bitmap.bounds();
            pc_t1t_draw_char(bitmap, cell, page[offset], attribute);
            // The cursor address counts characters, the offset bytes. It is drawn just with a
            // dirty cell, which is why pc_t1t_cursor and the timer mark cells.
            if (cursor_shown && offset == u32(cursor.address) * 2)
                draw_cursor(bitmap, cursor, column * 8, y, 8, text.cell_height, palette_get_pen(7));
        }
    }
}

// ---- Graphics.

template <u32 bank_mask, int set, int pixels_per_byte> void pc_t1t_gfx(Bitmap& bitmap, Crtc6845Chip* crtc) {
    const TextGeometry text = text_geometry(crtc);
    const Page page = display();
    const GfxSet* patterns = Machine->gfx_sets[set];
    const u32 code = set == TWO_BIT_SET   ? (t1t.color_select >> 5) & 1
                     : set == ONE_BIT_SET ? t1t.color_select & 0x0F
                                          : 0;
    u32 row_address = text.start;
    for (int row = 0; row < text.rows; ++row) {
        for (int line = 0; line < text.cell_height; ++line) {
            const int y = row * text.cell_height + line;
            for (int k = 0; k < 2 * text.columns; ++k) {
                const u32 offset = ((row_address + k) & 0x1FFF) + (line & bank_mask) * 0x2000;
                if (videoram_take_dirty(offset))
                    drawgfx(bitmap, patterns, page[offset], code, false, false, k * pixels_per_byte, y);
            }
        }
        // A row takes two bytes a column and wraps inside its bank: from 0x1FE0 with 40 columns
        // the next starts at 0x0030.
        row_address = (row_address + 2 * text.columns) & 0x1FFF;
    }
}

// Gives null until a page is chosen and while mode bit 3 is clear. The width comes in as columns
// and is multiplied by the pixels in one: a graphics column is two bytes, so four pixels a byte
// make 8 and two make 4.
PcVideoRenderer pc_t1t_choosevideomode(int& width, int&, Crtc6845Chip*) {
    if (!t1t.display_page) return nullptr;
    const bool high = t1t.page & 0x80;
    const auto choose = [&](PcVideoRenderer renderer, int multiplier) {
        width *= multiplier;
        return renderer;
    };
    // Bit 2 is left out of the choice. With bit 3 set, bit 4 decides before bit 1, so 0x18 is a
    // graphics mode too.
    switch (t1t.mode_control & 0x3B) {
    case 0x08:
    case 0x09: return choose(pc_t1t_text<false>, 8);
    case 0x28:
    case 0x29: return choose(pc_t1t_text<true>, 8);
    case 0x0A:
    case 0x0B:
    case 0x2A:
    case 0x2B: return high ? choose(pc_t1t_gfx<3, FOUR_BIT_SET, 2>, 4) : choose(pc_t1t_gfx<3, TWO_BIT_SET, 4>, 8);
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3B: return high ? choose(pc_t1t_gfx<3, TWO_BIT_SET, 4>, 8) : choose(pc_t1t_gfx<1, ONE_BIT_SET, 8>, 16);
    default: return nullptr;
    }
}

void pc_t1t_cursor(const Crtc6845Cursor& cursor) { t1t.cursor_cells.mark(cursor, videoram_size); }

constexpr Crtc6845Config pc_t1t_crtc_config = {.clock_hz = 14'318'180, .cursor_callback = pc_t1t_cursor};

bool video_start_pc_t1t() {
    t1t = {};
    t1t_crtc = pc_video_start(&pc_t1t_crtc_config, pc_t1t_choosevideomode, WINDOW_SIZE);
    return t1t_crtc != nullptr;
}

constexpr const char* GATE_WRITES[5] = {"T1T_vga_mode_ctrl_1_w", "T1T_vga_palette_mask_w", "T1T_vga_border_color_w",
                                        "T1T_vga_mode_ctrl_2_w", "T1T_vga_reset_w"};
constexpr const char* GATE_READS[5] = {"T1T_vga_mode_ctrl_1_r", "T1T_vga_palette_mask_r", "T1T_vga_border_color_r",
                                       "T1T_vga_mode_ctrl_2_r", "T1T_vga_reset_r"};

void write_page(u8 data) {
    if (data == t1t.page) return;
    t1t.page = data;
    // With both top bits set the pages are 32K, so the low bit of either page number is dropped:
    // 0x3F puts both at 0x9C000, 0xFF both at 0x98000.
    const bool wide = (data & 0xC0) == 0xC0;
    t1t.display_page = PAGE_BASE + (data & (wide ? 6 : 7)) * PAGE_SIZE;
    t1t.cpu_page = PAGE_BASE + (data & (wide ? 0x30 : 0x38)) * 0x800u;
    videoram = ram_window(*t1t.cpu_page);
    videoram_mark_all_dirty();
    log_access("t1t_bank_w");
    logerror("$%02x: display ram $%05x, video ram $%05x\n", data, *t1t.display_page, *t1t.cpu_page);
}

} // namespace

void construct_pcvideo_t1000hx(MachineDescription& machine) {
    machine.gfx_decode_list = pc_t1t_gfxdecodeinfo<0xFC0A8>;
    machine.palette_init = pc_t1t_palette_init;
    machine.video_start = video_start_pc_t1t;
    machine.video_flags = 0;
    machine.set_screen(640, 225);
    machine.palette_size = 32;
    machine.color_table_len = T1T_COLOR_TABLE;
    machine.video_update = video_update_pc_video;
}

void construct_pcvideo_t1000sx(MachineDescription& machine) {
    construct_pcvideo_t1000hx(machine);
    machine.gfx_decode_list = pc_t1t_gfxdecodeinfo<0xF40A3>;
}

void pc_t1t_reset() {
    // Takes the CPU's window away, so reads give 0xFF until write_page sets another; display_page
    // is kept.
    t1t.cpu_page.reset();
    videoram = {};
    t1t.page = 0;
}

u8 pc_t1t_videoram_r(Offset offset) { return offset < videoram.size() ? videoram[offset] : 0xFF; }

void pc_t1t_timer() {
    if (t1t.blink.cursor_changed()) t1t.cursor_cells.mark(crtc6845_get_cursor(t1t_crtc), videoram_size);
    // The advance comes first in the test, so the phase keeps its pace even without pages; display
    // needs the page tested here.
    if (!t1t.blink.advance() || !t1t.cpu_page || !t1t.display_page) return;
    // The attributes come from the page on show.
    const TextGeometry text = text_geometry(t1t_crtc);
    const Page page = display();
    u32 offset = text.start % videoram_size;
    for (int cell = 0; cell < text.columns * text.rows; ++cell) {
        // Just the attributes with bit 7 look different in the two phases, so other cells need no
        // redraw.
        if (page[offset + 1] & 0x80) videoram_mark_dirty(offset + 1);
        offset = offset + 2 >= videoram_size ? 0 : offset + 2;
    }
}

u8 pc_T1T_r(Offset offset) {
    switch (offset) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return crtc6845_port_r(t1t_crtc, offset);
    case 8: return t1t.mode_control;
    case 9: log_access("T1T_color_select_r"), logerror("$%02x\n", t1t.color_select); return t1t.color_select;
    case 10: {
        const u8 status = u8((readinputport(STATUS_PORT) & 0x08) | t1t.status);
        // Bit 0 changes on each read, so a program that polls for either level gets it by the
        // second read.
        t1t.status ^= 1;
        return status;
    }
    case 14: {
        const int index = t1t.gate_index & 31;
        if (index < 5) log_access(GATE_READS[index]), logerror("$%02x\n", t1t.gate[index]);
        if (index >= 16) log_access("T1T_vga_palette_r"), logerror("[$%02x] $%02x\n", index - 16, t1t.gate[index]);
        return t1t.gate[index];
    }
    case 15: log_access("t1t_bank_r"), logerror("$%02x\n", t1t.page); return t1t.page;
    default: return 0xFF;
    }
}

void pc_T1T_w(Offset offset, u8 data) {
    switch (offset) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: crtc6845_port_w(t1t_crtc, offset, data); break;
    case 8:
        log_access("T1T_mode_control_w");
        logerror("$%02x: colums %d, gfx %d, hires %d, blink %d\n", data, data & 1 ? 80 : 40, data >> 1 & 1,
                 data >> 4 & 1, data >> 5 & 1);
        // Compared before the store; these are the bits that choose the renderer, and a change in
        // the others redraws nothing.
        if ((data ^ t1t.mode_control) & 0x3B) repaint();
        t1t.mode_control = data;
        break;
    case 9:
        log_access("T1T_color_select_w"), logerror("$%02x\n", data);
        if (data == t1t.color_select) break;
        t1t.color_select = data;
        repaint();
        break;
    case 10: log_access("T1T_vga_index_w"), logerror("$%02x\n", data), t1t.gate_index = data; break;
    case 11: log_access("T1T_lightpen_strobe_w"), logerror("$%02x\n", data); break;
    case 14: {
        // The index is a byte; there are 32 registers.
        const int index = t1t.gate_index & 31;
        t1t.gate[index] = data;
        if (index < 5) log_access(GATE_WRITES[index]), logerror("$%02x\n", data);
        if (index >= 16) {
            log_access("T1T_vga_palette_w"), logerror("[$%02x] $%02x\n", index - 16, data);
            // Register 0x12 with data 4 makes pen 2 the CGA colour 4; the upper four bits of the
            // data are ignored.
            palette_set_color(u32(index - 16), cga_palette[data & 15]);
        }
        break;
    }
    case 15: write_page(data); break;
    default: break;
    }
}

} // namespace pc
