// The V9938's screen modes. `scale` is 2 at the high resolution and 1 at the low: the width of a dot in the modes of
// 256 pixels. Those of 512 have two dots in that space, of which the low resolution keeps the first.
#include "base/log.h"
#include "chips/video/pattern.h"
#include "chips/video/v9938_internal.h"
#include "core/machine.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace v9938 {
namespace {

constexpr int ROW_WIDTH = V9938_SCREEN_WIDTH / 2, TEXT_MARGIN = 8;
constexpr std::size_t LINE_BYTES = 128;
constexpr u8 R2_SECOND_PAGE = 0x20, R2_HIGH_BANK = 0x40;

/// In octal the digits are red, green and blue.
constexpr u16 graphic7_sprite_colors[16] = {0000, 0002, 0300, 0302, 0060, 0062, 0360, 0362,
                                            0742, 0007, 0700, 0707, 0070, 0077, 0770, 0777};

/// The palette of the line being drawn, in which colour 0 may show the backdrop.
std::array<WidePen, 16> pens;

const WidePen& high_pen(u32 colors) { return pens[colors >> 4]; }
const WidePen& low_pen(u32 colors) { return pens[colors & 0x0F]; }

struct PenPair {
    u16 even, odd;
};

PenPair graphic5_pens(u32 color) { return {pens[bits(color, 2, 2)][0], pens[bits(color, 0, 2)][0]}; }

template <int scale> u16* draw_pair(u16* pixel, PenPair pair) {
    std::memcpy(pixel, &pair, scale * sizeof(u16));
    return pixel + scale;
}

template <int scale> u16* draw_dot(u16* pixel, const WidePen& pen) {
    std::memcpy(pixel, pen.data(), scale * sizeof(u16));
    return pixel + scale;
}

template <int scale> u16* draw_run(u16* pixel, int dots, PenPair pair) {
#pragma GCC unroll 4
    for (int dot = 0; dot < dots; ++dot) pixel = draw_pair<scale>(pixel, pair);
    return pixel;
}

template <int scale> [[gnu::always_inline]] inline u16* draw_cell(u16* pixel, u8 pattern, u32 colors) {
    return draw_pattern<scale>(pixel, pattern, high_pen(colors), low_pen(colors));
}

// ---- Each renderer draws one display line between the borders, and returns where the right border begins.

u32 name_table() { return reg(NAME_BASE) << 10; }
u32 pattern_table() { return reg(PATTERN_BASE) << 11; }
u32 color_table(u32 mask) { return reg(COLOR_BASE_HIGH) << 14 | (reg(COLOR_BASE) & mask) << 6; }
u32 text_patterns(u32 line) { return pattern_table() + (line + reg(SCROLL)) % 8; }

template <int scale> u16* draw_text1(u16* pixel, u32 line) {
    const u32 names = name_table(), patterns = text_patterns(line), colors = reg(COLORS), first = line / 8 * 40;
    // Only the names after a row's first wrap within the table: in 212 lines, row 26 begins at name 1040, past it.
    for (u32 column = 0; column < 40; ++column) {
        const u32 name = fetch(names + (column == 0 ? first : (first + column) % 0x400));
        pixel = draw_pattern<scale, 6>(pixel, fetch(patterns + 8 * name), high_pen(colors), low_pen(colors));
    }
    return pixel;
}

/// Bits 7, 5 and 3, side by side.
constexpr u8 even_dots(u8 pattern) { return (pattern & 0x80) | (pattern << 1 & 0x40) | (pattern << 2 & 0x20); }

template <int scale> u16* draw_text2(u16* pixel, u32 line) {
    const u32 names = name_table() & ~0xFFF, name_mask = (name_table() & 0xFFF) | 0x3FF;
    const u32 blinks = color_table(0xF8), blink_mask = (reg(COLOR_BASE) & 7) << 6 | 0x3F;
    const u32 patterns = text_patterns(line), first = line / 8 * 80;
    for (u32 group = first; group < first + 80; group += 8) {
        const u8 blinking = vdp.blink_phase ? fetch(blinks + (group / 8 & blink_mask)) : 0;
        for (u32 i = 0; i < 8; ++i) {
            const u32 colors = reg(blinking & 0x80 >> i ? BLINK_COLORS : COLORS);
            const u8 pattern = fetch(patterns + 8 * fetch(names + ((group + i) & name_mask)));
            pixel = draw_pattern<1, 3 * scale>(pixel, scale == 2 ? pattern : even_dots(pattern), high_pen(colors),
                                               low_pen(colors));
        }
    }
    return pixel;
}

u16* draw_cells(u16* pixel, u32 y, auto draw) {
    const u32 names = name_table() + y / 8 * 32;
    for (u32 column = 0; column < 32; ++column) pixel = draw(pixel, fetch(names + column));
    return pixel;
}

template <int scale> u16* draw_multicolor(u16* first_pixel, u32 line) {
    const u32 y = low_byte(line - reg(SCROLL)), patterns = pattern_table() + y / 4 % 8;
    return draw_cells(first_pixel, y,
                      [=](u16* pixel, u32 name) { return draw_cell<scale>(pixel, 0xF0, fetch(patterns + 8 * name)); });
}

template <int scale> u16* draw_graphic1(u16* first_pixel, u32 line) {
    const u32 y = low_byte(line - reg(SCROLL)), patterns = pattern_table() + y % 8, colors = color_table(0xFF);
    return draw_cells(first_pixel, y, [=](u16* pixel, u32 name) {
        return draw_cell<scale>(pixel, fetch(patterns + 8 * name), fetch(colors + name / 8));
    });
}

template <int scale> u16* draw_graphic23(u16* first_pixel, u32 line) {
    const u32 y = low_byte(line + reg(SCROLL));
    const u32 colors = color_table(0x80) + y % 8, color_mask = (reg(COLOR_BASE) & 0x7F) << 3 | 7;
    const u32 patterns = ((reg(PATTERN_BASE) & 0x3C) << 11) + y % 8;
    const u32 pattern_mask = (reg(PATTERN_BASE) & 3) << 8 | low_byte(color_mask);
    return draw_cells(first_pixel, y, [=](u16* pixel, u32 name) {
        const u32 cell = name + y / 64 * 256;
        return draw_cell<scale>(pixel, fetch(patterns + 8 * (cell & pattern_mask)),
                                fetch(colors + 8 * (cell & color_mask)));
    });
}

/// The bytes of a bitmap's line in one half of the memory.
std::span<const u8, LINE_BYTES> bitmap_line(u32 line, bool upper_half) {
    const bool page_shown = !(reg(MODE_3) & R9_ALTERNATE_PAGES) || vdp.status[2] & S2_ODD_FIELD;
    const bool second_page = reg(NAME_BASE) & R2_SECOND_PAGE && page_shown && !vdp.blink_phase;
    const u32 y = (line + reg(SCROLL)) & ((reg(NAME_BASE) & 0x1F) << 3 | 7);
    return std::span(vram).subspan(upper_half * 64_KiB + second_page * 32_KiB + y * LINE_BYTES).first<LINE_BYTES>();
}

template <int scale> u16* draw_graphic4(u16* pixel, u32 line) {
#pragma GCC unroll 8
    for (const u8 byte : bitmap_line(line, reg(NAME_BASE) & R2_HIGH_BANK)) {
        pixel = draw_dot<scale>(pixel, high_pen(byte));
        pixel = draw_dot<scale>(pixel, low_pen(byte));
    }
    return pixel;
}

template <int scale> u16* draw_graphic5(u16* pixel, u32 line) {
    const PenPair backdrop = graphic5_pens(reg(MODE_2) & R8_SOLID_COLOR_0 ? 0 : reg(COLORS));
    const auto pairs = tabulate<PenPair, 16>([&](int dots) {
        const PenPair pair = graphic5_pens(dots);
        return PenPair{dots & 0x0C ? pair.even : backdrop.even, dots & 0x03 ? pair.odd : backdrop.odd};
    });
#pragma GCC unroll 8
    for (const u8 byte : bitmap_line(line, reg(NAME_BASE) & R2_HIGH_BANK)) {
        pixel = draw_pair<scale>(pixel, pairs[byte >> 4]);
        pixel = draw_pair<scale>(pixel, pairs[byte & 0x0F]);
    }
    return pixel;
}

/// A byte to a dot, from the two halves of the memory in turn. There is no high bank: asking for it stretches every
/// `stride`th of the odd bytes over eight dots.
template <int scale> u16* draw_interleaved(u16* pixel, u32 line, int stride, auto pens_of) {
    const auto even = bitmap_line(line, false), odd = bitmap_line(line, true);
    if (reg(NAME_BASE) & R2_HIGH_BANK) {
        for (int group = 0; group < 32; ++group) pixel = draw_run<scale>(pixel, 8, pens_of(odd[group * stride]));
        return pixel;
    }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < LINE_BYTES; ++i) {
        pixel = draw_pair<scale>(pixel, pens_of(even[i]));
        pixel = draw_pair<scale>(pixel, pens_of(odd[i]));
    }
    return pixel;
}

template <int scale> u16* draw_graphic6(u16* pixel, u32 line) {
    return draw_interleaved<scale>(pixel, line, 4, [](u8 byte) {
        return PenPair{high_pen(byte)[0], low_pen(byte)[0]};
    });
}

template <int scale> u16* draw_graphic7(u16* pixel, u32 line) {
    std::array<u16, 256>& colors = vdp.graphic7_pens;
    const u16 black = colors[0];
    if (!(reg(MODE_2) & R8_SOLID_COLOR_0)) colors[0] = colors[reg(COLORS)];
    pixel = draw_interleaved<scale>(pixel, line, 1, [&](u8 byte) { return PenPair{colors[byte], colors[byte]}; });
    colors[0] = black;
    return pixel;
}

template <int scale> u16* draw_unknown(u16* pixel, u32) {
    return std::fill_n(pixel, 256 * scale, high_pen(reg(COLORS))[0]);
}

struct V9938ModeEntry {
    const char* name;
    u8 key; ///< the mode bits of R#0 above those of R#1
    u16* (*draw)(u16* pixel, u32 line);
};

template <int scale>
constexpr V9938ModeEntry modes[] = {
    {"TEXT 1", 0x02, draw_text1<scale>},        {"MULTICOLOR", 0x01, draw_multicolor<scale>},
    {"GRAPHIC 1", 0x00, draw_graphic1<scale>},  {"GRAPHIC 2", 0x04, draw_graphic23<scale>},
    {"GRAPHIC 3", 0x08, draw_graphic23<scale>}, {"GRAPHIC 4", 0x0C, draw_graphic4<scale>},
    {"GRAPHIC 5", 0x10, draw_graphic5<scale>},  {"GRAPHIC 6", 0x14, draw_graphic6<scale>},
    {"GRAPHIC 7", 0x1C, draw_graphic7<scale>},  {"TEXT 2", 0x0A, draw_text2<scale>},
    {"UNKNOWN", 0xFF, draw_unknown<scale>},
};

// ---- A whole row.

void prepare_pens() {
    for (std::size_t color = 0; color < pens.size(); ++color) pens[color] = widen(vdp.palette[color]);
    if (!(reg(MODE_2) & R8_SOLID_COLOR_0) && vdp.mode != GRAPHIC_5) pens[0] = low_pen(reg(COLORS));
}

PenPair border_pens() {
    if (vdp.mode == GRAPHIC_5) return graphic5_pens(reg(COLORS));
    const u16 pen = vdp.mode == GRAPHIC_7 ? vdp.graphic7_pens[reg(COLORS)] : low_pen(reg(COLORS))[0];
    return {pen, pen};
}

inline PenPair sprite_pens(int color) {
    if (vdp.mode == GRAPHIC_5) return graphic5_pens(color);
    const u16 pen = vdp.mode == GRAPHIC_7 ? u16(palette_get_pen(graphic7_sprite_colors[color])) : pens[color][0];
    return {pen, pen};
}

template <int scale> void draw_sprites(u16* pixels, int line) {
    SpriteLine sprites;
    scan_sprites(sprites, line);
    for (const u8 x : std::span(sprites.shown).first(sprites.shown_count))
        draw_pair<scale>(pixels + scale * x, sprite_pens(sprites.dots[x] & SpriteLine::COLOR));
}

bool row_is_blank() { return !(reg(MODE_1) & R1_DISPLAY) || vdp.status[2] & S2_VERTICAL_RETRACE; }

int display_line_of(int area_line) { return low_byte(area_line - vertical_offset()); }

/// What a row tells the frame of the resolution it needs, whether it is drawn or not.
void note_row_drawn(bool blank) {
    const bool fine_dots = vdp.mode == GRAPHIC_5 || (!blank && (vdp.mode == GRAPHIC_6 || vdp.mode == TEXT_2));
    vdp.frame_drawn = true;
    vdp.frame_needs_high_resolution |= fine_dots;
}

template <int scale> void draw_row(u16* row, int area_line) {
    const bool blank = row_is_blank();
    note_row_drawn(blank);
    prepare_pens();
    const PenPair border = border_pens();
    if (blank) {
        draw_run<scale>(row, ROW_WIDTH, border);
        return;
    }
    const int line = display_line_of(area_line);
    const int margin = vdp.mode == TEXT_1 || vdp.mode == TEXT_2 ? TEXT_MARGIN : 0;
    u16* const left = draw_run<scale>(row, horizontal_offset() + margin, border);
    u16* const right = modes<scale>[vdp.mode].draw(left, line);
    draw_run<scale>(right, ROW_WIDTH - int(right - row) / scale, border);
    draw_sprites<scale>(left, line);
}

/// All that a row of the bitmap is drawn from besides the memory, the registers and the palette, whose changes are
/// counted: drawn again from the same, a row comes out the same.
struct RowSource {
    u64 picture_changes;
    bool high_resolution, blank, blink_phase, second_page_field, sprite_limit;

    bool operator==(const RowSource&) const = default;
};

RowSource row_source() {
    return {
        .picture_changes = vdp.picture_changes,
        .high_resolution = vdp.high_resolution,
        .blank = row_is_blank(),
        .blink_phase = vdp.blink_phase,
        // Only alternating pages show each field its own picture.
        .second_page_field = reg(MODE_3) & R9_ALTERNATE_PAGES && vdp.status[2] & S2_ODD_FIELD,
        .sprite_limit = vdp.sprite_limit,
    };
}

/// A line is drawn here first, where it stays in the cache, and goes to the bitmap only where it differs from what the
/// bitmap holds. So a frame that draws the same picture again writes nothing, and can say so: the host need not be
/// given it again. A row whose source is the same as when it was last drawn is not even drawn: a picture that stands
/// still costs only the scan of its sprites, for the status that they set.
struct DrawnPicture {
    std::array<u16, V9938_SCREEN_WIDTH> row;
    bool changed = true;
    /// What each row of the bitmap holds, if the V9938 drew it and nothing has drawn over it since.
    std::array<std::optional<RowSource>, V9938_SCREEN_HEIGHT> sources;
    const Bitmap* bitmap = nullptr;
    u32 blackenings = 0;
};

DrawnPicture drawn;

void show_row(Bitmap& bitmap, int y, int width, const RowSource& source) {
    drawn.sources[y] = source;
    u16* const row = bitmap.row(y);
    if (std::equal(drawn.row.begin(), drawn.row.begin() + width, row)) return;
    std::copy_n(drawn.row.begin(), width, row);
    drawn.changed = true;
}

/// Does what drawing a row again would do besides drawing it.
void pass_drawn_row(int area_line, const RowSource& source) {
    note_row_drawn(source.blank);
    if (source.blank) return;
    SpriteLine unseen;
    scan_sprites(unseen, display_line_of(area_line));
}

} // namespace

void forget_drawn_picture() {
    drawn.changed = true;
    drawn.sources.fill(std::nullopt);
}

bool drawn_picture_changed() { return std::exchange(drawn.changed, false); }

void watch_screen_bitmap() {
    // The user interface draws over the bitmap, and the screen blackens it. The rows drawn before are then drawn again
    // in the frames that follow, through the comparison with what the bitmap holds.
    const bool blackened = std::exchange(drawn.blackenings, screen_blackenings()) != screen_blackenings();
    const bool replaced = std::exchange(drawn.bitmap, Machine->screen_bitmap) != Machine->screen_bitmap;
    if (ui_dirty != 0 || blackened || replaced) picture_changed();
}

void update_mode() {
    const u32 key = (reg(MODE_0) & R0_MODE) << 1 | (reg(MODE_1) & R1_MODE) >> 3;
    int mode = 0;
    while (mode < UNKNOWN && modes<1>[mode].key != key) ++mode;
    vdp.mode = Mode(mode);
    logerror("V9938: mode = %s\n", modes<1>[mode].name);
}

void draw_line(Bitmap& bitmap, int area_line) {
    const RowSource source = row_source();
    const bool interlace = reg(MODE_3) & R9_INTERLACE;
    const int y = vdp.high_resolution ? 2 * area_line + (interlace && vdp.status[2] & S2_ODD_FIELD) : area_line;
    const bool both_rows = vdp.high_resolution && !interlace;
    if (vdp.high_resolution && interlace) vdp.frame_needs_high_resolution = true;
    if (drawn.sources[y] == source && (!both_rows || drawn.sources[y + 1] == source))
        return pass_drawn_row(area_line, source);

    if (!vdp.high_resolution) {
        draw_row<1>(drawn.row.data(), area_line);
        show_row(bitmap, y, V9938_SCREEN_WIDTH / 2, source);
        return;
    }
    draw_row<2>(drawn.row.data(), area_line);
    show_row(bitmap, y, V9938_SCREEN_WIDTH, source);
    if (both_rows) show_row(bitmap, y + 1, V9938_SCREEN_WIDTH, source);
}

} // namespace v9938
