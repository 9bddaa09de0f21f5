// The panel of the single-board trainers: a row of six seven-segment LED digits that glow and fade, and a drawing of
// a 24-key pad whose held keys light up. Glyphs are built into two graphics regions and decoded as two sets.
#pragma once

#include "base/rect.h"
#include "core/regions.h"

#include <array>
#include <span>
#include <string_view>

class Bitmap;
struct GfxDecodeEntry;

constexpr int LED_DIGITS = 6;
constexpr int PANEL_KEYS = 24;
constexpr u8 LED_FULL_BRIGHTNESS = 15;

/// Sizes of the two graphics regions, the LED glyphs in REGION_GFX1 and the key pictures in REGION_GFX2.
constexpr u32 LED_GLYPH_BYTES = 128 * 72;
constexpr u32 KEY_GLYPH_BYTES = PANEL_KEYS * 108;

/// Set 0: a glyph for each combination of segments a-g (bits 0-6), one colour code for each brightness 0-15. Set 1:
/// the key pictures, colour code 0 released and 1 held.
extern const std::span<const GfxDecodeEntry> led_keypad_gfx;

struct LedDigit {
    u8 segments = 0;
    u8 brightness = 0;
};

/// What a key shows: up to two characters, or the slide switch.
struct KeyLegend {
    std::string_view text;
    bool is_switch = false;
};

struct KeyStyle {
    bool face = true; ///< a lighter face behind the legend; without one the key is a frame
};

/// At driver init.
void build_led_glyphs();
void build_key_glyphs(std::span<const KeyLegend> legends, KeyStyle style);

/// Colours 0-15 the LED from dim to bright, 16-20 the greys of the keypad. The table needs 40 entries.
void palette_init_led_keypad(std::span<u16> color_table);

/// Key k of `held` lit; the keypad shows keys in rows of four, from key 22 at the top left to key 3 at the bottom
/// right. `clear` blacks the screen first.
void draw_led_keypad(Bitmap& bitmap, const Rect& clip, std::span<const LedDigit, LED_DIGITS> digits,
                     std::span<const bool, PANEL_KEYS> held, bool clear);
