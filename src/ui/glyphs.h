// The dots of the user interface's font.
#pragma once

#include "base/types.h"

#include <array>

inline constexpr int GLYPH_WIDTH = 6;
inline constexpr int GLYPH_HEIGHT = 8;
inline constexpr int GLYPH_COUNT = 256;

/// Eight rows for each character, top first, with the leftmost dot in bit 7.
using GlyphRows = std::array<u8, GLYPH_COUNT * GLYPH_HEIGHT>;

extern const GlyphRows ui_glyph_rows;
