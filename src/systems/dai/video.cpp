// The DAI's picture. The program keeps a display list at the top of RAM, growing down from 0xBFFF; each entry gives
// a band of 1 to 16 lines its resolution, its kind (graphics or characters, in four or sixteen colours) and its data,
// and may first load one of four colour registers. The whole list is drawn every frame.
#include "core/bus.h"
#include "core/machine.h"
#include "core/regions.h"
#include "media/ram.h"
#include "systems/dai/dai.h"
#include "video/palette.h"

#include <array>
#include <cstring>

namespace dai {
namespace {

constexpr Offset LIST_TOP = 0xBFFF;
constexpr int GLYPH_BYTES = 16;

enum Kind { FOUR_COLOUR_GRAPHICS, FOUR_COLOUR_CHARACTERS, SIXTEEN_COLOUR_GRAPHICS, SIXTEEN_COLOUR_CHARACTERS };

constexpr u8 LOAD_REGISTER = 0x80, PAIR_PER_BLOCK = 0x40;

/// Blocks of 8 dots in a line, and the width of a dot, by resolution: each fills 1056 pixels.
constexpr std::array<int, 4> blocks_of = {11, 22, 44, 66};
constexpr std::array<int, 4> dot_width = {12, 6, 3, 2};

constexpr u8 dai_palette[PALETTE_SIZE][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x8B}, {0xB1, 0x00, 0x95}, {0xFF, 0x00, 0x00},
    {0x75, 0x2E, 0x50}, {0x00, 0xB2, 0x38}, {0x98, 0x62, 0x00}, {0xAE, 0x7A, 0x00},
    {0x89, 0x89, 0x89}, {0xA1, 0x6F, 0xFF}, {0xFF, 0xA5, 0x00}, {0xFF, 0x99, 0xFF},
    {0x9E, 0xF4, 0xFF}, {0xB3, 0xFF, 0xBB}, {0xFF, 0xFF, 0x28}, {0xFF, 0xFF, 0xFF},
};

/// Kept across frames and resets; only an entry that asks changes one.
struct ColourRegisters {
    std::array<u16, 4> colours{};
};

ColourRegisters registers;

/// The list is read as the processor would read it, wrapping at 16 bits; the RAM directly, where it lies.
u8 list_byte(Offset address) {
    address &= 0xFFFF;
    return address < dorv_ram.size() ? dorv_ram[address] : cpu_readmem16(address);
}

struct Pair {
    u8 x = 0, y = 0;
};

/// The colour of each of a block's eight dots on row `row` of its band, left to right, at `W` pixels a dot.
template <int W> void draw_line(u16* out, Kind kind, std::span<const Pair> pairs, int row, std::span<const u8> glyphs) {
    const auto glyph_row = [&](const Pair& pair) {
        const std::size_t at = std::size_t(pair.x) * GLYPH_BYTES + std::size_t(row);
        return at < glyphs.size() ? glyphs[at] : u8{0};
    };
    const auto put = [&](int colour) {
        const u16 pen = u16(Machine->pens[colour]);
        for (int i = 0; i < W; ++i) out[i] = pen;
        out += W;
    };
    const std::array<u16, 4>& four = registers.colours;
    for (const Pair& pair : pairs) {
        switch (kind) {
        case FOUR_COLOUR_GRAPHICS: // bit 7 at the left
            for (int k = 7; k >= 0; --k) put(four[(pair.x >> k & 1U) * 2 + (pair.y >> k & 1U)]);
            break;
        case FOUR_COLOUR_CHARACTERS: { // bit 0 at the left
            const u8 dots = glyph_row(pair);
            for (int k = 0; k < 8; ++k) put(four[(pair.y >> k & 1U) * 2 + (dots >> k & 1U)]);
            break;
        }
        case SIXTEEN_COLOUR_GRAPHICS:
            for (int k = 7; k >= 0; --k) put(pair.x >> k & 1 ? pair.y >> 4 : pair.y & 0x0F);
            break;
        case SIXTEEN_COLOUR_CHARACTERS: {
            const u8 dots = glyph_row(pair);
            for (int k = 0; k < 8; ++k) put(dots >> k & 1 ? pair.y >> 4 : pair.y & 0x0F);
            break;
        }
        }
    }
}

} // namespace

void palette_init_dai(std::span<u16> color_table, std::span<const u8>) {
    for (int colour = 0; colour < PALETTE_SIZE; ++colour) {
        const u8* rgb = dai_palette[colour];
        palette_set_color(colour, rgb[0], rgb[1], rgb[2]);
    }
    for (std::size_t entry = 0; entry < PALETTE_SIZE && entry < color_table.size(); ++entry)
        color_table[entry] = u16(entry);
}

/// Once a run, at power-on: what the colour registers and the keyboard latch hold lasts through resets.
bool video_start_dai() {
    registers = {};
    dai_power_on();
    return true;
}

/// The band that crosses the last visible line is drawn whole, below it.
void video_update_dai(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> glyphs = memory_region(REGION_GFX1);
    std::array<Pair, 66> pairs{};
    Offset address = LIST_TOP;
    for (int line = 0; line < VISIBLE_LINES;) {
        const u8 mode = list_byte(address--);
        const u8 colour = list_byte(address--);
        if (colour & LOAD_REGISTER) registers.colours[colour >> 4 & 3] = colour & 0x0F;
        const int lines = (mode & 0x0F) + 1, resolution = mode >> 4 & 3;
        const Kind kind = Kind(mode >> 6);
        const int blocks = blocks_of[std::size_t(resolution)], width = dot_width[std::size_t(resolution)];
        // A character band of four colours takes its Y byte three below its X byte.
        const Offset y_below = kind == FOUR_COLOUR_CHARACTERS ? 3 : 1;
        const auto fetch = [&] {
            const Pair pair = {list_byte(address), list_byte(address - y_below)};
            address -= 2;
            return pair;
        };
        const bool per_block = colour & PAIR_PER_BLOCK;
        if (per_block) {
            for (int b = 0; b < blocks; ++b) pairs[std::size_t(b)] = fetch();
        } else {
            pairs.fill(fetch());
        }
        const bool is_characters = kind == FOUR_COLOUR_CHARACTERS || kind == SIXTEEN_COLOUR_CHARACTERS;
        if (resolution <= 1 && (!per_block || is_characters)) address -= 2;

        // Every line of a graphics band is the same; a character band shows the glyphs' rows in turn.
        const std::span<const Pair> band{pairs.data(), std::size_t(blocks)};
        for (int row = 0; row < lines && line + row < bitmap.height(); ++row) {
            u16* out = bitmap.row(line + row);
            if (row > 0 && !is_characters) {
                std::memcpy(out, bitmap.row(line), SCREEN_WIDTH * sizeof(u16));
                continue;
            }
            switch (width) {
            case 12: draw_line<12>(out, kind, band, row, glyphs); break;
            case 6: draw_line<6>(out, kind, band, row, glyphs); break;
            case 3: draw_line<3>(out, kind, band, row, glyphs); break;
            default: draw_line<2>(out, kind, band, row, glyphs); break;
            }
        }
        line += lines;
    }
}

} // namespace dai
