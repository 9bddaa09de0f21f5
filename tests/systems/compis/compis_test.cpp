// The Compis with firmware of our own: the 80186's timer at 2000 interrupts a second, a drawing through the uPD7220
// read back through its FIFO, a byte through the printer port, and the disks it knows by their size.
#include "chips/video/upd7220.h"
#include "media/floppy_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "systems/compis/compis.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using testing::ElementsAre;

constexpr u32 GREEN = 0x21C842, BLACK = 0x000000;

std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

RunResult run(std::vector<std::string> arguments, int frames) {
    arguments.insert(arguments.begin(), "compis");
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    return run_program({.arguments = arguments, .frames = frames, .peeks = {{0, 0x0400, 2}, {0, 0x0410, 4}}});
}

TEST(Compis, CountsItsTimerDrawsAndReadsBackThroughTheGdcAndPrints) {
    const ScratchFolder folder;
    const std::vector<u8> firmware = read_guest("compis_firmware");
    if (firmware.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/compis/compis.rom", firmware);
    const RunResult result = run({"-printer", "./paper.prn"}, 100);
    ASSERT_EQ(result.memory.size(), 2u);
    const int count = result.memory[0][0] | result.memory[0][1] << 8;
    EXPECT_NEAR(count, 2 * 2000, 20); // two seconds at a count of 1000 of 2 MHz
    EXPECT_THAT(result.memory[1], ElementsAre(0x01, 0x80, 0x01, 0x80));
    EXPECT_EQ(read_text("paper.prn"), "C");

    // Each word shows bit 15 first and then bits 0 to 14: 0x8001 lights the first two dots of its sixteen.
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 400);
    EXPECT_THAT((std::vector{screen.at(0, 0), screen.at(1, 0), screen.at(2, 0), screen.at(15, 0), screen.at(16, 0),
                             screen.at(625, 0), screen.at(639, 0), screen.at(300, 1), screen.at(300, 2)}),
                ElementsAre(GREEN, GREEN, BLACK, BLACK, GREEN, GREEN, BLACK, GREEN, BLACK));
}

TEST(Compis, TakesTheDisksOfItsFiveSizesWithTwoSides) {
    const ScratchFolder folder;
    const std::vector<u8> firmware = read_guest("compis_firmware");
    if (firmware.empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/compis/compis.rom", firmware);
    write_file("good.dsk", std::vector<u8>(368640, 0xE5));
    EXPECT_EQ(run({"-floppydisk", "./good.dsk"}, 3).exit_code, 0);
    const std::vector<u8> odd(400000, 0xE5);
    write_file("odd.dsk", odd);
    EXPECT_NE(run({"-floppydisk", "./odd.dsk"}, 3).exit_code, 0);
    EXPECT_EQ(read_text("odd.dsk").size(), odd.size());

    // A new disk has the default 80 tracks of 9 sectors on both sides, and opens again as such.
    EXPECT_EQ(run({"-floppydisk", "./new.dsk"}, 3).exit_code, 0);
    EXPECT_EQ(read_text("new.dsk").size(), 2u * 80 * 9 * 512);
    EXPECT_EQ(run({"-floppydisk", "./new.dsk"}, 3).exit_code, 0);
}

TEST(Compis, MakesOnlyDisksThatOpenAgainWithTheSameShape) {
    for (const int tracks : {40, 80}) {
        for (const int sectors : {8, 9, 15}) {
            FileHandle file = {.kind = FILE_BUFFER};
            FloppyImage made;
            ResolvedOptions options =
                option_resolution_create(floppy_option_guide, compis::floppyoptions_compis[0].option_spec);
            option_resolution_add_param(options, "tracks", std::to_string(tracks).c_str());
            option_resolution_add_param(options, "sectors", std::to_string(sectors).c_str());
            const FloppyError error = floppy_create(made, file, compis::floppyoptions_compis[0], &options);
            if (tracks == 40 && sectors == 15) { // no disk of this size is known
                EXPECT_NE(error, FloppyError::SUCCESS);
                continue;
            }
            ASSERT_EQ(error, FloppyError::SUCCESS) << tracks << " x " << sectors;
            floppy_close(made);
            EXPECT_EQ(file.data.size(), std::size_t(2 * tracks * sectors * 512));
            FloppyImage opened;
            ASSERT_EQ(floppy_open_choices(opened, file, "dsk", compis::floppyoptions_compis, false),
                      FloppyError::SUCCESS)
                << tracks << " x " << sectors;
            EXPECT_THAT((std::vector{floppy_get_heads_per_disk(opened), floppy_get_tracks_per_disk(opened),
                                     floppy_get_sector_count(opened, 0, 0)}),
                        ElementsAre(2, tracks, sectors));
        }
    }
}

/// A ROM that halts at its reset address, so that the test alone drives the controller's ports.
std::vector<u8> halting_rom() { return std::vector<u8>(0x10000, 0xF4); }

TEST(Compis, ReadsEachClockRegisterAtThePortThatWritesIt) {
    const ScratchFolder folder;
    write_file("bios/compis/compis.rom", halting_rom());
    std::vector<int> read;
    probe({"compis"}, {[] {
                           port_out(0x100, {0x05}); // the clock stopped, the interval timer too
                           for (int reg = 2; reg <= 14; ++reg) port_out(Offset(0x100 + 2 * reg), {u8(reg - 2)});
                           port_out(0x11E, {0x09}); // 24-hour mode, leap-year counter 2
                       },
                       [&] {
                           for (int reg = 2; reg <= 15; ++reg) read.push_back(port_in(Offset(0x100 + 2 * reg)));
                       }});
    EXPECT_THAT(read, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x09));
}

/// An opcode to the command port, then its parameters.
void gdc_command(std::initializer_list<u8> bytes) {
    compis_gdc_w(2, *bytes.begin());
    for (auto it = bytes.begin() + 1; it != bytes.end(); ++it) compis_gdc_w(0, *it);
}

/// Runs eight frames of the halting ROM, with `commands` sent at the third.
RunResult run_gdc(const std::function<void()>& commands) {
    return run_program(
        {.arguments = {"compis", "-noautoframeskip", "-nothrottle"}, .frames = 8, .on_frame = [&](int frame) {
             if (frame == 3) commands();
         }});
}

TEST(Compis, WritesAndDrawsNothingOutOfPlaceWhileTheGdcHasNoPitch) {
    const ScratchFolder folder;
    write_file("bios/compis/compis.rom", halting_rom());
    const RunResult result = run_gdc([] {
        gdc_command({0x47, 0x00});                   // a pitch of 0
        gdc_command({0x70, 0x00, 0x00, 0x80, 0x3E}); // shown from word 0
        gdc_command({0x4C, 0x00, 3, 0x00});          // downwards, four times
        gdc_command({0x4A, 0xFF, 0xFF});
        gdc_command({0x20, 0xFF, 0xFF});
        gdc_command({0x6B});
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.picture.at(0, 0), BLACK);
}

TEST(Compis, StepsTheGdcsCursorDownALineWhileItsFieldHasNoLines) {
    const ScratchFolder folder;
    write_file("bios/compis/compis.rom", halting_rom());
    const RunResult result = run_gdc([] {
        gdc_command({0x0E, 0x02, 38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); // 40 words a line, no lines
        gdc_command({0x70, 0x00, 0x00, 0x80, 0x3E});
        gdc_command({0x49, 0x00, 0x00, 0x00});
        gdc_command({0x4A, 0xFF, 0xFF});
        gdc_command({0x4C, 0x00, 1, 0x00}); // downwards, twice
        gdc_command({0x20, 0xFF, 0xFF});
        gdc_command({0x6B});
    });
    // Words 0 and 40, not 0 and 1.
    EXPECT_THAT((std::vector{result.picture.at(0, 0), result.picture.at(0, 1), result.picture.at(16, 0)}),
                ElementsAre(GREEN, GREEN, BLACK));
}

} // namespace
