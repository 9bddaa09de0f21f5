// The V9938 through its four ports.
#include "support/video_chip_machines.h"
#include "ui/draw.h"
#include "video/palette.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<u8>;

// Where 192 lines lie at the high resolution.
constexpr int LEFT = 14, TOP = 34;

// The colours that the palette starts with.
constexpr int C1 = 0, C2 = 0161, C3 = 0373, C4 = 0117, C5 = 0237, C6 = 0511, C7 = 0267, C10 = 0661, C15 = 0777;

TEST(V9938, DataPortCarriesInterleavesAndStopsAtTheFittedSize) {
    {
        V9938Machine vdp(GRAPHIC_4, 192_KiB);
        // The second byte crosses a 16 KiB boundary, which the address must carry over.
        vdp.write(0x3FFF, {1, 2});
        EXPECT_EQ(vdp.read(0x4000, 1), Bytes{2});
        // Bit 6 of register 45 turns the data port to the expansion memory. That has 64 KiB here,
        // so byte 4 is lost and reads as 0xFF, while the main memory at 0xFFFF stays 0.
        vdp.set(45, 0x40);
        vdp.write(0xFFFF, {3, 4});
        EXPECT_EQ(vdp.read(0xFFFF, 2), (Bytes{3, 0xFF}));
        vdp.set(45, 0);
        EXPECT_EQ(vdp.read(0xFFFF, 1), Bytes{0});

        vdp.set_mode(GRAPHIC_7);
        // GRAPHIC_7 interleaves two banks: an even address goes to the lower 64 KiB and an odd one
        // to the upper, at half the address. So 3 becomes 0x10001, where GRAPHIC_4 finds the byte.
        vdp.write(3, {5});
        vdp.set_mode(GRAPHIC_4);
        EXPECT_EQ(vdp.read(0x10001, 1), Bytes{5});
        vdp.set_mode(GRAPHIC_2); // the old modes stay within 16 KiB
        EXPECT_EQ(vdp.read(0x3FFF, 2), (Bytes{1, 0}));
    }
    // The inner block has ended the first machine before this one starts the chip again.
    V9938Machine vdp(GRAPHIC_4, 64_KiB);
    vdp.write(0xFFFF, {1, 2});
    EXPECT_EQ(vdp.read(0xFFFF, 2), (Bytes{1, 0xFF}));
}

TEST(V9938, InterruptsComeOnTheirScanlines) {
    struct Case {
        u8 r0, r1, r9, scroll;
        int status, first, period;
    };
    const Case cases[] = {{0x06, 0x60, 0x00, 0, 0, 235, 262},
                          {0x06, 0x60, 0x82, 0, 0, 53 + 7 + 212, 313},
                          {0x16, 0x40, 0x00, 10, 1, 43 + 90, 262}};
    for (const Case& test : cases) {
        V9938Machine vdp(GRAPHIC_4);
        vdp.set(0, test.r0);
        vdp.set(1, test.r1);
        vdp.set(9, test.r9);
        vdp.set(19, 100);
        vdp.set(23, test.scroll);
        Pens lines;
        for (int line = 0; line < 2 * test.period; ++line) {
            if (!v9938_interrupt()) continue;
            lines.push_back(line);
            // Reading the status takes the interrupt back. Without it the following lines would be
            // recorded too.
            vdp.status(test.status);
        }
        EXPECT_EQ(lines, (Pens{test.first, test.first + test.period}));
    }
}

TEST(V9938, EachModeDrawsAtBothResolutions) {
    struct Case {
        V9938Mode mode;
        int x;
        Pens high; ///< from the last pair of border pixels
    };
    const Case cases[] = {
        {TEXT_1, 16, {C6, C6, C15, C15, C6, C6, C15, C15, C6, C6, C6, C6, C15, C15, C6, C6}},
        {TEXT_2, 16, {C6, C6, C15, C6, C15, C6, C6, C15, C6, C6}},
        {MULTICOLOR, 0, {C6, C6, C10, C10, C10, C10, C10, C10, C10, C10, C5, C5}},
        {GRAPHIC_1, 0, {C6, C6, C2, C2, C3, C3, C2, C2, C3, C3, C3, C3}},
        {GRAPHIC_2, 0, {C6, C6, C4, C4, C7, C7, C4, C4, C7, C7, C7, C7}},
        {GRAPHIC_4, 0, {C6, C6, C6, C6, C1, C1, C2, C2, C3, C3}},
        {GRAPHIC_5, 0, {C1, C2, C1, C2, C1, C1, C1, C2, C1, C3}},
        {GRAPHIC_6, 0, {C6, C6, C6, C1, C2, C3}},
        {GRAPHIC_7, 0, {0574, 0574, 0002, 0002, 0017, 0017, 0574, 0574}},
    };
    for (const Case& test : cases) {
        V9938Machine vdp(test.mode);
        const bool bitmap = test.mode >= GRAPHIC_4 && test.mode <= GRAPHIC_7;
        // Bitmap modes read this register as the page, here page 0. The others take it as the
        // place of the name table, here address 0.
        vdp.set(2, bitmap ? 0x1F : 0x00);
        vdp.set(3, test.mode == GRAPHIC_2 ? 0xFF : 0x80);
        vdp.set(4, 0x08);
        // Text is colour 15 on 6, and the border is 6. GRAPHIC_5 splits the 6, binary 01 10, into
        // colour 1 for even dots and 2 for odd ones, which is why its border alternates.
        vdp.set(7, 0xF6);
        // The same address serves as name 1 for the character modes and as the dots 0 1 2 3 for
        // the bitmap modes.
        vdp.write(0, {0x01, u8(bitmap ? 0x23 : 0)});
        vdp.write(0x4008, {0xA5});
        // GRAPHIC_1 has one colour byte for eight characters, the 0x23. GRAPHIC_2 has one for each
        // pattern row, so character 1 takes the 0x47 eight bytes on.
        vdp.write(0x2000, {0x23, 0, 0, 0, 0, 0, 0, 0, 0x47});
        vdp.run_frame();
        const int count = int(test.high.size());
        EXPECT_EQ(pens_at(LEFT + test.x - 2, TOP + 1, count), test.high) << &test - cases;
        // The right border must match the one above the picture as a pair, which also holds for
        // the alternating border.
        EXPECT_EQ(pens_at(542, TOP, 2), pens_at(0, TOP - 1, 2)) << &test - cases;

        v9938_set_resolution(V9938_RESOLUTION_LOW);
        vdp.run_frame();
        Pens low;
        // A low resolution pixel shows the left one of a high resolution pair, so every second pen
        // is kept.
        for (int x = 0; x < count; x += 2) low.push_back(test.high[x]);
        EXPECT_EQ(pens_at((LEFT + test.x) / 2 - 1, TOP / 2, count / 2), low) << &test - cases;
    }
}

TEST(V9938, TheLastText1RowsTakeTheirFirstCharacterFromPastTheNameTable) {
    V9938Machine vdp(TEXT_1);
    vdp.set(9, 0x80); // 212 lines, of which 208 to 211 make character row 26, from name 1040
    vdp.set(2, 0x00);
    vdp.set(4, 0x01);
    vdp.set(7, 0xF6);
    // Name 1040 less 1024 is 16. Had the first character wrapped into the table it would be number
    // 2, whose pattern is blank; number 1 at 1040 is lit.
    vdp.write(16, {2});
    vdp.write(1040, {1});
    vdp.write(0x808, {0xFC});
    vdp.run_frame();
    // Twenty more lines than usual, ten of them above and each two pixels high, move the top from
    // 34 to 14.
    constexpr int top_of_212 = 14, left_of_text = LEFT + 16;
    EXPECT_EQ(pens_at(left_of_text, top_of_212 + 2 * 208, 2), (Pens{C15, C15}));
    EXPECT_EQ(pen_at(left_of_text + 12, top_of_212 + 2 * 208), C6); // the next from name 17, within the table
}

TEST(V9938, PaletteChangesShowFromTheNextLine) {
    V9938Machine vdp(GRAPHIC_4);
    vdp.set(7, 5);
    vdp.run_lines(26 + 100);
    vdp.set(16, 5);
    // Each colour has three bits: red 7 and blue 1 come in this byte, green 4 in the next. Scaled
    // to 255 they are 255, 36 and 146.
    v9938_palette_w(0, 0xF1);
    v9938_palette_w(0, 0xF4);
    vdp.run_lines(1);
    // A palette change picks another pen for the lines to come and leaves the colour of the old
    // pen alone, so the row above keeps its look.
    EXPECT_EQ(pen_at(50, 199), C5);
    EXPECT_EQ(palette_get_color(pen_at(50, 200)), make_rgb(255, 146, 36));
}

TEST(V9938, BlinkAlternatesPagesAndResolutionFollowsTheMode) {
    V9938Machine vdp(GRAPHIC_4);
    v9938_set_resolution(V9938_RESOLUTION_AUTO);
    vdp.set(2, 0x3F);
    // The two halves are the times of the two pages in units of ten frames, 2 and 1. One full
    // cycle is 30 frames, so the second page shows in 10 of them wherever the count starts.
    vdp.set(13, 0x21);
    vdp.write(0x8000, {0x20});
    vdp.run_frame();
    EXPECT_EQ(Machine->visible_area, Rect::sized(0, 0, 272, 228));
    int second_page_frames = 0;
    for (int frame = 0; frame < 30; ++frame) {
        vdp.run_frame();
        second_page_frames += pen_at(LEFT / 2, TOP / 2) == C2;
    }
    EXPECT_EQ(second_page_frames, 10);
    // The automatic resolution doubles for the 80-column text mode, and the visible area follows
    // when the next frame has run.
    vdp.set_mode(TEXT_2);
    vdp.run_frame();
    EXPECT_EQ(Machine->visible_area, Rect::sized(0, 0, 544, 456));
}

TEST(V9938, InterlacedFieldsShowAPageEach) {
    V9938Machine vdp(GRAPHIC_4);
    vdp.set(2, 0x3F);
    vdp.set(9, 0x0C);
    vdp.write(0, {0x20});
    vdp.write(0x8000, {0x30});
    vdp.run_frame();
    // The first field fills the even lines from page 0. The odd ones keep their 0 until the second
    // field, which must leave the even ones as they are.
    EXPECT_EQ((Pens{pen_at(LEFT, TOP), pen_at(LEFT, TOP + 1)}), (Pens{C2, 0}));
    vdp.run_frame();
    EXPECT_EQ((Pens{pen_at(LEFT, TOP), pen_at(LEFT, TOP + 1)}), (Pens{C2, C3}));
}

TEST(V9938, TheMissingBankOfTheInterleavedModesStretchesOddBytes) {
    for (const auto& [mode, expected] :
         {std::pair{GRAPHIC_6, Pens{C2, C3, C4, C5}}, {GRAPHIC_7, Pens{0017, 0017, 0002, 0002}}}) {
        V9938Machine vdp(mode);
        vdp.set(2, 0x5F);
        // The odd addresses 1, 3 and 9 hold 0x23, 0x01 and 0x45. Pixels 14 to 17 are bytes 7 and 8
        // of the row. Byte 7 still shows 0x23 in both modes; byte 8 shows 0x45 in GRAPHIC_6 and
        // 0x01 in GRAPHIC_7.
        vdp.write(1, {0x23, 0, 0x01, 0, 0, 0, 0, 0, 0x45});
        vdp.run_frame();
        EXPECT_EQ(pens_at(LEFT + 14, TOP, 4), expected);
    }
}

TEST(V9938, MouseMovementIsReadOnce) {
    V9938Machine vdp(GRAPHIC_4);
    // Moved before the mouse is switched on, so this distance must not appear in the counts.
    v9938_update_mouse_state(9, 9, 0);
    vdp.set(8, 0x80);
    v9938_update_mouse_state(3, -2, 2);
    // The braces fix the order of the reads. The second read of status 3 finds 0 because the first
    // one took the movement; -2 reads as 0xFE.
    EXPECT_EQ((Bytes{vdp.status(3), vdp.status(5), vdp.status(3), vdp.status(1)}), (Bytes{3, 0xFE, 0, 0x80}));
}

TEST(V9938, TheV9958FillsItsPaletteExactly) {
    const ScreenMachine machine(16, [](MachineDescription& description) {
        description.palette_size = V9958_PALETTE_SIZE;
        description.palette_init = palette_init_v9958;
    });
    int last = 0;
    // The 17 bits of i split into 5, 6 and 6, so the loop goes through every combination of the
    // three arguments. The highest pen must be the last of the palette, neither beyond it nor
    // short of it.
    for (int i = 0; i < 1 << 17; ++i) last = std::max<int>(last, v9958_yjk_color(i >> 12, i & 63, i >> 6 & 63));
    EXPECT_EQ(last, V9958_PALETTE_SIZE - 1);
    EXPECT_EQ(palette_get_color(v9958_yjk_color(31, 0, 0)), 0xFFFFFFu);
    // As a signed six-bit number 63 is -1. Green and blue fall below zero and are cut, which
    // leaves pure red.
    EXPECT_EQ(palette_get_color(v9958_yjk_color(0, 31, 63)), 0xFF0000u);
}

// ---- Sprites.

/// Sprites whose top row, two dots wide, lies on line 10, each given by its x and its colour byte.
Pens show_sprites(V9938Machine& vdp, const std::vector<std::pair<u8, u8>>& sprites, bool mode_2) {
    v9938_set_resolution(V9938_RESOLUTION_LOW);
    vdp.set(8, 0);
    // Both values put the sprite attributes at 0x7600. In mode 2 the colour table lies 512 bytes
    // below them, at 0x7400.
    vdp.set(5, mode_2 ? 0xEF : 0xEC);
    vdp.set(6, 0x0F);
    vdp.write(0x7800, {0xC0});
    u32 number = 0;
    for (const auto& [x, color] : sprites) {
        // The fifth byte is the y of the sprite to follow and holds the end mark, 216 in mode 2
        // and 208 in mode 1. The next round overwrites it, so the mark stays after the last
        // sprite. An empty list writes none.
        vdp.write(0x7600 + 4 * number, {9, x, 0, u8(mode_2 ? 0 : color), u8(mode_2 ? 216 : 208)});
        // Mode 2 has a colour for each of the 16 sprite rows; the pattern has dots in its top row
        // alone, so one byte is enough.
        vdp.write(0x7400 + 16 * number++, {color});
    }
    vdp.run_frame();
    return pens_at(LEFT / 2, TOP / 2 + 10, 8);
}

TEST(V9938, SpriteMode1ShowsFourAndReportsTheFifth) {
    V9938Machine vdp(GRAPHIC_1);
    // Bit 7 of 0x84 moves the third sprite 32 dots left, from 35 to 3. The fourth is out of sight
    // at 100 but counts, which makes the last one the fifth on the line.
    const std::vector<std::pair<u8, u8>> sprites = {{0, 2}, {1, 3}, {35, 0x84}, {100, 5}, {6, 6}};
    v9938_set_sprite_limit(true);
    EXPECT_EQ(show_sprites(vdp, sprites, false), (Pens{C2, C2, C3, C4, C4, 0, 0, 0}));
    EXPECT_EQ(vdp.status(0), 0x80 | 0x40 | 0x20 | 4);
    v9938_set_sprite_limit(false);
    EXPECT_EQ(show_sprites(vdp, sprites, false)[6], C6);
}

TEST(V9938, SpritesCollideInASkippedFrame) {
    V9938Machine vdp(GRAPHIC_1);
    begin_skipped_frame(vdp);
    // The picture stays blank in a skipped frame, while the status must still report the overlap
    // at dot 1.
    EXPECT_EQ(show_sprites(vdp, {{0, 2}, {1, 3}}, false), Pens(8, 0));
    EXPECT_EQ(vdp.status(0), 0x80 | 0x20 | 2);
}

TEST(V9938, SpritesEnterFromAboveAndFromTheLeft) {
    V9938Machine vdp(GRAPHIC_1);
    // Called for the registers it sets; the sprite itself comes later.
    show_sprites(vdp, {}, false);
    vdp.set(1, 0x42);
    // Offset 16 is the right half of the large pattern. At x 24 less 32 the left half is off the
    // screen and the right half begins at dot 0.
    vdp.write(0x7800 + 16, {0x81, 0x40, 0x20});
    const auto line_0 = [&](u8 y) {
        vdp.write(0x7600, {y, 24, 0, 0x82, 208});
        vdp.run_frame();
        return pens_at(LEFT / 2 - 1, TOP / 2, 4);
    };
    EXPECT_EQ(line_0(255), (Pens{0, C2, 0, 0}));
    EXPECT_EQ(line_0(253), (Pens{0, 0, 0, C2}));
    EXPECT_EQ(line_0(0), Pens(4, 0));
    EXPECT_EQ(pen_at(LEFT / 2, TOP / 2 + 1), C2);
}

TEST(V9938, SpriteMode2MixesColours) {
    V9938Machine vdp(GRAPHIC_6);
    // A mixer with nothing before it, a pair that mixes, one behind them that does not collide, and a mixer for that.
    EXPECT_EQ(show_sprites(vdp, {{6, 0x43}, {0, 2}, {1, 0x44}, {0, 0x25}, {0, 0x41}}, true),
              (Pens{C2, C6, C4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vdp.status(0), 0x80 | 5);

    vdp.set_mode(GRAPHIC_7);
    // GRAPHIC_7 gives sprites fixed colours, so colour 8 is 0742 and not an entry of the palette.
    // Of nine sprites on the line the ninth, number 8, is one too many for mode 2.
    EXPECT_EQ(show_sprites(vdp, std::vector(9, std::pair<u8, u8>{0, 8}), true)[0], 0742);
    EXPECT_EQ(vdp.status(0), 0x80 | 0x40 | 0x20 | 8);
}

// ---- Commands.

constexpr u8 POINT = 0x40, PSET = 0x50, SRCH = 0x60, LINE = 0x70, LMMV = 0x80, LMMM = 0x90, LMCM = 0xA0, LMMC = 0xB0;
constexpr u8 HMMV = 0xC0, HMMM = 0xD0, YMMM = 0xE0, HMMC = 0xF0;
// These go into the argument byte. The low nibble of the opcode is free for the logical operation,
// as in LMMV | 3.
constexpr u8 LEFTWARDS = 0x04, UPWARDS = 0x08;

// The fields are in the order of registers 32 to 46, with two registers to a word, low byte first.
struct Command {
    u16 sx = 0, sy = 0, dx = 0, dy = 0, nx = 0, ny = 0;
    u8 color = 0, argument = 0, opcode = 0;
};

void start(const Command& command) {
    // Register 17 points at register 32 and moves on with every write. Six words fill 32 to 43,
    // then come colour and argument. The opcode goes last into 46, as that write starts the
    // command with the values already there.
    V9938Machine::set(17, 32);
    for (const u16 pair : {command.sx, command.sy, command.dx, command.dy, command.nx, command.ny}) {
        v9938_register_w(0, u8(pair));
        v9938_register_w(0, u8(pair >> 8));
    }
    for (const u8 byte : {command.color, command.argument, command.opcode}) v9938_register_w(0, byte);
}

bool executing() { return V9938Machine::status(2) & 1; }

/// Returns the scanlines that it took.
int finish() {
    // A command advances with the scanlines, so each call gives it one line of time. The limit
    // ends the loop for a command that never finishes.
    int lines = 0;
    for (; executing() && lines < 100000; ++lines) v9938_interrupt();
    return lines;
}

TEST(V9938, CommandsDrawTheirRectangles) {
    struct Case {
        Command command;
        Bytes row_0, row_1; ///< the first bytes, which were 12 34 56 and 0F 00 00
    };
    // Dots are nibbles here, so LMMV uses only the B of 0xAB, whereas HMMV writes the whole byte.
    // The second case goes left and up from dot 2 with a width and height of 0, which means up to
    // the edge, and XORs with 1: 12 34 becomes 03 24. LMMM | 8 leaves out source dots of colour 0.
    const Case cases[] = {
        {{.dx = 1, .nx = 2, .ny = 2, .color = 0xAB, .opcode = LMMV}, {0x1B, 0xB4, 0x56}, {0x0B, 0xB0, 0}},
        {{.dx = 2, .dy = 1, .color = 1, .argument = LEFTWARDS | UPWARDS, .opcode = LMMV | 3},
         {0x03, 0x24, 0x56},
         {0x1E, 0x10, 0}},
        {{.dx = 2, .nx = 4, .ny = 1, .color = 0xAB, .opcode = HMMV}, {0x12, 0xAB, 0xAB}, {0x0F, 0, 0}},
        {{.sy = 1, .dx = 2, .nx = 3, .ny = 1, .opcode = LMMM | 8}, {0x12, 0x3F, 0x56}, {0x0F, 0, 0}},
        {{.sx = 2, .dy = 1, .nx = 4, .ny = 1, .opcode = HMMM}, {0x12, 0x34, 0x56}, {0x34, 0x56, 0}},
        {{.sx = 9, .dx = 2, .dy = 1, .nx = 2, .ny = 1, .opcode = YMMM}, {0x12, 0x34, 0x56}, {0x0F, 0x34, 0x56}},
        {{.dx = 2, .color = 5, .opcode = PSET | 4}, {0x12, 0xA4, 0x56}, {0x0F, 0, 0}},
        {{.dx = 5, .color = 3, .opcode = PSET | 1}, {0x12, 0x34, 0x52}, {0x0F, 0, 0}},
        {{.nx = 4, .ny = 1, .color = 8, .opcode = LINE | 2}, {0x9A, 0x34, 0x56}, {0x0F, 0x88, 0x80}},
        {{.dx = 4, .nx = 1, .color = 9, .argument = 1, .opcode = LINE}, {0x12, 0x34, 0x96}, {0x0F, 0, 0x90}},
    };
    // Both modes pack two dots into a byte and differ in the length of a row, so one table serves
    // for both.
    for (const auto mode : {GRAPHIC_4, GRAPHIC_6}) {
        for (const Case& test : cases) {
            V9938Machine vdp(mode);
            const u32 pitch = mode == GRAPHIC_4 ? 128 : 256;
            vdp.write(0, {0x12, 0x34, 0x56});
            vdp.write(pitch, {0x0F});
            start(test.command);
            finish();
            EXPECT_EQ(vdp.read(0, 3), test.row_0) << &test - cases;
            EXPECT_EQ(vdp.read(pitch, 3), test.row_1) << &test - cases;
        }
    }
}

TEST(V9938, TheDataPortReadsWhatACommandDrewAboveTheFittedSize) {
    V9938Machine vdp(GRAPHIC_4, 64_KiB);
    // Row 512 of 128 bytes starts at 0x10000, just past the fitted memory. The dot replaces the
    // high nibble of a byte that read as 0xFF, which gives 0x5F.
    start({.dx = 2, .dy = 512, .color = 5, .opcode = PSET});
    EXPECT_EQ(vdp.read(0x10001, 1), Bytes{0x5F});
    vdp.write(0x10001, {0});
    EXPECT_EQ(vdp.read(0x10001, 1), Bytes{0x5F});
}

TEST(V9938, CommandsReachTheExpansionMemoryIfItIsFitted) {
    for (const auto& [size, copied] : {std::pair<u32, u8>{192_KiB, 0x5A}, {128_KiB, 0xFF}}) {
        V9938Machine vdp(GRAPHIC_7, size);
        // Bit 5 of the argument sends the destination to the expansion memory, and bit 4 below
        // takes the source from it. Point (1, 1) is byte 256 + 1 = 257 there, while the same byte
        // of the main memory stays 0.
        start({.dx = 1, .dy = 1, .color = 0x5A, .argument = 0x20, .opcode = PSET});
        start({.sx = 1, .sy = 1, .nx = 1, .ny = 1, .argument = 0x10, .opcode = HMMM});
        finish();
        EXPECT_EQ(vdp.read(0, 1), Bytes{copied});
        EXPECT_EQ(vdp.read(257, 1), Bytes{0});
        vdp.set(45, 0x40);
        EXPECT_EQ(vdp.read(257, 1), Bytes{copied});
    }
}

TEST(V9938, AFillTakesItsTimeAndLeavesTheNextRowInItsRegisters) {
    V9938Machine vdp(GRAPHIC_7);
    vdp.set(8, 0);
    v9938_interrupt();
    start({.dy = 20, .nx = 100, .ny = 1, .color = 7, .opcode = LMMV});
    // The fill reaches 12 dots at first and then 11 more with each scanline. The pair read is the
    // last dot drawn and the one after it.
    for (const int drawn : {12, 23, 34, 45}) {
        EXPECT_EQ(vdp.read(20 * 256 + drawn - 1, 2), (Bytes{7, 0}));
        v9938_interrupt();
    }
    finish();
    vdp.set(44, 9);
    // Only colour and opcode are written, so PSET uses the destination the fill left behind:
    // column 0 of row 21.
    vdp.set(46, PSET);
    EXPECT_EQ(vdp.read(21 * 256, 2), (Bytes{9, 0}));
}

TEST(V9938, SearchesAndTransfersAnswerTheProcessor) {
    V9938Machine vdp(GRAPHIC_5);
    v9938_interrupt();
    start({.dx = 300, .nx = 2, .ny = 1, .color = 0xFE, .opcode = LMMC});
    // Bit 7 asks for the next dot and bit 0 says that the command is running. The first dot came
    // with the start, the low two bits of 0xFE, so one more ends it.
    EXPECT_EQ(vdp.status(2) & 0x81, 0x81);
    vdp.set(44, 3);
    EXPECT_FALSE(executing());
    start({.dx = 304, .nx = 4, .ny = 1, .color = 0x1B, .opcode = HMMC});
    // Four dots make a byte: 300 and 301 are the upper half of byte 75, 10 11, and 304 begins byte
    // 76.
    EXPECT_EQ(vdp.read(75, 2), (Bytes{0xB0, 0x1B}));

    start({.sx = 300, .nx = 3, .ny = 1, .opcode = LMCM});
    EXPECT_EQ((Bytes{vdp.status(7), vdp.status(7), vdp.status(7)}), (Bytes{2, 3, 0}));
    start({.sx = 305, .opcode = POINT});
    EXPECT_EQ(vdp.status(7), 1);

    const auto search = [&](const Command& command) {
        start(command);
        finish();
        return Bytes{u8(vdp.status(2) & 0x10), vdp.status(8), vdp.status(9)};
    };
    // The column comes back as a low byte and one high bit, with the other bits of status 9 set.
    // Argument 2 searches for a dot that is not the given colour, so it stops at 300 instead of
    // 301.
    EXPECT_EQ(search({.color = 3, .opcode = SRCH}), (Bytes{0x10, 301 - 256, 0xFF}));
    EXPECT_EQ(search({.argument = 2, .opcode = SRCH}), (Bytes{0x10, 300 - 256, 0xFF}));
    EXPECT_EQ(search({.sx = 10, .color = 3, .argument = LEFTWARDS, .opcode = SRCH}), (Bytes{0, 0xFF, 0xFF}));
}

// ---- A picture that stands still, which is not drawn again.

TEST(V9938, AStillPictureShowsWhateverChangesItOrDrawsOverIt) {
    struct Case {
        const char* change;
        // A plain function pointer, so the changes work through the static functions of the
        // machine and not through a captured one.
        void (*apply)();
        Pens shown; ///< from the first dot of the top line, which was colour 0 and then 2
    };
    const Case cases[] = {
        {"memory", [] { V9938Machine::write(0, {0x45}); }, {C4, C4, C5, C5}},
        {"register", [] { V9938Machine::set(7, 0x05); }, {C5, C5, C2, C2}},
        {"palette",
         [] {
             // The pointer selects colour 2. Red 7 with green and blue 0 gives the pen 0700, while
             // the memory is the same as before.
             V9938Machine::set(16, 2);
             v9938_palette_w(0, 0x70);
             v9938_palette_w(0, 0x00);
         },
         {C6, C6, 0700, 0700}},
        {"command", [] { start({.dx = 0, .color = 3, .opcode = PSET}); }, {C3, C3, C2, C2}},
        {"user interface",
         [] {
             // The screen is painted over behind the chip's back. Marking the area dirty is what
             // tells it that the picture it drew is gone.
             fillbitmap(*Machine->screen_bitmap, C15);
             ui_mark_area_dirty(Machine->visible_area);
         },
         {C6, C6, C2, C2}},
    };
    for (const Case& test : cases) {
        V9938Machine vdp(GRAPHIC_4);
        vdp.set(2, 0x1F);
        vdp.set(7, 0x06);
        vdp.write(0, {0x02});
        vdp.run_frame();
        // The second frame has nothing new, so the picture counts as still when the change is
        // made.
        vdp.run_frame();
        test.apply();
        vdp.run_frame();
        EXPECT_EQ(pens_at(LEFT, TOP, 4), test.shown) << test.change;
    }
}

TEST(V9938, AStillPictureStillReportsItsSprites) {
    V9938Machine vdp(GRAPHIC_1);
    show_sprites(vdp, {{0, 2}, {1, 3}}, false);
    // Reading clears the flags, so the second check passes only if the unchanged frame finds the
    // collision again.
    EXPECT_EQ(vdp.status(0), 0x80 | 0x20 | 2);
    vdp.run_frame();
    EXPECT_EQ(vdp.status(0), 0x80 | 0x20 | 2);
}

} // namespace
