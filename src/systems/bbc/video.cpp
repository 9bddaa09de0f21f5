// The BBC Micro's picture: the 6845 counts out the screen and the video ULA turns each byte it fetches into pixels
// through a palette of sixteen, or hands it to the teletext character generator. Once a frame the whole frame is
// drawn from the 6845's registers: each character cell where the syncs put the beam, beginning at the end of the
// vertical sync and at the end of each horizontal one.
#include "base/bits.h"
#include "chips/video/crtc6845_clocked.h"
#include "chips/video/crtc6845_registers.h"
#include "chips/video/saa5050_font.h"
#include "core/machine.h"
#include "core/regions.h"
#include "systems/bbc/bbc.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace bbc {
namespace {

using namespace mc6845;

constexpr int WIDTH = 800, HEIGHT = 300;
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
    Teletext teletext;
    std::vector<u16> tables;
    int table = 3 * ADDRESSES; ///< the 10 KB screen, until the latch chooses
    Offset ram_base = 0;
    /// The pens of the bitmap modes for each byte, made again when the palette or the mode changes.
    std::array<std::array<u16, 16>, 256> byte_pens{};
    bool pens_stale = true;
    u8 pen_mask = 7; ///< 0 where the cursor shows, which inverts the colours
    /// The picture is drawn again only when something it shows has changed: a register, the screen's memory from
    /// `watched_low` to `watched_high` in CPU 1's region, the cursor's blink or the flash.
    bool changed = true;
    Offset watched_low = 0, watched_high = 0;
    bool cursor_was_shown = false, flash_was_hidden = false;
    u32 blackenings = 0;
    std::span<const u8> ram; ///< CPU 1's region, while a frame is drawn
    // Where the current line is drawn.
    u16* row = nullptr;
    int x = 0;
};

Video video;

// ---- Drawing.

u16 pen(int colour) { return u16(Machine->pens[unsigned(colour ^ video.pen_mask) & 15]); }

/// A run of `n` pixels; it shows only where the whole of it lies on the line.
void run(int n, int colour) {
    const int x = video.x;
    video.x += n;
    if (!video.row || x < 0 || x + n > WIDTH) return;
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

/// The table gives a cell's first byte; the bitmap modes add the row address.
u8 screen_byte(int ma, int line_in_cell = 0) {
    const std::span<const u8> ram = video.ram;
    const std::size_t address =
        video.ram_base +
        (video.tables[std::size_t(video.table) + std::size_t(ma & (ADDRESSES - 1))] | unsigned(line_in_cell));
    return address < ram.size() ? ram[address] : 0;
}

/// One character cell of the bitmap modes at the drawing position.
void draw_hi_res(int ma, int row_address) {
    const u8 byte = screen_byte(ma, row_address & 7);
    if (video.pen_mask != 7) {
        const std::array<u8, 16>& palette = video.ula.palette();
        u8 pixels = byte;
        for (int i = 0; i < video.ula.pixels_per_byte; ++i) {
            run(video.ula.pixel_width, palette[PIXEL_LOOKUP[pixels]]);
            pixels = u8(pixels << 1 | 1);
        }
        return;
    }
    const int per_clock = video.ula.pixels_per_clock;
    const int x = video.x;
    video.x += per_clock;
    if (!video.row || x < 0 || x + per_clock > WIDTH) return;
    std::copy_n(video.byte_pens[byte].begin(), per_clock, video.row + x);
}

// ---- Teletext.

constexpr int CELL_WIDTH = 6, CELL_HEIGHT = 10, DOT_WIDTH = 3, CELL_PIXELS = CELL_WIDTH * DOT_WIDTH;

/// For each row of a glyph's six dots, which of the cell's 18 pixels are lit, four pixels to a word; the fifth word
/// holds the last two.
using CellMask = std::array<u64, (CELL_PIXELS + 3) / 4>;
constexpr auto CELL_MASKS = [] {
    std::array<CellMask, 64> masks{};
    for (int dots = 0; dots < 64; ++dots)
        for (int pixel = 0; pixel < CELL_PIXELS; ++pixel)
            if (bit(dots, CELL_WIDTH - 1 - pixel / DOT_WIDTH))
                masks[std::size_t(dots)][std::size_t(pixel / 4)] |= u64{0xFFFF} << (16 * (pixel % 4));
    return masks;
}();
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
}

/// Flashing characters show for 30 frames of 50 and hide for 20.
bool flash_hidden() { return video.teletext.flash_counter < 20; }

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
        case 8: t.flash = flash_hidden(); break;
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

/// One character clock of teletext: the byte fetched two clocks ago is drawn.
void draw_teletext(int ma, bool display_on) {
    Teletext& t = video.teletext;
    line_start();
    const u8 c = t.code;
    if (c < 32) decode(c);
    if (t.line_edge) {
        const int colour = t.flash ? t.background : t.foreground;
        const int glyph_row = std::min((t.offset + t.scan_line) >> t.shift, CELL_HEIGHT - 1);
        const u8 dots = c < 32 ? 0 : glyph_of(c, t.graphics, t.separated)[std::size_t(glyph_row)];
        const int x = video.x;
        video.x += CELL_PIXELS;
        if (x >= 0 && x + CELL_PIXELS <= WIDTH) {
            // The run of each dot lies whole on the line: the cell's 18 pixels are chosen four at a time.
            const u64 lit = pen(colour) * 0x0001'0001'0001'0001ULL,
                      unlit = pen(t.background) * 0x0001'0001'0001'0001ULL;
            const CellMask& mask = CELL_MASKS[dots & 0x3F];
            u16* out = video.row + x;
            const auto put = [&](int i, std::size_t size) {
                const u64 four = unlit ^ ((lit ^ unlit) & mask[std::size_t(i)]);
                std::memcpy(out + 4 * i, &four, size);
            };
            put(0, 8);
            put(1, 8);
            put(2, 8);
            put(3, 8);
            put(4, 4);
        } else {
            video.x = x;
            for (int dot = CELL_WIDTH - 1; dot >= 0; --dot) run(DOT_WIDTH, bit(dots, dot) ? colour : t.background);
        }
    } else {
        video.x += CELL_PIXELS; // colour 0, as the whole picture is before it is drawn
    }
    // Outside the displayed area no control code is decoded.
    t.code = (t.fetched & 0x3F) | (display_on ? t.fetched & 0x40 : 0x40);
    t.fetched = bit(ma, 13) ? u8((screen_byte(ma) & 0x7F) | (display_on ? DISPLAY_BIT : 0)) : 0;
}

// ---- The frame.

/// What the 6845's registers make of a frame. The frame is counted from the first line of row 0; a 6845 without a
/// vertical or a horizontal sync gives no picture. Clocked through the frame, such a 6845 would have its cells drawn
/// from wherever each frame's clocking began, a picture that no monitor would hold still; drawn whole from the
/// registers, the frame has no place to begin, and the screen stays black.
struct Geometry {
    int columns = 0;   ///< clocks a line
    int displayed = 0; ///< columns shown, from the display skew on
    int skew = 0, cursor_skew = 0;
    int horizontal_end = 0; ///< the column at which the horizontal sync ends
    int lines_per_row = 0, row_address_step = 1;
    int rows = 0;         ///< displayed
    int lines = 0;        ///< in the frame
    int vertical_end = 0; ///< the line at which the vertical sync ends
    bool synced = false;
};

Geometry geometry(const Crtc6845State& crtc) {
    const auto reg = [&](Register number) { return int(crtc.registers[number]); };
    Geometry g;
    g.columns = reg(HORIZONTAL_TOTAL) + 1;
    g.displayed = std::min(reg(HORIZONTAL_DISPLAYED), g.columns);
    g.skew = bits(reg(MODE), 4, 2);
    g.cursor_skew = bits(reg(MODE), 6, 2);
    const int horizontal_width = reg(SYNC_WIDTHS) & 15, vertical_width = reg(SYNC_WIDTHS) >> 4;
    g.horizontal_end = (reg(HORIZONTAL_SYNC_POSITION) + horizontal_width) % g.columns;
    g.row_address_step = (reg(MODE) & MODE_INTERLACE_VIDEO) == MODE_INTERLACE_VIDEO ? 2 : 1;
    g.lines_per_row = reg(LAST_ROW_ADDRESS) / g.row_address_step + 1;
    const int total_rows = reg(VERTICAL_TOTAL) + 1;
    g.rows = std::min(reg(VERTICAL_DISPLAYED), total_rows);
    g.lines = total_rows * g.lines_per_row + reg(VERTICAL_ADJUST);
    g.vertical_end = (reg(VERTICAL_SYNC_POSITION) * g.lines_per_row + (vertical_width ? vertical_width : 16)) % g.lines;
    g.synced = horizontal_width != 0 && g.skew != 3 && reg(VERTICAL_SYNC_POSITION) < total_rows;
    return g;
}

/// The columns from the end of a horizontal sync to column `column`, where the drawing position is again at the
/// ULA's offset.
int column_x(const Geometry& g, int column) {
    return video.ula.horizontal_offset +
           (column - g.horizontal_end + g.columns) % g.columns * video.ula.pixels_per_clock;
}

/// The cursor covers its width in characters from where the 6845 shows it, its skew later; widths 0 and 1 are one.
struct CursorPlace {
    int address = -1, top = 0, bottom = 0, width = 1;
    bool shown = false;
};

CursorPlace cursor_place(const Crtc6845State& crtc) {
    CursorPlace place;
    const CursorMode mode = cursor_mode(crtc.registers);
    place.shown = mode == CURSOR_STEADY || (mode != CURSOR_HIDDEN && crtc.frame_count > 25);
    place.address = (crtc.registers[CURSOR_HIGH] << 8 | crtc.registers[CURSOR_LOW]) & (ADDRESSES - 1);
    place.top = crtc.registers[CURSOR_START] & ROW_ADDRESS_MASK;
    place.bottom = crtc.registers[CURSOR_END];
    place.width = std::max(video.ula.cursor_width, 1);
    return place;
}

/// Four pens a store.
void fill_pens(u16* pixels, int count, u16 pen) {
    const u64 four = pen * 0x0001'0001'0001'0001ULL;
    int i = 0;
    for (; i + 4 <= count; i += 4) std::memcpy(pixels + i, &four, sizeof four);
    for (; i < count; ++i) pixels[i] = pen;
}

/// A line of the bitmap modes that lies whole on the screen and has no cursor: a byte is a table's copy.
template <int PER_CLOCK> void fast_hi_res_line(u16* out, int ma, int count, int row_address) {
    const std::span<const u8> ram = video.ram;
    const u16* table = video.tables.data() + video.table;
    const unsigned line_in_cell = unsigned(row_address & 7);
    for (int i = 0; i < count; ++i, out += PER_CLOCK) {
        const std::size_t address = video.ram_base + (table[(ma + i) & (ADDRESSES - 1)] | line_in_cell);
        const u8 byte = address < ram.size() ? ram[address] : 0;
        std::memcpy(out, video.byte_pens[byte].data(), PER_CLOCK * sizeof(u16));
    }
}

void draw_line(const Geometry& g, const CursorPlace& cursor, int row_start, int row_address) {
    const u16 black = u16(Machine->pens[7]);
    const bool cursor_line = cursor.shown && row_address >= cursor.top && row_address <= cursor.bottom;
    int cursor_from = -1;
    if (cursor_line) {
        for (int column = 0; column < g.displayed; ++column)
            if (((row_start + column) & (ADDRESSES - 1)) == cursor.address) cursor_from = column + g.cursor_skew;
    }
    const auto set_cursor = [&](int column) {
        video.pen_mask = cursor_from >= 0 && column >= cursor_from && column < cursor_from + cursor.width ? 0 : 7;
    };
    if (video.ula.teletext) {
        fill_pens(video.row, WIDTH, black);
        // From two clocks before the display enable, so that the pipe holds what those clocks fetched.
        const int first = std::max(g.skew - 2, 0), last = std::min(g.displayed + g.skew + 1, g.columns - 1);
        Teletext& t = video.teletext;
        t.fetched = 0;
        t.code = 0x40;
        t.line_edge = false;
        // Each clock is a cell further on, but at the end of the horizontal sync, where the line starts again.
        int x = column_x(g, first);
        for (int column = first; column <= last; ++column, x += CELL_PIXELS) {
            if (column == g.horizontal_end) x = video.ula.horizontal_offset;
            video.x = x;
            set_cursor(column);
            draw_teletext(row_start + column, column >= g.skew && column < g.displayed + g.skew);
        }
    } else if (!(row_address & 8)) {
        if (video.pens_stale) make_byte_pens();
        const int first = g.skew, count = std::max(std::min(g.displayed + g.skew, g.columns) - first, 0);
        const int per_clock = video.ula.pixels_per_clock, left = column_x(g, first), right = left + count * per_clock;
        // Columns that do not pass the end of the horizontal sync stand side by side.
        const bool side_by_side = (g.horizontal_end <= first || g.horizontal_end >= first + count);
        if (cursor_from < 0 && side_by_side && left >= 0 && right <= WIDTH) {
            fill_pens(video.row, left, black);
            fill_pens(video.row + right, WIDTH - right, black);
            if (per_clock == 8)
                fast_hi_res_line<8>(video.row + left, row_start + first, count, row_address);
            else
                fast_hi_res_line<16>(video.row + left, row_start + first, count, row_address);
            return;
        }
        fill_pens(video.row, WIDTH, black);
        for (int column = first; column < first + count; ++column) {
            video.x = column_x(g, column);
            set_cursor(column);
            draw_hi_res(row_start + column, row_address);
        }
    } else {
        fill_pens(video.row, WIDTH, black);
    }
    video.pen_mask = 7;
}

bool start(u16 mask) {
    bbc_power_on();
    video = {};
    video.tables = screen_tables(mask);
    crtc6845_config({});
    return true;
}

} // namespace

u8 bbc_6845_r(Offset offset) { return offset & 1 ? crtc6845_register_r(0) : 0; }

void bbc_6845_w(Offset offset, u8 data) {
    video.changed = true;
    if (offset & 1)
        crtc6845_register_w(0, data);
    else
        crtc6845_address_w(0, data);
}

/// The even addresses take the control register, the odd ones the palette.
void video_ula_w(Offset offset, u8 data) {
    Ula& ula = video.ula;
    video.pens_stale = true;
    video.changed = true;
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

void setscreenstart(int c0, int c1) {
    video.table = table_for(c0, c1) * ADDRESSES;
    video.changed = true;
}

void bbcbp_setvideoshadow(bool on) {
    video.ram_base = on ? 0x8000 : 0;
    video.changed = true;
}

void video_ram_written(Offset address) {
    if (address >= video.watched_low && address <= video.watched_high) video.changed = true;
}

void palette_init_bbc(std::span<u16> color_table, std::span<const u8>) {
    for (int pen = 0; pen < 16; ++pen) palette_set_color(u32(pen), COLOURS[pen & 7]);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_bbca() { return start(0x3FFF); }
bool video_start_bbcb() { return start(0x7FFF); }
bool video_start_bbcbp() { return start(0x7FFF); }

/// The lowest and highest bytes that the frame shows.
void watch(const Geometry& g, const Crtc6845State& crtc) {
    const u16* table = video.tables.data() + video.table;
    const int start = (crtc.registers[START_HIGH] << 8 | crtc.registers[START_LOW]);
    const int count = g.rows * crtc.registers[HORIZONTAL_DISPLAYED] + g.columns;
    Offset low = 0xFFFF, high = 0;
    for (int i = 0; i < count; ++i) {
        const Offset address = table[(start + i) & (ADDRESSES - 1)];
        low = std::min(low, address);
        high = std::max(high, address);
    }
    video.watched_low = video.ram_base + low;
    video.watched_high = video.ram_base + high + 7;
}

void video_update_bbc(Bitmap& bitmap, const Rect&) {
    Teletext& t = video.teletext;
    t.flash_counter = (t.flash_counter + 1) % 50;
    const Crtc6845State crtc = crtc6845_get_state();
    const Geometry g = geometry(crtc);
    const CursorPlace cursor = cursor_place(crtc);
    const bool cursor_shown = cursor.shown && cursor.top <= cursor.bottom;
    if (std::exchange(video.cursor_was_shown, cursor_shown) != cursor_shown) video.changed = true;
    if (video.ula.teletext && std::exchange(video.flash_was_hidden, flash_hidden()) != flash_hidden())
        video.changed = true;
    if (std::exchange(video.blackenings, screen_blackenings()) != screen_blackenings()) video.changed = true;
    if (!std::exchange(video.changed, false)) return screen_unchanged();
    watch(g, crtc);
    video.ram = memory_region(REGION_CPU1);

    const u16 black = u16(Machine->pens[7]);
    const int height = std::min(HEIGHT, bitmap.height());
    if (bitmap.width() < WIDTH) return;
    std::array<bool, HEIGHT> drawn{};
    if (g.synced) {
        teletext_frame_reset();
        int row_start = (crtc.registers[START_HIGH] << 8 | crtc.registers[START_LOW]) & (ADDRESSES - 1);
        for (int row = 0; row < g.rows; ++row) {
            for (int line = 0; line < g.lines_per_row; ++line) {
                const int y =
                    video.ula.vertical_start + (row * g.lines_per_row + line - g.vertical_end + g.lines) % g.lines;
                if (y < 0 || y >= height || drawn[std::size_t(y)]) continue;
                drawn[std::size_t(y)] = true;
                video.row = bitmap.row(y);
                draw_line(g, cursor, row_start, line * g.row_address_step);
            }
            row_start = (row_start + crtc.registers[HORIZONTAL_DISPLAYED]) & (ADDRESSES - 1);
        }
    }
    // Colour 0 wherever the display is off.
    for (int y = 0; y < height; ++y)
        if (!drawn[std::size_t(y)]) fill_pens(bitmap.row(y), WIDTH, black);
    video.row = nullptr;
    video.ram = {};
}

} // namespace bbc
