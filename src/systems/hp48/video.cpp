// The HP 48's LCD: eight bands of 131 nibbles read through the memory map, each bit a dot of 2 x 2 pixels, and six
// annunciators above them.
#include "core/cpu.h"
#include "systems/hp48/hp48.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <array>
#include <string_view>

namespace hp48 {
namespace {

constexpr Rgb COLORS[] = {0x314640, 0x282337, 0x314849, 0x252A40};
enum Color : u8 { CLEAR, ANNUNCIATOR, SET, DARK };

constexpr int LCD_X = 40, LCD_Y = 98, BANDS = 8, COLUMNS = 131, BAND_HEIGHT = 16, ANNUNCIATOR_Y = 85;

/// Rows separated by '/', a '#' for each pixel that is set.
struct Annunciator {
    int x;
    std::string_view rows;
    Register reg;
    int bit;
};

constexpr Annunciator annunciators[] = {
    {52, "###########/###.#######/##..#######/#.........#/##..#####.#/###.#####.#/#########.#", ANNUNCIATORS, 0},
    {97, "###########/#######.###/#######..##/#.........#/#.#####..##/#.#####.###/#.#########", ANNUNCIATORS, 1},
    {142, "..........#/...#####.#/..#.....#/.#......#/.#......#/.#.....##/..#####..#", ANNUNCIATORS, 2},
    {187, "..#.......#/.#..#...#..#/#..#..#..#..#/#..#.###.#..#/#..#..#..#..#/.#..#...#..#/..#.......#", ANNUNCIATORS,
     3},
    {232, "########/.#....#/..#..#/...##/..#..#/.#....#/########", ANNUNCIATORS_HIGH, 0},
    {277, ".##/#..#...#/....#...#/##########/....#...#/#..#...#/.##", ANNUNCIATORS_HIGH, 1},
};

void hp48_draw_annunciator(Bitmap& bitmap, int x, int y, std::string_view rows, Pen pen) {
    int column = 0;
    for (const char pixel : rows) {
        if (pixel == '/') {
            ++y, column = 0;
            continue;
        }
        if (pixel == '#') plot_pixel(bitmap, x + column, y, pen);
        ++column;
    }
}

u32 nibbles_at(Register first, int count) {
    u32 value = 0;
    for (int i = count; i-- > 0;) value = value << 4 | (hp48.registers[first + i] & 15);
    return value;
}

} // namespace

void palette_init_hp48(std::span<u16> color_table, std::span<const u8>) {
    for (u32 i = 0; i < std::size(COLORS); ++i) palette_set_color(i, COLORS[i]);
    // 32 contrasts of two pens; the LCD uses the first eight, all clear on colour 0 and set in colour 2.
    for (std::size_t code = 0; code * 2 + 1 < color_table.size(); ++code) {
        color_table[code * 2] = code < 22 ? CLEAR : SET;
        color_table[code * 2 + 1] = code < 11 ? SET : DARK;
    }
}

/// Each byte of memory holds a nibble, so a band's lower eight rows stay clear.
void video_update_hp48(Bitmap& bitmap, const Rect&) {
    const Pen clear = palette_get_pen(CLEAR), set = palette_get_pen(SET);
    const u32 line_offset = nibbles_at(LINE_OFFSET, 3);
    u32 address = nibbles_at(DISPLAY_START, 5);
    if (!bitmap.holds(LCD_X, LCD_Y) || !bitmap.holds(LCD_X + 2 * COLUMNS - 1, LCD_Y + BANDS * BAND_HEIGHT - 1)) return;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        std::array<u8, COLUMNS> values;
        for (int band = 0; band < BANDS; ++band) {
            for (int i = 0; i < COLUMNS; ++i) values[i] = u8(cpunum_read_byte(0, (address + u32(i)) & 0xFFFFF));
            // Each bit is a row of dots two pixels high, drawn along the band.
            for (int bit = 0; bit < 8; ++bit) {
                Pixel* top = bitmap.row<Pixel>(LCD_Y + band * BAND_HEIGHT + 2 * bit) + LCD_X;
                Pixel* bottom = bitmap.row<Pixel>(LCD_Y + band * BAND_HEIGHT + 2 * bit + 1) + LCD_X;
                for (int i = 0; i < COLUMNS; ++i) {
                    const Pixel pen = Pixel(values[i] >> bit & 1 ? set : clear);
                    top[2 * i] = top[2 * i + 1] = bottom[2 * i] = bottom[2 * i + 1] = pen;
                }
            }
            address += line_offset;
        }
    });
    for (const Annunciator& annunciator : annunciators)
        hp48_draw_annunciator(
            bitmap, annunciator.x, ANNUNCIATOR_Y, annunciator.rows,
            palette_get_pen(hp48.registers[annunciator.reg] >> annunciator.bit & 1 ? ANNUNCIATOR : CLEAR));
}

} // namespace hp48
