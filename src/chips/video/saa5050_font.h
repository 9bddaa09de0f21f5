// The English character set of the SAA5050 teletext character generator, drawn for this program: 96 characters of
// 5 x 9 dots, each in a cell of 6 x 10 whose first column and first row stay dark.
#pragma once

#include "base/types.h"

#include <array>

using TeletextGlyph = std::array<u8, 10>; ///< ten rows of six dots, the leftmost in bit 5

/// Codes 0x20-0x7F; others show as a space.
const TeletextGlyph& saa5050_character(u8 code);
