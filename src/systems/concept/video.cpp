// The Concept's screen: 560 lines of 768 dots from 0x80000, the first in bit 15 of each word, of which the last 720
// of each line show, turned by half a turn: the first shown dot of the first line is the bottom right pixel.
#include "core/machine.h"
#include "core/regions.h"
#include "systems/concept/concept.h"
#include "video/palette.h"

#include <array>
#include <cstring>

namespace corvus {
namespace {

constexpr int WORDS_PER_LINE = 48, HIDDEN_WORDS = 3;

/// Eight pens for each byte, bit 0 first: turned round, a word's dots run from bit 0 at the left.
struct Pens {
    std::array<std::array<u16, 8>, 256> by_byte{};
};

Pens pens;

} // namespace

void palette_init_concept(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0xFF, 0xFF, 0xFF);
    palette_set_color(1, 0x00, 0x00, 0x00);
    for (std::size_t i = 0; i < 2 && i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_concept() {
    concept_power_on();
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            pens.by_byte[std::size_t(byte)][std::size_t(bit)] = u16(Machine->pens[byte >> bit & 1]);
    return true;
}

void video_update_concept(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> region = memory_region(REGION_CPU1);
    if (region.size() < FRAME_BUFFER + std::size_t(WORDS_PER_LINE) * 2 * SCREEN_HEIGHT) return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const u8* line = &region[FRAME_BUFFER + std::size_t(y) * WORDS_PER_LINE * 2];
        u16* out = bitmap.row(SCREEN_HEIGHT - 1 - y);
        // Turned round, the last word comes first, from its bit 0: word w covers columns 16 (47 - w) onwards.
        for (int w = WORDS_PER_LINE - 1; w >= HIDDEN_WORDS; --w) {
            const u16 word = u16(line[2 * w] | line[2 * w + 1] << 8); // the region holds words in the host's order
            std::memcpy(out, pens.by_byte[word & 0xFF].data(), 16);
            std::memcpy(out + 8, pens.by_byte[word >> 8].data(), 16);
            out += 16;
        }
    }
}

} // namespace corvus
