// The Concept with a boot ROM of our own: its frame buffer turned by half a turn, the floppy card's name and a
// sector read and written through it, the serial status, the VIA, the clock's latch and keys through the FIFO.
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace {

using testing::ElementsAre;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0x000000;
constexpr std::size_t SECTOR = 128, DISK = 77 * 26 * SECTOR;

/// The boot ROM's even bytes go in one file and its odd bytes in the other, as on a 16-bit bus.
bool write_firmware() {
    const std::vector<u8> rom = read_guest("concept_firmware");
    if (rom.empty()) return false;
    std::vector<u8> high, low;
    for (std::size_t i = 0; i + 1 < rom.size(); i += 2) {
        high.push_back(rom[i]);
        low.push_back(rom[i + 1]);
    }
    write_file("bios/concept/bootl08h", high);
    write_file("bios/concept/bootl08l", low);
    write_file("bios/concept/macsbugh", std::vector<u8>(0x1000));
    write_file("bios/concept/macsbugl", std::vector<u8>(0x1000));
    return true;
}

std::vector<u8> disk() {
    std::vector<u8> bytes(DISK, 0xE5);
    for (std::size_t i = 0; i < SECTOR; ++i) bytes[i] = u8(i * 7 + 3);
    return bytes;
}

std::vector<u8> read_back(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Concept, BootsItsRomAndReadsAndWritesThroughTheFloppyCardAndKeepsKeyCodes) {
    const ScratchFolder folder;
    if (!write_firmware()) GTEST_SKIP() << skip_reason();
    const std::vector<u8> image = disk();
    write_file("a.dsk", image);
    const RunResult result =
        run_program({.arguments = {"concept", "-flop", "./a.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 60,
                     .presses = {{30, KEYCODE_A, 4}},
                     .peeks = {{0, 0x90000, 13}, {0, 0x90010, 3}, {0, 0x90100, SECTOR}}});
    ASSERT_EQ(result.memory.size(), 3u);
    const std::vector<u8>& found = result.memory[0];
    EXPECT_EQ(std::string(found.begin(), found.begin() + 8), "CORVUS01");
    EXPECT_EQ(found[8], 0);    // past the name
    EXPECT_EQ(found[9], 0x10); // a serial port's transmitter is empty
    EXPECT_EQ(found[10], 1);   // the VIA's port A
    EXPECT_GE(found[11], 1);   // a day of the week
    EXPECT_LE(found[11], 7);
    EXPECT_EQ(found[12], 0); // the clock while inhibited

    // A pressed and released: code 61 with bit 7, then without.
    EXPECT_THAT(result.memory[1], ElementsAre(0xBD, 0x3D, 0x00));
    EXPECT_EQ(result.memory[2], std::vector<u8>(image.begin(), image.begin() + SECTOR));

    // Sector 2 holds 0, 1, 2 ... and nothing else changed.
    std::vector<u8> expected = image;
    for (std::size_t i = 0; i < SECTOR; ++i) expected[SECTOR + i] = u8(i);
    EXPECT_EQ(read_back("a.dsk"), expected);

    // The first shown dot of the first line is the bottom right pixel; line 10's dot 100 is ten up, a hundred in.
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 720);
    ASSERT_EQ(screen.height, 560);
    EXPECT_THAT((std::vector{screen.at(719, 559), screen.at(718, 559), screen.at(619, 549), screen.at(620, 549),
                             screen.at(0, 0)}),
                ElementsAre(BLACK, WHITE, BLACK, WHITE, WHITE));
}

/// A reset clears the clock latch's inhibit but keeps its address: a boot ROM that reads the clock before it selects
/// a register reads, after a reset, the day of the week that it selected before it.
TEST(Concept, AResetKeepsTheClockLatchsAddress) {
    const ScratchFolder folder;
    // move.b $30C01,$90001; move.b #$10,$30E81; move.b #$0E,$30E81 (address 14: the day of the week);
    // move.b #$10,$30E81 (inhibited again); bra.s *. The vectors: the stack at 0xF00, the code at 0x10008.
    const std::vector<u8> rom = {0x00, 0x00, 0x0F, 0x00, 0x00, 0x01, 0x00, 0x08, 0x13, 0xF9, 0x00,
                                 0x03, 0x0C, 0x01, 0x00, 0x09, 0x00, 0x01, 0x13, 0xFC, 0x00, 0x10,
                                 0x00, 0x03, 0x0E, 0x81, 0x13, 0xFC, 0x00, 0x0E, 0x00, 0x03, 0x0E,
                                 0x81, 0x13, 0xFC, 0x00, 0x10, 0x00, 0x03, 0x0E, 0x81, 0x60, 0xFE};
    std::vector<u8> high(0x1000), low(0x1000);
    for (std::size_t i = 0; i + 1 < rom.size(); i += 2) {
        high[i / 2] = rom[i];
        low[i / 2] = rom[i + 1];
    }
    write_file("bios/concept/bootl08h", high);
    write_file("bios/concept/bootl08l", low);
    write_file("bios/concept/macsbugh", std::vector<u8>(0x1000));
    write_file("bios/concept/macsbugl", std::vector<u8>(0x1000));
    const RunResult result = run_program({.arguments = {"concept", "-noautoframeskip", "-nothrottle"},
                                          .frames = 20,
                                          .peeks = {{0, 0x90001}},
                                          .on_frame = [](int frame) {
                                              if (frame == 10) machine_reset();
                                          }});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_GE(result.memory[0][0], 1);
    EXPECT_LE(result.memory[0][0], 7);
}

TEST(Concept, TurnsDownADiskOfAnotherSize) {
    const ScratchFolder folder;
    if (!write_firmware()) GTEST_SKIP() << skip_reason();
    std::vector<u8> image = disk();
    image.pop_back();
    write_file("a.dsk", image);
    const RunResult result =
        run_program({.arguments = {"concept", "-flop", "./a.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 5,
                     .capture_output = true});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_THAT(result.output + result.errors, testing::HasSubstr("256,256"));
    EXPECT_EQ(read_back("a.dsk"), image);
}

} // namespace
