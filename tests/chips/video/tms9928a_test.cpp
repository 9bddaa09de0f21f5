// The TMS9928A through its two ports.
#include "core/state.h"
#include "support/video_chip_machines.h"
#include "video/palette.h"

#include <gtest/gtest.h>

namespace {

constexpr int LEFT = 15, TOP = 27;
constexpr u32 NAMES = 0x3800, COLORS = 0x2000, SPRITES = 0x3C00, SPRITE_PATTERNS = 0x1800;
using Bytes = std::vector<u8>;

// The callback cannot capture, so it records here. The tests share the list and clear it before
// the calls they check.
std::vector<bool> interrupts;

TEST(Tms9928a, PortsReadAheadAndWrapAtTheRamSize) {
    // 5000 is not a power of two, so the chip refuses to start.
    EXPECT_FALSE(TmsMachine({.vram_size = 5000}).started);
    TmsMachine vdp({.vram_size = 4_KiB});
    // The bytes land at 0x0FFF, 0 and 1, as the address wraps at 4 KiB.
    vdp.write(0x0FFF, {1, 2, 3});
    EXPECT_EQ(TMS9928A_vram_r(0), 3) << "a write fills the read-ahead";
    EXPECT_EQ(vdp.read(0x1000, 2), (Bytes{2, 3}));
    // This is the first half of a pair. If the status read did not drop it, the address bytes of
    // the next read would pair up wrongly.
    TMS9928A_register_w(0, 0x55);
    TMS9928A_register_r(0); // forgets the lone byte
    EXPECT_EQ(vdp.read(0x0FFF, 2), (Bytes{1, 2}));
}

TEST(Tms9928a, InterruptRisesOnceAndFallsOnTheStatusRead) {
    interrupts.clear();
    TmsMachine vdp({.interrupt_callback = [](bool state) { interrupts.push_back(state); }});
    EXPECT_FALSE(TMS9928A_interrupt());
    // The first interrupt call has already set the flag while the output was disabled. Setting the
    // enable bit raises the output at once, and the second call must not report it again.
    vdp.set(1, 0x60); // enabled with the flag already up
    EXPECT_TRUE(TMS9928A_interrupt());
    EXPECT_EQ(interrupts, std::vector{true});
    EXPECT_EQ(TMS9928A_register_r(0), 0x80);
    EXPECT_EQ(TMS9928A_register_r(0), 0x1F);
    EXPECT_EQ(interrupts, (std::vector{true, false}));
}

TEST(Tms9928a, EachModeDrawsItsCell) {
    struct Case {
        Tms9928aModel model;
        u8 r0, r1;
        int x, y;
        Pens pens;
        u32 vram_size = 16_KiB;
    };
    // Name 1 selects the pattern 0xA5, 10100101, and the colour byte 0x23 makes that 2 3 2 3 3 2 3
    // 2. Multicolour takes the nibbles as colours instead: 10 and 5 for four lines, then 6 and 7
    // from the next byte.
    const Case cases[] = {
        {TMS9928A, 0, 0x40, -1, 0, {4, 2, 3, 2, 3, 3, 2, 3, 2}},
        {TMS9928A, 0, 0x50, 7, 0, {4, 15, 4, 15, 4, 4, 15, 4, 4}},
        {TMS9928A, 0, 0x48, 0, 3, {10, 10, 10, 10, 5, 5, 5, 5}},
        {TMS9928A, 0, 0x48, 0, 4, {6, 6, 6, 6, 7, 7, 7, 7}},
        {TMS9928A, 0, 0x58, 7, 9, {4, 15, 15, 15, 15, 4, 4, 15}},
        {TMS9928A, 0, 0x00, 0, 0, {4, 4, 4}},
        {TMS9928A, 2, 0x40, 0, 64, {8, 8, 9, 9, 9, 9, 9, 9}}, // the second third's own pattern and colours
        {TMS9928A, 2, 0x50, 8, 64, {15, 15, 4, 4, 4, 4}},
        {TMS9928A, 2, 0x48, 0, 64, {12, 12, 12, 12, 0, 0, 0, 0}},
        {TMS9929A, 0, 0x40, 0, 24, {2, 3, 2, 3}},                       // below the taller border
        {TMS9928A, 0, 0x40, -1, 0, {4, 2, 3, 2, 3, 3, 2, 3, 2}, 4_KiB}, // the tables as the ports reached them
    };
    for (const Case& test : cases) {
        TmsMachine vdp({.model = test.model, .vram_size = test.vram_size});
        for (const u32 cell : {0, 8 * 32, 8 * 40}) vdp.write(NAMES + cell, {1});
        vdp.write(8, {0xA5, 0x67});
        vdp.write(COLORS, {0x23});
        vdp.write(0x808, {0xC0});
        vdp.write(COLORS + 0x808, {0x89});
        vdp.set(0, test.r0);
        vdp.set(1, test.r1);
        // In the modes with a table for each third these registers also hold address masks. With
        // the mask bits set, the second third reaches 0x808 instead of repeating the first.
        if (test.r0) vdp.set(3, 0xFF);
        if (test.r0) vdp.set(4, 0x03);
        redraw();
        EXPECT_EQ(pens_at(LEFT + test.x, TOP + test.y, int(test.pens.size())), test.pens) << &test - cases;
        EXPECT_EQ(palette_get_color(0), 0x5455EDu) << "colour 0 shows the backdrop";
    }
}

TEST(Tms9928a, FifthSpriteIsReportedAndHiddenByTheLimit) {
    TmsMachine vdp;
    vdp.write(SPRITE_PATTERNS, {0xC0});
    vdp.write(SPRITES, {9, 0, 0, 2, 9, 1, 0, 3, 9, 4, 0, 5, 9, 38, 0, 0x86, 9, 8, 0, 7, 0xD0});
    redraw();
    EXPECT_EQ(pens_at(LEFT, TOP + 10, 10), (Pens{2, 2, 3, 0, 5, 5, 6, 6, 0, 0}));
    EXPECT_EQ(TMS9928A_register_r(0), 0x80 | 0x40 | 0x20 | 4);

    TMS9928A_set_spriteslimit(false);
    redraw();
    EXPECT_EQ(pen_at(LEFT + 8, TOP + 10), 7);
    EXPECT_EQ(TMS9928A_register_r(0), 0x80 | 0x40 | 0x20 | 4);
}

TEST(Tms9928a, LargeMagnifiedSpritesAreCutAtTheEdgesAndTransparentOnesCollide) {
    TmsMachine vdp;
    vdp.set(1, 0x43);
    // Row 1 of the left half; the right half lies 16 bytes further. Magnified at x 225, the dots
    // cover 225 and 226, then 241 and 242, then 255, whose second pixel falls off the edge.
    vdp.write(SPRITE_PATTERNS + 4 * 8 + 1, {0x80});
    vdp.write(SPRITE_PATTERNS + 4 * 8 + 17, {0x81});
    // Two lines above the screen, so that the pattern's second row is on lines 0 and 1.
    vdp.write(SPRITES, {253, 225, 4, 0, 253, 225, 7, 9, 0xD0});
    redraw();
    EXPECT_EQ(pens_at(LEFT + 224, TOP + 1, 4), (Pens{0, 9, 9, 0}));
    EXPECT_EQ(pens_at(LEFT + 240, TOP, 4), (Pens{0, 9, 9, 0}));
    EXPECT_EQ(pens_at(LEFT + 254, TOP, 3), (Pens{0, 9, 4}));
    EXPECT_EQ(pen_at(LEFT + 225, TOP + 2), 0);
    // Both sprites use the same large pattern, since the low two bits of its number, 4 or 7, do
    // not count. The front one has colour 0: it hides nothing but still collides.
    EXPECT_EQ(TMS9928A_register_r(0), 0x80 | 0x20 | 2);
}

TEST(Tms9928a, SpritesCollideInASkippedFrame) {
    TmsMachine vdp;
    begin_skipped_frame(vdp);
    vdp.write(SPRITE_PATTERNS, {0xC0});
    vdp.write(SPRITES, {9, 0, 0, 2, 9, 1, 0, 3, 0xD0});
    // Nothing is drawn in a skipped frame, so the sprites have to be checked from here.
    TMS9928A_interrupt();
    EXPECT_EQ(TMS9928A_register_r(0), 0x80 | 0x20 | 2);
}

TEST(Tms9928a, ALoadedStateShowsItsPictureAndReportsItsInterrupt) {
    TmsMachine vdp({.interrupt_callback = [](bool state) { interrupts.push_back(state); }});
    vdp.set(1, 0x60);
    TMS9928A_interrupt();
    vdp.write(0, {0xF0});
    vdp.write(COLORS, {0x23});
    const Bytes saved = state_save_capture();
    // Picture and registers are spoilt after the capture, so what shows later can come only from
    // the saved state.
    vdp.write(0, {0});
    TMS9928A_reset();
    ASSERT_TRUE(state_save_restore(saved));
    // Cleared after the restore, so that the one entry left is the report of the post-load call.
    interrupts.clear();
    TMS9928A_post_load();
    EXPECT_EQ(interrupts, std::vector{true});
    redraw();
    EXPECT_EQ(pens_at(LEFT + 3, TOP, 2), (Pens{2, 3}));
}

} // namespace
