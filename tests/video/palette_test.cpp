// The palette, its shadow tables, the palette RAM handlers and the generic video routines.
#include <gmock/gmock.h>

#include "core/regions.h"
#include "core/state.h"
#include "host/options.h"
#include "support/damaged_state.h"
#include "video/generic.h"
#include "video/palette_bench.h"
#include "video/paletteram.h"

using testing::Each;
using testing::ElementsAre;

namespace {

// Follows colors from the calls that set them to what the host would be shown. Most palette tests
// set a color or an adjustment and then collect a display update, which also uses up the pending
// change flag, so the order of the checks matters. The palette RAM tests write encoded bytes or
// words through the bus handlers and read back the decoded color. The generic video tests cover
// dirty marks, sprite buffering and screen flipping.
constexpr u32 BOTH_COPIES = VIDEO_SHADOW_COLORS | VIDEO_HIGHLIGHT_COLORS;

DisplayUpdate next_frame() {
    DisplayUpdate update;
    palette_update_display(update);
    return update;
}

// Collects a whole update, so a change flag still pending is gone afterwards.
Rgb shown(u32 pen) { return next_frame().palette[pen]; }

TEST(Palette, CopiesAndInterfacePensFollowTheColors) {
    PaletteBench palette(16, 256, BOTH_COPIES);
    palette_set_color(5, 100, 200, 0);
    // The 256 colors are followed by 256 shadows from 256, 256 highlights from 512 and the
    // interface's two pens, 768 and 769.
    EXPECT_EQ(next_frame().palette.size(), 770u);
    EXPECT_THAT(ui_colortable, ElementsAre(768, 769, 769, 768));
    EXPECT_EQ(shown(769), 0xFFFFFFu);
    // The default shadow factor is held as 153/256, so 100 becomes 59 and 200 becomes 119.
    EXPECT_EQ(shown(palette_shadow_table[5]), make_rgb(59, 119, 0));
    EXPECT_EQ(palette_shadow_table[261], 261u);
    palette_set_shadow_mode(3);
    // Mode 3 points the same table at the highlight copies, so entry 5 now leads to pen 517
    // instead of 261.
    EXPECT_EQ(shown(palette_shadow_table[5]), make_rgb(166, 255, 0));

    // Green would be 400: a quarter of its excess goes to each channel.
    palette_set_highlight_method(1);
    palette_set_highlight_factor(2);
    EXPECT_EQ(shown(517), make_rgb(236, 255, 36));
    palette_set_highlight_method(2);
    palette_set_highlight_factor32(1.25);
    // Method 2 adds the same amount to each channel: 1.25 * 255 - 255 gives 63, so 100, 200, 0
    // become 163, 255 (limited) and 63.
    EXPECT_EQ(shown(517), make_rgb(163, 255, 63));

    // A color written straight to a shadow copy shows as given, whatever brightness was set for
    // that pen. A write to an interface pen is ignored.
    palette_set_brightness(261, 0.5);
    palette_set_color(261, 0x102030);
    palette_set_color(768, 0x102030);
    EXPECT_EQ(shown(261), 0x102030u);
    EXPECT_EQ(shown(768), 0u);
    // A new factor recomputes the copies from their base colors, so pen 261 loses the color
    // written to it. The negative factor gives black.
    palette_set_shadow_factor(-1);
    EXPECT_EQ(shown(261), 0u);
}

TEST(Palette, OnlyRealChangesReachTheHost) {
    PaletteBench palette(16, 40);
    const DisplayUpdate first = next_frame();
    EXPECT_EQ(first.changed_flags, DISPLAY_PALETTE_CHANGED);
    // There is one bit per pen: 40 colors and two interface pens fill one word and ten bits of the
    // next.
    EXPECT_THAT(first.palette_dirty, ElementsAre(0xFFFFFFFF, 0x3FF));
    // The dirty words are a view of the palette's own, and they stay set until the host clears
    // them. Without this, the check for pen 33 below would still find the first frame's bits.
    std::ranges::fill(first.palette_dirty, 0);

    palette_set_color(33, palette_get_color(33));
    EXPECT_EQ(next_frame().changed_flags, 0u);
    palette_set_colors(33, std::array<u8, 3>{64, 0, 255});
    EXPECT_EQ(next_frame().changed_flags, DISPLAY_PALETTE_CHANGED);
    // Pen 33 is bit 1 of word 1. The bit outlives the update before, while the change flag does
    // not.
    EXPECT_THAT(next_frame().palette_dirty, ElementsAre(0, 2));

    palette_set_global_gamma(2);
    // Gamma 2 takes the square root of the fraction: 64/255 is about 0.25, its root about 0.5,
    // hence 128.
    EXPECT_EQ(shown(33), make_rgb(128, 0, 255));
    palette_set_global_brightness_adjust(0.25);
    EXPECT_EQ(shown(33), make_rgb(32, 0, 64));
    // The global adjustments change neither the interface's white nor the color that
    // palette_get_color returns.
    EXPECT_EQ(shown(get_white_pen()), 0xFFFFFFu);
    EXPECT_EQ(palette_get_color(33), make_rgb(64, 0, 255));
}

TEST(Palette, TheLargestOnesLendTwoPensToTheInterface) {
    // Two more pens would pass 65536, the most that 16-bit pens can name, so the interface uses
    // pens of the palette itself.
    for (const int colors : {65535, 65536}) {
        PaletteBench palette(16, colors);
        EXPECT_EQ(palette_get_total_colors_with_ui(), 65536);
        EXPECT_EQ(next_frame().palette.size(), 65536u);
        EXPECT_EQ(get_black_pen(), 0u);
        EXPECT_EQ(shown(get_white_pen()), 0xFFFFFFu);
    }
    // With its shadows this palette would need 65538 pens, so the start fails.
    EXPECT_FALSE(PaletteBench(16, 32769, VIDEO_SHADOW_COLORS).started);
    EXPECT_FALSE(PaletteBench(15, 2, VIDEO_RGB_DIRECT, [](auto& machine) { machine.color_table_len = 1; }).started);
}

TEST(Palette, TheDriverFillsTheColorTable) {
    PaletteBench palette(16, 3, 0, [](MachineDescription& machine) {
        // Color 1 takes red from byte 1, where only the low four bits count, and green from byte
        // 4. Its blue would be byte 7, past the end of the region, and counts as 0.
        std::ranges::copy(std::array<u8, 7>{0, 0xF1, 0, 0, 0x0F, 0, 0}, new_memory_region(REGION_PROMS, 7).begin());
        machine.color_table_len = 5;
        machine.palette_init = [](std::span<u16> table, std::span<const u8> prom) {
            palette_init_RRRR_GGGG_BBBB(table, prom);
            table[0] = 2;
            table[1] = 3;
        };
    });
    EXPECT_EQ(shown(1), 0x0EFF00u);
    // Entries start as their index modulo the 3 colors: 0, 1, 2, 0, 1. The driver then sets the
    // first to 2, and its 3 in the second is out of range and replaced by 0.
    EXPECT_THAT(Machine->pen_colortable, ElementsAre(2, 0, 2, 0, 1));
    EXPECT_EQ(pending_message.text, "colortable[1] (=3) out of range (total_colors = 3)");
}

TEST(Palette, DirectPensHoldAdjustedColorsFromTheStart) {
    // The option is read while the palette starts, so it is set before the bench is built and put
    // back straight after, for the tests that follow.
    options.brightness = 0.5;
    PaletteBench palette(32, 8, 0, [](auto& machine) { machine.palette_init = palette_init_black_and_white; });
    options.brightness = 1;
    EXPECT_EQ(Machine->pens[1], 0x808080u);
    palette_set_global_brightness(1);
    EXPECT_EQ(Machine->pens[2], 0x00FF00u);
    // At depth 32 the pens hold the colors themselves, so the host is sent no palette.
    EXPECT_EQ(next_frame().changed_flags, 0u);
    EXPECT_TRUE(next_frame().palette.empty());
}

TEST(Palette, DirectShadowTablesHoldColors) {
    const auto color = [](u32 red, u32 green, u32 blue) { return red << 10 | green << 5 | blue; };
    PaletteBench palette(15, 8, BOTH_COPIES);
    palette_set_color(1, 255, 128, 64);
    EXPECT_EQ(Machine->pens[1], 0x7E08u);
    // In direct modes the table is indexed by the 15-bit color, not by a pen number. Each five-bit
    // channel is scaled and cut: 31 * 153 / 256 gives 18.
    EXPECT_EQ(palette_shadow_table[color(31, 0, 10)], color(18, 0, 5));
    palette_set_shadow_mode(1);
    EXPECT_EQ(palette_shadow_table[color(20, 10, 0)], color(31, 16, 0));
    palette_set_shadow_mode(2);
    EXPECT_EQ(palette_shadow_table[1234], 1234u);
    // A change of 8 is one step of a five-bit channel. With the last argument true, sums wrap: red
    // 31 + 1 becomes 0, and blue returns to 9 after a full turn of 32 steps. With false they stop
    // at the ends, 31 and 0.
    palette_set_shadow_dRGB32(2, 8, 0, -300, true);
    EXPECT_EQ(palette_shadow_table[color(31, 4, 9)], color(0, 4, 9));
    palette_set_shadow_dRGB32(2, 8, 0, -300, false);
    EXPECT_EQ(palette_shadow_table[color(31, 4, 9)], color(31, 4, 0));

    // Adding a constant: 1.06452 x 31 - 31 is just above 2.
    palette_set_highlight_method(2);
    palette_set_highlight_factor32(1.06452);
    palette_set_shadow_mode(1);
    EXPECT_EQ(palette_shadow_table[color(10, 30, 0)], color(12, 31, 2));
}

TEST(Palette, ALoadedStateBringsBackColorsWithLimitedBrightness) {
    PaletteBench palette(16, 1, VIDEO_HIGHLIGHT_COLORS);
    palette_set_color(0, 0x1020FF);
    palette_set_brightness(0, 0x1A5 / 256.0);
    // The check is taken off so that the altered state below can still be loaded.
    std::vector<u8> file = without_check(state_save_capture());
    // The brightness is stored as 256ths, low byte first, so 0x1A5 can be found as A5 01. Raising
    // the high byte makes it 0xFFA5, far above the range.
    const std::array<u8, 2> stored = {0xA5, 0x01};
    const auto brightness = std::search(file.begin(), file.end(), stored.begin(), stored.end());
    ASSERT_NE(brightness, file.end());
    brightness[1] = 0xFF;
    palette_set_color(0, 0);
    ASSERT_TRUE(state_save_restore(file));
    // Loading limits the brightness to 4: 0x10 becomes 0x40, 0x20 becomes 0x80, and blue stays at
    // its maximum.
    EXPECT_EQ(shown(0), 0x4080FFu);
}

class PaletteRam : public testing::Test {
protected:
    PaletteBench palette{16, 8, VIDEO_NEEDS_6BITS_PER_GUN};
    std::array<u8, 8> low{}, high{};
    std::array<u16, 8> words{};

    PaletteRam() {
        // The handlers work on views of the fixture's arrays, so each test starts with RAM full of
        // zeros.
        paletteram = low;
        paletteram_2 = high;
        paletteram16 = words;
    }
};

TEST_F(PaletteRam, LayoutsDecode) {
    // Channels of two or three bits use weighted bits. In the first case red 1 is 0x21, green 2 is
    // 0x47 and blue 3 is 0x47 + 0x97 = 0xDE.
    const std::tuple<WriteHandler8, u8, Rgb> byte_cases[] = {
        {paletteram_RRRGGGBB_w, 0b001'010'11, 0x2147DE},  {paletteram_BBBGGGRR_w, 0b100'111'01, 0x55FF97},
        {paletteram_BBGGGRRR_w, 0b01'100'011, 0x689747},  {paletteram_IIBBGGRR_w, 0b11'10'00'01, 0x7700BB},
        {paletteram_BBGGRRII_w, 0b11'01'00'11, 0x3377FF},
    };
    for (const auto& [write, data, color] : byte_cases) {
        write(2, data);
        EXPECT_EQ(palette_get_color(2), color);
    }
    // In the IIII layouts the intensity scales the other channels: at 1 a step counts 3, so 15, 2,
    // 1 become 45, 6, 3, and at 0 all is black. In RGBx the low bits extend each channel to five
    // bits.
    const std::tuple<WriteHandler16, u16, Rgb> word_cases[] = {
        {paletteram16_xxxxBBBBRRRRGGGG_word_w, 0xF123, 0x223311},
        {paletteram16_BBBBGGGGRRRRxxxx_word_w, 0x123F, 0x332211},
        {paletteram16_xGGGGGBBBBBRRRRR_word_w, 0b1'11111'00001'10000, 0x84FF08},
        {paletteram16_RRRRRGGGGGBBBBBx_word_w, 0b11111'00001'10000'1, 0xFF0884},
        {paletteram16_IIIIRRRRGGGGBBBB_word_w, 0x1F21, make_rgb(45, 6, 3)},
        {paletteram16_IIIIRRRRGGGGBBBB_word_w, 0x0FFF, 0},
        {paletteram16_RRRRGGGGBBBBIIII_word_w, 0xF21F, 0xFF2211},
        {paletteram16_RRRRGGGGBBBBRGBx_word_w, 0xFF03, make_rgb(247, 247, 8)},
    };
    for (const auto& [write, data, color] : word_cases) {
        write(2, data, 0);
        EXPECT_EQ(palette_get_color(2), color) << data;
    }
    EXPECT_EQ(pending_message.text, "");
}

TEST_F(PaletteRam, EntriesAreGatheredFromTheBus) {
    // Offsets 6 and 7 are the low and high byte of entry 3, together 0x0321. The swapped handler
    // reads the same bytes as 0x2103, and the split one takes entry 6 from both arrays, as 0x0921.
    paletteram_xxxxBBBBGGGGRRRR_w(6, 0x21);
    paletteram_xxxxBBBBGGGGRRRR_w(7, 0x03);
    EXPECT_EQ(palette_get_color(3), 0x112233u);
    paletteram_xxxxBBBBGGGGRRRR_swap_w(6, 0x21);
    EXPECT_EQ(palette_get_color(3), 0x330011u);
    paletteram_xxxxBBBBGGGGRRRR_split2_w(6, 0x09);
    EXPECT_EQ(palette_get_color(6), 0x112299u);

    paletteram16_xrgb_word_w(4, 0xFF12, 0);
    paletteram16_xrgb_word_w(5, 0x3456, 0);
    EXPECT_EQ(palette_get_color(2), 0x123456u);
    // Set bits in the mask are kept: only the low byte changes, and the second word becomes
    // 0x3478.
    paletteram16_xbgr_word_w(5, 0xFF78, 0xFF00);
    EXPECT_EQ(palette_get_color(2), 0x783412u);

    // Offset 8 is past the end of the RAM: the write is dropped and the read gives 0.
    paletteram_xxxxBBBBGGGGRRRR_w(8, 0xFF);
    EXPECT_EQ(paletteram_r(8), 0);
    EXPECT_THAT(high, ElementsAre(0, 0, 0, 0, 0, 0, 9, 0));
}

class GenericVideo : public testing::Test {
protected:
    PaletteBench palette{16, 2, VIDEO_BUFFERS_SPRITERAM, [](auto& machine) {
                             machine.set_screen(256, 16, {0, 239, 2, 15});
                         }};
    // Runs before the palette member is destroyed, so the video is closed while its machine still
    // exists.
    ~GenericVideo() override { generic_video_close(); }
};

TEST_F(GenericVideo, ChangedCellsAreMarked) {
    std::array<u8, 3> characters{};
    std::array<u8, 40> colors{};
    colorram = colors;
    // There are no dirty marks before the start, and the write must cope with that. The start then
    // fails for want of video RAM.
    colorram_w(0, 1);
    EXPECT_FALSE(video_start_generic());
    videoram = characters;
    ASSERT_TRUE(video_start_generic());
    // All cells begin dirty, and cell 3, beyond the three that exist, also counts as dirty. Taking
    // a mark clears it, which the checks below depend on.
    for (Offset cell = 0; cell < 4; ++cell) EXPECT_TRUE(videoram_take_dirty(cell));

    // Writing the value already there leaves the cell unmarked.
    videoram_w(0, 0);
    videoram_w(1, 'A');
    colorram_w(2, 7);
    // The color RAM is longer than the marks: the byte is stored, and no cell is marked.
    colorram_w(39, 7);
    EXPECT_THAT(dirtybuffer, ElementsAre(0, 1, 1));
    EXPECT_EQ(videoram_r(1), 'A');
    EXPECT_EQ(colorram_r(39), 7);
    // A loaded state may change any cell, so all are marked again.
    ASSERT_TRUE(state_save_restore(state_save_capture()));
    EXPECT_THAT(dirtybuffer, Each(1));
}

TEST_F(GenericVideo, SpritesAreBufferedOnRequest) {
    std::array<u16, 2> sprites = {0x1234, 0x5678};
    spriteram16 = sprites;
    // Nothing is open to receive this copy, so the buffer still holds zeros after the opening.
    buffer_spriteram16_w(0, 0, 0);
    generic_video_open();
    EXPECT_THAT(buffered_spriteram16, ElementsAre(0, 0));
    buffer_spriteram16_w(0, 0, 0);
    // The buffer is a copy: clearing the live sprite does not reach it until the next request.
    spriteram16_w(0, 0, 0);
    buffer_spriteram_2(std::vector<u8>(10, 1));
    EXPECT_THAT(buffered_spriteram16, ElementsAre(0x1234, 0x5678));
}

TEST_F(GenericVideo, FlippingMirrorsTheVisibleArea) {
    Bitmap screen(256, 16, 16);
    Machine->screen_bitmap = &screen;
    flip_screen_set(true);
    // Columns 0 to 239 of 256 mirror to 16 to 255, and rows 2 to 15 of 16 to 0 to 13.
    EXPECT_EQ(Machine->visible_area, (Rect{16, 255, 0, 13}));
    EXPECT_TRUE(get_vh_global_attribute_changed());
    flip_screen_x_set(true);
    // Reading the flag clears it, and setting a flip that is already on does not raise it again.
    EXPECT_FALSE(get_vh_global_attribute_changed());
    flip_screen_x_set(false);
    EXPECT_EQ(Machine->visible_area, (Rect{0, 239, 0, 13}));

    ASSERT_TRUE(video_start_generic_bitmapped());
    fillbitmap(tmpbitmap, 1);
    video_update_generic_bitmapped(screen, {0, 0, 0, 0});
    // The copy covers the whole visible area, not just the one-pixel rectangle passed in, and
    // stops at column 239.
    EXPECT_EQ(read_pixel(screen, 239, 13), 1u);
    EXPECT_EQ(read_pixel(screen, 240, 13), 0u);
    // The bitmap is local to this test, so the machine must not keep pointing to it.
    Machine->screen_bitmap = nullptr;
}

} // namespace
