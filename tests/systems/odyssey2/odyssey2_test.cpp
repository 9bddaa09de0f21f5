// The Odyssey 2 running firmware of our own and a banked cartridge: the grid, built-in glyphs, sprites, the
// collisions a frame later, the keyboard, a joystick and a looped sound pattern.
#include "cpu/i8039/i8039.h"
#include "support/odyssey2_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr u32 BLUE = 0x0000FF, GREEN = 0x00FF00, PINK = 0xFF8080, DARK_GREEN = 0x00C000, ORANGE = 0xFF9B60,
              SKY = 0x50AEFF, VIOLET = 0xA980FF;

struct Outcome {
    RunResult result;
    std::vector<u8> ram; ///< what the firmware stored, as the bus reads it with port 1 selecting the RAM
};

Outcome run_with(const std::vector<u8>& cartridge, std::vector<KeyPress> presses = {}) {
    const ScratchFolder folder;
    install_rom_image("odyssey2", odyssey2_programs::bios());
    write_file("cart.bin", cartridge);
    constexpr int FRAMES = 80;
    Outcome run;
    run.result = run_program({
        .arguments = {"odyssey2", "-cart", "./cart.bin"},
        .frames = FRAMES,
        .presses = std::move(presses),
        .on_frame =
            [&](int frame) {
                if (frame != FRAMES) return;
                const CpuScope scope(0);
                port_out(I8039_P1, {odyssey2_programs::RAM});
                for (int i = 0; i < odyssey2_programs::RESULTS; ++i) run.ram.push_back(u8(port_in(i)));
            },
    });
    return run;
}

TEST(Odyssey2, DrawsTheGridGlyphsAndSpritesFindsTheirCollisionsAndReadsItsControls) {
    const Outcome run = run_with(odyssey2_programs::cartridge(), {{5, KEYCODE_3, 100}, {5, KEYCODE_UP, 100}});
    EXPECT_EQ(run.result.exit_code, 0);
    // Banks 0 and 3 at 0x400 and, their upper halves, at 0xC00; key 3 in column 4 of row 0; up on the left stick.
    EXPECT_THAT(std::vector(run.ram.begin(), run.ram.begin() + 6), ElementsAre(0x10, 0x20, 0x13, 0x23, 0x80, 0xFE));
    // Sprite 0 met the horizontal grid; sprite 2 a character; nothing the vertical grid; sprite 0 the horizontal
    // grid, seen from the grid's side.
    EXPECT_THAT(std::vector(run.ram.begin() + 6, run.ram.begin() + 10), ElementsAre(0x20, 0x04, 0x00, 0x01));
    // The interrupt comes at line 252 and lasts the line; the vertical blank runs from line 241 to 259.
    EXPECT_THAT(run.ram[10], testing::AllOf(testing::Ge(253), testing::Le(255)));
    EXPECT_EQ(run.ram[11] & 0x08, 0x08);

    // The host doubles the width.
    const auto at = [&](int x, int y) { return run.result.picture.at(2 * x, y); };
    // The grid: a line of 16 x 3 under sprite 0, another line at the bottom, a segment of 2 x 24.
    EXPECT_THAT((std::array{at(8, 24), at(11, 26), at(20, 24), at(23, 26), at(7, 25), at(24, 25), at(8, 27), at(12, 25),
                            at(19, 35), at(11, 20), at(12, 36)}),
                ElementsAre(GREEN, GREEN, GREEN, GREEN, BLUE, BLUE, BLUE, ORANGE, ORANGE, BLUE, BLUE));
    EXPECT_THAT((std::array{at(72, 216), at(87, 218), at(88, 216), at(72, 219), at(152, 192), at(153, 215),
                            at(154, 200), at(152, 216)}),
                ElementsAre(GREEN, GREEN, BLUE, BLUE, GREEN, GREEN, BLUE, BLUE));
    // Glyph 0x20 at (40, 48), two lines a row: its first row under sprite 2's, its second row 0x6C, its fifth 0xFE.
    EXPECT_THAT((std::array{at(42, 48), at(44, 49), at(48, 48), at(41, 50), at(42, 51), at(43, 50), at(45, 50),
                            at(40, 56), at(46, 57), at(47, 56), at(40, 62)}),
                ElementsAre(VIOLET, VIOLET, BLUE, PINK, PINK, BLUE, PINK, PINK, PINK, BLUE, BLUE));
    // The pointer starts at glyph row 511, which is empty, and wraps to glyph 0; though only one row is left in the
    // glyph it started in, eight are drawn.
    EXPECT_THAT((std::array{at(81, 80), at(80, 82), at(81, 82), at(85, 83), at(86, 82), at(80, 84), at(86, 85),
                            at(81, 94), at(81, 96)}),
                ElementsAre(BLUE, BLUE, DARK_GREEN, DARK_GREEN, BLUE, DARK_GREEN, DARK_GREEN, DARK_GREEN, BLUE));
    // Sprite 1 in double size: bit 0 of its first row at the left, bit 7 of its eighth 28 lines lower.
    EXPECT_THAT((std::array{at(100, 100), at(101, 103), at(102, 100), at(100, 104), at(114, 128), at(115, 131),
                            at(113, 128), at(114, 132)}),
                ElementsAre(SKY, SKY, BLUE, BLUE, SKY, SKY, BLUE, BLUE));

    // Alternating bits shift every 44 samples, and from frame 30 on every 11. From frame 50 they go out once, and
    // after their 24 bits the sound is still.
    const Track sound = Track::from_interleaved(run.result.sound.samples, run.result.sound.rate);
    EXPECT_NEAR(sound.part(0.1, 0.35).pitch(), run.result.sound.rate / 88.0, 0.5);
    EXPECT_NEAR(sound.part(0.55, 0.25).pitch(), run.result.sound.rate / 22.0, 0.5);
    EXPECT_EQ(sound.part(0.95, 0.3).swing(), 0);
    EXPECT_GT(sound.swing(), 5000);
}

TEST(Odyssey2, MirrorsASmallCartridgeIntoEveryBankAndReadsNoKey) {
    const Outcome run = run_with(odyssey2_programs::cartridge(1));
    EXPECT_EQ(run.result.exit_code, 0);
    // Bit 4 of port 2 stays high without a key, and the stick's unconnected bits read 1.
    EXPECT_THAT(std::vector(run.ram.begin(), run.ram.begin() + 6), ElementsAre(0x10, 0x20, 0x10, 0x20, 0xF0, 0xFF));
}

TEST(Odyssey2, TakesOnlyCartridgesOfAPowerOfTwoUpTo8Kb) {
    const ScratchFolder folder;
    install_rom_image("odyssey2", odyssey2_programs::bios());
    write_file("odd.bin", std::vector<u8>(3_KiB));
    write_file("long.bin", std::vector<u8>(16_KiB));
    write_file("empty.bin", std::vector<u8>{});
    for (const char* name : {"./odd.bin", "./long.bin", "./empty.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"odyssey2", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    const RunResult run = run_program({.arguments = {"odyssey2"}, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.output + run.errors, HasSubstr("must have an image"));
}

} // namespace
