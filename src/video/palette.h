// The machine's colours: their pens, brightness and gamma, shadows and highlights, and the user interface's two pens.
// On an indexed screen pen i is palette entry i; on a direct-colour screen a pen is a host pixel value.
#pragma once

#include <array>
#include <span>

#include "base/types.h"
#include "core/machine.h"
#include "host/display.h"

/// A colour as 0x00RRGGBB.
using Rgb = u32;

constexpr Rgb make_rgb(u8 red, u8 green, u8 blue) { return Rgb(red) << 16 | Rgb(green) << 8 | blue; }
constexpr u8 rgb_red(Rgb color) { return u8(color >> 16); }
constexpr u8 rgb_green(Rgb color) { return u8(color >> 8); }
constexpr u8 rgb_blue(Rgb color) { return u8(color); }

/// Widens the low `bits` bits of a hardware channel to 0..255 by repeating them.
template <int bits> constexpr u8 expand_channel(unsigned value) {
    const unsigned top = (value << (8 - bits)) & 0xFF;
    unsigned wide = 0;
    for (int shift = 0; shift < 8; shift += bits) wide |= top >> shift;
    return u8(wide);
}

// ---- For drivers.

/// An index beyond the palette is logged and ignored.
void palette_set_color(u32 index, Rgb color);
inline void palette_set_color(u32 index, u8 red, u8 green, u8 blue) {
    palette_set_color(index, make_rgb(red, green, blue));
}

/// Sets consecutive colours, from `Rgb` values or from triples of red, green and blue bytes.
void palette_set_colors(u32 first, std::span<const Rgb> colors);
void palette_set_colors(u32 first, std::span<const u8> triples);

/// The colour as it was set, before brightness and gamma. The black pen, and an index beyond the palette, give black.
Rgb palette_get_color(u32 index);

/// The pen of a palette index, or that of entry 0 for an index beyond the palette.
inline Pen palette_get_pen(u32 index) {
    const std::span<const Pen> pens = Machine->pens;
    if (index < pens.size()) return pens[index];
    return pens.empty() ? 0 : pens[0];
}

/// Brightness and factors run from 0 to 4.0; 1.0 is normal.
void palette_set_brightness(u32 index, double brightness);
void palette_set_shadow_factor(double factor);
void palette_set_highlight_factor(double factor);

/// How a factor above 1.0 brightens: 0 multiplies and clips, 1 also spreads the excess, any other adds a constant.
void palette_set_highlight_method(int method);

// ---- The user interface's pens.

/// Black, white, white, black: the colour table of the user interface's fonts. `palette_init` fills it.
inline std::array<Pen, 4> ui_colortable{};

inline Pen get_black_pen() { return ui_colortable[0]; }
inline Pen get_white_pen() { return ui_colortable[1]; }

// ---- Shadow tables: slot 0 shadow, 1 highlight, 2 second shadow, 3 second highlight.

/// The table that drawing uses, indexed by a pen or a 5-5-5 colour. Empty when the machine has none in that slot.
inline std::span<const u32> palette_shadow_table;

void palette_set_shadow_mode(unsigned slot);
void palette_set_shadow_factor32(double factor);
void palette_set_highlight_factor32(double factor);

/// Direct colour only: the slot adds -255 to 255 to each channel, wrapping around with `no_clip`.
void palette_set_shadow_dRGB32(unsigned slot, int red, int green, int blue, bool no_clip);

// ---- For the run and the user interface.

/// The red, green and blue masks of the host's direct pixels. Display creation fills them, before `palette_init`.
inline RgbComponents direct_rgb_components{};

/// Makes the pens and colour tables of `Machine` and registers the saved state.
bool palette_start();

/// Has the driver set its colours, then builds the user interface's pens and the table of remapped colours.
void palette_init();

/// Releases what `palette_start` made.
void palette_stop();

int palette_get_total_colors_with_ui();

/// Indexed screens: the colour of every pen as it is shown, the copies and the user interface's pens included.
std::span<const Rgb> palette_adjusted_colors();

/// Adds the adjusted colours and their dirty bits to the frame's record. Whoever applies the bits clears them.
void palette_update_display(DisplayUpdate& update);

void palette_set_global_gamma(double gamma);
double palette_get_global_gamma();
void palette_set_global_brightness(double brightness);
double palette_get_global_brightness();

/// Extra dimming, as while the run is paused.
void palette_set_global_brightness_adjust(double adjustment);
