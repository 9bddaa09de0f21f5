// The trainers' LED digits and keypad drawing.
#include "media/led_keypad.h"

#include "base/bits.h"
#include "core/machine.h"
#include "video/bitmap.h"
#include "video/drawgfx.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <algorithm>

namespace {

// Builds the digit and key graphics of a trainer's panel in memory, colours them and draws the
// panel. The two glyph builders fill graphics regions in exactly the bit order that the decode
// layouts describe, so a change to one needs the same change to the other. Drawing then needs no
// lookup of shapes: a digit's segment bits are its glyph number and its brightness the colour
// code, while a key's number picks the glyph and its held state the colour code.
constexpr int DIGIT_WIDTH = 18, DIGIT_HEIGHT = 24;
constexpr int KEY_WIDTH = 24, KEY_HEIGHT = 18;
constexpr int DIGIT_BYTES = 3 * DIGIT_HEIGHT; // rows of 24 bits
// Two bits a pixel make 6 bytes a row, and 18 rows make 108 bytes a key.
constexpr int KEY_ROW_BYTES = 2 * KEY_WIDTH / 8;
constexpr int KEY_BYTES = KEY_ROW_BYTES * KEY_HEIGHT;

// One element for each combination of seven segments, so 128. Rows are 24 bits apart though only
// 18 are shown; the last 6 bits of each stay clear.
constexpr GfxDecodeLayout digit_layout = {
    .width = DIGIT_WIDTH,
    .height = DIGIT_HEIGHT,
    .element_count = 128,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(24),
    .element_increment = 8 * DIGIT_BYTES,
};

/// Two bits a pixel, the first of them the high one.
constexpr GfxDecodeLayout key_layout = {
    .width = KEY_WIDTH,
    .height = KEY_HEIGHT,
    .element_count = PANEL_KEYS,
    .planes = 2,
    .plane_offsets = {0, 1},
    .x_offsets = gfx_steps(2),
    .y_offsets = gfx_steps(8 * KEY_ROW_BYTES),
    .element_increment = 8 * KEY_BYTES,
};

// Digits take the entries below this, 16 codes of 2 pixel values; the keys' 2 codes of 4 follow,
// which makes 40 entries in all.
constexpr u32 KEY_COLORS = 32;

// The order matters: draw_led_keypad takes digits from set 0 and keys from set 1.
constexpr GfxDecodeEntry sets[] = {
    {REGION_GFX1, 0, &digit_layout, 0, 16},
    {REGION_GFX2, 0, &key_layout, KEY_COLORS, 2},
};

/// Which segment lights each pixel of a digit.
constexpr std::string_view SEGMENT_MAP[DIGIT_HEIGHT] = {
    "....aaaaaaaaaaaaa.", "...f.aaaaaaaaaaa.b", "...ff.aaaaaaaaa.bb", "...fff.........bbb", "...fff.........bbb",
    "...fff.........bbb", "..fff.........bbb.", "..fff.........bbb.", "..fff.........bbb.", "..ff...........bb.",
    "..f.ggggggggggg.b.", "..gggggggggggggg..", ".e.ggggggggggg.c..", ".ee...........cc..", ".eee.........ccc..",
    ".eee.........ccc..", ".eee.........ccc..", "eee.........ccc...", "eee.........ccc...", "eee.........ccc...",
    "ee.ddddddddd.cc...", "e.ddddddddddd.c...", ".ddddddddddddd....", "..................",
};

/// The legends' letters, three pixels by five, drawn at twice that size.
struct Letter {
    char name;
    std::string_view rows[5];
};

// clang-format off
constexpr Letter LETTERS[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {"###", "#..", "#..", "#..", "###"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}}, {'M', {"#.#", "###", "###", "#.#", "#.#"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}}, {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {"###", "#..", "###", "..#", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'+', {"...", ".#.", "###", ".#.", "..."}},
};
// clang-format on

enum KeyPixel : u8 { BACKGROUND, FRAME, FACE, LEGEND };

using KeyPicture = std::array<std::array<u8, KEY_WIDTH>, KEY_HEIGHT>;

// A character without a drawing, such as a space, leaves its cell as it was. Halving x and y
// doubles the letter to 6 by 10 pixels.
void draw_letter(KeyPicture& picture, char name, int left, int top) {
    const auto letter = std::ranges::find(LETTERS, name, &Letter::name);
    if (letter == std::end(LETTERS)) return;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x)
            if (letter->rows[y / 2][x / 2] == '#') picture[top + y][left + x] = LEGEND;
}

KeyPicture picture_of(const KeyLegend& legend, KeyStyle style) {
    KeyPicture picture{};
    for (int y = 0; y < KEY_HEIGHT; ++y)
        for (int x = 0; x < KEY_WIDTH; ++x) {
            const bool edge = y == 0 || y == KEY_HEIGHT - 1 || x == 0 || x == KEY_WIDTH - 1;
            picture[y][x] = edge ? FRAME : style.face ? FACE : BACKGROUND;
        }
    if (legend.is_switch) {
        // The lever, thrown to the left.
        for (int y = 3; y < KEY_HEIGHT - 3; ++y)
            for (int x = 3; x < KEY_WIDTH / 2; ++x) picture[y][x] = LEGEND;
        return picture;
    }
    // Letters sit 8 pixels apart and are 6 wide, so the last one's gap is taken off. Two letters
    // are 14 wide and start at 5 and 13; three are 22 wide and just fit inside the frame, which is
    // the limit for a legend.
    const int width = int(legend.text.size()) * 8 - 2;
    for (std::size_t i = 0; i < legend.text.size(); ++i)
        draw_letter(picture, legend.text[i], (KEY_WIDTH - width) / 2 + int(i) * 8, (KEY_HEIGHT - 10) / 2);
    return picture;
}

/// Left to right and top to bottom, the keys as they sit on the pad.
constexpr int KEY_ORDER[PANEL_KEYS] = {22, 19, 21, 23, 16, 17, 20, 18, 12, 13, 14, 15,
                                       8,  9,  10, 11, 4,  5,  6,  7,  0,  1,  2,  3};

} // namespace

constinit const std::span<const GfxDecodeEntry> led_keypad_gfx = sets;

void build_led_glyphs() {
    const std::span<u8> region = memory_region(REGION_GFX1);
    if (region.size() < LED_GLYPH_BYTES) return;
    std::ranges::fill(region, 0);
    for (int segments = 0; segments < 128; ++segments)
        for (int y = 0; y < DIGIT_HEIGHT; ++y)
            for (int x = 0; x < DIGIT_WIDTH; ++x) {
                const char owner = SEGMENT_MAP[y][x];
                // Bit 0 is segment a and bit 6 is g, so glyph 0x06 lights b and c, a "1". Dots in
                // the map belong to no segment.
                if (owner < 'a' || owner > 'g' || !bit(segments, owner - 'a')) continue;
                // The leftmost pixel is the high bit: x = 10 falls in byte 1 with mask 0x20. Bits
                // are only ever added, hence the clearing of the region beforehand.
                region[segments * DIGIT_BYTES + y * 3 + x / 8] |= 0x80 >> x % 8;
            }
}

// Legends go by key number, not by place on the pad. Those beyond PANEL_KEYS are ignored, and keys
// without one stay all pixel value 0.
void build_key_glyphs(std::span<const KeyLegend> legends, KeyStyle style) {
    const std::span<u8> region = memory_region(REGION_GFX2);
    if (region.size() < KEY_GLYPH_BYTES) return;
    std::ranges::fill(region, 0);
    for (std::size_t key = 0; key < std::min<std::size_t>(legends.size(), PANEL_KEYS); ++key) {
        const KeyPicture picture = picture_of(legends[key], style);
        // Four pixels share a byte, the first in the top two bits: x = 5 goes to byte 1, shifted
        // left by 4.
        for (int y = 0; y < KEY_HEIGHT; ++y)
            for (int x = 0; x < KEY_WIDTH; ++x)
                region[key * KEY_BYTES + y * KEY_ROW_BYTES + x / 4] |= picture[y][x] << (6 - 2 * (x % 4));
    }
}

void palette_init_led_keypad(std::span<u16> color_table) {
    // A ramp from dim to bright red: code 0 gives red 24 and green 0, code 15 gives red 279,
    // capped at 255, and green 64.
    for (int color = 0; color < 16; ++color) {
        const int n = color + 1;
        palette_set_color(color, u8(std::min(n * n + 23, 255)), u8(n * n / 4), 0);
    }
    palette_set_color(16, 0, 0, 0);
    palette_set_color(17, 30, 30, 30);
    palette_set_color(18, 90, 90, 90);
    palette_set_color(19, 50, 50, 50);
    palette_set_color(20, 255, 255, 255);
    if (color_table.size() < KEY_COLORS + 8) return;
    for (int code = 0; code < 16; ++code) {
        // Pixel value 0 is transparent when digits are drawn, so this entry does not show there;
        // value 1 takes the ramp colour of the brightness.
        color_table[2 * code] = 1;
        color_table[2 * code + 1] = u16(code);
    }
    // Indexed by KeyPixel. A held key loses its frame into the background colour, its face darkens
    // from 90 to 50, and its legend turns the brightest red.
    constexpr u16 released[] = {17, 18, 19, 20}, held[] = {17, 17, 19, 15};
    std::ranges::copy(released, &color_table[KEY_COLORS]);
    std::ranges::copy(held, &color_table[KEY_COLORS + 4]);
}

void draw_led_keypad(Bitmap& bitmap, const Rect& clip, std::span<const LedDigit, LED_DIGITS> digits,
                     std::span<const bool, PANEL_KEYS> held, bool clear) {
    const int width = Machine->description->screen_width;
    // Digits leave their unlit pixels untouched, so without this fill, segments lit in an earlier
    // frame would remain visible.
    if (clear) fillbitmap(bitmap, palette_get_pen(16), clip);
    for (int d = 0; d < LED_DIGITS; ++d) {
        // The last digits stand 6 pixels further off: digit 3 is at width - 122 and digit 4 at
        // width - 86, a step of 36 instead of 30.
        const int x = width - 212 + 30 * d + (d >= 4 ? 6 : 0);
        drawgfx(bitmap, Machine->gfx_sets[0], digits[d].segments, digits[d].brightness, false, false, x, 408, clip,
                TransparencyMode::transpen, 0);
    }
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 4; ++column) {
            // The place on the pad becomes a key number, which indexes both glyph and held state:
            // the top left key is 22, and the bottom row is 0 to 3.
            const int key = KEY_ORDER[row * 4 + column];
            drawgfx(bitmap, Machine->gfx_sets[1], key, held[key], false, false, width - 182 + 37 * column,
                    516 + 36 * row, clip);
        }
}
