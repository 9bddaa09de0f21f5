// The 8-bit Atari palette. Each hue runs from its darkest to its brightest colour in the steps of the grey row.
#include "chips/video/atari_palette.h"

namespace {

// Builds the 256 colours at compile time from a grey ramp and two end colours for each hue, and
// installs them on request. Between the ends of a hue, red, green and blue each move in proportion
// to the grey value of the step. The last two grey values are both 0xFF, so the last two colours
// of a row are the same.
constexpr std::array<u8, 16> grey = {0x00, 0x1C, 0x39, 0x59, 0x79, 0x92, 0xAB, 0xBC,
                                     0xCD, 0xD9, 0xE6, 0xEC, 0xF2, 0xF8, 0xFF, 0xFF};

/// The darkest and the brightest colour of hues 1 to 15.
constexpr struct {
    Rgb darkest, brightest;
} hues[15] = {
    {0x391701, 0xFFFF98}, {0x451904, 0xFFE4A1}, {0x4A1704, 0xFFC7CE}, {0x050568, 0xFFA4FF}, {0x280479, 0xFEABFF},
    {0x35088A, 0xDFAAFF}, {0x051E81, 0xC0CBFF}, {0x0C048B, 0xC0C2FF}, {0x1D295A, 0xC3E9FF}, {0x2F4302, 0xADFFB6},
    {0x0A4108, 0xB2FF9A}, {0x04410B, 0xDCFF81}, {0x02350F, 0xF2FF53}, {0x263001, 0xFBFF7D}, {0x401A02, 0xFFCB83},
};

constexpr u8 between(u8 dark, u8 bright, int step) {
    // The 127 rounds to the nearest, and takes the sign of the difference because division
    // truncates towards zero. Red of hue 1 at step 1 is 57 + (198 * 28 + 127) / 255 = 57 + 22 =
    // 79.
    return u8(dark + ((bright - dark) * grey[step] + (bright >= dark ? 127 : -127)) / 255);
}

} // namespace

constinit const std::array<Rgb, 256> atari_palette = [] {
    std::array<Rgb, 256> colors{};
    for (int step = 0; step < 16; ++step) colors[step] = make_rgb(grey[step], grey[step], grey[step]);
    for (int hue = 1; hue < 16; ++hue) {
        const auto [darkest, brightest] = hues[hue - 1];
        for (int step = 0; step < 16; ++step) {
            colors[hue * 16 + step] = make_rgb(between(rgb_red(darkest), rgb_red(brightest), step),
                                               between(rgb_green(darkest), rgb_green(brightest), step),
                                               between(rgb_blue(darkest), rgb_blue(brightest), step));
        }
    }
    return colors;
}();

void palette_init_atari(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, atari_palette);
    for (std::size_t index = 0; index < color_table.size(); ++index) color_table[index] = u16(index);
}
