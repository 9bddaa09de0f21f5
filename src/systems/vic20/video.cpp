// The video half of the VIC 6560 (NTSC) and 6561 (PAL): a window of characters, 8 or 16 lines tall, in high
// resolution or multicolour, inside a border. Lines are drawn when the beam has passed them and a register that
// changes the picture is about to change, when the raster register is read, and at the end of the frame.
#include "base/bits.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/indicators.h"
#include "systems/vic20/vic20.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vic20 {
namespace {

enum Register : u8 {
    LEFT,
    TOP,
    COLUMNS,
    ROWS,
    RASTER,
    MEMORY,
    LIGHTPEN_X,
    LIGHTPEN_Y,
    PADDLE_X,
    PADDLE_Y,
    VOLUME_AUX = 14,
    COLORS,
};

struct Timing {
    int width; ///< the pixels of a line that the chip fills
    int lines;
    int lightpen_x; ///< where the pen's position lies, in the chip's terms
    int pointer_x;  ///< and where its pointer is drawn
};
constexpr Timing NTSC = {205, 261, 42, 3}, PAL = {249, 312, 58, 19};
constexpr int MAX_LINES = 312;

/// A cell's four pixels for each nibble of its pattern: one bit a pixel, or in multicolour a pair for two.
using Quads = std::array<std::array<u16, 4>, 16>;

struct Vic {
    VicConfig config;
    Timing timing = NTSC;
    std::array<u8, 16> registers{};
    int left = 0, top = 0, columns = 0, char_height = 8, rows = 0, chargen = 0, matrix = 0;
    u8 aux = 0, border = 0, background = 0;
    bool reverse = true;
    int line = 0, lastline = 0;
    double lightpen_time = 0;
    std::array<u16*, MAX_LINES> picture_rows{};
    Bitmap own_picture;
    int picture_width = 0;
    std::array<u16, 16> pens{};
    /// For each colour nibble of a cell, as the colour registers now stand.
    std::array<Quads, 16> quads{};
    std::array<bool, 16> quads_known{};
};

Vic vic;

// clang-format off
constexpr std::array<Rgb, 16> vic6560_palette = {
    make_rgb(0, 0, 0),       make_rgb(255, 255, 255), make_rgb(240, 0, 0),     make_rgb(0, 240, 240),
    make_rgb(96, 0, 96),     make_rgb(0, 160, 0),     make_rgb(0, 0, 240),     make_rgb(208, 208, 0),
    make_rgb(192, 160, 0),   make_rgb(255, 160, 0),   make_rgb(240, 128, 128), make_rgb(0, 255, 255),
    make_rgb(255, 0, 255),   make_rgb(0, 255, 0),     make_rgb(0, 160, 255),   make_rgb(255, 255, 0),
};
// clang-format on

/// The light pen's pointer, drawn over the frame: plane A in colour 0, else plane B in colour 1.
constexpr u8 POINTER_A[8] = {0x00, 0x70, 0x60, 0x50, 0x08, 0x04, 0x00, 0x00};
constexpr u8 POINTER_B[8] = {0xF0, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00};

void derive(int number) {
    const u8 value = vic.registers[number];
    switch (number) {
    case LEFT: vic.left = (value & 0x7F) * 4; break;
    case TOP: vic.top = value * 2; break;
    case COLUMNS:
        vic.columns = value & 0x7F;
        vic.matrix = (vic.registers[MEMORY] & 0xF0) << 6 | (value & 0x80) << 2;
        break;
    case ROWS:
        vic.char_height = value & 1 ? 16 : 8;
        vic.rows = (value >> 1) & 0x3F;
        break;
    case MEMORY:
        vic.chargen = (value & 0x0F) << 10;
        vic.matrix = (value & 0xF0) << 6 | (vic.registers[COLUMNS] & 0x80) << 2;
        break;
    case VOLUME_AUX:
        vic.aux = value >> 4;
        vic.quads_known = {};
        break;
    case COLORS:
        vic.border = value & 7;
        vic.reverse = !(value & 0x08);
        vic.background = value >> 4;
        vic.quads_known = {};
        break;
    default: break;
    }
}

/// The pixels of a line that the chip fills and the picture holds.
int line_width() { return std::min(vic.timing.width, vic.picture_width); }

/// Four pixels a store: the border is most of what the chip draws, and a plain loop stores a pixel at a time.
void fill(u16* pixels, int from, int to, u8 color) {
    to = std::min(to, line_width());
    from = std::max(from, 0);
    const u16 pen = vic.pens[color];
    const u64 four = pen * 0x0001000100010001ULL;
    for (; from + 4 <= to; from += 4) std::memcpy(pixels + from, &four, sizeof four);
    for (; from < to; ++from) pixels[from] = pen;
}

/// The left and right border of the window's lines `first` to `limit`.
void fill_sides(int first, int limit, int right) {
    for (int row = first; row < limit; ++row) {
        fill(vic.picture_rows[row], 0, vic.left, vic.border);
        fill(vic.picture_rows[row], right, vic.timing.width, vic.border);
    }
}

const Quads& quads_of(u8 color_byte) {
    const int index = color_byte & 15;
    Quads& quads = vic.quads[index];
    if (vic.quads_known[index]) return quads;
    vic.quads_known[index] = true;
    const u8 color = color_byte & 7;
    const bool multicolor = color_byte & 0x08;
    const std::array<u8, 4> colors = multicolor ? vic.reverse ? std::array{color, vic.border, vic.background, vic.aux}
                                                              : std::array{vic.background, vic.border, color, vic.aux}
                                     : vic.reverse ? std::array<u8, 4>{color, vic.background}
                                                   : std::array<u8, 4>{vic.background, color};
    const auto pen = [&](int value) { return vic.pens[colors[value]]; };
    for (int nibble = 0; nibble < 16; ++nibble) {
        if (multicolor)
            quads[nibble] = {pen(nibble >> 2), pen(nibble >> 2), pen(nibble & 3), pen(nibble & 3)};
        else
            quads[nibble] = {pen(nibble >> 3 & 1), pen(nibble >> 2 & 1), pen(nibble >> 1 & 1), pen(nibble & 1)};
    }
    return quads;
}

/// Where the bytes from `address` of the chip's 16 KB lie, when they are in plain memory, else null. A glyph never
/// reaches past one half, as it starts at a multiple of its height.
const u8* plain_memory(Offset address) {
    const std::span<const u8> half = vic.config.halves[address >> 13 & 1];
    return half.size() == 0x2000 ? half.data() + (address & 0x1FFF) : nullptr;
}

void draw_cell_line(u16* pixels, u8 pattern, const Quads& quads) {
    std::copy_n(quads[pattern >> 4].begin(), 4, pixels);
    std::copy_n(quads[pattern & 15].begin(), 4, pixels + 4);
}

/// The window's lines `first` to `limit`, all within one character row: each cell's screen code and colour once,
/// then its pattern for each line.
void draw_band(int first, int limit) {
    const int offset = first - vic.top;
    const int char_row = offset / vic.char_height, first_line = offset % vic.char_height;
    const int right = std::min(vic.left + vic.columns * 8, vic.timing.width);
    const int width = line_width();
    int x = vic.left;
    for (int column = 0; x < right; ++column, x += 8) {
        const Offset cell = (vic.matrix + char_row * vic.columns + column) & 0x3FFF;
        const u8 code = vic.config.dma_read(cell);
        const Quads& quads = quads_of(vic.config.dma_read_color(cell));
        const Offset glyph = (vic.chargen + code * vic.char_height) & 0x3FFF;
        const u8* glyph_bytes = plain_memory(glyph);
        for (int row = first, line = first_line; row < limit; ++row, ++line) {
            const u8 pattern = glyph_bytes ? glyph_bytes[line] : vic.config.dma_read((glyph + line) & 0x3FFF);
            u16* pixels = vic.picture_rows[row] + x;
            if (x + 8 <= width) {
                draw_cell_line(pixels, pattern, quads);
            } else if (x < width) { // the last cell, cut by the end of the line
                std::array<u16, 8> cut{};
                draw_cell_line(cut.data(), pattern, quads);
                std::copy_n(cut.begin(), width - x, pixels);
            }
        }
    }
    fill_sides(first, limit, x);
}

/// Lines from `first` up to, not including, `limit`.
void draw_lines(int first, int limit) {
    vic.lastline = limit;
    limit = std::min(limit, vic.timing.lines);
    if (vic.picture_rows[0] == nullptr) return;
    const int window_end = vic.top + vic.rows * vic.char_height;
    for (int row = first; row < limit;) {
        if (row < vic.top || row >= window_end) {
            fill(vic.picture_rows[row], 0, vic.timing.width, vic.border);
            ++row;
            continue;
        }
        const int band_end = std::min(row + vic.char_height - (row - vic.top) % vic.char_height, limit);
        draw_band(row, band_end);
        row = band_end;
    }
}

void catch_up() { draw_lines(vic.lastline, vic.line); }

void draw_pointer() {
    const Rect& visible = Machine->visible_area;
    const int x0 = (readinputport(LIGHTPEN_X_PORT) & 0xFE) + vic.timing.pointer_x;
    const int y0 = (readinputport(LIGHTPEN_Y_PORT) & 0xFE) + 9;
    for (int y = 0; y < 8; ++y) {
        const int row = y0 + y;
        if (row < visible.min_y || row > visible.max_y || row >= vic.timing.lines || !vic.picture_rows[row]) continue;
        for (int x = 0; x < 8; ++x) {
            const int column = x0 + x;
            if (column < visible.min_x || column > visible.max_x || column >= vic.picture_width) continue;
            if (bit(POINTER_A[y], 7 - x))
                vic.picture_rows[row][column] = vic.pens[0];
            else if (bit(POINTER_B[y], 7 - x))
                vic.picture_rows[row][column] = vic.pens[1];
        }
    }
}

void lightpen_latch() {
    const u16 settings = readinputport(SETTINGS_PORT);
    if (!(settings & LIGHTPEN_ON) || (readinputport(CONTROLLERS_PORT) & LIGHTPEN_SIGNAL)) return;
    const double now = timer_get_time();
    if ((now - vic.lightpen_time) * 60 < 1) return;
    vic.registers[LIGHTPEN_X] = u8(((readinputport(LIGHTPEN_X_PORT) & 0xFE) + vic.timing.lightpen_x) / 2);
    vic.registers[LIGHTPEN_Y] = u8(((readinputport(LIGHTPEN_Y_PORT) & 0xFE) + 4) / 2);
    vic.lightpen_time = now;
}

void palette_init_vic6560(std::span<u16>, std::span<const u8>) { palette_set_colors(0, vic6560_palette); }

/// The chip draws into a picture of its own, which the update shows: the screen may be cleared under it. The picture
/// takes the screen bitmap's size, however much of it the chip fills, so that it is shown in that bitmap's place.
bool video_start_vic6560() {
    const MachineDescription& machine = *Machine->description;
    vic.picture_width = vic.timing.width;
    vic.own_picture = Bitmap(std::max(machine.screen_width, vic.picture_width),
                             std::max(machine.screen_height, vic.timing.lines), 16);
    if (vic.own_picture.empty()) return false;
    vic.picture_rows.fill(nullptr);
    for (int y = 0; y < vic.timing.lines; ++y) vic.picture_rows[y] = vic.own_picture.row(y);
    for (int i = 0; i < 16; ++i) vic.pens[i] = u16(palette_get_pen(i));
    vic.quads_known = {};
    return true;
}

void video_stop_vic6560() {
    vic.picture_rows.fill(nullptr);
    vic.own_picture = {};
}

void video_update_vic6560(Bitmap& bitmap, const Rect&) {
    screen_show_bitmap(vic.own_picture);
    vic6560_draw_status(bitmap, vic20_status_lines());
}

} // namespace

/// A status line holds 49 characters, as the chip's buffer of 50 bytes does.
void vic6560_draw_status(Bitmap& bitmap, std::span<const std::string> lines) { status_text_draw(bitmap, lines, 49); }

void vic6560_init(const VicConfig& config) {
    vic = {.config = config, .timing = config.pal ? PAL : NTSC};
    for (int number = 0; number < 16; ++number) derive(number);
}

void vic6560_port_w(Offset offset, u8 data) {
    const int number = offset & 15;
    if (number >= 10 && number <= 14) vic6560_soundport_w(number, data);
    if (vic.registers[number] == data) return;
    switch (number) {
    case LEFT:
    case TOP:
    case COLUMNS:
    case ROWS:
    case MEMORY:
    case VOLUME_AUX:
    case COLORS: catch_up(); break;
    default: break;
    }
    vic.registers[number] = data;
    derive(number);
}

u8 vic6560_port_r(Offset offset) {
    const int number = offset & 15;
    switch (number) {
    case ROWS: return u8((vic.line & 1) << 7 | (vic.registers[ROWS] & 0x7F));
    case RASTER: catch_up(); return u8(vic.line / 2);
    case LIGHTPEN_X:
    case LIGHTPEN_Y: lightpen_latch(); return vic.registers[number];
    case PADDLE_X: return u8(readinputport(PADDLE_X_PORT));
    case PADDLE_Y: return u8(readinputport(PADDLE_Y_PORT));
    default: return vic.registers[number];
    }
}

void vic656x_raster_interrupt() {
    if (++vic.line < vic.timing.lines) return;
    vic.line = 0;
    draw_lines(vic.lastline, vic.timing.lines);
    vic.lastline = 0;
    const u16 settings = readinputport(SETTINGS_PORT);
    if ((settings & LIGHTPEN_ON) && (settings & DRAW_POINTER)) draw_pointer();
}

void mdrv_vic6560(MachineDescription& machine, bool pal) {
    if (pal)
        machine.set_screen(256, 312, {20, 243, 10, 305});
    else
        machine.set_screen(208, 261, {4, 203, 10, 257});
    machine.palette_size = 16;
    machine.palette_init = palette_init_vic6560;
    machine.video_start = video_start_vic6560;
    machine.video_stop = video_stop_vic6560;
    machine.video_update = video_update_vic6560;
}

} // namespace vic20
