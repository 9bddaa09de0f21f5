// The SAM Coupé's screen, drawn a line at a time in one of four modes from the screen's page, each pixel through the
// 16 entries of the colour look-up table into a fixed palette of 128 colours.
#include "core/machine.h"
#include "systems/coupe/coupe.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace coupe {
namespace {

constexpr std::size_t ATTRIBUTES_AT = 6144;
constexpr int BYTES_PER_LINE = 32, WIDE_BYTES_PER_LINE = 128;

/// A palette index's bits: 0 blue, 1 red and 2 green at 72 each, 3 all three at 36, 4 blue, 5 red and 6 green at 144.
u8 component(int index, int low_bit, int high_bit) {
    return u8(144 * (index >> high_bit & 1) + 72 * (index >> low_bit & 1) + 36 * (index >> 3 & 1));
}

/// For each byte of the modes of two colours, a mask of its 16 bitmap pixels, all ones where the pixel is ink: bit 7
/// first, each bit twice, as many pixels to a word as fit.
template <typename Pixel>
constexpr auto INK_MASKS = [] {
    constexpr std::size_t PER_WORD = sizeof(u64) / sizeof(Pixel);
    std::array<std::array<u64, 16 / PER_WORD>, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        for (std::size_t k = 0; k < 16; ++k)
            if (byte << (k / 2) & 0x80)
                table[byte][k / PER_WORD] |= u64(Pixel(~Pixel(0))) << (8 * sizeof(Pixel) * (k % PER_WORD));
    return table;
}();

/// The pixel repeated across a word.
template <typename Pixel> u64 spread(Pixel pixel) {
    u64 word = 0;
    for (std::size_t k = 0; k < sizeof(u64) / sizeof(Pixel); ++k) word |= u64(pixel) << (8 * sizeof(Pixel) * k);
    return word;
}

/// Memory line `line`, shown on display line `y`. Bytes past the end of the RAM read 0.
template <typename Pixel> void draw_pixels(Pixel* row, int line, int y) {
    const CoupeState& state = coupe_state;
    std::array<Pixel, 16> pens{};
    for (std::size_t entry = 0; entry < pens.size(); ++entry) pens[entry] = Pixel(Machine->pens[state.CLUT[entry]]);
    const int mode = state.VMPR >> 5 & 3;
    const bool two_colours = mode < 2;
    const std::size_t length = two_colours ? BYTES_PER_LINE : WIDE_BYTES_PER_LINE;
    std::array<u8, WIDE_BYTES_PER_LINE> pixels{}, attributes{};
    const std::span<const u8> screen = state.sam_screen;
    const auto take = [&](std::array<u8, WIDE_BYTES_PER_LINE>& bytes, std::size_t at) {
        if (at < screen.size())
            std::copy_n(screen.begin() + std::ptrdiff_t(at), std::min(length, screen.size() - at), bytes.begin());
    };
    take(pixels, length * std::size_t(line));
    if (two_colours) // mode 1 has a row of attributes for each 8 x 8 cell, mode 2 one for each line
        take(attributes, ATTRIBUTES_AT + BYTES_PER_LINE * std::size_t(mode == 0 ? y / 8 : line));

    switch (mode) {
    case 0:
    case 1: {
        std::array<u64, 8> spread_pens{};
        for (std::size_t entry = 0; entry < spread_pens.size(); ++entry) spread_pens[entry] = spread(pens[entry]);
        auto* out = reinterpret_cast<u8*>(row);
        for (std::size_t i = 0; i < BYTES_PER_LINE; ++i) {
            const u64 ink = spread_pens[attributes[i] & 7], paper = spread_pens[attributes[i] >> 3 & 7];
            for (const u64 mask : INK_MASKS<Pixel>[pixels[i]]) {
                const u64 word = paper ^ ((ink ^ paper) & mask);
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
            }
        }
        break;
    }
    default: { // four colours and 512 pixels, or sixteen and 256: either way each nibble makes two bitmap pixels
        std::array<std::array<Pixel, 2>, 16> pairs;
        for (std::size_t n = 0; n < pairs.size(); ++n)
            pairs[n] = mode == 2 ? std::array{pens[n >> 2], pens[n & 3]} : std::array{pens[n], pens[n]};
        for (std::size_t k = 0; k < WIDE_BYTES_PER_LINE; ++k, row += 4) {
            std::memcpy(row, pairs[pixels[k] >> 4].data(), sizeof pairs[0]);
            std::memcpy(row + 2, pairs[pixels[k] & 15].data(), sizeof pairs[0]);
        }
    }
    }
}

} // namespace

void palette_init_coupe(std::span<u16> color_table, std::span<const u8>) {
    for (int index = 0; index < PALETTE_SIZE; ++index) {
        palette_set_color(u32(index), component(index, 1, 5), component(index, 2, 6), component(index, 0, 4));
        if (std::size_t(index) < color_table.size()) color_table[std::size_t(index)] = u16(index);
    }
}

/// In the first mode, memory line n is shown on the line whose bits 3-5 and 0-2 are those of n swapped, as the cells
/// of the 6 KB bitmap lie in memory; the attribute row is the cell row of that line.
void coupe_draw_line(int line) {
    const int y = (coupe_state.VMPR & 0x60) == 0 ? (line & 0xC0) | (line & 7) << 3 | (line >> 3 & 7) : line;
    if (y >= tmpbitmap.height()) return;
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        if (tmpbitmap.width() >= SCREEN_WIDTH) draw_pixels(tmpbitmap.row<Pixel>(y), line, y);
    });
}

} // namespace coupe
