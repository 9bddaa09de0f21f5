// The Enterprise with firmware of our own: paging through Dave, Nick's line parameter table, Dave's tone and
// interrupts, and the keyboard.
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

/// Nick's colour of a palette index: red from bits 0, 3 and 6, green from 1, 4 and 7, blue from 2 and 5.
u32 nick_colour(int i) {
    const auto bit = [i](int n) { return i >> n & 1; };
    const u32 red = (bit(0) * 4 + bit(3) * 2 + bit(6)) * 32, green = (bit(1) * 4 + bit(4) * 2 + bit(7)) * 32,
              blue = (bit(2) * 2 + bit(5)) * 64;
    return red << 16 | green << 8 | blue;
}

class Enterprise : public testing::Test {
protected:
    void SetUp() override {
        const Bytes exos = read_guest("enterprise_firmware");
        if (exos.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/ep128/exos.rom", exos);
        Bytes basic(16_KiB, 0xBA);
        write_file("bios/ep128/exbas.rom", basic);
        Bytes dos(32_KiB, 0xD0);
        dos[16_KiB] = 0xD1;
        write_file("bios/ep128/exdos.rom", dos);
    }

    ScratchFolder folder;
};

TEST_F(Enterprise, DrawsItsLineTablePlaysATimesDaveAndReadsTheKeyboard) {
    int ticks_at_20 = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20) ticks_at_20 = peek(0xC000) | peek(0xC001) << 8;
    };
    const RunResult result = run_program({.arguments = {"ep128", "-noautoframeskip", "-nothrottle"},
                                          .frames = 70,
                                          .presses = {{50, KEYCODE_A, 30}, {50, KEYCODE_SPACE, 30}},
                                          .peeks = {{0, 0xC000, 2}, {0, 0xC010, 11}},
                                          .on_frame = step,
                                          .capture_output = true});
    ASSERT_EQ(result.memory.size(), 2u);
    // An edge every 40 ms, over 50 frames of a 50 Hz machine.
    EXPECT_NEAR((result.memory[0][0] | result.memory[0][1] << 8) - ticks_at_20, 25, 1);
    // A is row 1 bit 6; the space bar is row 8 bit 6, and the joystick's fire, which line 0 reads.
    EXPECT_THAT(result.memory[1], ElementsAre(0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF, 0xFE));

    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 800);
    ASSERT_GE(screen.height, 280);
    const int scale = screen.height / 280; // pixels twice as tall as wide
    const auto at = [&](int x, int y) { return screen.at(x, y * scale); };
    const u32 border = nick_colour(0x01), grey = nick_colour(0x07), black = nick_colour(0x00);
    // Four columns of border, 40 of pixels (each byte four dots of colour 1 and four of 0), six of border; then 80
    // lines of border.
    EXPECT_THAT((std::array{at(0, 0), at(63, 0), at(64, 0), at(67, 0), at(68, 0), at(71, 0), at(72, 0),
                            at(64 + 640 - 1, 199), at(64 + 640, 199), at(799, 0), at(0, 200), at(400, 279)}),
                ElementsAre(border, border, grey, grey, black, black, grey, black, border, border, border, border));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 62'500.0 / (141 + 1), 2);
}

TEST_F(Enterprise, DavePagesTheQuartersAndUnlistedPagesAreEmpty) {
    probe({"ep128"}, {[] {
              // The firmware has put video RAM and RAM in quarters 1-3; quarter 0 shows page 0.
              EXPECT_EQ(peek(0x0000), 0xF3);
              port_out(0xB0, {0x04});
              EXPECT_EQ(peek(0x0000), 0xBA);
              port_out(0xB0, {0x21});
              EXPECT_EQ(peek(0x0000), 0xD1);
              port_out(0xB0, {0x10}); // no such page
              poke(0x0000, 0x12);
              EXPECT_EQ(peek(0x0000), 0xFF);
              port_out(0xB0, {0xFC}); // the first 16 KB of RAM, also at 0x4000
              poke(0x0123, 0x34);
              EXPECT_EQ(peek(0x4123), 0x34);
              port_out(0xB0, {0x00});
              poke(0x0000, 0x00);
              EXPECT_EQ(peek(0x0000), 0xF3); // ROM
              // Register 22 with line 5 reads 0xFF; the paging registers read back.
              port_out(0xB5, {5});
              EXPECT_EQ(port_in(0xB6), 0xFF);
              EXPECT_EQ(port_in(0xB3), 0xFF);
              EXPECT_EQ(port_in(0xB1), 0xFC);
              EXPECT_EQ(port_in(0xA0), 0xFF);
              // Drive select: 0x06 is drive 1; nothing to see but that nothing breaks.
              port_out(0x18, {0x06});
              port_out(0x18, {0x10});
          }});
}

TEST_F(Enterprise, NickColoursByTheFixedBiasAndTheAlternateBits) {
    probe({"ep128"},
          {[] {}, // the firmware sets its own table up
           [] {
               // At video RAM 0x2000 (0x6000 here): a line of sixteen colours, a line of two colours whose left
               // margin takes bit 7 of each byte for the colour, and a block that ends the frame and reloads.
               const std::vector<u8> table = {
                   0xFF, 0x42, 7,    8,  0x00, 0x21, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, //
                   0xFF, 0x02, 0x87, 8,  0x02, 0x21, 0, 0, 0x00, 0x00, 0x11, 0x22, 0, 0, 0, 0, //
                   0xFF, 0x81, 63,   63, 0,    0,    0, 0, 0,    0,    0,    0,    0, 0, 0, 0,
               };
               poke(0x6000, table);
               poke(0x6100, {0x82, 0x00, 0x81, 0x00});
               port_out(0x80, {0x03}); // the fixed bias
               port_out(0x82, {0x00});
               port_out(0x83, {0xF2}); // entry 0x200; the high bits are kept
           },
           [] {
               // 0x82 gives colour 9 for the first four dots: the bias's 3 x 8 + 1; 0x81 becomes 0x80 drawn in
               // colours 2 and 3.
               const int row_1 = headless_picture().height / 280;
               EXPECT_THAT((std::array{pixel(0, 0), pixel(3, 0), pixel(4, 0), pixel(0, row_1), pixel(6, row_1),
                                       pixel(7, row_1)}),
                           ElementsAre(nick_colour(25), nick_colour(25), nick_colour(0), nick_colour(0x11),
                                       nick_colour(0x11), nick_colour(0x22)));
           }},
          3);
}

TEST_F(Enterprise, DaveLatchesTheOneHertzAndExternalSourcesUntilTheyAreReset) {
    write_file("bios/ep128/exos.rom", Bytes{0xF3, 0x76}); // di; halt
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 1) {
            port_out(0xA7, {0x40}); // tone channel 0 as the source, which never interrupts
            port_out(0xB4, {0x02}); // and its latch reset
        }
        if (frame == 2) {
            EXPECT_EQ(port_in(0xB4) & 0xAE, 0x20); // external 0 latched at 20 ms
        }
        if (frame == 40) {
            EXPECT_EQ(port_in(0xB4) & 0x0C, 0x00);
        }
        if (frame == 56) {
            EXPECT_EQ(port_in(0xB4) & 0x0C, 0x0C); // the 1 Hz input rose at 1 s
            port_out(0xB4, {0x08});
            EXPECT_EQ(port_in(0xB4) & 0x0C, 0x04);
        }
    };
    run_program({.arguments = {"ep128", "-noautoframeskip", "-nothrottle"}, .frames = 57, .on_frame = step});
}

TEST_F(Enterprise, DaveIsSilentUntilItsControlRegisterAndThenHoldsOrPlaysLevels) {
    write_file("bios/ep128/exos.rom", Bytes{0xF3, 0x76}); // di; halt
    const auto step = [](int frame) {
        const CpuScope scope(0);
        if (frame == 1) {
            port_out(0xA0, {100});  // tone channel 0's divider
            port_out(0xA8, {0x3F}); // and its volumes
            port_out(0xAC, {0x3F});
        }
        if (frame == 25) port_out(0xA7, {0x08}); // the left side a level of its volume, the right the tone
        if (frame == 50) port_out(0xA7, {0x09}); // and the tone held
    };
    const RunResult result =
        run_program({.arguments = {"ep128", "-noautoframeskip", "-nothrottle"}, .frames = 75, .on_frame = step});
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_EQ(sound.part(0.05, 0.4).swing(), 0);
    EXPECT_EQ(sound.part(0.05, 0.4).highest(), 0);
    EXPECT_NEAR(sound.part(0.55, 0.4).pitch(), 62'500.0 / 101, 3);
    EXPECT_GT(sound.part(0.55, 0.4).mean(), 0); // the level is added to the tone
    EXPECT_EQ(sound.part(1.05, 0.4).swing(), 0);
    EXPECT_GT(sound.part(1.05, 0.4).lowest(), 0);
}

} // namespace
