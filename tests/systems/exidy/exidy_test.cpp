// The Sorcerer with a monitor of our own: a programmable character and a ROM one on the screen, a keyboard row and a
// printed byte.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// Boots the Sorcerer for a few frames from firmware files written into a scratch folder, then
// judges it from outside by memory, picture, printer file, exit code and messages. The first test
// needs the monitor from the guest programs and is skipped without it. The disk test gets by with
// ROM images full of zeros, since it only asks whether the emulator accepts the file and leaves
// its bytes as they were.
constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF;

TEST(Sorcerer, ShowsAProgrammableAndAFixedCharacterReadsAKeyRowAndPrints) {
    const Bytes monitor = read_guest("exidy_monitor");
    if (monitor.empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    // The monitor is cut at 2 KiB into the two ROM images the driver loads, so the guest must hold
    // at least 0x800 bytes.
    write_file("bios/exidy/exmo1-1.dat", Bytes(monitor.begin(), monitor.begin() + 0x800));
    write_file("bios/exidy/exmo1-2.dat", Bytes(monitor.begin() + 0x800, monitor.end()));
    Bytes characters(0x400);
    characters[0x41 * 8] = 0x80; // an A's top left dot
    write_file("bios/exidy/exchr-1.dat", characters);
    write_file("bios/exidy/exprom.dat", Bytes(0x20));

    const RunResult result =
        run_program({.arguments = {"exidy", "-printer", "./paper.prn", "-noautoframeskip", "-nothrottle"},
                     .frames = 30,
                     .presses = {{10, KEYCODE_A, 30}},
                     .peeks = {{0, 0xF000, 1}}});
    ASSERT_EQ(result.memory.size(), 1u);
    // A held key pulls its bit low among five: 0x1F less bit 2 (0x04) is 0x1B.
    EXPECT_EQ(result.memory[0][0], 0x1B); // "A" is row 2, bit 2
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 512);
    ASSERT_EQ(screen.height, 240);
    // The second cell begins at x = 8. Its only lit dot is the one set in the font above, so x = 9
    // is dark.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 0), screen.at(0, 1), screen.at(1, 1), screen.at(7, 7),
                            screen.at(8, 0), screen.at(9, 0)}),
                ElementsAre(WHITE, WHITE, WHITE, BLACK, WHITE, WHITE, BLACK));
    EXPECT_EQ(read_file("paper.prn"), Bytes{'A'});
}

TEST(Sorcerer, TurnsDownADiskOfAnotherSizeAndLeavesItAlone) {
    const ScratchFolder folder;
    for (const char* rom : {"exmo1-1.dat", "exmo1-2.dat"}) write_file(std::string("bios/exidy/") + rom, Bytes(0x800));
    write_file("bios/exidy/exchr-1.dat", Bytes(0x400));
    write_file("bios/exidy/exprom.dat", Bytes(0x20));
    const std::size_t whole = 80 * 2 * 9 * 512;
    // One sector short, one byte too long, and the exact 737280 bytes.
    for (const std::size_t size : {whole - 512, whole + 1, whole}) {
        SCOPED_TRACE(size);
        const Bytes disk(size, 0xE5);
        write_file("a.dsk", disk);
        const RunResult result =
            run_program({.arguments = {"exidy", "-flop", "./a.dsk", "-noautoframeskip", "-nothrottle"},
                         .frames = 2,
                         .capture_output = true});
        if (size == whole) {
            EXPECT_EQ(result.exit_code, 0);
        } else {
            EXPECT_NE(result.exit_code, 0);
            EXPECT_THAT(result.output + result.errors, HasSubstr("a disk has 737280 bytes"));
        }
        // Checked for the accepted disk as well: mounting alone must not write to it.
        EXPECT_EQ(read_file("a.dsk"), disk);
    }
}

} // namespace
