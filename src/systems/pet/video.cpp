// The PET's text screen: green characters on black from the screen RAM at 0x8000. The 40-column models without a
// CRTC show a fixed 40 by 25; the others take the geometry from the CRTC, and on the 80-column models each of its
// positions shows two characters. A frame that shows anything new draws the rows whose characters changed, or the
// whole screen where anything else did or something else drew over it.
#include "chips/disk/cbm_drive.h"
#include "chips/video/crtc6845.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/regions.h"
#include "media/indicators.h"
#include "systems/pet/pet.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace pet {
namespace {

/// The most cells that a frame writes one by one.
constexpr int FEW_CELLS = 16;

constexpr Rgb pet_palette[2] = {make_rgb(0, 0, 0), make_rgb(0, 128, 0)};

struct Layout {
    int glyph_height; ///< bytes a character in the expanded region
    int set_size;     ///< bytes a set of 256 characters
    int rom_size;     ///< of the character ROM before expansion
    int region_size;
};
constexpr Layout LAYOUT_40 = {8, 0x800, 0x800, 0x1000}, LAYOUT_80 = {16, 0x1000, 0x800, 0x2000},
                 LAYOUT_SUPERPET = {16, 0x1000, 0x1000, 0x4000};

/// All that every row is drawn with beside its characters: a change in any of it draws the whole screen.
struct Look {
    int set = 0, columns = 0, rows = 0, height = 0;
    Rect clip{};
    const Bitmap* bitmap = nullptr;
    int depth = 0;
    std::array<Pen, 2> pens{};
    u32 blackenings = 0;
    std::string status;
    bool operator==(const Look&) const = default;
};

/// The 8 pixels of each byte of a glyph, in the pens they were made for.
template <typename Pixel> struct Expanded {
    std::array<std::array<Pixel, 8>, 256> eight{};
    std::array<Pen, 2> pens{};
    bool built = false;
};

struct Video {
    Screen screen = Screen::PLAIN_40;
    Layout layout = LAYOUT_40;
    Look look; ///< of the picture last drawn
    /// The characters of each row of the picture last drawn, row after row, and those of this frame.
    std::vector<u8> drawn, codes;
    u32 claims = 0; ///< on the screen bitmap when the picture was last drawn
    std::tuple<Expanded<u8>, Expanded<u16>, Expanded<u32>> expanded;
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

// The sets of the expanded region, as the graphics viewer shows them; the screen is drawn straight from the region.
constexpr GfxDecodeLayout cells_8x16 = gfx_byte_characters(16, 256);
constexpr GfxDecodeEntry sets_40[] = {{REGION_GFX1, 0x000, &gfx_8x8_characters, 0, 1},
                                      {REGION_GFX1, 0x800, &gfx_8x8_characters, 0, 1}};
constexpr GfxDecodeEntry sets_80[] = {{REGION_GFX1, 0x0000, &cells_8x16, 0, 1},
                                      {REGION_GFX1, 0x1000, &cells_8x16, 0, 1}};
constexpr GfxDecodeEntry sets_superpet[] = {{REGION_GFX1, 0x0000, &cells_8x16, 0, 1},
                                            {REGION_GFX1, 0x1000, &cells_8x16, 0, 1},
                                            {REGION_GFX1, 0x2000, &cells_8x16, 0, 1},
                                            {REGION_GFX1, 0x3000, &cells_8x16, 0, 1}};

std::span<const GfxDecodeEntry> sets_of(Screen screen) {
    switch (screen) {
    case Screen::PLAIN_40:
    case Screen::CRTC_40: return sets_40;
    case Screen::CRTC_80: return sets_80;
    case Screen::SUPERPET: return sets_superpet;
    }
    return sets_40;
}

void palette_init_pet(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, pet_palette);
    if (color_table.size() >= 2) color_table[0] = 0, color_table[1] = 1;
}

/// The screen bitmap is new.
bool video_start_pet() {
    video.look = {};
    return true;
}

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

template <typename Pixel> const std::array<std::array<Pixel, 8>, 256>& expanded_pens() {
    Expanded<Pixel>& table = std::get<Expanded<Pixel>>(video.expanded);
    const std::array<Pen, 2> pens = {Machine->pens[0], Machine->pens[1]};
    if (table.built && table.pens == pens) return table.eight;
    for (int value = 0; value < 256; ++value)
        for (int i = 0; i < 8; ++i) table.eight[value][i] = Pixel(pens[(value >> (7 - i)) & 1]);
    table.pens = pens;
    table.built = true;
    return table.eight;
}

/// The characters of `rows` rows, row after row: `columns` positions of `unit` bytes each from position `start` on,
/// the positions wrapping around at 1,024.
void gather(std::vector<u8>& codes, std::span<const u8> screen, int start, int columns, int rows, int unit) {
    const int count = columns * unit, wrap = 0x400 * unit;
    codes.resize(std::size_t(rows) * std::size_t(count));
    int at = start * unit;
    for (int r = 0; r < rows; ++r) {
        u8* const row = codes.data() + std::size_t(r) * std::size_t(count);
        const int before_wrap = std::min(count, wrap - at);
        std::copy_n(screen.begin() + at, before_wrap, row);
        std::copy_n(screen.begin(), count - before_wrap, row + before_wrap);
        at = (at + count) % wrap;
    }
}

void video_update_pet(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> screen = pet_memory().subspan(0x8000, 0x800);
    const bool crtc = video.screen != Screen::PLAIN_40, wide = crtc && video.screen != Screen::CRTC_40;
    // Whole cells only: the screen's width is a multiple of 8.
    Rect area = clip & bitmap.bounds();
    area.min_x = (area.min_x + 7) / 8 * 8;

    Look now = {.set = pet_font() & (video.screen == Screen::SUPERPET ? 3 : 1),
                .columns = 40,
                .rows = 25,
                .height = 8,
                .clip = clip,
                .bitmap = &bitmap,
                .depth = bitmap.depth(),
                .pens = {Machine->pens[0], Machine->pens[1]},
                .blackenings = screen_blackenings()};
    int start = 0, shown_rows = 25; // those that reach the area
    if (crtc) {
        now.columns = crtc6845_get_char_columns(crtc6845);
        now.rows = crtc6845_get_char_lines(crtc6845);
        now.height = crtc6845_get_char_height(crtc6845);
        start = crtc6845_get_start(crtc6845) & 0x3FF;
        shown_rows = area.max_y < 0 ? 0 : std::min(now.rows, area.max_y / std::max(now.height, 1) + 1);
    }
    now.status = cbm_drive_status(0) + '\n' + cbm_drive_status(1);
    const int unit = wide ? 2 : 1, count = now.columns * unit;
    gather(video.codes, screen, start, now.columns, shown_rows, unit);

    // A frame drawn from the same characters, set, geometry and status lines would be the last one again.
    const bool same_look = now == video.look;
    if (same_look && video.codes == video.drawn) return screen_unchanged();
    const std::span<const u8> characters = memory_region(REGION_GFX1);
    const Layout& layout = video.layout;
    const bool fits = characters.size() >= std::size_t(layout.region_size);
    // Only the rows that changed are drawn again where the bitmap still holds the last picture, no more.
    const bool whole = !same_look || !fits || screen_claims() != video.claims;
    video.look = std::move(now);
    std::swap(video.drawn, video.codes);
    if (whole) fillbitmap(bitmap, Machine->pens[0], clip);
    if (!fits) return;
    const u8* glyphs = characters.data() + video.look.set * layout.set_size;
    const int height = video.look.height;

    const auto row_codes = [&](const std::vector<u8>& codes, int r) {
        return std::span<const u8>(codes).subspan(std::size_t(r) * std::size_t(count), count);
    };
    // A few cells that changed are written alone, through the bitmap's record of changes, which spares the display
    // its comparison of every line with what it shows; more draw their rows again.
    const int first_cell = area.min_x / 8, end_cell = std::min(count, (area.max_x + 1) / 8);
    int changed_cells = 0;
    for (int r = 0; r < shown_rows && !whole && changed_cells <= FEW_CELLS; ++r) {
        const auto now_codes = row_codes(video.drawn, r), last_codes = row_codes(video.codes, r);
        if (std::ranges::equal(now_codes, last_codes)) continue;
        for (int cell = first_cell; cell < end_cell; ++cell) changed_cells += now_codes[cell] != last_codes[cell];
    }
    if (whole && !bitmap.records_changes()) bitmap.record_changes();

    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        const auto& expanded = expanded_pens<Pixel>();
        for (int r = 0; r < shown_rows; ++r) {
            const auto codes = row_codes(video.drawn, r);
            if (whole) {
                draw_row<Pixel>(bitmap, area, height * r, height, codes, glyphs, layout.glyph_height, expanded);
                continue;
            }
            const auto last_codes = row_codes(video.codes, r);
            if (std::ranges::equal(codes, last_codes)) continue;
            // The record compares 16 bytes at a time, more than a cell of 8-bit pixels.
            if (changed_cells > FEW_CELLS || sizeof(Pixel) == 1) {
                draw_row<Pixel>(bitmap, area, height * r, height, codes, glyphs, layout.glyph_height, expanded);
                continue;
            }
            const int y = height * r;
            const int first = std::max(0, area.min_y - y),
                      last = std::min({height, layout.glyph_height, area.max_y - y + 1});
            for (int cell = first_cell; cell < end_cell; ++cell) {
                if (codes[cell] == last_codes[cell]) continue;
                const u8* glyph = glyphs + codes[cell] * layout.glyph_height;
                if constexpr (sizeof(Pixel) > 1)
                    for (int line = first; line < last; ++line)
                        bitmap.write_row<8>(8 * cell, y + line, expanded[glyph[line]].data());
            }
        }
    });
    statetext_display(bitmap);
    video.claims = screen_claims();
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
    machine.gfx_decode_list = sets_of(screen);
    machine.palette_init = palette_init_pet;
    machine.video_start = video_start_pet;
    machine.video_update = video_update_pet;
}

} // namespace pet
