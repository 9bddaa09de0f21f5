// The pocket computers' LCDs: each byte of LCD memory is a column of dots, and some bits light the fixed symbols.
// Columns and symbols are drawn at their places in a larger picture, whose rest is left alone.
#include "base/log.h"
#include "core/machine.h"
#include "input/ports.h"
#include "systems/pocketc/pocketc.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <string_view>

namespace pocketc {
namespace {

/// Two colour pairs: the contrast switch's settings 0-3 take the first, 4-7 the second.
constexpr Rgb COLORS[] = {0x636B63, 0x5E6F67, 0xFFFFFF, 0xFFFFFF, 0x3C423C, 0x000000};

// The pens for an unlit and a lit dot, looked up once per picture and then passed down to the
// drawing functions.
struct Pens {
    Pen off, on;
};

// The low three bits of the port are the contrast setting. Setting 3 gives palette entries 0 and
// 4, setting 4 gives entries 1 and 5; the port number differs by family, so the caller passes it.
Pens pens(int switches_port) {
    const bool dark = (readinputport(switches_port) & 7) >= 4;
    return {palette_get_pen(dark ? 1 : 0), palette_get_pen(dark ? 5 : 4)};
}

// ---- The symbols: rows of dots, one pixel each.

using Figure = std::string_view; ///< rows separated by '/', a '#' for each dot

// Rows may end early, since dots after the last '#' would draw nothing: the second row of G is a
// single dot.
constexpr Figure BOX = "#####/#####/#####";
constexpr Figure BUSY = "##..#.#..##.#.#/#.#.#.#.#...#.#/##..#.#..#..#.#/#.#.#.#...#..#/##...#..##...#";
constexpr Figure DEF = "##..###.###/#.#.#...#/#.#.###.##/#.#.#...#/##..###.#";
constexpr Figure SHIFT = ".##.#.#.#.###.###/#...#.#.#.#....#/.#..###.#.##...#/..#.#.#.#.#....#/##..#.#.#.#....#";
constexpr Figure HYP = "#.#.#.#.##/#.#.#.#.#.#/###.#.#.##/#.#..#..#/#.#..#..#";
constexpr Figure DE = "##..###/#.#.#/#.#.###/#.#.#/##..###";
constexpr Figure G = ".##/#/#.#/#.#/.##";
constexpr Figure RAD = "##...#..##/#.#.#.#.#.#/##..###.#.#/#.#.#.#.#.#/#.#.#.#.##";
constexpr Figure BRACKETS = ".#.#/#...#/#...#/#...#/.#.#";
constexpr Figure M = "#...#/##.##/#.#.#/#...#/#...#";
constexpr Figure E = "###/#/###/#/###";
constexpr Figure RUN = "##..#.#.#..#/#.#.#.#.##.#/##..#.#.#.##/#.#.#.#.#..#/#.#..#..#..#";
constexpr Figure PRO = "##..##...#/#.#.#.#.#.#/##..##..#.#/#...#.#.#.#/#...#.#..#";
constexpr Figure JAPAN =
    "..#..#..##...#..#..#/..#.#.#.#.#.#.#.##.#/..#.###.##..###.#.##/#.#.#.#.#...#.#.#..#/.#..#.#.#...#.#.#..#";
constexpr Figure SML = ".##.#.#.#/#...###.#/.#..#.#.#/..#.#.#.#/##..#.#.###";
constexpr Figure RSV = "##...##.#...#/#.#.#...#...#/##...#...#.#/#.#...#..#.#/#.#.##....#";
constexpr Figure KANA1 = "..#.....#/.#####.###/..#..#..#/.#...#..#/#...#..#";
constexpr Figure KANA2 = "....#/.#..#..#/#...#...#/....#/...#";

// Draws the '#' dots alone, so the background shows between them. An unlit symbol is still drawn,
// in the off pen, which also covers the lit one from an earlier picture.
void pocketc_draw_special(Bitmap& bitmap, int x, int y, Figure figure, Pen pen) {
    int column = 0;
    for (const char dot : figure) {
        if (dot == '/') {
            // A new row starts again at the left edge; the separator itself takes up no column.
            ++y, column = 0;
            continue;
        }
        if (dot == '#') plot_pixel(bitmap, x + column, y, pen);
        ++column;
    }
}

/// A symbol, lit by a bit of LCD memory.
struct Symbol {
    Figure figure;
    int x, y;
    // An index into pocket.lcd after the address has been masked. It needs 16 bits because the
    // PC-1350's symbols lie at 0x83C.
    u16 lcd_offset;
    int bit;
};

// The shift binds before the mask: with 0x02 at 0x3D, the PC-1401's DEF (bit 1) gives 1 and is
// lit, while SHIFT (bit 2) gives 0.
bool lit(const Symbol& symbol) { return pocket.lcd[symbol.lcd_offset] >> symbol.bit & 1; }

void draw_symbols(Bitmap& bitmap, std::span<const Symbol> symbols, Pens pen, int dx = 0, int dy = 0) {
    for (const Symbol& symbol : symbols)
        pocketc_draw_special(bitmap, symbol.x + dx, symbol.y + dy, symbol.figure, lit(symbol) ? pen.on : pen.off);
}

// Places are in whole-picture pixels: y 47 is above the columns, which fill rows 57 to 77, and y
// 81 is below them. The bytes 0x3C, 0x3D and 0x7C are ones that pc1401_column does not reach.
constexpr Symbol pc1401_symbols[] = {
    {BOX, 263, 81, 0x3C, 3}, {BUSY, 114, 47, 0x3D, 0}, {DEF, 132, 47, 0x3D, 1},      {SHIFT, 157, 47, 0x3D, 2},
    {HYP, 177, 47, 0x3D, 3}, {BOX, 152, 81, 0x3D, 4},  {BOX, 137, 81, 0x3D, 5},      {BOX, 122, 81, 0x3D, 6},
    {E, 297, 47, 0x7C, 0},   {M, 290, 47, 0x7C, 1},    {BRACKETS, 282, 47, 0x7C, 2}, {RAD, 252, 47, 0x7C, 3},
    {G, 248, 47, 0x7C, 4},   {DE, 240, 47, 0x7C, 5},   {BOX, 279, 81, 0x7C, 6},
};

/// x from the display's origin, y 0 for the row above the columns and 1 for the row below. BUSY has a rule of its
/// own and is not here.
constexpr Symbol pc1403_symbols[] = {
    {DEF, 18, 0, 0x3D, 1},    {SHIFT, 43, 0, 0x3D, 2},     {HYP, 63, 0, 0x3D, 3},  {KANA1, 155, 0, 0x3C, 0},
    {KANA2, 167, 0, 0x3C, 1}, {SML, 178, 0, 0x3C, 2},      {DE, 191, 0, 0x7C, 5},  {G, 199, 0, 0x7C, 4},
    {RAD, 203, 0, 0x7C, 3},   {BRACKETS, 266, 0, 0x7C, 2}, {M, 274, 0, 0x7C, 1},   {E, 281, 0, 0x7C, 0},
    {BOX, 10, 1, 0x3C, 6},    {BOX, 31, 1, 0x3D, 6},       {BOX, 52, 1, 0x3D, 5},  {BOX, 73, 1, 0x3D, 4},
    {BOX, 94, 1, 0x3C, 5},    {BOX, 232, 1, 0x3C, 4},      {BOX, 253, 1, 0x3C, 3}, {BOX, 274, 1, 0x7C, 6},
};

// The six symbols share one byte, 0x83C, which is 60 bytes into the fifth 512-byte block. The
// lines use bytes 0-59 and 64-123 of a block, so it falls in the gap between them.
constexpr Symbol pc1350_symbols[] = {
    {RUN, 46, 50, 0x83C, 4}, {PRO, 46, 60, 0x83C, 5},   {JAPAN, 46, 70, 0x83C, 6},
    {SML, 46, 80, 0x83C, 7}, {SHIFT, 46, 90, 0x83C, 0}, {DEF, 46, 100, 0x83C, 1},
};

// Bytes 0x3C to 0x3E are 60 to 62, between the two runs of character columns, 0-59 and 64-123.
constexpr Symbol pc1251_symbols[] = {
    {SHIFT, 68, 52, 0x3D, 1}, {DEF, 86, 52, 0x3C, 0}, {PRO, 106, 52, 0x3E, 0}, {RUN, 121, 52, 0x3E, 1},
    {RSV, 136, 52, 0x3E, 2},  {DE, 202, 52, 0x3C, 3}, {G, 210, 52, 0x3C, 2},   {RAD, 214, 52, 0x3D, 2},
};

// ---- The columns.

/// A column of `dots` dots from bit 0 down, each `width` by `height` pixels, written straight into the rows.
struct ColumnShape {
    int dots, width, height;
};

// The rows are written without a check per pixel, so a column is drawn only if its first and last
// corners are both inside the bitmap; one that sticks out is dropped whole. Pixel has to be the
// bitmap's own pixel type, which with_pixel_type supplies.
template <typename Pixel> void draw_column(Bitmap& bitmap, int x, int y, u8 byte, ColumnShape shape, Pens pen) {
    if (!bitmap.holds(x, y) || !bitmap.holds(x + shape.width - 1, y + shape.dots * shape.height - 1)) return;
    for (int dot = 0; dot < shape.dots; ++dot) {
        // Unlit dots are painted too, so that a dot which goes out is overwritten.
        const Pixel value = Pixel(byte >> dot & 1 ? pen.on : pen.off);
        for (int row = 0; row < shape.height; ++row)
            std::fill_n(bitmap.row<Pixel>(y + dot * shape.height + row) + x, shape.width, value);
    }
}

/// The five columns of character k: where they are in LCD memory.
using CharacterPlace = int (*)(int k, int c);

// The first eight characters read upwards through bytes 0-39, the last eight downwards from 103 to
// 64. Character 8 begins at 103, and the last column of character 15 is 103 - 35 - 4 = 64.
int pc1401_column(int k, int c) { return k < 8 ? 5 * k + c : 103 - 5 * (k - 8) - c; }
// The same folding with twelve characters to a half: character 11 ends at 59, character 12 begins
// at 123 and character 23 ends at 64.
int pc1251_column(int k, int c) { return k < 12 ? 5 * k + c : 123 - 5 * (k - 12) - c; }

// Two halves of twelve characters, each with its blocks out of order. Characters 0-5 use bytes
// 0-29, 6-8 use 45-59 and 9-11 use 30-44, all upwards; then 12-14 run down from 108 to 94, 15-17
// from 123 to 109 and 18-23 from 93 to 64.
int pc1403_column(int k, int c) {
    if (k < 6) return 5 * k + c;
    if (k < 9) return 45 + 5 * (k - 6) + c;
    if (k < 12) return 30 + 5 * (k - 9) + c;
    if (k < 15) return 108 - 5 * (k - 12) - c;
    if (k < 18) return 123 - 5 * (k - 15) - c;
    return 93 - 5 * (k - 18) - c;
}

// Characters are six columns apart but have five, which leaves a blank column that is not painted.
// With 3-pixel dots from x 68, character 1 begins at 68 + 6 * 3 = 86.
void draw_characters(Bitmap& bitmap, int characters, CharacterPlace place, int x, int y, int dot_width, Pens pen) {
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int k = 0; k < characters; ++k)
            for (int c = 0; c < 5; ++c)
                draw_column<Pixel>(bitmap, x + (6 * k + c) * dot_width, y, pocket.lcd[place(k, c)], {7, dot_width, 3},
                                   pen);
    });
}

} // namespace

// ---- LCD memory.

u8 pc1401_lcd_read(Offset offset) { return pocket.lcd[offset & 0xFF]; }
// The mask folds the mapped windows onto the same 256 bytes: 0x6005, 0x6105 and 0x7005 all reach
// byte 5.
void pc1401_lcd_write(Offset offset, u8 data) { pocket.lcd[offset & 0xFF] = data; }
u8 pc1403_lcd_read(Offset offset) { return pocket.lcd[offset & 0xFF]; }
void pc1403_lcd_write(Offset offset, u8 data) { pocket.lcd[offset & 0xFF] = data; }

// The window ends at offset 0xEFF, and the mask keeps the index within the 0x1000 bytes of
// pocket.lcd. The highest byte that the picture uses is 4 * 512 + 123, or 0x87B.
u8 pc1350_lcd_read(Offset offset) {
    const u8 data = pocket.lcd[offset & 0xFFF];
    logerror("pc1350 read %.3x %.2x\n", offset & 0xFFF, data);
    return data;
}

void pc1350_lcd_write(Offset offset, u8 data) {
    logerror("pc1350 write %.3x %.2x\n", offset & 0xFFF, data);
    pocket.lcd[offset & 0xFFF] = data;
}

u8 pc1251_lcd_read(Offset offset) {
    const u8 data = pocket.lcd[offset & 0xFF];
    logerror("pc1251 read %.3x %.2x\n", offset & 0xFF, data);
    return data;
}

void pc1251_lcd_write(Offset offset, u8 data) {
    logerror("pc1251 write %.3x %.2x\n", offset & 0xFF, data);
    pocket.lcd[offset & 0xFF] = data;
}

// ---- The picture.

void palette_init_pocketc(std::span<u16> color_table, std::span<const u8>) {
    for (u32 i = 0; i < std::size(COLORS); ++i) palette_set_color(i, COLORS[i]);
    // Each table entry names the colour index equal to its own position. The drawing here does not
    // go through the table, as pens() asks for palette entries directly.
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_pc1403() {
    const bool shifted = std::string_view(Machine->driver->name) == "pc1403h";
    pocket.origin_x = shifted ? 155 : 152;
    pocket.origin_y = shifted ? 69 : 67;
    return true;
}

// Bit 0 of port C gates the character columns; the symbols depend on LCD memory alone.
void video_update_pc1401(Bitmap& bitmap, const Rect&) {
    const Pens pen = pens(PC1401_SWITCHES);
    if (pocket.portc & 1) draw_characters(bitmap, 16, pc1401_column, 114, 57, 2, pen);
    draw_symbols(bitmap, pc1401_symbols, pen);
}

void video_update_pc1403(Bitmap& bitmap, const Rect&) {
    const Pens pen = pens(PC1401_SWITCHES);
    const int x0 = pocket.origin_x, y0 = pocket.origin_y;
    const bool on = pocket.portc & 1;
    if (on) draw_characters(bitmap, 24, pc1403_column, x0, y0, 2, pen);
    // BUSY has three cases. Bit 3 of port C puts it out whatever else is set; otherwise a display
    // that is off (port C = 0) lights it, and one that is on (port C = 1) follows bit 0 of LCD
    // byte 0x3D.
    const bool busy = !(pocket.portc & 8) && (!on || (pocket.lcd[0x3D] & 1));
    pocketc_draw_special(bitmap, x0, y0 - 13, BUSY, busy ? pen.on : pen.off);
    for (const Symbol& symbol : pc1403_symbols)
        pocketc_draw_special(bitmap, x0 + symbol.x, symbol.y ? y0 + 27 : y0 - 13, symbol.figure,
                             on && lit(symbol) ? pen.on : pen.off);
}

// The columns are drawn without a test of port C, because pc1251_config has no outc handler and
// portc stays 0 for this family.
void video_update_pc1251(Bitmap& bitmap, const Rect&) {
    const Pens pen = pens(PC1251_SWITCHES);
    draw_characters(bitmap, 24, pc1251_column, 68, 62, 3, pen);
    draw_symbols(bitmap, pc1251_symbols, pen);
}

/// Four lines of 150 columns of eight dots; each line's columns lie in five blocks of 30, 512 bytes apart.
void video_update_pc1350(Bitmap& bitmap, const Rect&) {
    constexpr int LINE_START[] = {0, 64, 30, 94};
    const Pens pen = pens(PC1350_SWITCHES);
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int line = 0; line < 4; ++line)
            for (int n = 0; n < 150; ++n)
                draw_column<Pixel>(bitmap, 76 + 2 * n, 45 + 16 * line,
                                   pocket.lcd[LINE_START[line] + 512 * (n / 30) + n % 30], {8, 2, 2}, pen);
    });
    draw_symbols(bitmap, pc1350_symbols, pen);
}

} // namespace pocketc
