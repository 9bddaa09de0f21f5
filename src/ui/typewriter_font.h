// The 6 by 8 font of machines that draw their own consoles and paper: ASCII as the user interface shows it, and the
// symbols of early typewriters and teleprinters.
#pragma once

#include "base/types.h"
#include "video/gfx.h"

#include <span>

enum class TypewriterSymbol : u8 {
    middle_dot,
    overstrike_bar,
    implies,
    logical_or,
    logical_and,
    up_arrow,
    right_arrow,
    multiply,
    theta,
    sigma,
    phi,
    pi,
};

inline constexpr int TYPEWRITER_GLYPHS = 128;
inline constexpr int TYPEWRITER_GLYPH_BYTES = 8;
inline constexpr int TYPEWRITER_FONT_BYTES = TYPEWRITER_GLYPHS * TYPEWRITER_GLYPH_BYTES;

/// The font as a graphics region holds it, for the machines that draw with it.
inline constexpr GfxDecodeLayout typewriter_font_layout = {
    .width = 6,
    .height = 8,
    .element_count = TYPEWRITER_GLYPHS,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * TYPEWRITER_GLYPH_BYTES,
};

/// Fills up to 128 glyphs of eight rows, top first, the six columns in bits 7 to 2: glyph g is the ASCII character
/// g + 32 for g = 0-94, and glyphs 96 on are `symbols` in order. The others are blank.
void build_typewriter_font(std::span<u8> glyphs, std::span<const TypewriterSymbol> symbols);
