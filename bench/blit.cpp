// The blitter, for each pixel of the emulated screen.
#include "frontend/blit/blit.h"

#include "benchmark.h"
#include "frontend/blit/host_palette.h"

#include <numeric>

using namespace frontend;

namespace {

constexpr Size SCREEN{256, 224};
constexpr int FRAMES = 10;

template <typename Pixel> Benchmark blitting(const char* name, double budget, int depth, BlitSettings settings = {}) {
    const auto run = [=]() mutable {
        std::vector<Pixel> pixels(SCREEN.width * SCREEN.height);
        std::iota(pixels.begin(), pixels.end(), 0);
        const SourceImage image{pixels.data(), SCREEN.width, SCREEN, sizeof(Pixel) * 8};
        const HostPalette palette = sysdep_palette_create(depth, true);

        settings.visual = settings.orientation.turn(Rect::sized(0, 0, SCREEN.width, SCREEN.height), SCREEN);
        const auto [width, height] = settings.picture_size();
        std::vector<u8> memory(width * height * depth / 8);
        const Surface surface{memory.data(), width * depth / 8, width, height, depth};

        start_counting();
        for (int frame = 0; frame < FRAMES; ++frame) blit(surface, image, settings, palette.lookup.data());
        stop_counting();
        return u64{FRAMES} * pixels.size();
    };
    return {std::string("blit/") + name, "pixel", budget, run};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        blitting<u16>("16-to-16", 4, 16),
        blitting<u16>("16-to-24", 4, 24),
        blitting<u16>("16-to-32", 4, 32),
        blitting<u32>("32-to-32", 4, 32),
        blitting<u16>("16-to-32-2x", 0, 32, {.widthscale = 2, .heightscale = 2}),
        blitting<u16>("16-to-32-3x", 0, 32, {.widthscale = 3, .heightscale = 3}),
        blitting<u16>("16-to-32-5x", 0, 32, {.widthscale = 5, .heightscale = 5}),
        blitting<u16>("16-to-32-turned", 0, 32, {.orientation = {.flip_x = true, .swap_xy = true}}),
    };
}
