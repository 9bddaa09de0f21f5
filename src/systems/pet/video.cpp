// The PET's text screen: green characters on black from the screen RAM at 0x8000. The 40-column models without a
// CRTC show a fixed 40 by 25; the others take the geometry from the CRTC, and on the 80-column models each of its
// positions shows two characters. The whole screen is drawn every frame that shows anything new.
#include "chips/disk/cbm_drive.h"
#include "chips/video/crtc6845.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/regions.h"
#include "media/indicators.h"
#include "systems/pet/pet.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>

namespace pet {
namespace {

constexpr Rgb pet_palette[2] = {make_rgb(0, 0, 0), make_rgb(0, 128, 0)};

struct Layout {
    int glyph_height; ///< bytes a character in the expanded region
    int set_size;     ///< bytes a set of 256 characters
    int rom_size;     ///< of the character ROM before expansion
    int region_size;
};
constexpr Layout LAYOUT_40 = {8, 0x800, 0x800, 0x1000}, LAYOUT_80 = {16, 0x1000, 0x800, 0x2000},
                 LAYOUT_SUPERPET = {16, 0x1000, 0x1000, 0x4000};

/// All that the picture is drawn from.
struct Shown {
    std::array<u8, 0x800> screen{};
    int set = 0, columns = 0, rows = 0, height = 0, start = 0;
    Rect clip{};
    const Bitmap* bitmap = nullptr;
    u32 blackenings = 0;
    std::string status;
    bool operator==(const Shown&) const = default;
};

struct Video {
    Screen screen = Screen::PLAIN_40;
    Layout layout = LAYOUT_40;
    Shown shown;
};

Video video;

Layout layout_of(Screen screen) {
    switch (screen) {
    case Screen::PLAIN_40:
    case Screen::CRTC_40: return LAYOUT_40;
    case Screen::CRTC_80: return LAYOUT_80;
    case Screen::SUPERPET: return LAYOUT_SUPERPET;
    }
    return LAYOUT_40;
}

/// Each 8-byte character of the first `count` becomes a 16-byte cell, its 8 bytes and 8 of nothing; from the last
/// down, so that none is overwritten before it has moved.
void widen(std::span<u8> region, int count) {
    for (int c = count - 1; c >= 0; --c) {
        std::copy_n(region.begin() + 8 * c, 8, region.begin() + 16 * c);
        std::fill_n(region.begin() + 16 * c + 8, 8, 0);
    }
}

/// Sets A and B of 128 characters become A, inverse A, B and inverse B: the upper 128 of each set are reversed.
void expand_40(std::span<u8> region) {
    for (int k = 0; k < 0x400; ++k) {
        const u8 b = region[0x400 + k];
        region[0x800 + k] = b;
        region[0x400 + k] = u8(~region[k]);
        region[0xC00 + k] = u8(~b);
    }
}

/// Four sets, A to D, each followed by its inverse.
void expand_superpet(std::span<u8> region) {
    for (int k = 0; k < 0x400; ++k) {
        const u8 a = region[k], b = region[0x400 + k], c = region[0x800 + k], d = region[0xC00 + k];
        region[0x400 + k] = u8(~a);
        region[0x800 + k] = b;
        region[0xC00 + k] = u8(~b);
        region[0x1000 + k] = c;
        region[0x1400 + k] = u8(~c);
        region[0x1800 + k] = d;
        region[0x1C00 + k] = u8(~d);
    }
}

void palette_init_pet(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, pet_palette);
    if (color_table.size() >= 2) color_table[0] = 0, color_table[1] = 1;
}

bool video_start_pet() { return true; }

/// A text row: its characters from the left, each 8 pixels wide, shown for `lines` lines from `y`.
template <typename Pixel>
void draw_row(Bitmap& bitmap, const Rect& clip, int y, int lines, std::span<const u8> codes, const u8* glyphs,
              int glyph_height, const std::array<std::array<Pixel, 8>, 256>& expanded) {
    const int first = std::max(0, clip.min_y - y), last = std::min({lines, glyph_height, clip.max_y - y + 1});
    const int whole = std::min<int>(int(codes.size()), (clip.max_x + 1) / 8); // cells that fit whole
    for (int line = first; line < last; ++line) {
        Pixel* pixels = bitmap.row<Pixel>(y + line);
        for (int cell = clip.min_x / 8; cell < whole; ++cell) {
            const auto& eight = expanded[glyphs[codes[cell] * glyph_height + line]];
            std::copy_n(eight.begin(), 8, pixels + 8 * cell);
        }
    }
}

/// What the picture would be drawn from now.
Shown now_shown(Bitmap& bitmap, const Rect& clip, std::span<const u8> screen, int set) {
    Shown now = {.set = set, .clip = clip, .bitmap = &bitmap, .blackenings = screen_blackenings()};
    std::ranges::copy(screen, now.screen.begin());
    if (video.screen != Screen::PLAIN_40) {
        now.columns = crtc6845_get_char_columns(crtc6845);
        now.rows = crtc6845_get_char_lines(crtc6845);
        now.height = crtc6845_get_char_height(crtc6845);
        now.start = crtc6845_get_start(crtc6845);
    }
    now.status = cbm_drive_status(0) + '\n' + cbm_drive_status(1);
    return now;
}

void video_update_pet(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> screen = pet_memory().subspan(0x8000, 0x800);
    const int set = pet_font() & (video.screen == Screen::SUPERPET ? 3 : 1);
    // A frame drawn from the same screen, characters, geometry and status lines would be the last one again.
    Shown now = now_shown(bitmap, clip, screen, set);
    if (now == video.shown) return screen_unchanged();
    video.shown = std::move(now);
    fillbitmap(bitmap, Machine->pens[0], clip);
    const std::span<const u8> characters = memory_region(REGION_GFX1);
    const Layout& layout = video.layout;
    if (characters.size() < std::size_t(layout.region_size)) return;
    const u8* glyphs = characters.data() + set * layout.set_size;
    // Whole cells only: the screen's width is a multiple of 8.
    Rect area = clip & bitmap.bounds();
    area.min_x = (area.min_x + 7) / 8 * 8;

    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        std::array<std::array<Pixel, 8>, 256> expanded{};
        for (int value = 0; value < 256; ++value)
            for (int i = 0; i < 8; ++i) expanded[value][i] = Pixel(Machine->pens[(value >> (7 - i)) & 1]);
        std::array<u8, 512> codes{}; // of one text row
        const auto row = [&](int y, int lines, int count) {
            draw_row<Pixel>(bitmap, area, y, lines, std::span(codes).first(count), glyphs, layout.glyph_height,
                            expanded);
        };
        if (video.screen == Screen::PLAIN_40) {
            for (int r = 0; r < 25; ++r) {
                std::copy_n(screen.begin() + 40 * r, 40, codes.begin());
                row(8 * r, 8, 40);
            }
            return;
        }
        const int columns = crtc6845_get_char_columns(crtc6845), rows = crtc6845_get_char_lines(crtc6845);
        const int height = crtc6845_get_char_height(crtc6845);
        int address = crtc6845_get_start(crtc6845) & 0x3FF;
        const bool wide = video.screen != Screen::CRTC_40;
        for (int r = 0; r < rows && r * height <= area.max_y; ++r) {
            for (int column = 0; column < columns; ++column, address = (address + 1) & 0x3FF) {
                if (wide) {
                    codes[2 * column] = screen[2 * address];
                    codes[2 * column + 1] = screen[2 * address + 1];
                } else {
                    codes[column] = screen[address];
                }
            }
            row(height * r, height, wide ? 2 * columns : columns);
        }
    });
    statetext_display(bitmap);
}

} // namespace

void pet_expand_characters(Screen screen) {
    video = {.screen = screen, .layout = layout_of(screen)};
    const std::span<u8> region = memory_region(REGION_GFX1);
    if (region.size() < std::size_t(video.layout.region_size)) return;
    switch (screen) {
    case Screen::PLAIN_40:
    case Screen::CRTC_40: expand_40(region); break;
    case Screen::CRTC_80:
        expand_40(region);
        widen(region, 512);
        break;
    case Screen::SUPERPET:
        expand_superpet(region);
        widen(region, 1024);
        break;
    }
}

void mdrv_pet_screen(MachineDescription& machine, Screen screen) {
    if (screen == Screen::PLAIN_40 || screen == Screen::CRTC_40) {
        machine.set_screen(320, 200);
    } else {
        machine.set_screen(640, 250);
        machine.video_flags |= VIDEO_PIXEL_ASPECT_RATIO_1_2;
    }
    machine.palette_size = 2;
    machine.color_table_len = 4;
    machine.palette_init = palette_init_pet;
    machine.video_start = video_start_pet;
    machine.video_update = video_update_pet;
}

} // namespace pet
