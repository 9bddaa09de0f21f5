// Enlarging the screen through an effect, which turns each pixel into a block of fixed size.
#pragma once

#include "frontend/blit/blit.h"

#include <span>

namespace frontend {

/// The values of the `effect` option.
enum EffectKind : int {
    EFFECT_NONE,
    EFFECT_SCALE2X,
    EFFECT_SCAN2,
    EFFECT_RGBSTRIPE,
    EFFECT_RGBSCAN,
    EFFECT_SCAN3,
    EFFECT_LQ2X,
    EFFECT_HQ2X,
};

constexpr Size effect_block(EffectKind effect) {
    switch (effect) {
    case EFFECT_NONE: return {1, 1};
    case EFFECT_RGBSTRIPE: return {3, 2};
    case EFFECT_RGBSCAN: return {2, 3};
    case EFFECT_SCAN3: return {3, 3};
    default: return {2, 2};
    }
}

/// Like `blit`. The blocks of one line begin `heightscale` rows below those of the line before.
void blit_with_effect(EffectKind effect, const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                      const u32* lookup);

/// One line of hq2x for a video overlay, whose pixels hold U, Y and V in place of red, green and blue. The three lines
/// include a pixel more at both ends.
void hq2x_YUY2(u32* upper, u32* lower, const std::array<std::span<const u32>, 3>& lines);

} // namespace frontend
