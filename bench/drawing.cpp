// Element drawing, copies and scanlines, on a 16-bit screen unless the name says otherwise.
#include "benchmark.h"

#include "video/drawgfx.h"

#include <numeric>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int FRAMES = 5;

// Steps are in bits: 8 pixels of 4 bits make a 32-bit row, and 8 rows make the 256 bits, or 32
// bytes, of one element.
constexpr GfxDecodeLayout DECODED = {8, 8, 256, 4, {0, 1, 2, 3}, gfx_steps(4), gfx_steps(32), 256};
constexpr GfxDecodeLayout PACKED = {8, 8, 256, 4, {GFX_RAW}, {0}, {32}, 256};

// The bitmap is made before counting starts, so only the draw calls count. The result is the
// pixels covered, 5 x 320 x 200 = 320,000, which holds only if draw fills the whole screen once.
template <typename Draw> u64 count_frames(Draw draw, int depth = 16) {
    Bitmap screen(WIDTH, HEIGHT, depth);
    start_counting();
    for (int frame = 0; frame < FRAMES; ++frame) draw(screen);
    stop_counting();
    return u64(FRAMES) * WIDTH * HEIGHT;
}

/// Screens full of 8 x 8 tiles of noise, in which one pixel in 16 is transparent: hardly any work can be skipped.
u64 tiles(TransparencyMode mode, bool flip, int depth = 16, const GfxDecodeLayout& layout = DECODED) {
    std::vector<u8> patterns(256 * 32);
    u32 noise = 1;
    // The seed is fixed, so every run draws the same noise. The top byte is taken since the low
    // bits of such a generator repeat soon; the first step gives 1,015,568,748 and so the byte 60.
    for (u8& byte : patterns) byte = u8((noise = noise * 1664525 + 1013904223) >> 24);
    std::array<Pen, 256> pens{};
    // Filling from the back gives pens[0] = 255 and pens[255] = 0, so no pen equals its own index.
    // The 256 entries are 16 colour codes of 16 pens.
    std::iota(pens.rbegin(), pens.rend(), 0);
    const GfxSet set = decode_gfx_entry({.layout = &layout, .color_code_count = 16}, patterns, pens);
    return count_frames(
        [&](Bitmap& screen) {
            const Rect clip = screen.bounds();
            for (int y = 0; y < HEIGHT; y += 8) {
                // Tiles of 8 x 8 divide the screen evenly into 40 x 25, so none is cut by the
                // clip. The tile at x = 16, y = 8 has code 17 and colour 2.
                for (int x = 0; x < WIDTH; x += 8)
                    drawgfx(screen, &set, x + y / 8, x / 8, flip, flip, x, y, clip, mode, 0);
            }
        },
        depth);
}

u64 copies(TransparencyMode mode) {
    Bitmap source(WIDTH, HEIGHT, 16);
    // Filled outside the counted part. The source holds 1 everywhere while copybitmap gets 0 as
    // the transparent value, so transpen has to test every pixel and still copies them all.
    fillbitmap(source, 1);
    return count_frames([&](Bitmap& screen) { copybitmap(screen, source, false, false, 0, 0, NO_CLIP, mode, 0); });
}

// With a count of 0 the pens are empty. Otherwise it must be at least 2, since each pixel of the
// line is 1.
u64 scanlines(int pen_count) {
    const std::vector<u8> line(WIDTH, 1);
    const std::vector<Pen> pens(pen_count, 2);
    return count_frames([&](Bitmap& screen) {
        for (int y = 0; y < HEIGHT; ++y) draw_scanline8(screen, 0, y, line, pens);
    });
}

} // namespace

std::vector<Benchmark> benchmarks() {
    using enum TransparencyMode;
    return {
        {"drawing/element_opaque", "pixel", 5.69, [] { return tiles(opaque, false); }},
        {"drawing/element_transpen", "pixel", 6.77, [] { return tiles(transpen, false); }},
        {"drawing/element_transpen_flip", "pixel", 7.14, [] { return tiles(transpen, true); }},
        {"drawing/element_transpen_raw", "pixel", 4.43, [] { return tiles(transpen_raw, false); }},
        {"drawing/element_transpen_32", "pixel", 8, [] { return tiles(transpen, false, 32); }},
        {"drawing/element_transpen_8", "pixel", 8, [] { return tiles(transpen, false, 8); }},
        {"drawing/element_packed", "pixel", 6.62, [] { return tiles(opaque, false, 16, PACKED); }},
        {"drawing/element_packed_transpen", "pixel", 7.35, [] { return tiles(transpen, false, 16, PACKED); }},
        {"drawing/copy_opaque", "pixel", 0.45, [] { return copies(opaque); }},
        {"drawing/copy_transpen", "pixel", 3.34, [] { return copies(transpen); }},
        {"drawing/fill", "pixel", 0.294,
         [] { return count_frames([](Bitmap& screen) { fillbitmap(screen, 0x123); }); }},
        {"drawing/scanline", "pixel", 1.08, [] { return scanlines(0); }},
        {"drawing/scanline_pens", "pixel", 5.65, [] { return scanlines(16); }},
    };
}
