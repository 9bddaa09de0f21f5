// The PlayStation's GPU, given its packets directly: each kind of primitive by the pixel, and a busy frame.
#include "benchmark.h"

#include "core/state.h"
#include "systems/psx/gpu.h"
#include "video/bitmap.h"

namespace {

using namespace psx;

constexpr int REPEATS = 8;

// Packs a corner or a size into one packet word, y in the high half and x in the low:
// position(640, 0) is 0x280. The cast to u16 keeps a negative x from spilling into y.
constexpr u32 position(int x, int y) { return u32(y) << 16 | u16(x); }

// Runs before each measurement, uncounted, so that no benchmark sees what another left. It uploads
// 256 x 256 pixels of 16 bits at (640, 0), two to a word, hence the 32,768 words; the noise starts
// from 1 each time and so is the same in each run.
void start_gpu() {
    state_save_reset();
    video_start_psx_type2_1024x512();
    psx_gpu_reset();
    std::vector<u32> texture = {0xA0000000, position(640, 0), position(256, 256)};
    u32 noise = 1;
    for (int i = 0; i < 256 * 256 / 2; ++i) texture.push_back(noise = noise * 1664525 + 1013904223);
    psx_gpu_write(texture);
    // No texture window, and a drawing area from (0, 0) to (1023, 511), so nothing drawn here is
    // clipped.
    psx_gpu_write(std::vector<u32>{0xE2000000, 0xE3000000, 0xE4000000 | 511 << 10 | 1023});
}

/// A packet drawn so many times, counting the pixels that each drawing covers.
u64 pixels(std::vector<u32> packet, u64 covered) {
    start_gpu();
    start_counting();
    for (int i = 0; i < REPEATS; ++i) psx_gpu_write(packet);
    stop_counting();
    return covered * REPEATS;
}

// A page counts in steps of 64 pixels, so 10 is x = 640, where start_gpu() puts the noise; bits 7
// and 8 choose the depth. The palette lies at x = 0 on row 480.
constexpr u32 PAGE_4BIT = 10, PAGE_15BIT = 10 | 2 << 7, CLUT = 480 << 6;

/// A square of 256 pixels a side, with its texture drawn one to one.
std::vector<u32> square(u32 command, u32 page = PAGE_4BIT) {
    // The mask drops the two lowest bits of the command byte, semi-transparency among them, so
    // 0x2A builds the same packet as 0x28. The first vertex's colour shares the command's word.
    if ((command >> 24 & 0x3C) == 0x38)
        return {command, position(0, 0),   0x00FF00, position(256, 0),
                0xFF,    position(0, 256), 0xFFFFFF, position(256, 256)};
    // The palette rides above the first texture coordinate and the page above the second.
    // Coordinates hold v above u, so 0xFF00 is u = 0, v = 255.
    if ((command >> 24 & 0x3C) == 0x2C)
        return {command, position(0, 0),     CLUT << 16, position(256, 0), page << 16 | 0xFF, position(0, 256),
                0xFF00,  position(256, 256), 0xFFFF};
    if ((command >> 24 & 0x3C) == 0x3C)
        return {command, position(0, 0),   CLUT << 16, 0x00FF00, position(256, 0),   page << 16 | 0xFF,
                0xFF,    position(0, 256), 0xFF00,     0xFFFFFF, position(256, 256), 0xFFFF};
    return {command, position(0, 0), position(256, 0), position(0, 256), position(256, 256)};
}

/// A frame of a busy game at 320 x 240, drawn over twice: a cleared screen, a textured background, 40 shaded and
/// textured triangles, 20 shaded ones, 60 sprites, lines and semi-transparent boxes, then the display.
u64 frame() {
    start_gpu();
    std::vector<u32> packets = {0x02000000, position(0, 0), position(320, 240)};
    const auto add = [&](std::initializer_list<u32> words) { packets.insert(packets.end(), words); };
    // Eight rows of eight tiles, each squeezing 64 x 64 texels into 40 x 30 pixels.
    for (int y = 0; y < 240; y += 30)
        for (int x = 0; x < 320; x += 40)
            add({0x2C808080, position(x, y), CLUT << 16, position(x + 40, y), PAGE_4BIT << 16 | 0x3F,
                 position(x, y + 30), 0x3F00, position(x + 40, y + 30), 0x3F3F});
    for (int i = 0; i < 40; ++i)
        add({0x34FF8040, position(7 * i, 20 + i), CLUT << 16, 0x40FF80, position(7 * i + 45, 30 + i),
             PAGE_15BIT << 16 | 0x30, 0x8040FF, position(7 * i + 10, 70 + i), 0x3030});
    for (int i = 0; i < 20; ++i)
        add({0x30FF0000, position(15 * i, 150), 0x00FF00, position(15 * i + 30, 160), 0x0000FF,
             position(15 * i + 5, 185)});
    // The remainders keep each 16 x 16 sprite inside the screen, as 304 + 16 = 320 and 224 + 16 =
    // 240. A sprite carries no page of its own, so the page is set before it.
    for (int i = 0; i < 60; ++i)
        add({0xE1000000 | PAGE_4BIT, 0x7C808080, position(i * 37 % 304, i * 23 % 224), CLUT << 16 | (i * 16 & 0xF0)});
    for (int i = 0; i < 8; ++i) add({0x62204080, position(i * 35, i * 25), position(40, 30)});
    for (int i = 0; i < 40; ++i) add({0x40FFFFFF, position(0, i * 6), position(319, 239 - i * 6)});
    // The display is switched on and set to 320 pixels across before counting starts.
    psx_gpu_w(1, 0x03000000, 0);
    psx_gpu_w(1, 0x08000001, 0);
    Bitmap screen(640, 480, 16);
    start_counting();
    for (int i = 0; i < REPEATS; ++i) {
        psx_gpu_write(packets);
        video_update_psx(screen, screen.bounds());
    }
    stop_counting();
    return REPEATS;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    constexpr u64 SQUARE = 256 * 256;
    return {
        {"psx_gpu/flat", "pixel", 0.829, [] { return pixels(square(0x28204080), SQUARE); }},
        {"psx_gpu/flat_semi", "pixel", 18.2, [] { return pixels(square(0x2A204080), SQUARE); }},
        {"psx_gpu/gouraud", "pixel", 7.48, [] { return pixels(square(0x38000000), SQUARE); }},
        {"psx_gpu/textured_4bit", "pixel", 26.7, [] { return pixels(square(0x2C808080), SQUARE); }},
        {"psx_gpu/textured_15bit", "pixel", 20.4, [] { return pixels(square(0x2C808080, PAGE_15BIT), SQUARE); }},
        {"psx_gpu/gouraud_textured", "pixel", 35.3, [] { return pixels(square(0x3C808080), SQUARE); }},
        {"psx_gpu/sprite", "pixel", 21.2,
         [] {
             return pixels({0xE1000000 | PAGE_4BIT, 0x64808080, position(0, 0), CLUT << 16, position(256, 256)},
                           SQUARE);
         }},
        {"psx_gpu/rectangle", "pixel", 0.739,
         [] {
             return pixels({0x60204080, position(0, 0), position(256, 256)}, SQUARE);
         }},
        {"psx_gpu/frame", "frame", 6'200'000, frame},
    };
}
