// The BBC Micro's picture: the 6845 counts out the screen and the video ULA turns each byte it fetches into pixels
// through a palette of sixteen, or hands it to the teletext character generator. Once a frame the 6845 is clocked
// through a whole frame and every character cell is drawn where the syncs have put the beam.
#include "base/bits.h"
#include "chips/video/crtc6845_clocked.h"
#include "chips/video/saa5050_font.h"
#include "core/machine.h"
#include "core/regions.h"
#include "systems/bbc/bbc.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <vector>

namespace bbc {
namespace {

constexpr int WIDTH = 800, HEIGHT = 300;
/// At most this many character clocks a frame: a 6845 that never gives a vertical sync ends the frame there.
constexpr int CLOCK_BUDGET = 60'000;
constexpr int SCREEN_SIZES = 4, ADDRESSES = 0x4000;

/// The eight colours; palette values 8-15, which flash, show the colour of the same value less 8 between flashes.
constexpr Rgb COLOURS[8] = {
    make_rgb(255, 255, 255), make_rgb(0, 255, 255), make_rgb(255, 0, 255), make_rgb(0, 0, 255),
    make_rgb(255, 255, 0),   make_rgb(0, 255, 0),   make_rgb(255, 0, 0),   make_rgb(0, 0, 0),
};

enum Control : u8 { FLASH = 0x01, TELETEXT = 0x02, CHARACTERS = 0x0C, FAST_CLOCK = 0x10 };

constexpr int PIXELS_PER_BYTE_SLOW[4] = {2, 4, 8, 16}, PIXELS_PER_BYTE_FAST[4] = {1, 2, 4, 8};
constexpr int PIXEL_WIDTHS[4] = {8, 4, 2, 1};
constexpr int CURSOR_WIDTHS[8] = {0, 0, 1, 2, 1, 0, 2, 4};

/// The logical colour of a byte's leftmost pixel: bits 7, 5, 3 and 1.
constexpr std::array<u8, 256> PIXEL_LOOKUP = [] {
    std::array<u8, 256> lookup{};
    for (int b = 0; b < 256; ++b)
        lookup[std::size_t(b)] = u8(bit(b, 7) << 3 | bit(b, 5) << 2 | bit(b, 3) << 1 | bit(b, 1));
    return lookup;
}();

/// Where each of the 6845's 14-bit addresses reads, for each screen size. At MA bit 12 the address wraps back by
/// the screen's size; with MA bit 13 the teletext screen is at 0x3C00 or 0x7C00.
std::vector<u16> screen_tables(u16 mask) {
    constexpr int ADJUST[SCREEN_SIZES] = {8, 12, 6, 11}; // by C1 C0: 16, 8, 20 and 10 KB
    std::vector<u16> tables(SCREEN_SIZES * ADDRESSES);
    for (int size = 0; size < SCREEN_SIZES; ++size) {
        for (int ma = 0; ma < ADDRESSES; ++ma) {
            const int high = ((ma >> 8) & 15) + (bit(ma, 12) ? ADJUST[size] : 0);
            const int address = bit(ma, 13) ? 0x3C00 | (ma & 0x3FF) | (bit(high, 3) ? 0x4000 : 0)
                                            : ((ma & 0xFF) << 3) | ((high & 15) << 11);
            tables[std::size_t(size) * ADDRESSES + std::size_t(ma)] = u16(address & mask);
        }
    }
    return tables;
}

// The screen-size tables are indexed C0 + 2 x C1, the latch order; ADJUST above is by C1 C0.
constexpr int table_for(int c0, int c1) { return c0 + 2 * c1; }

struct Ula {
    u8 control = 0;
    std::array<u8, 16> steady{}, alternate{};
    int pixels_per_byte = 2, pixel_width = 8, pixels_per_clock = 16;
    int horizontal_offset = -96, vertical_start = -8;
    int cursor_width = 0;
    bool teletext = false;

    const std::array<u8, 16>& palette() const { return control & FLASH ? steady : alternate; }
};

struct Beam {
    int line = 0;
    bool on_screen = false; ///< the line is one of the bitmap's
    int x = 0;
    int row_address = 0;
    bool display_enable = false, vertical_sync = false, horizontal_sync = false;
    bool display_active = false;
};

struct Cursor {
    bool active = true;
    int remaining = 0;
    u8 pen_mask = 0;
};

/// The teletext renderer, one character clock behind the 6845.
struct Teletext {
    u8 fetched = 0;
    u8 code = 0;
    bool line_edge = false;
    bool graphics = false, separated = false;
    u8 foreground = 7, background = 0;
    bool flash = false;
    int shift = 0, offset = 0;
    bool double_seen = false;
    int double_bottom = 0;
    int scan_line = 0;
    int flash_counter = 0;
};

struct Video {
    Ula ula;
    Beam beam;
    Cursor cursor;
    Teletext teletext;
    std::vector<u16> tables;
    int table = 3 * ADDRESSES; ///< the 10 KB screen, until the latch chooses
    Offset ram_base = 0;
    Bitmap* bitmap = nullptr;
    u16* row = nullptr;
    /// The pens of the bitmap modes for each byte, made again when the palette or the mode changes.
    std::array<std::array<u16, 16>, 256> byte_pens{};
    bool pens_stale = true;
};

Video video;

// ---- Drawing.

u16 pen(int colour) { return u16(Machine->pens[unsigned(colour ^ video.cursor.pen_mask) & 15]); }

/// A run of `n` pixels; it shows only where the whole of it lies on the line.
void run(int n, int colour) {
    const int x = video.beam.x;
    video.beam.x += n;
    if (!video.beam.on_screen || x < 0 || x + n > WIDTH) return;
    std::fill_n(video.row + x, n, pen(colour));
}

void make_byte_pens() {
    const std::array<u8, 16>& palette = video.ula.palette();
    const int width = video.ula.pixel_width;
    for (int value = 0; value < 256; ++value) {
        u8 byte = u8(value);
        std::array<u16, 16>& pens = video.byte_pens[std::size_t(value)];
        for (int i = 0, x = 0; i < video.ula.pixels_per_byte && x < 16; ++i) {
            const u16 shown = u16(Machine->pens[unsigned(palette[PIXEL_LOOKUP[byte]] ^ 7) & 15]);
            for (int dot = 0; dot < width && x < 16; ++dot) pens[std::size_t(x++)] = shown;
            byte = u8(byte << 1 | 1);
        }
    }
    video.pens_stale = false;
}

const u8* screen_memory() { return memory_region(REGION_CPU1).data(); }
std::size_t screen_memory_size() { return memory_region(REGION_CPU1).size(); }

/// The table gives a cell's first byte; the bitmap modes add the row address.
u8 screen_byte(int ma, int line_in_cell = 0) {
    const std::size_t address =
        video.ram_base +
        (video.tables[std::size_t(video.table) + std::size_t(ma & (ADDRESSES - 1))] | unsigned(line_in_cell));
    return address < screen_memory_size() ? screen_memory()[address] : 0;
}

void draw_hi_res() {
    const int per_clock = video.ula.pixels_per_clock;
    if (!video.beam.display_active) return run(per_clock, 0);
    const u8 byte = screen_byte(crtc6845_memory_address_r(), video.beam.row_address & 7);
    if (video.cursor.pen_mask != 7) {
        const std::array<u8, 16>& palette = video.ula.palette();
        u8 pixels = byte;
        for (int i = 0; i < video.ula.pixels_per_byte; ++i) {
            run(video.ula.pixel_width, palette[PIXEL_LOOKUP[pixels]]);
            pixels = u8(pixels << 1 | 1);
        }
        return;
    }
    const int x = video.beam.x;
    video.beam.x += per_clock;
    if (!video.beam.on_screen || x < 0 || x + per_clock > WIDTH) return;
    if (video.pens_stale) make_byte_pens();
    std::copy_n(video.byte_pens[byte].begin(), per_clock, video.row + x);
}

// ---- Teletext.

constexpr int CELL_WIDTH = 6, CELL_HEIGHT = 10, DOT_WIDTH = 3;
constexpr u8 DISPLAY_BIT = 0x80;

/// The mosaics: code bits 0 and 1 light the top pair of blocks, 2 and 3 the middle pair, 4 and 6 the bottom pair.
constexpr TeletextGlyph mosaic(u8 code, bool separated) {
    TeletextGlyph glyph{};
    constexpr int FIRST_ROW[3] = {0, 3, 7}, ROWS[2][3] = {{3, 4, 3}, {2, 3, 2}};
    constexpr int BITS[3][2] = {{0, 1}, {2, 3}, {4, 6}};
    for (int band = 0; band < 3; ++band) {
        for (int side = 0; side < 2; ++side) {
            if (!bit(code, BITS[band][side])) continue;
            const u8 dots = separated ? (side == 0 ? 0x30 : 0x06) : (side == 0 ? 0x38 : 0x07);
            for (int r = 0; r < ROWS[separated][band]; ++r)
                glyph[std::size_t(FIRST_ROW[band]) + std::size_t(r)] |= dots;
        }
    }
    return glyph;
}

/// Codes 0x40-0x5F of the graphics sets are the letters.
constexpr bool is_mosaic(u8 code) { return code < 0x40 || code >= 0x60; }

const TeletextGlyph& glyph_of(u8 code, bool graphics, bool separated) {
    static constexpr auto contiguous = [] {
        std::array<TeletextGlyph, 128> set{};
        for (int c = 0; c < 128; ++c) set[std::size_t(c)] = mosaic(u8(c), false);
        return set;
    }();
    static constexpr auto apart = [] {
        std::array<TeletextGlyph, 128> set{};
        for (int c = 0; c < 128; ++c) set[std::size_t(c)] = mosaic(u8(c), true);
        return set;
    }();
    if (!graphics || !is_mosaic(code)) return saa5050_character(code);
    return separated ? apart[code] : contiguous[code];
}

void teletext_frame_reset() {
    Teletext& t = video.teletext;
    t.scan_line = 9;
    t.shift = 0;
    t.double_seen = false;
    t.double_bottom = 0;
    t.flash_counter = (t.flash_counter + 1) % 50;
}

void line_start() {
    Teletext& t = video.teletext;
    const bool enabled = t.fetched & DISPLAY_BIT;
    if (enabled && !t.line_edge) {
        t.graphics = t.separated = false;
        t.foreground = 7;
        t.background = 0;
        t.flash = false;
        t.shift = t.offset = 0;
        t.scan_line = (t.scan_line + 1) % CELL_HEIGHT;
        if (t.scan_line == 0) {
            t.double_bottom = t.double_seen && t.double_bottom == 0 ? CELL_HEIGHT : 0;
            t.double_seen = false;
        }
    }
    t.line_edge = enabled;
}

void decode(u8 c) {
    Teletext& t = video.teletext;
    if (c >= 1 && c <= 7) {
        t.graphics = false;
        t.foreground = c;
    } else if (c >= 17 && c <= 23) {
        t.graphics = true;
        t.foreground = c & 7;
    } else {
        switch (c) {
        case 8: t.flash = t.flash_counter < 20; break;
        case 9: t.flash = false; break;
        case 12: t.shift = t.offset = 0; break;
        case 13:
            t.shift = 1;
            t.double_seen = true;
            t.offset = t.double_bottom;
            break;
        case 25: t.separated = false; break;
        case 26: t.separated = true; break;
        case 28: t.background = 0; break;
        case 29: t.background = t.foreground; break;
        default: break;
        }
    }
}

void draw_teletext() {
    Teletext& t = video.teletext;
    line_start();
    const u8 c = t.code;
    decode(c);
    if (t.line_edge) {
        const int colour = t.flash ? t.background : t.foreground;
        const int glyph_row = std::min((t.offset + t.scan_line) >> t.shift, CELL_HEIGHT - 1);
        const u8 dots = c < 32 ? 0 : glyph_of(c, t.graphics, t.separated)[std::size_t(glyph_row)];
        for (int dot = CELL_WIDTH - 1; dot >= 0; --dot) run(DOT_WIDTH, bit(dots, dot) ? colour : t.background);
    } else {
        for (int dot = 0; dot < CELL_WIDTH; ++dot) run(DOT_WIDTH, 0);
    }
    // Outside the displayed area no control code is decoded.
    const bool display_on = video.beam.display_enable;
    t.code = (t.fetched & 0x3F) | (display_on ? t.fetched & 0x40 : 0x40);
    const int ma = crtc6845_memory_address_r();
    const u8 enable_bit = display_on ? DISPLAY_BIT : 0;
    t.fetched = bit(ma, 13) ? u8((screen_byte(ma) & 0x7F) | enable_bit) : 0;
}

// ---- The 6845's outputs.

void set_line(int line) {
    video.beam.line = line;
    video.beam.on_screen = line >= 0 && line < HEIGHT && video.bitmap && line < video.bitmap->height();
    video.row = video.beam.on_screen ? video.bitmap->row(line) : nullptr;
    video.beam.x = video.ula.horizontal_offset;
}

void update_display_active() {
    video.beam.display_active = video.beam.display_enable && !bit(video.beam.row_address, 3);
}

void row_address(int value) {
    video.beam.row_address = value;
    update_display_active();
}

void horizontal_sync(int level) {
    const bool was = std::exchange(video.beam.horizontal_sync, level != 0);
    if (was && !level) set_line(video.beam.line + 1);
}

void vertical_sync(int level) {
    const bool was = std::exchange(video.beam.vertical_sync, level != 0);
    if (!was || level) return;
    set_line(video.ula.vertical_start);
    teletext_frame_reset();
}

void display_enable(int level) {
    video.beam.display_enable = level != 0;
    update_display_active();
}

/// 3 where the cursor begins in the visible half of its blink, 2 in the hidden half.
void cursor_state(int value) {
    if (!(value & 2)) return;
    video.cursor.remaining = video.ula.cursor_width;
    video.cursor.active = true;
    if (value & 1) video.cursor.pen_mask = 0;
}

/// Cursor widths 0 and 1 both cover one character.
void cursor_step() {
    if (--video.cursor.remaining > 0) return;
    video.cursor.active = false;
    video.cursor.pen_mask = 7;
}

constexpr Crtc6845Outputs outputs = {
    .row_address = row_address,
    .horizontal_sync = horizontal_sync,
    .vertical_sync = vertical_sync,
    .display_enable = display_enable,
    .cursor_state = cursor_state,
};

bool start(u16 mask) {
    video = {};
    video.tables = screen_tables(mask);
    crtc6845_config(outputs);
    return true;
}

} // namespace

u8 bbc_6845_r(Offset offset) { return offset & 1 ? crtc6845_register_r(0) : 0; }

void bbc_6845_w(Offset offset, u8 data) {
    if (offset & 1)
        crtc6845_register_w(0, data);
    else
        crtc6845_address_w(0, data);
}

/// The even addresses take the control register, the odd ones the palette.
void video_ula_w(Offset offset, u8 data) {
    Ula& ula = video.ula;
    video.pens_stale = true;
    if (offset & 1) {
        const int logical = data >> 4, n = data & 15;
        ula.steady[std::size_t(logical)] = u8(n ^ 7);
        ula.alternate[std::size_t(logical)] = u8(n > 7 ? n : n ^ 7);
        return;
    }
    ula.control = data;
    ula.cursor_width = CURSOR_WIDTHS[(data >> 7) * 4 + ((data >> 5) & 3)];
    ula.teletext = data & TELETEXT;
    if (ula.teletext) {
        ula.pixels_per_byte = 6;
        ula.pixels_per_clock = 18;
        ula.pixel_width = DOT_WIDTH;
        ula.horizontal_offset = -154;
        ula.vertical_start = 0;
        return;
    }
    const int characters = (data & CHARACTERS) >> 2;
    const bool fast = data & FAST_CLOCK;
    ula.pixels_per_byte = fast ? PIXELS_PER_BYTE_FAST[characters] : PIXELS_PER_BYTE_SLOW[characters];
    ula.pixel_width = PIXEL_WIDTHS[characters];
    ula.pixels_per_clock = fast ? 8 : 16;
    ula.horizontal_offset = -96;
    ula.vertical_start = -8;
}

void setscreenstart(int c0, int c1) { video.table = table_for(c0, c1) * ADDRESSES; }

void bbcbp_setvideoshadow(bool on) { video.ram_base = on ? 0x8000 : 0; }

void palette_init_bbc(std::span<u16> color_table, std::span<const u8>) {
    for (int pen = 0; pen < 16; ++pen) palette_set_color(u32(pen), COLOURS[pen & 7]);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_bbca() { return start(0x3FFF); }
bool video_start_bbcb() { return start(0x7FFF); }
bool video_start_bbcbp() { return start(0x7FFF); }

void video_update_bbc(Bitmap& bitmap, const Rect&) {
    video.bitmap = &bitmap;
    set_line(0);
    int clocks = 0;
    while (video.beam.vertical_sync && clocks < CLOCK_BUDGET) {
        crtc6845_clock();
        ++clocks;
    }
    const auto draw = video.ula.teletext ? draw_teletext : draw_hi_res;
    while (clocks < CLOCK_BUDGET) {
        draw();
        if (video.cursor.active) cursor_step();
        crtc6845_clock();
        ++clocks;
        if (video.beam.vertical_sync) break;
    }
    video.bitmap = nullptr;
    video.row = nullptr;
    video.beam.on_screen = false;
}

} // namespace bbc
