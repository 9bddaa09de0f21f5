// The 80-column screen of the 600 and 700 models: green characters on black from the 2 KB of screen RAM at bank 15
// 0xD000, laid out by the 6845, with its cursor drawn as a filled box. A 600's cells are 8 by 16 pixels, a 700's 9
// by 16 with the ninth column always dark. The whole screen is drawn every frame that shows anything new.
#include "chips/video/crtc6845.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/regions.h"
#include "media/indicators.h"
#include "systems/cbmb/cbmb.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>

namespace cbmb {
namespace {

constexpr Rgb cbm700_palette[2] = {make_rgb(0, 0, 0), make_rgb(0, 128, 0)};
constexpr int SCREEN_SIZE = 0x800, GLYPH_HEIGHT = 16;
constexpr std::size_t SET_SIZE = 0x1000;
constexpr Offset SCREEN_RAM = 0xFD000;

/// All that the picture is drawn from.
struct Shown {
    std::array<u8, SCREEN_SIZE> screen{};
    int set = 0, columns = 0, rows = 0, height = 0, start = 0;
    Crtc6845Cursor cursor;
    Rect clip{};
    const Bitmap* bitmap = nullptr;
    u32 blackenings = 0;
    bool operator==(const Shown&) const = default;
};

struct Video {
    int cell_width = 8;
    Shown shown;
};

Video video;

void palette_init_cbm700(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, cbm700_palette);
    if (color_table.size() >= 2) color_table[0] = 0, color_table[1] = 1;
}

/// The character region's two sets, each of 256 characters of 16 bytes, a row each. A 700's cells are a dot wider:
/// the ninth column repeats the row's last dot until the video start clears it.
template <int width>
constexpr GfxDecodeLayout character_layout = {
    .width = width,
    .height = GLYPH_HEIGHT,
    .element_count = 256,
    .planes = 1,
    .x_offsets =
        [] {
            GfxOffsets columns = gfx_steps(1);
            columns[8] = 7;
            return columns;
        }(),
    .y_offsets = gfx_steps(8),
    .element_increment = GLYPH_HEIGHT * 8,
};

// The screen is drawn straight from the region; the decoded sets are what the graphics viewer shows.
constexpr GfxDecodeEntry cbm600_characters[] = {{REGION_GFX1, 0, &character_layout<8>, 0, 1},
                                                {REGION_GFX1, SET_SIZE, &character_layout<8>, 0, 1}};
constexpr GfxDecodeEntry cbm700_characters[] = {{REGION_GFX1, 0, &character_layout<9>, 0, 1},
                                                {REGION_GFX1, SET_SIZE, &character_layout<9>, 0, 1}};

bool video_start_cbm600() {
    video = {.cell_width = 8};
    return true;
}

bool video_start_cbm700() {
    video = {.cell_width = 9};
    for (GfxSet* set : std::span(Machine->gfx_sets).first(2))
        if (set && !set->decoded.empty())
            for (u32 element = 0; element < set->element_count; ++element)
                for (int row = 0; row < set->height; ++row)
                    set->decoded[std::size_t(element) * set->element_stride + row * set->row_stride + 8] = 0;
    return true;
}

/// A text row's lines within `area`: each cell's 8 pixels from the glyph, an empty line past its 16, and on a 700
/// a dark ninth column. `codes` are the row's characters from the left.
template <typename Pixel>
void draw_row(Bitmap& bitmap, const Rect& area, int y, int height, std::span<const u8> codes, const u8* glyphs,
              const std::array<std::array<Pixel, 8>, 256>& expanded, Pixel black) {
    const int width = video.cell_width, columns = int(codes.size());
    // The cells that lie whole within the area are drawn without clipping, those at its two edges pixel by pixel.
    const int first_whole = std::min((area.min_x + width - 1) / width, columns);
    const int end_whole = std::max(first_whole, std::min((area.max_x + 1) / width, columns));
    const auto clipped = [&](Pixel* pixels, int column, const std::array<Pixel, 8>& eight) {
        const int x = column * width;
        for (int px = std::max(x, area.min_x); px <= std::min(x + width - 1, area.max_x); ++px)
            pixels[px] = px - x < 8 ? eight[px - x] : black;
    };
    for (int line = std::max(0, area.min_y - y); line < height && y + line <= area.max_y; ++line) {
        Pixel* pixels = bitmap.row<Pixel>(y + line);
        const auto pattern = [&](int column) -> const std::array<Pixel, 8>& {
            return expanded[line < GLYPH_HEIGHT ? glyphs[codes[column] * GLYPH_HEIGHT + line] : 0];
        };
        if (first_whole > 0) clipped(pixels, first_whole - 1, pattern(first_whole - 1));
        for (int column = first_whole; column < end_whole; ++column) {
            Pixel* out = pixels + column * width;
            std::copy_n(pattern(column).begin(), 8, out);
            if (width == 9) out[8] = black;
        }
        if (end_whole < columns && end_whole * width <= area.max_x) clipped(pixels, end_whole, pattern(end_whole));
    }
}

void video_update_cbmb(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> characters = memory_region(REGION_GFX1);
    const std::span<const u8> memory = cbmb_memory();
    if (characters.size() < 2 * SET_SIZE || memory.size() < SCREEN_RAM + SCREEN_SIZE) {
        video.shown = {};
        return fillbitmap(bitmap, Machine->pens[0], clip);
    }
    const std::span<const u8> screen = memory.subspan(SCREEN_RAM, SCREEN_SIZE);
    const int set = cbmb_font() & 1;
    const u8* glyphs = characters.data() + set * SET_SIZE;
    const Rect area = clip & bitmap.bounds();

    const int columns = crtc6845_get_char_columns(crtc6845), rows = crtc6845_get_char_lines(crtc6845);
    const int height = crtc6845_get_char_height(crtc6845);
    const int start = crtc6845_get_start(crtc6845) & (SCREEN_SIZE - 1);
    crtc6845_time(crtc6845);
    const Crtc6845Cursor cursor = crtc6845_get_cursor(crtc6845);

    // A frame drawn from the same screen, characters, geometry and cursor would be the last one again.
    Shown now = {.set = set,
                 .columns = columns,
                 .rows = rows,
                 .height = height,
                 .start = start,
                 .cursor = cursor,
                 .clip = clip,
                 .bitmap = &bitmap,
                 .blackenings = screen_blackenings()};
    std::ranges::copy(screen, now.screen.begin());
    if (now == video.shown) return screen_unchanged();
    video.shown = now;
    fillbitmap(bitmap, Machine->pens[0], clip);

    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        std::array<std::array<Pixel, 8>, 256> expanded{};
        for (int value = 0; value < 256; ++value)
            for (int i = 0; i < 8; ++i) expanded[value][i] = Pixel(Machine->pens[(value >> (7 - i)) & 1]);
        std::array<u8, 256> codes{}; // of one text row, which wraps around the screen RAM
        for (int row = 0, address = start; row < rows && row * height <= area.max_y; ++row) {
            for (int column = 0; column < columns; ++column)
                codes[column] = screen[(address + column) & (SCREEN_SIZE - 1)];
            draw_row<Pixel>(bitmap, area, row * height, height, std::span(codes).first(columns), glyphs, expanded,
                            Pixel(Machine->pens[0]));
            address = (address + columns) & (SCREEN_SIZE - 1);
        }
    });

    // The cursor's address reaches the screen RAM through its 11 lines, and its box stays within its cell.
    const int lines = std::min(cursor.bottom + 1, height) - cursor.top;
    const int cell = (cursor.address - start) & (SCREEN_SIZE - 1);
    if (cursor.on && lines > 0 && columns > 0 && cell < rows * columns) {
        const int width = video.cell_width;
        const Rect box = Rect::sized(cell % columns * width, cell / columns * height + cursor.top, width, lines);
        if (const Rect inside = box & area; !inside.empty()) fillbitmap(bitmap, Machine->pens[1], inside);
    }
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
    machine.gfx_decode_list = screen == Screen::CBM600 ? std::span(cbm600_characters) : std::span(cbm700_characters);
    machine.palette_init = palette_init_cbm700;
    machine.video_start = screen == Screen::CBM600 ? video_start_cbm600 : video_start_cbm700;
    machine.video_update = video_update_cbmb;
}

} // namespace cbmb
