// What the MC6847's files share: its character sets and its colours.
#pragma once

#include "chips/video/m6847.h"

#include <array>

namespace m6847 {

constexpr int GLYPH_LINES = 12;
constexpr int LOWER_CASE = 64, SEMIGRAPHICS_6 = 96, SEMIGRAPHICS_4 = 160, GLYPHS = 176;

/// A byte for each line of each glyph.
using CharacterSet = std::array<u8, GLYPHS * GLYPH_LINES>;
CharacterSet make_character_set(M6847Type type);

enum Color : u16 {
    BLACK,
    GREEN,
    YELLOW,
    BLUE,
    RED,
    BUFF,
    CYAN,
    MAGENTA,
    ORANGE,
    DARK_GREEN,
    BRIGHT_GREEN,
    DARK_ORANGE,
    BRIGHT_ORANGE,
    FIRST_BLEND,
};

constexpr int BLENDS = 14, ARTIFACT_VARIANTS = 4;
constexpr int PALETTE_SIZE = FIRST_BLEND + ARTIFACT_VARIANTS * BLENDS;

using ArtifactPenMap = std::array<u16, 128>;

/// Also sets the palette entries that `ops` asks for.
ArtifactPenMap prepare_artifacts(const M6847Ops& ops, int variant);
u16 artifact_pen(int color, int variant);

} // namespace m6847
