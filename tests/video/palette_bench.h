// A bench machine with a started palette, and comparisons of bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/message.h"
#include "support/bench_machine.h"
#include "video/drawgfx.h"
#include "video/palette.h"

// Sets up the global state that palette and drawing code reads, and takes it down again when the
// bench goes out of scope. The constructor builds the machine, sets the depth and color masks, and
// only then starts the palette, filling it if the start succeeded. Dice supplies repeatable random
// bitmaps and clips from a fixed seed, and same_pixels reports the first pixel at which two
// bitmaps differ.
struct PaletteBench {
    explicit PaletteBench(int depth, int colors, u32 flags = 0, const BenchMachine::Setup& patch = {})
        : bench([&](MachineDescription& machine) {
              machine.palette_size = colors;
              machine.video_flags = flags;
              // The patch runs last, so it can override the size and flags set above.
              if (patch) patch(machine);
          }) {
        Machine->screen_depth = depth;
        direct_rgb_components =
            depth == 32 ? RgbComponents{0xFF0000, 0xFF00, 0xFF} : RgbComponents{0x7C00, 0x3E0, 0x1F};
        // Cleared before the start, so a message found later came from this palette.
        pending_message = {};
        started = palette_start();
        if (started) palette_init();
    }
    ~PaletteBench() {
        palette_stop();
        priority_bitmap = {};
        alpha_active = false;
    }

    // Members are destroyed after the destructor's body, so the machine still exists while
    // palette_stop runs.
    BenchMachine bench;
    bool started = false;
};

struct Dice {
    std::mt19937 generator{1};

    u32 any() { return u32(generator()); }
    // Both ends are included: between(-30, 8) adds 0 to 38 to -30.
    int between(int low, int high) { return low + int(any() % (high - low + 1)); }
    bool coin() { return any() & 1; }

    /// Mostly overlaps a bitmap of a few dozen pixels, and often overhangs it by more than the guard border.
    Rect clip() { return {between(-30, 8), between(8, 70), between(-30, 6), between(6, 60)}; }

    Bitmap noise(int width, int height, int depth, u32 mask = ~0u) {
        Bitmap bitmap(width, height, depth);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) plot_pixel(bitmap, x, y, any() & mask);
        }
        return bitmap;
    }
};

/// Compares the guard borders too.
inline testing::AssertionResult same_pixels(const Bitmap& actual, const Bitmap& expected) {
    // The bounds come from the expected bitmap alone, so the actual one must have the same size
    // and depth.
    const Rect all = expected.storage_bounds();
    const auto row_bytes = [&](const Bitmap& bitmap, int y) {
        return with_pixel_type(bitmap,
                               [&]<typename Pixel>(Pixel) -> const void* { return bitmap.row<Pixel>(y) + all.min_x; });
    };
    for (int y = all.min_y; y <= all.max_y; ++y) {
        if (std::memcmp(row_bytes(actual, y), row_bytes(expected, y), expected.row_bytes()) == 0) continue;
        // This search has no end check: it relies on memcmp having found a difference in the row.
        int x = all.min_x;
        while (read_pixel(actual, x, y) == read_pixel(expected, x, y)) ++x;
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << read_pixel(actual, x, y)
                                           << ", not " << read_pixel(expected, x, y);
    }
    return testing::AssertionSuccess();
}
