// The TI-99/8 through the whole program: a console ROM of our own loads the mapper from the static RAM, reaches DRAM,
// the ROM's pages, the built-in DSR and a paged cartridge through it, copies a pattern from the GROMs to the video
// chip, plays a tone and reads the space bar through the TMS9901.
#include "base/spans.h"
#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;

enum Color : u32 { BLUE = 0x000080, RED = 0x800000, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

class Ti99_8 : public testing::Test {
protected:
    Ti99_8() {
        // The console ROM's other parts carry marks: the pages at 0xFFA000 and 0xFFC000, and the DSR.
        Bytes rom(32_KiB);
        copy_bytes(rom, read_guest("ti99_ti99_8"));
        copy_bytes(slice(rom, 0x2000), Bytes{0xA0, 0xA1});
        copy_bytes(slice(rom, 0x4000), Bytes{0xD5, 0xD6});
        copy_bytes(slice(rom, 0x6000), Bytes{0xC0, 0xC1});
        write_file("bios/ti99_8/998rom.bin", rom);
        // Character 0's pattern: the left half lit in the top four rows, the right half in the bottom four.
        Bytes groms(24_KiB);
        copy_bytes(groms, Bytes{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F});
        write_file("bios/ti99_8/998grom.bin", groms);
        // Page 0 of the cartridge: its mark, then LI R0,>C0DE; MOV R0,@>820E; RT. Page 1 its own mark.
        write_file("gamec.bin",
                   Bytes{0x11, 0x11, 0x11, 0x11, 0x02, 0x00, 0xC0, 0xDE, 0xC8, 0x00, 0x82, 0x0E, 0x04, 0x5B});
        write_file("gamed.bin", Bytes{0x22, 0x22});
    }

    static bool have_guest() { return !read_guest("ti99_ti99_8").empty(); }

    ScratchFolder folder;
};

TEST_F(Ti99_8, LoadsTheMapperAndReachesMemoryTheDsrAndACartridgeThroughIt) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({
        .arguments = {"ti99_8", "-cart", "./gamec.bin", "-cart", "./gamed.bin"},
        .frames = 60,
        .presses = {{40, KEYCODE_SPACE, 30}},
        .peeks = {{0, 0x8200, 16}, {0, 0x8080, 64}, {0, 0x8040, 64}, {0, 0x8210, 2}},
    });
    ASSERT_EQ(run.exit_code, 0);

    EXPECT_THAT(run.memory[0], ElementsAre(0x5A, 0xA5,             // page 3 shows page 2's DRAM
                                           0xA0, 0xA1, 0xC0, 0xC1, // the ROM's pages
                                           0xD5, 0xD6, 0x00, 0x00, // the DSR, and nothing once it is off
                                           0x11, 0x11, 0x22, 0x22, // the cartridge's pages
                                           0xC0, 0xDE));           // what page 0's code wrote
    // The mapper saved to file 2 is the table that file 1 loaded.
    EXPECT_EQ(run.memory[1], run.memory[2]);
    EXPECT_THAT(slice(run.memory[1], 0x18, 4), ElementsAre(0x00, 0xFF, 0x60, 0x00));
    EXPECT_GT(run.memory[3][0] << 8 | run.memory[3][1], 0);

    // Rows of the pattern, white on dark blue; the border dark red while the space bar is down. The picture lies at
    // (15, 9) of what the host shows.
    const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(0, 0), at(3, 3), at(4, 4), at(7, 7), at(248, 184), at(255, 191)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(4, 0), at(7, 3), at(0, 4), at(3, 7), at(248, 191)}), testing::Each(BLUE));
    EXPECT_THAT((std::array{at(-1, 0), at(0, -1), at(256, 0), at(0, 192)}), testing::Each(RED));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 3'579'545.0 / 32 / 254, 2);
}

TEST_F(Ti99_8, ReadsTheGromsOfTheHsgplCardOnceItIsIn) {
    if (!have_guest()) GTEST_SKIP() << skip_reason();
    // The card's file: a version byte, then chips 3, 0, 1 and 2, each a version byte, a flags byte and 512 KiB.
    // Chip 0 is GROM base 0, which holds character 0's pattern the other way round.
    constexpr std::size_t CHIP = 2 + 512 * 1024;
    Bytes card(1 + 4 * CHIP, 0);
    copy_bytes(slice(card, 1 + CHIP + 2), Bytes{0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0});
    write_file(".hoxel/memcard/ti99_8_hsgpl.mem", card);
    const RunResult run = run_program({
        .arguments = {"ti99_8", "-cart", "./gamec.bin", "-cart", "./gamed.bin"},
        .frames = 30,
        .on_frame =
            [](int frame) {
                if (frame != 1) return;
                for (InputPort& entry : input_ports())
                    if (port_kind(entry.type) == DIPSWITCH_NAME && entry.name &&
                        std::string_view(entry.name) == "SNUG HSGPL card")
                        entry.default_value = entry.mask;
                machine_reset();
            },
    });
    ASSERT_EQ(run.exit_code, 0);
    const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(4, 0), at(7, 3), at(0, 4), at(3, 7)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(0, 0), at(3, 3), at(4, 4), at(7, 7)}), testing::Each(BLUE));
    EXPECT_EQ(read_file(".hoxel/memcard/ti99_8_hsgpl.mem"), card); // nothing was written to its flash
}

/// A ROM that only loops, with its workspace in the static RAM.
Bytes looping_rom() {
    Bytes rom(32_KiB);
    copy_bytes(rom, Bytes{0x83, 0x00, 0x00, 0x04, 0x10, 0xFF});
    return rom;
}

/// Turns on the mouse's switch, as the menu does.
void plug_in_the_mouse() {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == DIPSWITCH_NAME && entry.name &&
            std::string_view(entry.name) == "Mechatronics Mouse")
            entry.default_value = entry.mask;
}

/// Selects keyboard column 15, where the mouse is read, and leaves it again; the X or Y code read meanwhile, and the
/// two buttons' lines.
std::array<int, 3> mouse_reading() {
    for (int pin = 0; pin < 4; ++pin) cpu_writeport16(16 + pin, 1);
    const int low = cpu_readport16(0), high = cpu_readport16(1);
    for (int pin = 0; pin < 4; ++pin) cpu_writeport16(16 + pin, 0);
    return {(low >> 7 & 1) | (high & 3) << 1, low >> 6 & 1, high >> 2 & 1};
}

TEST_F(Ti99_8, ReadsTheMouseInColumn15) {
    write_file("bios/ti99_8/998rom.bin", looping_rom());
    probe({"ti99_8"}, {plug_in_the_mouse, [] { machine_reset(); }, [] { headless.mouse.x = 10; },
                       [] {
                           // As on the 4A: latches of at most 3 steps, read as the step minus one, X and Y by
                           // turns. Both buttons up read 1.
                           std::vector<int> codes;
                           for (int reading = 0; reading < 8; ++reading) {
                               const auto [code, button1, button2] = mouse_reading();
                               codes.push_back(code);
                               EXPECT_EQ(button1 + button2, 2);
                           }
                           EXPECT_THAT(codes, ElementsAre(2, 7, 2, 7, 2, 7, 0, 7));
                       }});
}

TEST_F(Ti99_8, LatchesAMouseSwitchedOnWhileItsColumnIsSelectedAtTheNextColumnWrite) {
    write_file("bios/ti99_8/998rom.bin", looping_rom());
    const auto select_column_15 = [] {
        for (int pin = 0; pin < 4; ++pin) cpu_writeport16(16 + pin, 1);
    };
    probe({"ti99_8"}, {[&] {
                           select_column_15();
                           headless.mouse.x = 10;
                       },
                       plug_in_the_mouse,
                       [&] {
                           select_column_15();
                           EXPECT_EQ((cpu_readport16(0) >> 7 & 1) | (cpu_readport16(1) & 3) << 1, 2);
                       }});
}

TEST_F(Ti99_8, StartsTheMouseAgainAtAReset) {
    write_file("bios/ti99_8/998rom.bin", looping_rom());
    // One reading leaves the mouse showing Y, with 7 steps of X still counted. After the reset the next reading is X
    // again, of a movement of 30 steps to the left: the most a latch takes, -4, read as 3.
    probe({"ti99_8"}, {plug_in_the_mouse, [] { machine_reset(); }, [] { headless.mouse.x = 10; },
                       [] {
                           EXPECT_EQ(mouse_reading()[0], 2);
                           machine_reset();
                       },
                       [] { headless.mouse.x = -30; }, [] { EXPECT_EQ(mouse_reading()[0], 3); }});
}

} // namespace
