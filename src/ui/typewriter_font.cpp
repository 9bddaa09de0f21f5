// The typewriter font: ASCII from the user interface's characters, and a few symbols of its own.
#include "ui/typewriter_font.h"

#include "ui/glyphs.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Builds a one-bit-per-pixel font in a buffer that the caller owns. ASCII rows are copied from the
// user interface's glyph table, while symbol rows are packed from the dot pictures below as they
// are needed. Both go through one writer, which places each row by glyph number and drops what
// lies outside the buffer.
constexpr int SYMBOL_COUNT = 12;
constexpr int FIRST_SYMBOL_GLYPH = 96;

// In the order of TypewriterSymbol.
// clang-format off
constexpr std::string_view symbol_picture[GLYPH_HEIGHT] = {
    "...... ..#... ...... ...... ...... ..#... ...... ...... .###.. #####. ..#... ......",
    "...... ..#... ####.. #...#. ..#... .###.. ...#.. #...#. #...#. #..... .###.. #####.",
    "...... ..#... ....#. #...#. .#.#.. #.#.#. ....#. .#.#.. #...#. .#.... #.#.#. .#.#..",
    "..#... ..#... ....#. .#.#.. .#.#.. ..#... #####. ..#... #####. ..#... #.#.#. .#.#..",
    "...... ..#... ....#. .#.#.. #...#. ..#... ....#. .#.#.. #...#. .#.... #.#.#. .#.#..",
    "...... ..#... ####.. ..#... #...#. ..#... ...#.. #...#. #...#. #..... .###.. .#.#..",
    "...... ..#... ...... ...... ...... ..#... ...... ...... .###.. #####. ..#... .#.#..",
    "...... ..#... ...... ...... ...... ...... ...... ...... ...... ...... ...... ......",
};
// clang-format on

constexpr u8 symbol_row(int symbol, int row) {
    // One blank column separates the pictures, so symbol 2 starts at column 2 * 7 = 14.
    const std::string_view dots = symbol_picture[row].substr(symbol * (GLYPH_WIDTH + 1), GLYPH_WIDTH);
    u8 bits = 0;
    // The leftmost dot is the highest bit: ".#.#.." gives 0x40 | 0x10 = 0x50.
    for (int x = 0; x < GLYPH_WIDTH; ++x)
        if (dots[x] == '#') bits |= u8(0x80 >> x);
    return bits;
}

} // namespace

void build_typewriter_font(std::span<u8> glyphs, std::span<const TypewriterSymbol> symbols) {
    // Glyph 95 and the unused symbol places are never written below, so they rely on this
    // clearing.
    std::ranges::fill(glyphs, 0);
    const auto put = [&](int glyph, auto row_of) {
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            const std::size_t at = std::size_t(glyph) * TYPEWRITER_GLYPH_BYTES + std::size_t(row);
            // A short buffer gets only the glyphs and rows that fit.
            if (at < glyphs.size()) glyphs[at] = row_of(row);
        }
    };
    for (int glyph = 0; glyph <= '~' - ' '; ++glyph)
        put(glyph, [&](int row) { return ui_glyph_rows[std::size_t(glyph + ' ') * GLYPH_HEIGHT + std::size_t(row)]; });
    for (std::size_t n = 0; n < symbols.size() && FIRST_SYMBOL_GLYPH + int(n) < TYPEWRITER_GLYPHS; ++n) {
        // A value past the last picture draws as pi, which keeps symbol_row within its strings.
        const int symbol = std::min(int(symbols[n]), SYMBOL_COUNT - 1);
        put(FIRST_SYMBOL_GLYPH + int(n), [&](int row) { return symbol_row(symbol, row); });
    }
}
