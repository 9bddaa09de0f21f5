// Opening the screen, drawing it in bands and handing it to the host.
#include "core/regions.h"
#include "frontend/config.h"
#include "host/options.h"
#include "support/screen_machine.h"
#include "ui/draw.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

std::vector<std::pair<int, int>> bands;

void record_bands(MachineDescription& machine) {
    bands.clear();
    machine.set_screen(32, 256, {8, 23, 10, 239});
    machine.video_update = [](Bitmap&, const Rect& clip) { bands.emplace_back(clip.min_y, clip.max_y); };
}

TEST(Screen, DrawsEachBandOfTheVisibleAreaOnce) {
    ScreenMachine machine(16, record_bands);
    for (const int scanline : {5, 100, 100, 50, 200}) force_partial_update(scanline);
    draw_screen();
    EXPECT_THAT(bands, ElementsAre(std::pair(10, 100), std::pair(101, 200), std::pair(201, 239)));
    EXPECT_EQ(kalp_get_performance_info().partial_updates_this_frame, 3);

    reset_partial_updates();
    force_partial_update(INT_MAX);
    draw_screen();
    EXPECT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands.back(), std::pair(10, 239));
}

TEST(Screen, ShowsTheVisibleAreaAtEveryDepth) {
    for (const int depth : {15, 16, 32}) {
        ScreenMachine machine(depth, record_bands);
        palette_set_color(5, 0xFF00FF);
        plot_pixel(*Machine->screen_bitmap, 9, 12, Machine->pens[5]);
        const Picture picture = machine.show_frame();
        EXPECT_EQ(picture.width, 16);
        EXPECT_EQ(picture.height, 230);
        EXPECT_EQ(picture.at(1, 2) & 0xF8F8F8, 0xF800F8u) << depth;
        EXPECT_EQ(picture.at(0, 2), 0u);
    }
}

TEST(Screen, KeepsTheVisibleAreaInsideTheBitmap) {
    ScreenMachine machine;
    set_visible_area(-100, 15, 4, 9999);
    set_visible_area(40, 50, 0, 5);
    set_visible_area(5, 4, 0, 5);
    EXPECT_EQ(Machine->visible_area, (Rect{0, 15, 4, 15}));
    EXPECT_EQ(machine.show_frame().height, 12);
}

TEST(Screen, FitsAVectorScreenToTheOptions) {
    const ScreenMachine machine(15, [](MachineDescription& description) {
        description.video_flags |= VIDEO_TYPE_VECTOR;
        description.set_screen(300, 400, {0, 499, 0, 599});
        options.vector_width = 640;
        options.vector_height = 490;
    });
    EXPECT_EQ(Machine->display_area, Rect::sized(0, 0, 364, 488));
    EXPECT_EQ(Machine->visible_area, (Rect{0, 499, 0, 599}));
}

TEST(Screen, AFullRefreshWaitsForTheTopOfAFrame) {
    ScreenMachine machine;
    palette_set_color(1, 0xFFFFFF);
    fillbitmap(*Machine->screen_bitmap, 1);
    force_partial_update(3);
    schedule_full_refresh();
    EXPECT_EQ(machine.show_frame().at(0, 15), 0xFFFFFFu);
    EXPECT_EQ(machine.show_frame().at(0, 15), 0u);
}

TEST(Screen, AFrameIsUnchangedOnlyWhenAllItsBandsAre) {
    ScreenMachine machine(16, [](MachineDescription& description) {
        description.video_update = [](Bitmap&, const Rect& clip) {
            if (clip.min_y != 4) screen_unchanged();
        };
    });
    force_partial_update(3);
    EXPECT_EQ(skip_this_frame, FrameDrawing::UNCHANGED);
    force_partial_update(7);
    force_partial_update(15);
    EXPECT_EQ(skip_this_frame, FrameDrawing::CHANGED);
}

TEST(Screen, SkippedFramesCountForSpeedButAreNotDrawn) {
    ScreenMachine machine(16, record_bands);
    headless.setup.frame_cost = 1'000'000 / 30;
    frontend::config.pacing.frameskip = 6;
    set_led_status(2, true);
    for (int frame = 0; frame < 48; ++frame) machine.show_frame();
    EXPECT_NEAR(int(bands.size()), 24, 1);
    EXPECT_NEAR(kalp_get_performance_info().game_speed_percent, 50, 0.1);
    EXPECT_NEAR(kalp_get_performance_info().frames_per_second, 15, 0.1);
    EXPECT_EQ(headless.leds, 4);
}

constexpr u32 GREY = 0x808080;

/// A machine's own picture, which its update shows: grey but for a black pixel at (3, 4).
Bitmap picture;

void show_own_picture(MachineDescription& machine) {
    machine.video_update = [](Bitmap&, const Rect&) { screen_show_bitmap(picture); };
}

void paint_picture(int width = 32, int height = 16) {
    palette_set_color(1, GREY);
    picture = Bitmap(width, height, 16);
    fillbitmap(picture, Machine->pens[1]);
    plot_pixel(picture, 3, 4, Machine->pens[0]);
}

TEST(Screen, ShowsAMachinesOwnPictureInPlaceOfTheScreenBitmap) {
    ScreenMachine machine(16, show_own_picture);
    paint_picture();
    const Picture shown = machine.show_frame();
    EXPECT_EQ(shown.at(0, 0), GREY);
    EXPECT_EQ(shown.at(3, 4), 0u);
    EXPECT_EQ(Machine->screen_bitmap, &picture);
    EXPECT_EQ(read_pixel(screen_own_bitmap(), 0, 0), 0u) << "not copied";

    // Blackening the screen leaves the machine's picture alone.
    schedule_full_refresh();
    EXPECT_EQ(machine.show_frame().at(0, 0), GREY);
    EXPECT_EQ(read_pixel(picture, 0, 0), Machine->pens[1]);
}

TEST(Screen, ShowingCopiesWhereTheMachineGoesOnDrawingOrThePictureDoesNotFit) {
    {
        ScreenMachine machine(16, show_own_picture);
        paint_picture(40, 16);
        EXPECT_EQ(machine.show_frame().at(0, 0), GREY);
        EXPECT_EQ(Machine->screen_bitmap, &screen_own_bitmap());
    }
    // After a band before the end of the frame, later drawing shows in the next frame only.
    ScreenMachine machine(16, show_own_picture);
    paint_picture();
    force_partial_update(INT_MAX);
    fillbitmap(picture, Machine->pens[0]);
    EXPECT_EQ(machine.show_frame().at(0, 0), GREY);
    EXPECT_EQ(Machine->screen_bitmap, &screen_own_bitmap());
    EXPECT_EQ(machine.show_frame().at(0, 0), 0u);

    // The frame before a skipped one is kept, as the machine may change its picture meanwhile.
    fillbitmap(picture, Machine->pens[1]);
    headless.setup.frame_cost = 1'000'000 / 30;
    frontend::config.pacing.frameskip = 6;
    while (!osd_skip_this_frame()) machine.show_frame();
    EXPECT_EQ(Machine->screen_bitmap, &screen_own_bitmap());
    EXPECT_EQ(read_pixel(screen_own_bitmap(), 0, 0), Machine->pens[1]);
}

TEST(Screen, WhatIsDrawnOverAShownPictureStaysOutOfIt) {
    ScreenMachine machine(16, show_own_picture);
    paint_picture();
    set_ui_visarea(0, 0, 31, 15);
    draw_screen();
    ui_drawbox(artwork_get_ui_bitmap(), 0, 0, 8, 8);
    update_video_and_audio();
    reset_partial_updates();
    const Picture shown = headless_picture();
    EXPECT_EQ(shown.at(0, 0), 0xFFFFFFu) << "the frame of the box";
    EXPECT_EQ(shown.at(3, 3), 0u) << "inside the box";
    EXPECT_EQ(shown.at(20, 4), GREY) << "the picture beside it";
    EXPECT_EQ(read_pixel(picture, 3, 3), Machine->pens[1]);

    EXPECT_EQ(machine.show_frame().at(3, 3), GREY);
    EXPECT_EQ(Machine->screen_bitmap, &picture);
}

TEST(Screen, DecodesTheGraphicsListAndCleansUpAfterAFailure) {
    static constexpr GfxDecodeLayout LAYOUT = {8, 8, region_fraction(1, 2), 1, {0}, gfx_steps(1), gfx_steps(8), 64};
    static constexpr GfxDecodeEntry LIST[] = {{REGION_GFX1, 0, &LAYOUT, 6, 4}};
    const auto with_graphics = [](MachineDescription& description) {
        new_memory_region(REGION_GFX1, 0x10000);
        description.gfx_decode_list = LIST;
    };
    {
        const ScreenMachine machine(16, with_graphics);
        EXPECT_EQ(Machine->gfx_sets[0]->element_count, 4096u);
        EXPECT_EQ(Machine->gfx_sets[0]->colortable[1], 7u);
    }
    const ScreenMachine machine(16, [&](MachineDescription& description) {
        with_graphics(description);
        description.initial_visible_area = {};
    });
    EXPECT_FALSE(machine.opened);
    EXPECT_EQ(Machine->gfx_sets[0], nullptr);
}

} // namespace
