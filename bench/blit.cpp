// The blitter, for each pixel of the emulated screen.
#include "benchmark.h"

#include "frontend/blit/host_palette.h"
#include "frontend/effects/effects.h"
#include "support/scratch.h"

using namespace frontend;

namespace {

constexpr Size SCREEN{256, 224};
constexpr int FRAMES = 10;

// One spare pixel on each side of a row, so 258 for a width of 256.
constexpr int PITCH = SCREEN.width + 2;

/// With a margin of one pixel. Half of its 8 by 8 tiles are sky; the others are runs of four colours, as drawn tiles
/// are.
template <typename Pixel> std::vector<Pixel> game_like_picture() {
    // The first is the sky; the other four are picked at random. Every value fits in 15 bits, and
    // a u32 picture takes the same numbers merely widened.
    constexpr u16 colors[] = {0x2A5F, 0x0000, 0x7E60, 0x5904, 0x7FFF};
    std::vector<Pixel> pixels(PITCH * (SCREEN.height + 2));
    const std::vector<u8> noise = random_bytes(pixels.size(), 1);
    // Starts at 1 because a pixel may copy the one before it; pixel 0 keeps its zero.
    for (std::size_t at = 1; at < pixels.size(); ++at) {
        // One noise byte decides for a whole tile: pixel 2600 is row 10, column 20, so tile row 1,
        // column 2, and reads noise[260].
        const bool sky = noise[at / PITCH / 8 * PITCH + at % PITCH / 8] & 0x80;
        // Bit 4 repeats the pixel to the left, which makes the runs; otherwise the low two bits
        // choose among colours 1 to 4.
        pixels[at] = sky ? colors[0] : noise[at] & 0x10 ? pixels[at - 1] : colors[1 + noise[at] % 4];
    }
    return pixels;
}

template <typename Pixel>
Benchmark blitting(const std::string& name, double budget, int depth, BlitSettings settings = {},
                   EffectKind effect = EFFECT_NONE) {
    // Everything is captured by value, since this runs after blitting() has returned; mutable lets
    // it fill in its own copy of the settings.
    const auto run = [=]() mutable {
        const std::vector<Pixel> pixels = game_like_picture<Pixel>();
        // Points past the margin's top row and left column, at index 259, so that reading one
        // pixel beyond any edge stays inside the vector.
        const SourceImage image{&pixels[PITCH + 1], PITCH, SCREEN, sizeof(Pixel) * 8};
        const HostPalette palette = sysdep_palette_create(depth, true);

        settings.visual = settings.orientation.turn(Rect::sized(0, 0, SCREEN.width, SCREEN.height), SCREEN);
        const auto [width, height] = settings.picture_size();
        // Rows are packed without padding: at 24 bits a 256 by 224 picture takes 768 bytes a row,
        // 172,032 in all.
        std::vector<u8> memory(width * height * depth / 8);
        const Surface surface{memory.data(), width * depth / 8, width, height, depth};

        start_counting();
        for (int frame = 0; frame < FRAMES; ++frame)
            blit_with_effect(effect, surface, image, settings, palette.lookup.data());
        stop_counting();
        // Counts source pixels, 573,440 a run, however many the scaling writes for each, so
        // budgets grow with the scale.
        return u64{FRAMES} * SCREEN.width * SCREEN.height;
    };
    return {"blit/" + name, "pixel", budget, run};
}

/// `name` ends in the depth.
Benchmark enlarging(const std::string& name, double budget, EffectKind effect, int depth = 32) {
    const Size block = effect_block(effect);
    return blitting<u16>(name, budget, depth, {.widthscale = block.width, .heightscale = block.height}, effect);
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        blitting<u16>("16-to-16", 3.85, 16),
        blitting<u16>("16-to-24", 3.87, 24),
        blitting<u16>("16-to-32", 3.83, 32),
        blitting<u32>("32-to-32", 0.89, 32),
        blitting<u16>("16-to-32-2x", 5.98, 32, {.widthscale = 2, .heightscale = 2}),
        blitting<u16>("16-to-32-3x", 8.79, 32, {.widthscale = 3, .heightscale = 3}),
        blitting<u16>("16-to-32-5x", 15.9, 32, {.widthscale = 5, .heightscale = 5}),
        blitting<u16>("16-to-32-turned", 7.65, 32, {.orientation = {.flip_x = true, .swap_xy = true}}),
        enlarging("scale2x-32", 35.9, EFFECT_SCALE2X),
        enlarging("scan2-32", 12.9, EFFECT_SCAN2),
        enlarging("rgbstripe-32", 37.7, EFFECT_RGBSTRIPE),
        enlarging("rgbscan-32", 18.3, EFFECT_RGBSCAN),
        enlarging("scan3-32", 55.4, EFFECT_SCAN3),
        enlarging("lq2x-32", 116, EFFECT_LQ2X),
        enlarging("hq2x-16", 135, EFFECT_HQ2X, 16),
        enlarging("hq2x-24", 149, EFFECT_HQ2X, 24),
        enlarging("hq2x-32", 139, EFFECT_HQ2X),
    };
}
