// The scanline video mapper, and the MC6847 on top of it.
#include "core/timer.h"
#include "input/codes.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "support/video_chip_machines.h"
#include "video/palette.h"
#include "video/paletteram.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<u8>;

// ---- The mapper alone.

VideomapFrameInfo frame;
// The callbacks given to the mapper capture nothing, so they copy the layout from these two
// globals. A test fills both before it draws.
VideomapLineInfo line;

/// A screen of 48 x 16 pixels with border pen 99.
struct MapperMachine : BeamMachine {
    // The base class sets up the screen, the member then takes the bytes, and the body runs last.
    // So the mapper is handed the machine's own buffer, not the argument that was moved from.
    explicit MapperMachine(Bytes bytes, bool swapped = false)
        : BeamMachine([](MachineDescription& machine) {
              machine.set_screen(48, 16);
              machine.video_update = video_update_videomap;
          }),
          ram(std::move(bytes)) {
        videomap_init({{.swapped_words = swapped,
                        .frame_info = [](VideomapFrameInfo& info) { info = frame; },
                        .line_info = [](VideomapLineInfo& info) { info = line; },
                        .border_color = []() -> u16 { return 99; }},
                       ram});
    }

    Bytes ram;
};

// The first byte in memory is the low half of a 16-bit cell. Bytes 1B A5 make cell 0xA51B, whose
// pattern is 0x1B; clear dots take the first colour, the glyph's line, and set dots the second,
// 0xA5.
u8 show_cell(u32 cell, VideomapCellColors& colors, int glyph_line) {
    colors = {u16(glyph_line), u16(cell >> 8)};
    return u8(cell);
}

TEST(Videomap, DrawsEveryKindOfLine) {
    // The map comes before the palette RAM: 0x1B holds the two-bit dots 0 1 2 3, the map makes
    // them 3 2 1 0, and the palette RAM turns those into 43 42 41 40.
    static constexpr u16 pen_map[] = {3, 2, 1, 0};
    struct Case {
        VideomapLineInfo line;
        bool swapped;
        Pens pens;
    };
    // The cases share the bytes 1B A5 07 08. At one bit per unit they start 00011011 10100101, and
    // with swapped words A5 comes first. Four units over eight pixels double each nibble: 1 B A 5.
    // Start 2 with wrap 3 reads bytes 2, 0, 1. In the artifact case a six-bit window w makes the
    // pens 2w and 2w + 1, so 49 gives 98 and 99, and the edge byte supplies the 11 at both ends.
    const Case cases[] = {
        {{.display_width = 16, .units_per_line = 16}, false, {0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 99}},
        {{.display_width = 16, .units_per_line = 16}, true, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1}},
        {{.left_border = 1, .display_width = 4, .units_per_line = 4, .bits_per_unit = 2}, false, {99, 0, 1, 2, 3, 99}},
        {{.display_width = 8, .units_per_line = 4, .bits_per_unit = 4}, false, {1, 1, 11, 11, 10, 10, 5, 5, 99}},
        {{.display_width = 5, .units_per_line = 1, .bits_per_unit = 8}, false, {27, 27, 27, 27, 27, 99}},
        {{.start_offset = 2, .wrap_length = 3, .display_width = 3, .units_per_line = 3, .bits_per_unit = 8},
         false,
         {7, 27, 0xA5}},
        {{.display_width = 4,
          .units_per_line = 4,
          .bits_per_unit = 2,
          .pen_map = pen_map,
          .flags = VIDEOMAP_USE_PALETTERAM},
         false,
         {43, 42, 41, 40}},
        {{.display_width = 8, .units_per_line = 1, .bits_per_unit = 16, .character_callback = show_cell},
         false,
         {0, 0, 0, 0xA5, 0xA5, 0, 0xA5, 0xA5, 99}},
        // The windows of 11 00011011 11 are 49, 6, 27 and 47.
        {{.display_width = 8, .units_per_line = 8, .edge_byte = 0xFF, .flags = VIDEOMAP_ARTIFACT},
         false,
         {98, 99, 12, 13, 54, 55, 94, 95}},
        // More units than fit, and a width that no line can have.
        {{.display_width = 2, .units_per_line = 1000, .bits_per_unit = 8}, false, {27, 0xA5, 99}},
        {{.display_width = 8, .units_per_line = 8, .bits_per_unit = 3}, false, {99, 99}},
    };
    Bytes colors = {40, 41, 42, 43};
    frame = {.display_line_count = 1};
    for (const Case& test : cases) {
        // The layout is in place before the machine exists, so no callback can hand out that of
        // the previous case.
        line = test.line;
        MapperMachine machine({0x1B, 0xA5, 7, 8}, test.swapped);
        paletteram = colors;
        redraw();
        // The pointer difference is the index of the failing case in the table.
        EXPECT_EQ(pens_at(0, 0, int(test.pens.size())), test.pens) << &test - cases;
    }
}

TEST(Videomap, RowsContinueAcrossBandsAndWrapAtTheEndOfRam) {
    frame = {.video_ram_offset = 5 * 1000 + 2, .first_display_line = 1, .display_line_count = 4, .bytes_per_row = 2};
    line = {.display_width = 2, .scanlines_per_row = 2, .units_per_line = 2, .bits_per_unit = 8};
    MapperMachine machine({10, 11, 12, 13, 14});
    // Drawing in bands instead of in one go makes the mapper work out row and address again in the
    // middle of the picture.
    force_partial_update(1);
    force_partial_update(3);
    draw_screen();
    const Pens expected[] = {{99, 99}, {12, 13}, {12, 13}, {14, 10}, {14, 10}, {99, 99}};
    for (int y = 0; y < 6; ++y) EXPECT_EQ(pens_at(0, y, 2), expected[y]) << y;
}

TEST(Videomap, ANewFrameLayoutWaitsForTheNextFrame) {
    frame = {.display_line_count = 16};
    line = {.display_width = 1, .units_per_line = 1, .bits_per_unit = 8};
    MapperMachine machine({0, 1, 2, 3, 4, 5, 6, 7});
    // Byte n of the RAM holds n, so the pen tells which offset a line was drawn with. At offset 9
    // both the first and the last line must still show 8 % 8 = 0, the offset of the round before.
    for (int offset = 1; offset < 200; ++offset) {
        machine.run_to(3);
        frame.video_ram_offset = offset;
        videomap_invalidate_frameinfo();
        machine.finish_frame();
        ASSERT_EQ((Pens{pen_at(0, 0), pen_at(0, 15)}), Pens(2, (offset - 1) % 8)) << offset;
    }
}

// ---- The MC6847.

constexpr int LEFT = 32, TOP = 38;

/// The dots of the first cell that are in `pen`.
Bytes first_cell(int pen) {
    Bytes rows(12);
    // Bit 7 is the leftmost dot, so a row reads like a byte of a character generator: 0x08 is a
    // single dot in column 4.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) rows[y] |= (pen_at(LEFT + x, TOP + y) == pen) << (7 - x);
    return rows;
}

TEST(M6847, DrawsLettersAndSemigraphics) {
    const Bytes a = {0, 0, 0, 0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22, 0, 0};
    struct Case {
        M6847Type type;
        u8 code;
        bool css, gm0;
        int foreground, background;
        Bytes rows;
    };
    // Code 0x06 differs between the PAL and NTSC fonts in its middle bar, 0x3C against 0x38. The
    // low six bits of 0xC6 are 00 01 10, two blocks per band of four lines: none, right, left.
    // 0xC4 on the T1 has two bands of six lines from the bits 01 00.
    const Case cases[] = {
        {M6847_ORIGINAL_PAL, 0x01, false, true, 10, 9, a},
        {M6847_ORIGINAL_PAL, 0x41, true, false, 11, 12, a},
        {M6847_ORIGINAL_PAL, 0x06, false, false, 10, 9, {0, 0, 0, 0x3E, 0x20, 0x20, 0x3C, 0x20, 0x20, 0x20, 0, 0}},
        {M6847_ORIGINAL_NTSC, 0x06, false, false, 10, 9, {0, 0, 0, 0x3E, 0x20, 0x20, 0x38, 0x20, 0x20, 0x20, 0, 0}},
        {M6847T1_PAL, 0x01, false, false, 10, 9, {0, 0, 0x10, 0x28, 0x44, 0x44, 0x7C, 0x44, 0x44, 0, 0, 0}},
        {M6847T1_PAL, 0x00, false, true, 10, 9, {0, 0, 0x18, 0x24, 0x20, 0x70, 0x20, 0x24, 0x78, 0, 0, 0}},
        {M6847T1_NTSC, 0x00, false, true, 10, 9, {0, 0, 0x10, 0x28, 0x44, 0, 0, 0, 0, 0, 0, 0}},
        {M6847_ORIGINAL_PAL, 0xC6, true, false, 8, 0, {0, 0, 0, 0, 0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0}},
        {M6847T1_PAL, 0xC4, true, false, 5, 0, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        M6847Machine machine({.type = test.type});
        machine.ram[0] = test.code;
        m6847_css_w(0, test.css);
        m6847_gm0_w(0, test.gm0);
        redraw();
        EXPECT_EQ(first_cell(test.foreground), test.rows) << &test - cases;
        // No glyph here lights its top left dot, so the pixel after the border, which is pen 0,
        // has to be the background.
        EXPECT_EQ(pens_at(LEFT - 1, TOP, 2), (Pens{0, test.background})) << &test - cases;
    }
}

TEST(M6847, EachGraphicsModeEndsWithItsLastDot) {
    struct Case {
        int bytes, dot_width, dot_height;
    };
    // Mode 0 has 64 x 64 dots of two bits, which is 1024 bytes; mode 7 has 256 x 192 dots of one
    // bit, which is 6144. A wrong size or row length would move the lit dot away from the corner.
    const Case cases[] = {{1024, 4, 3}, {1024, 2, 3}, {2048, 2, 3}, {1536, 2, 2},
                          {3072, 2, 2}, {3072, 2, 1}, {6144, 2, 1}, {6144, 1, 1}};
    // The bits of the mode are the pins GM2, GM1 and GM0, so mode 5 raises GM2 and GM0. Bit 0 of
    // the last byte is the value 1 in the last dot, which is pen 5 in the odd modes and pen 6 in
    // the even ones.
    for (int mode = 0; mode < 8; ++mode) {
        M6847Machine machine;
        machine.ram[cases[mode].bytes - 1] = 1;
        m6847_css_w(0, 1);
        m6847_ag_w(0, 1);
        m6847_gm2_w(0, mode & 4);
        m6847_gm1_w(0, mode & 2);
        m6847_gm0_w(0, mode & 1);
        m6847_set_cannonical_row_height();
        machine.run_for(2.001 / 60); // the length of a row follows the pins with the next frame

        // The rectangle starts empty and grows by every lit pixel, so a stray one elsewhere would
        // make it too large.
        Rect dot;
        for (int y = TOP; y < TOP + 192; ++y)
            for (int x = LEFT; x < LEFT + 256; ++x)
                if (pen_at(x, y) == (mode % 2 ? 5 : 6)) dot = dot | Rect::sized(x, y, 1, 1);
        // The bounds are left, right, top, bottom, all inclusive. Mode 0 gives 284 to 287 and 227
        // to 229.
        EXPECT_EQ(dot, (Rect{288 - cases[mode].dot_width, 287, 230 - cases[mode].dot_height, 229})) << mode;
    }
}

TEST(M6847, TheBorderSplitsAtTheBeamAndTheDisplayAtTheNearestLine) {
    M6847Machine machine;
    machine.set_graphics_mode(6);
    const auto css_at = [&](int scanline, int x, bool level) {
        machine.run_to(scanline, x);
        m6847_css_w(0, level);
    };
    css_at(20, 50, true);
    css_at(20, 100, false);
    css_at(100, 150, true);
    css_at(120, 300, false);
    machine.finish_frame();

    EXPECT_EQ(pens_at(49, 20, 2), (Pens{1, 5}));
    EXPECT_EQ(pens_at(99, 20, 2), (Pens{5, 1}));
    EXPECT_EQ((Pens{pen_at(60, 19), pen_at(60, 21)}), (Pens{1, 1}));
    EXPECT_EQ((Pens{pen_at(LEFT, 99), pen_at(LEFT, 100), pen_at(LEFT, 120), pen_at(LEFT, 121)}), (Pens{1, 5, 5, 1}));
    EXPECT_EQ(pens_at(299, 120, 2), (Pens{5, 1}));

    machine.run_for(1.0 / 60);
    EXPECT_EQ(pen_at(299, 120), 1) << "the split belongs to one frame";
}

TEST(M6847, TextAboveTheBeamKeepsItsColourSet) {
    M6847Machine machine;
    machine.run_to(100, 10);
    m6847_css_w(0, 1);
    machine.finish_frame();
    EXPECT_EQ((Pens{pen_at(LEFT, 99), pen_at(LEFT, 100)}), (Pens{9, 11}));
}

TEST(M6847, SyncOutputsFollowTheBeam) {
    static int hs_falls;
    static Pens fs_lines;
    // The callbacks cannot capture, so their results are static and have to be emptied in case the
    // test runs more than once in a process.
    hs_falls = 0;
    fs_lines.clear();
    M6847Machine machine({.hs_callback = [](Offset, u8 level) { hs_falls += !level; },
                          .fs_callback = [](Offset, u8) { fs_lines.push_back(cpu_getscanline()); },
                          .callback_delay = time_in_usec(2)});
    // The chip is told of the end of a scanline by this call, so the pulse has the period of one
    // line.
    timer_pulse(cpu_getscanlineperiod(), 0, [](int) { m6847_vh_interrupt(); });
    machine.run_to(240, 160);
    EXPECT_EQ(hs_falls, 240);
    EXPECT_FALSE(m6847_fs_r());
    machine.run_to(10);
    // The callbacks arrive 2 microseconds late, when the beam is already on the following line.
    EXPECT_EQ(fs_lines, (Pens{231, 1})) << "as lines 230 and 0 end";
}

TEST(M6847, ArtifactColoursFollowTheirSwitch) {
    M6847Machine machine({.artifact_port = 0});
    // A line of mode 7 is 32 bytes, so the first two lines hold opposite patterns. Pixel 100 is
    // dot 68, an even one: set in 0xAA, clear in 0x55, which is white and black without artifacts.
    std::fill_n(machine.ram.begin(), 32, 0xAA);
    std::fill_n(machine.ram.begin() + 32, 32, 0x55);
    m6847_css_w(0, 1);
    machine.set_graphics_mode(7);
    constexpr Rgb BLUE = 0x0080FF, ORANGE = 0xFF8000;
    const std::vector<Rgb> expected[] = {{0xFFFFFF, 0}, {ORANGE, BLUE}, {BLUE, ORANGE}};
    for (u16 setting = 0; setting < 3; ++setting) {
        const PortDefinitionEntry ports[] = {port_start(), dip_switch(3, setting, "Artifacts")};
        code_init();
        // The table is local to the loop, so the ports are freed before the round ends and
        // allocated anew for the next setting.
        input_port_allocate(ports);
        update_input_ports();
        redraw();
        EXPECT_EQ((std::vector{palette_get_color(pen_at(100, TOP)), palette_get_color(pen_at(100, TOP + 1))}),
                  expected[setting]);
        input_port_free();
        code_close();
    }
}

TEST(M6847, AnImitatorDoublesTheWidthAndBlendsItsOwnColours) {
    static constexpr std::array<u16, 16> colors{};
    static constexpr M6847Ops ops = {.width_factor = 2,
                                     .artifact_pen = [](int color, int) { return u16(99 + color); },
                                     .artifact_palette = [](int, u32& background, u32& foreground) -> u32 {
                                         // These two colours replace black and white in the blend.
                                         // Green becomes (0x10 + 0xC0) / 2 = 0x68, red stays at
                                         // the background's 0 and blue at the foreground's 0xC0.
                                         background = 0x001000;
                                         foreground = 0xC0C0C0;
                                         return 100;
                                     }};
    const BeamMachine machine([](MachineDescription& description) {
        description.set_screen(640, 16);
        description.video_update = internal_video_update_m6847;
    });
    const PortDefinitionEntry ports[] = {port_start(), dip_switch(3, 2, "Artifacts")};
    code_init();
    input_port_allocate(ports);
    update_input_ports();
    const Bytes ram(32, 0xAA);
    ASSERT_TRUE(internal_video_start_m6847(
        {.artifact_port = 0, .ram = ram},
        {.frame_info = [](VideomapFrameInfo& info) { internal_m6847_frame_callback(info, 0, 0, 16); },
         .line_info = [](VideomapLineInfo& info) { internal_m6847_line_callback(info, colors, ops); }}));
    for (const auto pin_w : {m6847_ag_w, m6847_gm2_w, m6847_gm1_w, m6847_gm0_w}) pin_w(0, 1);
    redraw();
    // Doubled, 256 dots take 512 of the 640 pixels, from 64 to 575. Pixels 574 and 575 are the
    // last dot pair's, and 576 is border. Pen 108 is 99 plus the colour 9.
    EXPECT_EQ(pens_at(574, 8, 3), (Pens{108, 108, 0})) << "window 43 ends the 512 pixels";
    EXPECT_EQ(palette_get_color(pen_at(300, 8)), 0x0068C0u) << "no red, half the green and all the blue";
    input_port_free();
    code_close();
}

} // namespace
