// The 6 by 8 font of machines that draw their own consoles and paper: ASCII as the user interface shows it, and the
// symbols of early typewriters and teleprinters.
#pragma once

#include "base/types.h"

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

/// Fills up to 128 glyphs of eight rows, top first, the six columns in bits 7 to 2: glyph g is the ASCII character
/// g + 32 for g = 0-94, and glyphs 96 on are `symbols` in order. The others are blank.
void build_typewriter_font(std::span<u8> glyphs, std::span<const TypewriterSymbol> symbols);
