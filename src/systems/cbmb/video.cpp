// The 80-column screen of the 600 and 700 models: green characters on black from the 2 KB of screen RAM at bank 15
// 0xD000, laid out by the 6845, with its cursor drawn as a filled box. A 600's cells are 8 by 16 pixels, a 700's 9
// by 16 with the ninth column always dark. The whole screen is drawn every frame.
#include "chips/video/crtc6845.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/regions.h"
#include "media/indicators.h"
#include "systems/cbmb/cbmb.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>

namespace cbmb {
namespace {

constexpr Rgb cbm700_palette[2] = {make_rgb(0, 0, 0), make_rgb(0, 128, 0)};
constexpr int SCREEN_SIZE = 0x800, GLYPH_HEIGHT = 16;
constexpr std::size_t SET_SIZE = 0x1000;
constexpr Offset SCREEN_RAM = 0xFD000;

struct Video {
    int cell_width = 8;
};

Video video;

void palette_init_cbm700(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, cbm700_palette);
    if (color_table.size() >= 2) color_table[0] = 0, color_table[1] = 1;
}

bool video_start_cbm600() {
    video.cell_width = 8;
    return true;
}

bool video_start_cbm700() {
    video.cell_width = 9;
    return true;
}

/// One cell: the glyph's rows, an empty one past its 16, then the cursor's box; all within `area`.
template <typename Pixel>
void draw_cell(Bitmap& bitmap, const Rect& area, int x, int y, int height, const u8* glyph, int cursor_top,
               int cursor_lines, const std::array<Pixel, 2>& pens) {
    const int width = video.cell_width;
    const int first_x = std::max(x, area.min_x), last_x = std::min(x + width - 1, area.max_x);
    for (int line = std::max(0, area.min_y - y); line < height && y + line <= area.max_y; ++line) {
        const u8 bits = line < GLYPH_HEIGHT ? glyph[line] : 0;
        const bool box = line >= cursor_top && line < cursor_top + cursor_lines;
        Pixel* pixels = bitmap.row<Pixel>(y + line);
        for (int px = first_x; px <= last_x; ++px) {
            const int column = px - x;
            const bool lit = box || (column < 8 && (bits & (0x80 >> column)));
            pixels[px] = pens[lit];
        }
    }
}

void video_update_cbmb(Bitmap& bitmap, const Rect& clip) {
    fillbitmap(bitmap, Machine->pens[0], clip);
    const std::span<const u8> characters = memory_region(REGION_GFX1);
    const std::span<const u8> memory = cbmb_memory();
    if (characters.size() < 2 * SET_SIZE || memory.size() < SCREEN_RAM + SCREEN_SIZE) return;
    const std::span<const u8> screen = memory.subspan(SCREEN_RAM, SCREEN_SIZE);
    const u8* glyphs = characters.data() + (cbmb_font() & 1) * SET_SIZE;
    const Rect area = clip & bitmap.bounds();

    const int columns = crtc6845_get_char_columns(crtc6845), rows = crtc6845_get_char_lines(crtc6845);
    const int height = crtc6845_get_char_height(crtc6845);
    crtc6845_time(crtc6845);
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc6845);
    // The cursor's address reaches the screen RAM through its 11 lines, and its box stays within the cell.
    const int cursor_address = cursor.address & (SCREEN_SIZE - 1);
    const int cursor_lines = std::min(cursor.bottom + 1, height) - cursor.top;
    int address = crtc6845_get_start(crtc6845) & (SCREEN_SIZE - 1);

    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        const std::array<Pixel, 2> pens = {Pixel(Machine->pens[0]), Pixel(Machine->pens[1])};
        for (int row = 0; row < rows && row * height <= area.max_y; ++row)
            for (int column = 0; column < columns; ++column, address = (address + 1) & (SCREEN_SIZE - 1)) {
                const int x = column * video.cell_width;
                if (x > area.max_x) continue;
                const bool with_cursor = cursor.on && address == cursor_address && cursor_lines > 0;
                draw_cell<Pixel>(bitmap, area, x, row * height, height, glyphs + screen[address] * GLYPH_HEIGHT,
                                 cursor.top, with_cursor ? cursor_lines : 0, pens);
            }
    });
    statetext_display(bitmap);
}

} // namespace

void cbmb_expand_characters() {
    const std::span<u8> region = memory_region(REGION_GFX1);
    if (region.size() < 2 * SET_SIZE) return;
    for (int k = 0; k < 0x800; ++k) {
        const u8 a = region[k], b = region[0x800 + k];
        region[0x1000 + k] = b;
        region[0x1800 + k] = u8(~b);
        region[0x800 + k] = u8(~a);
    }
}

void mdrv_cbmb_screen(MachineDescription& machine, Screen screen) {
    if (screen == Screen::CBM600)
        machine.set_screen(640, 200);
    else
        machine.set_screen(720, 350);
    machine.video_flags |= VIDEO_PIXEL_ASPECT_RATIO_1_2;
    machine.palette_size = 2;
    machine.color_table_len = 2;
    machine.palette_init = palette_init_cbm700;
    machine.video_start = screen == Screen::CBM600 ? video_start_cbm600 : video_start_cbm700;
    machine.video_update = video_update_cbmb;
}

} // namespace cbmb
