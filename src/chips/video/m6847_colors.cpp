// The MC6847's palette, and the false colours that a television makes of its finest dots.
#include "chips/video/m6847_internal.h"

#include "base/bits.h"
#include "base/tables.h"
#include "video/palette.h"

#include <cmath>

namespace m6847 {
namespace {

constexpr std::array<Rgb, FIRST_BLEND> palette = {
    0x000000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FFFF,
    0xFF00FF, 0xFF8000, 0x004000, 0x00FF00, 0x401000, 0xFFC418,
};

/// How far each channel lies from the background towards the foreground.
struct Blend {
    double red, green, blue;
};

// clang-format off
/// The two of a pair trade places with the phase of the colour carrier.
constexpr Blend blends[BLENDS] = {
    {0.157, 0.000, 0.157}, {0.000, 0.157, 0.000},
    {1.000, 0.824, 1.000}, {0.824, 1.000, 0.824},
    {0.706, 0.236, 0.118}, {0.000, 0.197, 0.471},
    {1.000, 0.550, 0.393}, {0.275, 0.785, 1.000},
    {0.000, 0.500, 1.000}, {1.000, 0.500, 0.000},
    {1.000, 0.942, 0.785}, {0.393, 0.942, 1.000},
    {0.236, 0.000, 0.000}, {0.000, 0.000, 0.236},
};

/// The artifact colours of a pair of pixels, by the six pixels around and including it.
constexpr u8 window_colors[64][2] = {
    { 0,  0}, { 0,  0}, { 0,  6}, { 0,  2}, { 5,  7}, { 5,  7}, { 1,  3}, { 1, 11},
    { 8,  6}, { 8, 14}, { 8,  9}, { 8,  9}, { 4,  4}, { 4, 15}, {12, 12}, {12, 15},
    { 5, 13}, { 5, 13}, {13,  0}, {13,  2}, {10, 10}, {10, 10}, {10, 15}, {10, 11},
    { 3,  1}, { 3,  1}, {15,  9}, {15,  9}, {11, 11}, {11, 11}, {15, 15}, {15, 15},
    {14,  0}, {14,  0}, {14,  6}, {14,  2}, { 0,  7}, { 0,  7}, { 1,  3}, { 1, 11},
    { 9,  6}, { 9, 14}, { 9,  9}, { 9,  9}, {15,  4}, {15, 15}, {12, 12}, {12, 15},
    { 2, 13}, { 2, 13}, { 2,  0}, { 2,  2}, {10, 10}, {10, 10}, {10, 15}, {10, 11},
    {12,  1}, {12,  1}, {12,  9}, {12,  9}, {15, 11}, {15, 11}, {15, 15}, {15, 15},
};
// clang-format on

constexpr int ARTIFACT_BACKGROUND = 0, ARTIFACT_FOREGROUND = 15;

u8 mix(u8 from, u8 to, double factor) { return u8(std::lround(from * (1 - factor) + factor * to)); }

void set_blends(u32 first, Rgb from, Rgb to, int variant) {
    for (int i = 0; i < BLENDS; ++i) {
        const Blend& blend = blends[i ^ (variant & 1)];
        palette_set_color(first + i, mix(rgb_red(from), rgb_red(to), blend.red),
                          mix(rgb_green(from), rgb_green(to), blend.green),
                          mix(rgb_blue(from), rgb_blue(to), blend.blue));
    }
}

Color foreground_of(int variant) { return bit(variant, 1) ? BUFF : GREEN; }
u16 first_blend_of(int variant) { return u16(FIRST_BLEND + BLENDS * variant); }

} // namespace

u16 artifact_pen(int color, int variant) {
    if (color == ARTIFACT_BACKGROUND) return BLACK;
    if (color == ARTIFACT_FOREGROUND) return foreground_of(variant);
    return u16(first_blend_of(variant) + color - 1);
}

ArtifactPenMap prepare_artifacts(const M6847Ops& ops, int variant) {
    if (ops.artifact_palette) {
        Rgb background = 0, foreground = 0;
        const u32 first = ops.artifact_palette(variant, background, foreground);
        set_blends(first, background, foreground, variant);
    }
    return tabulate<u16, 128>([&](int i) { return ops.artifact_pen(window_colors[i / 2][i % 2], variant); });
}

} // namespace m6847

void palette_init_m6847(std::span<u16>, std::span<const u8>) {
    using namespace m6847;
    palette_set_colors(0, palette);
    for (int variant = 0; variant < ARTIFACT_VARIANTS; ++variant)
        set_blends(first_blend_of(variant), palette[BLACK], palette[foreground_of(variant)], variant);
}
