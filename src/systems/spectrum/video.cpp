// The display: 192 lines of 32 pattern bytes, coloured by attributes, and the Timex machines' variations on it.
#include "systems/spectrum/video.h"

#include "base/spans.h"
#include "chips/video/pattern.h"
#include "core/machine.h"
#include "systems/spectrum/machine.h"
#include "video/gfx.h"
#include "video/palette.h"

namespace spectrum {
namespace {

constexpr int LINES = 192, COLUMNS = 32;
constexpr u32 SECOND_FILE = 0x2000;

enum Attribute : u8 { INK = 0x07, PAPER = 0x38, BRIGHT = 0x40, FLASH = 0x80 };
enum TimexMode { SECOND_SCREEN = 1, HIGH_COLOR = 2, HIGH_RESOLUTION = 6 };

struct Flash {
    int frames = 0;
    bool inverted = false;
} flash;

struct CellPens {
    WidePen ink, paper;
};

/// By the phase of the flash and the attribute.
constexpr auto cell_pens = tabulate<std::array<CellPens, 256>, 2>([](bool inverted) {
    return tabulate<CellPens, 256>([=](int attribute) {
        const int brightness = attribute & BRIGHT ? 8 : 0;
        const WidePen ink = widen(brightness + (attribute & INK));
        const WidePen paper = widen(brightness + ((attribute & PAPER) >> 3));
        return inverted && (attribute & FLASH) ? CellPens{paper, ink} : CellPens{ink, paper};
    });
});

/// Each third of the screen holds the first lines of its eight rows of cells, then their second lines, and so on.
constexpr u32 line_offset(int y) { return ((y & 0xC0) | (y & 0x07) << 3 | (y >> 3 & 0x07)) * COLUMNS; }

u16* display_line(Bitmap& bitmap, const BorderGeometry& geometry, int y) {
    return bitmap.row(geometry.lines.before + y) + geometry.pixels.before;
}

template <int scale> void draw_line(u16* pixel, const u8* patterns, const u8* attributes) {
    const auto& pens = cell_pens[flash.inverted];
#pragma GCC unroll 8
    for (int column = 0; column < COLUMNS; ++column) {
        const CellPens& cell = pens[attributes[column]];
        pixel = draw_pattern<scale>(pixel, patterns[column], cell.ink, cell.paper);
    }
}

template <int scale> void draw_display_file(Bitmap& bitmap, const BorderGeometry& geometry, const u8* file) {
    for (int y = 0; y < LINES; ++y)
        draw_line<scale>(display_line(bitmap, geometry, y), file + line_offset(y),
                         file + ATTRIBUTE_OFFSET + y / 8 * COLUMNS);
}

/// The second file holds an attribute for each pattern of the first.
void draw_high_color(Bitmap& bitmap, const BorderGeometry& geometry) {
    for (int y = 0; y < LINES; ++y) {
        const u8* patterns = &board.screen[line_offset(y)];
        draw_line<2>(display_line(bitmap, geometry, y), patterns, patterns + SECOND_FILE);
    }
}

/// The two files supply the columns in turn, in one colour and its complement.
void draw_high_resolution(Bitmap& bitmap, const BorderGeometry& geometry, u16 color) {
    const WidePen ink = widen(color), paper = widen(7 - color);
    for (int y = 0; y < LINES; ++y) {
        const u8* patterns = &board.screen[line_offset(y)];
        u16* pixel = display_line(bitmap, geometry, y);
        for (int column = 0; column < COLUMNS; ++column) {
            pixel = draw_pattern(pixel, patterns[column], ink, paper);
            pixel = draw_pattern(pixel, patterns[SECOND_FILE + column], ink, paper);
        }
    }
}

void draw_spectrum(Bitmap& bitmap, const BorderGeometry& geometry) {
    draw_display_file<1>(bitmap, geometry, board.screen.data());
    draw_border(bitmap, geometry);
}

void draw_timex(Bitmap& bitmap, const BorderGeometry& geometry) {
    switch (bits(*board.port_ff, 0, 3)) {
    case SECOND_SCREEN: draw_display_file<2>(bitmap, geometry, &board.screen[SECOND_FILE]); break;
    case HIGH_COLOR: draw_high_color(bitmap, geometry); break;
    case HIGH_RESOLUTION: draw_high_resolution(bitmap, geometry, bits(*board.port_ff, 3, 3)); break;
    default: draw_display_file<2>(bitmap, geometry, board.screen.data());
    }
    draw_border(bitmap, geometry);
}

/// A third of the display file: 256 cells of 8 x 8 dots, a cell's eight lines 256 bytes apart.
constexpr GfxDecodeLayout third_layout = {
    .width = 8,
    .height = 8,
    .element_count = 256,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(256 * 8),
    .element_increment = 8,
};

constexpr u32 THIRD = 2048, ATTRIBUTE_CODES = 128;

/// The display is drawn straight from memory; the sets are decoded from it only for the graphics viewer, as it
/// looks. A set's colour code is an attribute without its flash bit.
void decode_third(GfxSet& set) {
    for (u32 third = 0; third < 3; ++third) {
        if (Machine->gfx_sets[third] != &set) continue;
        GfxSet decoded = decodegfx(slice(board.screen, third * THIRD, THIRD), third_layout);
        decoded.colortable = set.colortable;
        decoded.color_code_count = ATTRIBUTE_CODES;
        decoded.prepare = decode_third;
        set = std::move(decoded);
    }
}

constexpr GfxDecodeEntry thirds[] = {
    {REGION_NONE, 0, &third_layout, 0, ATTRIBUTE_CODES},
    {REGION_NONE, 0, &third_layout, 0, ATTRIBUTE_CODES},
    {REGION_NONE, 0, &third_layout, 0, ATTRIBUTE_CODES},
};

void end_frame(int frames_per_flash) {
    if (++flash.frames == frames_per_flash) flash = {.inverted = !flash.inverted};
    border_end_of_frame();
}

} // namespace

constinit const std::span<const GfxDecodeEntry> display_thirds = thirds;

/// Bits 0 to 3 of a colour's number are blue, red, green and bright. Each attribute without its flash bit is a pair
/// of pens, paper and ink.
void palette_init_spectrum(std::span<u16> color_table, std::span<const u8>) {
    for (int color = 0; color < COLOR_COUNT; ++color) {
        const u8 level = bit(color, 3) ? 255 : 191;
        palette_set_color(color, bit(color, 1) * level, bit(color, 2) * level, bit(color, 0) * level);
    }
    for (std::size_t code = 0; code < ATTRIBUTE_CODES && 2 * code + 1 < color_table.size(); ++code) {
        const int brightness = code & BRIGHT ? 8 : 0;
        color_table[2 * code] = u16(code >> 3);
        color_table[2 * code + 1] = u16(brightness + (code & INK));
    }
}

bool video_start_spectrum() {
    for (std::size_t third = 0; third < std::size(thirds); ++third)
        if (Machine->gfx_sets[third]) Machine->gfx_sets[third]->prepare = decode_third;
    flash = {};
    spectrum_power_on();
    border_start();
    return true;
}

void video_update_spectrum(Bitmap& bitmap, const Rect&) { draw_spectrum(bitmap, SCREEN_48); }
void video_update_spectrum_128(Bitmap& bitmap, const Rect&) { draw_spectrum(bitmap, SCREEN_128); }
void video_update_ts2068(Bitmap& bitmap, const Rect&) { draw_timex(bitmap, SCREEN_TS2068); }
void video_update_tc2048(Bitmap& bitmap, const Rect&) { draw_timex(bitmap, SCREEN_TC2048); }

void video_eof_spectrum() { end_frame(25); }
void video_eof_ts2068() { end_frame(30); }

} // namespace spectrum
