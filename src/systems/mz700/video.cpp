// The MZ-700's screen: 40 x 25 characters of 8 x 8 dots from video RAM, each with a colour byte whose bit 7 picks
// the second half of the character generator, bits 4-6 the ink and bits 0-2 the paper.
#include "core/machine.h"
#include "core/regions.h"
#include "systems/mz700/mz700.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/palette.h"

#include <array>

namespace mz700 {
namespace {

constexpr int COLUMNS = 40, ROWS = 25;

constexpr GfxDecodeLayout character_layout = {
    .width = 8,
    .height = 8,
    .element_count = 512,
    .planes = 1,
    .x_offsets = gfx_steps(-1, 7),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * 8,
};

constexpr GfxDecodeEntry decode_list[] = {{REGION_GFX1, 0, &character_layout, 0, 256}};

} // namespace

const std::span<const GfxDecodeEntry> mz700_gfxdecodeinfo = decode_list;

/// Colour i: blue in bit 0, red in bit 1, green in bit 2. Code k: paper k & 7, ink (k >> 4) & 7.
void palette_init_mz700(std::span<u16> color_table, std::span<const u8>) {
    for (int colour = 0; colour < 8; ++colour)
        palette_set_color(colour, colour & 2 ? 0xFF : 0, colour & 4 ? 0xFF : 0, colour & 1 ? 0xFF : 0);
    for (std::size_t code = 0; code < 256 && 2 * code + 1 < color_table.size(); ++code) {
        color_table[2 * code] = u16(code & 7);
        color_table[2 * code + 1] = u16(code >> 4 & 7);
    }
}

bool video_start_mz700() { return video_start_generic(); }

void video_update_mz700(Bitmap& bitmap, const Rect& clip) {
    const Rect visible = clip & Machine->visible_area;
    fillbitmap(bitmap, Machine->pens[0], visible);
    videoram_mark_all_dirty();
    for (int row = 0; row < ROWS; ++row) {
        std::array<u32, COLUMNS> codes, colours;
        for (int column = 0; column < COLUMNS; ++column) {
            const int cell = row * COLUMNS + column;
            videoram_take_dirty(Offset(cell));
            const u8 code = videoram[std::size_t(cell)], colour = colorram[std::size_t(cell)];
            codes[std::size_t(column)] = code + (colour & 0x80 ? 256u : 0u);
            colours[std::size_t(column)] = colour;
        }
        drawgfx_row(bitmap, Machine->gfx_sets[0], codes, colours, 0, row * 8, visible);
    }
}

} // namespace mz700
