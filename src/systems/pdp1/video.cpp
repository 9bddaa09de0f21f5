// The PDP-1's screen: the point-plotting CRT, whose points fade like a long-persistence phosphor, the operator's
// control panel and the typewriter paper, with the light pen's cursor on the CRT.
#include "base/bits.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "systems/pdp1/machine.h"
#include "ui/typewriter_font.h"
#include "video/drawgfx.h"
#include "video/palette.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace pdp1 {
namespace {

// Draws three surfaces into one bitmap: the CRT at the top left, the panel to its right and the
// paper below. Callers feed a single shared Screen: plotted points light cells, typed codes mark
// the paper bitmap, and the pen state is stored for later. The end of a frame only counts one step
// of decay, and the next screen update applies all the steps counted, so frames can pass undrawn
// without slowing the fade. The start function has to run first, since it allocates the cells, row
// lists and bitmaps; points and characters that come earlier leave no mark.
constexpr int CRT_SIZE = 512;
constexpr int PANEL_X = 512, PANEL_WIDTH = 384, PANEL_HEIGHT = 128;
constexpr int PAPER_Y = 512, PAPER_WIDTH = 640, PAPER_HEIGHT = 160;
constexpr int PAPER_COLUMNS = 80, LINE_HEIGHT = 8, LAST_LINE = PAPER_HEIGHT - LINE_HEIGHT;

// Pens 1 to 67 have no name: with FULL_LEVEL they are the CRT's brightness levels, so a cell's
// intensity serves directly as its pen, and 0 is black.
enum Color { BLACK = 0, FULL_LEVEL = 68, WHITE, GREEN, DARK_GREEN, RED, GREY };
enum ColorCode { LABEL, BLACK_INK, RED_INK };

// Cell states outside the levels 0-68. JUST_PLOTTED equals the pen number of WHITE, but crt_update
// turns it into FULL_LEVEL before drawing the cell.
constexpr s32 UNLISTED = -1, JUST_PLOTTED = 69, NO_CELL = -1;

/// A CRT pixel: its level, and the next lit cell of its row.
struct Cell {
    s32 intensity = UNLISTED;
    // An index into Screen::cells; the row and column follow from it as index / 512 and index %
    // 512.
    s32 next = NO_CELL;
};

struct Screen {
    std::vector<Cell> cells;
    std::vector<s32> heads; ///< the first lit cell of each row
    int decay = 0;          ///< frames ended since the CRT was last drawn
    bool drawn = false;     ///< the screen has been cleared once
    Bitmap panel, paper;

    // The print position in characters. It can stand at 80 or beyond, because the wrap waits for
    // the next printing code.
    int column = 0;
    bool upper_case = false;
    ColorCode ink = BLACK_INK;

    // The latest pen state and the one the bitmap now shows, kept apart so that the old circle can
    // be erased where it was drawn.
    Pdp1LightPen pen, drawn_pen;
};

Screen screen;

// ---- The typewriter. Its map gives ASCII, or 0x80 on for the symbols, which are glyphs 96 on.

constexpr u8 SYMBOL = 0x80;
// The order has to match FONT_SYMBOLS, since a glyph number is the value less 32: IMPLIES is 130
// and gives glyph 98.
enum Symbol : u8 { MIDDLE_DOT = SYMBOL, OVERSTRIKE, IMPLIES, OR, AND, UP_ARROW, RIGHT_ARROW, MULTIPLY };

constexpr TypewriterSymbol FONT_SYMBOLS[] = {
    TypewriterSymbol::middle_dot,  TypewriterSymbol::overstrike_bar, TypewriterSymbol::implies,
    TypewriterSymbol::logical_or,  TypewriterSymbol::logical_and,    TypewriterSymbol::up_arrow,
    TypewriterSymbol::right_arrow, TypewriterSymbol::multiply,
};

// Indexed by the six-bit code, plus 64 in upper case: 061 is 'a' and 0161 is 'A'. Codes without a
// character print an asterisk.
constexpr std::array<u8, 128> CHARACTER_MAP = [] {
    std::array<u8, 128> map{};
    map.fill('*');
    const auto run = [&](int code, std::string_view text) {
        for (const char c : text) map[std::size_t(code++)] = u8(c);
    };
    // Lower case.
    run(000, " 123456789");
    run(020, "0/stuvwxyz");
    run(033, ",");
    map[040] = MIDDLE_DOT;
    run(041, "jklmnopqr");
    run(054, "-)");
    map[056] = OVERSTRIKE;
    run(057, "(");
    run(061, "abcdefghi");
    run(073, ".");
    // Upper case.
    run(0100, " \"'~");
    map[0104] = IMPLIES;
    map[0105] = OR;
    map[0106] = AND;
    run(0107, "<>");
    map[0111] = UP_ARROW;
    map[0120] = RIGHT_ARROW;
    run(0121, "?STUVWXYZ");
    run(0133, "=");
    run(0140, "_JKLMNOPQR");
    run(0154, "+]|[");
    run(0161, "ABCDEFGHI");
    map[0173] = MULTIPLY;
    return map;
}();

// Compared with the code before the case is added, so both characters of these keys leave the
// column alone and the next one prints over them.
constexpr int NON_SPACING_DOT = 040, NON_SPACING_BAR = 056;

void draw_char(Bitmap& bitmap, int glyph, ColorCode code, int x, int y) {
    drawgfx(bitmap, Machine->gfx_sets[0], u32(glyph), code, false, false, x + 1, y, NO_CLIP, TransparencyMode::transpen,
            0);
}

void draw_string(Bitmap& bitmap, std::string_view text, int x, int y) {
    for (const char c : text) {
        draw_char(bitmap, c - ' ', LABEL, x, y);
        x += 8;
    }
}

void typewriter_linefeed() {
    Bitmap& paper = screen.paper;
    with_pixel_type(paper, [&]<typename Pixel>(Pixel) {
        // Copying from the top down reads each source row, 8 lower, before it is overwritten. The
        // last 8 rows keep their old text until the box below clears them.
        for (int y = 0; y < LAST_LINE; ++y)
            std::copy_n(paper.row<Pixel>(y + LINE_HEIGHT), paper.width(), paper.row<Pixel>(y));
    });
    plot_box(paper, 0, LAST_LINE, PAPER_WIDTH, LINE_HEIGHT, palette_get_pen(WHITE));
}

// ---- The control panel.

Pen pen(Color color) { return palette_get_pen(color); }

// Any nonzero value lights the lamp, so a masked bit such as breaks & 2 needs no shift.
void draw_lamp(int x, int y, u32 lit) { plot_box(screen.panel, x + 1, y + 1, 6, 6, pen(lit ? GREEN : DARK_GREEN)); }

void draw_switch(int x, int y, u32 on) {
    Bitmap& panel = screen.panel;
    // Blacking the whole cell removes the knob's previous position, as the panel bitmap is kept
    // between updates.
    plot_box(panel, x, y, 8, 8, pen(BLACK));
    for (const int edge : {1, 6}) {
        plot_box(panel, x + 2, y + edge, 4, 1, pen(GREY));
        plot_box(panel, x + edge, y + 2, 1, 4, pen(GREY));
    }
    for (const int dx : {2, 5})
        for (const int dy : {2, 5}) plot_pixel(panel, x + dx, y + dy, pen(GREY));
    // The knob is four rows high: rows 0-3 of the cell when on, 4-7 when off.
    const int top = y + (on ? 0 : 4);
    plot_box(panel, x + 3, top, 2, 1, pen(WHITE));
    plot_box(panel, x + 2, top + 1, 4, 2, pen(WHITE));
    plot_box(panel, x + 3, top + 3, 2, 1, pen(WHITE));
}

void draw_lamp_row(int x, int y, int count, u32 value) {
    // The highest bit is leftmost: of 18 lamps, n = 0 shows bit 17 and n = 17 shows bit 0.
    for (int n = 0; n < count; ++n) draw_lamp(x + 8 * n, y, bit(value, count - 1 - n));
}

void draw_switch_row(int x, int y, int count, u32 value) {
    for (int n = 0; n < count; ++n) draw_switch(x + 8 * n, y, bit(value, count - 1 - n));
}

// Runs once at the start. draw_panel later repaints just the lamps and switches, so labels and
// lines must stay clear of their 8 by 8 cells.
void draw_panel_background() {
    Bitmap& panel = screen.panel;
    fillbitmap(panel, pen(BLACK));
    constexpr struct {
        std::string_view text;
        int x, y;
    } labels[] = {
        {"program counter", 8, 0},  {"memory address", 8, 16},  {"memory buffer", 8, 32},  {"accumulator", 8, 48},
        {"in-out", 8, 64},          {"extend  address", 0, 80}, {"test word", 8, 96},      {"run", 168, 8},
        {"cycle", 168, 16},         {"defer", 168, 24},         {"h. s. cycle", 168, 32},  {"brk. ctr. 1", 168, 40},
        {"brk. ctr. 2", 168, 48},   {"overflow", 168, 56},      {"read in", 168, 64},      {"seq. break", 168, 72},
        {"extend", 168, 80},        {"i-o halt", 168, 88},      {"i-o com'ds", 168, 96},   {"i-o sync", 168, 104},
        {"power", 280, 8},          {"single step", 280, 16},   {"single inst.", 280, 24}, {"sense switches", 264, 40},
        {"program flags", 264, 72}, {"instruction", 264, 88},
    };
    for (const auto& label : labels) draw_string(panel, label.text, label.x, label.y);
    plot_box(panel, 156, 8, 1, 96, pen(WHITE));
    plot_box(panel, 260, 8, 1, 96, pen(WHITE));
    plot_box(panel, 272, 36, 96, 1, pen(WHITE));
    plot_box(panel, 272, 68, 96, 1, pen(WHITE));
}

u32 reg(int code) { return cpunum_get_reg(0, code); }

// The 16-bit rows start at x = 24, two cells right of the 18-bit ones, so that equal bits line up
// in a column.
void draw_panel() {
    draw_lamp_row(24, 8, 16, reg(PDP1_PC));
    draw_lamp_row(24, 24, 16, reg(PDP1_MA));
    draw_lamp_row(8, 40, 18, reg(PDP1_MB));
    draw_lamp_row(8, 56, 18, reg(PDP1_AC));
    draw_lamp_row(8, 72, 18, reg(PDP1_IO));
    draw_switch(8, 88, reg(PDP1_EXS));
    draw_switch_row(24, 88, 16, reg(PDP1_TA));
    draw_switch_row(8, 104, 18, reg(PDP1_TW));
    const u32 breaks = reg(PDP1_BRKCTR);
    // In the order of the labels from "run" down, 8 pixels apart; the fixed 0 keeps the "h. s.
    // cycle" lamp dark.
    const u32 lamps[] = {reg(PDP1_RUN), reg(PDP1_CYC), reg(PDP1_DF),  0,
                         breaks & 1,    breaks & 2,    reg(PDP1_OV),  reg(PDP1_RIM),
                         reg(PDP1_SBM), reg(PDP1_EXD), reg(PDP1_IOH), reg(PDP1_IOC),
                         reg(PDP1_IOS)};
    for (int n = 0; n < 13; ++n) draw_lamp(160, 8 + 8 * n, lamps[n]);
    draw_lamp(264, 8, 1);
    draw_switch(272, 8, 1);
    draw_lamp(264, 16, reg(PDP1_SNGLSTEP));
    draw_switch(272, 16, reg(PDP1_SNGLSTEP));
    draw_lamp(264, 24, reg(PDP1_SNGLINST));
    draw_switch(272, 24, reg(PDP1_SNGLINST));
    draw_lamp_row(264, 48, 6, reg(PDP1_SS));
    draw_switch_row(264, 56, 6, reg(PDP1_SS));
    draw_lamp_row(264, 80, 6, reg(PDP1_PF));
    draw_lamp_row(264, 96, 5, reg(PDP1_IR));
}

// ---- The CRT.

/// Display units, 0-1023, to CRT pixels.
int to_pixels(int units) { return std::max(units * CRT_SIZE / 1023, 0); }

// Walks only the lit cells of each row, fading and repainting them. The bitmap has to keep its
// contents between calls, because unlisted cells are not drawn.
void crt_update(Bitmap& bitmap) {
    for (int row = 0; row < CRT_SIZE; ++row) {
        // Points at whatever refers to the current cell, the row's head or the previous cell's
        // next, so removing the first cell needs no special case.
        s32* link = &screen.heads[std::size_t(row)];
        while (*link != NO_CELL) {
            const s32 index = *link;
            Cell& cell = screen.cells[std::size_t(index)];
            // A point plotted since the last update shows at full level however many frames have
            // ended; an older one at level 10 with a decay of 3 goes to 7.
            cell.intensity = cell.intensity == JUST_PLOTTED ? FULL_LEVEL : std::max(cell.intensity - screen.decay, 0);
            plot_pixel(bitmap, index % CRT_SIZE, row, palette_get_pen(u32(cell.intensity)));
            // The cell has just been painted black and can leave the list. Its next must go into
            // the link before the reset, which wipes it and marks the cell UNLISTED for pdp1_plot.
            if (cell.intensity == 0) {
                *link = cell.next;
                cell = {};
            } else {
                link = &cell.next;
            }
        }
    }
    screen.decay = 0;
}

/// The pen's y grows upwards, as the display's does.
void draw_circle(Bitmap& bitmap, const Pdp1LightPen& light_pen, Pen color) {
    const int x = to_pixels(light_pen.x), y = CRT_SIZE - 1 - to_pixels(light_pen.y), r = to_pixels(light_pen.radius);
    const auto point = [&](int px, int py) {
        if (px >= 0 && px < CRT_SIZE && py >= 0 && py < CRT_SIZE) plot_pixel(bitmap, px, py, color);
    };
    // One eighth of the circle is computed and mirrored: for r = 10, i runs from 0 to 8, and i = 6
    // gives h = 8, hence (6, 8) and (8, 6) with every choice of signs.
    const int limit = int(std::ceil(r / std::sqrt(2.0)));
    for (int i = 0; i <= limit; ++i) {
        const int h = int(std::lround(std::sqrt(std::max(r * r - i * i, 0))));
        for (const int a : {-i, i})
            for (const int b : {-h, h}) {
                point(x + a, y + b);
                point(x + b, y + a);
            }
    }
}

} // namespace

void build_pdp1_font() { build_typewriter_font(memory_region(REGION_GFX1), FONT_SYMBOLS); }

/// Levels 68 down to 1: a blue glow that halves every 3 levels over a yellow-green one that halves every 12.
void palette_init_pdp1(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(BLACK, 0, 0, 0);
    for (int k = 0; k < FULL_LEVEL; ++k) {
        // At k = 0, level 68, this gives 204, 204, 255; at k = 12, level 56, the blue glow has
        // nearly gone and 91, 91, 24 remains.
        const double fast = 255 * std::pow(0.5, k / 3.0), slow = 255 * std::pow(0.5, k / 12.0);
        const u8 yellow = u8(std::lround(0.1 * fast + 0.7 * slow)), blue = u8(std::lround(0.924 * fast + 0.076 * slow));
        palette_set_color(u32(FULL_LEVEL - k), yellow, yellow, blue);
    }
    palette_set_color(WHITE, 255, 255, 255);
    palette_set_color(GREEN, 0, 255, 0);
    palette_set_color(DARK_GREEN, 0, 64, 0);
    palette_set_color(RED, 255, 0, 0);
    palette_set_color(GREY, 128, 128, 128);
    // One pair of pens for each ColorCode, in its order; the glyphs are drawn with pen 0
    // transparent, so the second of a pair colours the strokes.
    constexpr u16 table[] = {BLACK, WHITE, WHITE, BLACK, WHITE, RED};
    std::copy_n(table, std::min(color_table.size(), std::size(table)), color_table.begin());
}

bool video_start_pdp1() {
    // The reset also clears the drawn flag, so the next update blacks the bitmap again.
    screen = {};
    screen.cells.assign(std::size_t(CRT_SIZE) * CRT_SIZE, Cell{});
    screen.heads.assign(CRT_SIZE, NO_CELL);
    screen.panel = bitmap_alloc(PANEL_WIDTH, PANEL_HEIGHT);
    screen.paper = bitmap_alloc(PAPER_WIDTH, PAPER_HEIGHT);
    draw_panel_background();
    fillbitmap(screen.paper, pen(WHITE));
    return true;
}

void video_eof_pdp1() { ++screen.decay; }

void video_update_pdp1(Bitmap& bitmap, const Rect& clip) {
    if (!std::exchange(screen.drawn, true)) fillbitmap(bitmap, pen(BLACK));
    // Erasing the old circle also blacks the points beneath it; crt_update must follow to repaint
    // those still lit, and the new circle goes on top.
    if (screen.drawn_pen.active) draw_circle(bitmap, screen.drawn_pen, pen(BLACK));
    crt_update(bitmap);
    if (screen.pen.active) draw_circle(bitmap, screen.pen, pen(screen.pen.down ? GREEN : RED));
    screen.drawn_pen = screen.pen;
    draw_panel();
    copybitmap(bitmap, screen.panel, false, false, PANEL_X, 0, clip);
    copybitmap(bitmap, screen.paper, false, false, 0, PAPER_Y, clip);
}

void pdp1_plot(int x, int y) {
    const int column = x * CRT_SIZE / 1023, height = y * CRT_SIZE / 1023;
    // Points past the right or top edge are dropped, as are those plotted before the cells exist;
    // negative coordinates are clamped to 0 below.
    if (column >= CRT_SIZE || height >= CRT_SIZE || screen.cells.empty()) return;
    const s32 row = CRT_SIZE - 1 - std::max(height, 0);
    const s32 index = row * CRT_SIZE + std::max(column, 0);
    Cell& cell = screen.cells[std::size_t(index)];
    // A cell already listed only has its level renewed; linking it a second time could make the
    // row's list loop.
    if (cell.intensity == UNLISTED) {
        cell.next = std::exchange(screen.heads[std::size_t(row)], index);
    }
    cell.intensity = JUST_PLOTTED;
}

void pdp1_typewriter_drawchar(int code) {
    const int c = code & 077;
    switch (c) {
    case 034: screen.ink = BLACK_INK; return;
    case 035: screen.ink = RED_INK; return;
    // Moves to the next multiple of 8: column 10 goes to 16, and 16 to 24.
    case 036: screen.column = screen.column / 8 * 8 + 8; return;
    case 072: screen.upper_case = false; return;
    case 074: screen.upper_case = true; return;
    case 075:
        if (screen.column > 0) --screen.column;
        return;
    case 077:
        screen.column = 0;
        if (!screen.paper.empty()) typewriter_linefeed();
        return;
    default: break;
    }
    if (screen.paper.empty()) return;
    // Wrapping just before printing means that a carriage return after a full line feeds the paper
    // once, not twice.
    if (screen.column >= PAPER_COLUMNS) {
        typewriter_linefeed();
        screen.column = 0;
    }
    const u8 character = CHARACTER_MAP[std::size_t(c) + (screen.upper_case ? 64u : 0u)];
    drawgfx(screen.paper, Machine->gfx_sets[0], u32(character - ' '), screen.ink, false, false, screen.column * 8,
            LAST_LINE, NO_CLIP, TransparencyMode::transpen, 0);
    if (c != NON_SPACING_DOT && c != NON_SPACING_BAR) ++screen.column;
}

void pdp1_update_lightpen_state(const Pdp1LightPen& light_pen) { screen.pen = light_pen; }

} // namespace pdp1
