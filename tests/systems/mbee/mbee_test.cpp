// The Microbees with firmware of our own: the 6545's picture, colours and programmable characters, the keyboard
// scanned through its light pen, the speaker; and their cartridges and disks.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 RED = 0xF00000, WHITE = 0xF0F0F0;

/// The firmware in place of BASIC, or of the 56's ROM at 0xE000; the character ROM's A lights its top left dot.
void install(const std::string& system) {
    Bytes memory(64 * 1024);
    const bool mbee56 = system == "mbee56";
    std::ranges::copy(read_guest(mbee56 ? "mbee56_firmware" : "mbee_firmware"),
                      memory.begin() + (mbee56 ? 0xE000 : 0x8000));
    memory[0xF000 + 0x41 * 16] = 0x80;
    install_rom_image(system, memory);
}

RunResult run(const std::string& system, std::vector<KeyPress> presses = {}, std::vector<std::string> images = {}) {
    std::vector<std::string> arguments = {system};
    arguments.insert(arguments.end(), images.begin(), images.end());
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    return run_program({.arguments = arguments,
                        .frames = 60,
                        .presses = std::move(presses),
                        .peeks = {{0, 0x7000, 2}},
                        .capture_output = true});
}

class Microbee : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (read_guest("mbee_firmware").empty() || read_guest("mbee56_firmware").empty()) GTEST_SKIP() << skip_reason();
        install(GetParam());
    }
    ScratchFolder folder;
};

TEST_P(Microbee, ShowsCharactersInColourFindsAHeldKeyByTheLightPenAndSoundsTheLoop) {
    const RunResult idle = run(GetParam());
    const Picture& screen = idle.picture;
    ASSERT_EQ(screen.width, 560);
    ASSERT_EQ(screen.height, 304);
    // An A's top left dot, and the programmable character's whole top line, in white on red.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(0, 1), screen.at(8, 0), screen.at(15, 0),
                            screen.at(8, 1)}),
                ElementsAre(WHITE, RED, RED, WHITE, WHITE, RED));

    const Track sound = Track::from_interleaved(idle.sound.samples, idle.sound.rate, idle.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 3'375'000.0 / (2 * (11 + 8 + 12 + 4 + 7 + 4 + 11 + 7 + 13 * 199 + 8 + 10)),
                1.5);

    // Escape is port 6 bit 0, address 0x300; the host's Up holds Ctrl and E, and E (0x050) is scanned later.
    EXPECT_THAT(run(GetParam(), {{10, KEYCODE_ESC, 60}}).memory.at(0), ElementsAre(0x03, 0x00));
    EXPECT_THAT(run(GetParam(), {{10, KEYCODE_UP, 60}}).memory.at(0), ElementsAre(0x00, 0x50));
}

TEST_P(Microbee, RefusesCartridgesAndDisksThatDoNotFit) {
    write_file("big.rom", Bytes(32 * 1024 + 1, 0x11));
    write_file("empty.rom", Bytes{});
    write_file("odd.dsk", Bytes(204'801));
    const struct {
        std::vector<std::string> images;
        const char* message;
    } cases[] = {
        {{"-cart", "./big.rom"}, "the file is too large (32769 bytes, where this device takes at most 32768)"},
        {{"-cart", "./empty.rom"}, "empty"},
        {{"-flop", "./odd.dsk"}, "a disk has 204,800, 409,600 or 819,200 bytes"},
    };
    for (const auto& [images, message] : cases) {
        const RunResult result = run(GetParam(), {}, images);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Microbee, testing::Values("mbee", "mbeepc", "mbeepc85", "mbee56"));

/// 40 rows of 64 cells of 8 lines, more than the 2 KiB of video RAM holds, with a steady cursor at cell 0x801.
Bytes tall_screen_firmware() {
    Bytes program = {0xF3, 0x31, 0xF0, 0x7F}; // di; ld sp, 0x7FF0
    constexpr std::pair<u8, u8> registers[] = {{0, 107}, {1, 64}, {2, 84},    {4, 20}, {5, 0},     {6, 40},
                                               {7, 20},  {9, 7},  {10, 0x60}, {11, 7}, {14, 0x08}, {15, 0x01}};
    for (const auto& [index, value] : registers) // ld a, index; out (0x0C), a; ld a, value; out (0x0D), a
        program.insert(program.end(), {0x3E, index, 0xD3, 0x0C, 0x3E, value, 0xD3, 0x0D});
    program.insert(program.end(), {
                                      0x3E, 0x41, 0x32, 0x00, 0xF0, // an A in cell 0
                                      0x3E, 0x40, 0xD3, 0x08,       // the colour RAM
                                      0x3E, 0x27, 0x32, 0x00, 0xF8, // cells 0 and 1 white on red
                                      0x32, 0x01, 0xF8,             //
                                      0x18, 0xFE,                   // jr $
                                  });
    return program;
}

TEST(MicrobeeScreen, CellsPastTheVideoRamShowItFromItsStartAndTheCursorIsAtItsOwnCell) {
    const ScratchFolder folder;
    Bytes memory(64 * 1024);
    std::ranges::copy(tall_screen_firmware(), memory.begin() + 0x8000);
    memory[0xF000 + 0x41 * 16] = 0x80;
    install_rom_image("mbee", memory);
    const RunResult result = run_program({.arguments = {"mbee", "-noautoframeskip", "-nothrottle"}, .frames = 10});
    const Picture& screen = result.picture;
    ASSERT_EQ(screen.height, 304);
    // Cell 0x800, row 32, is cell 0 again: the A's top left dot.
    EXPECT_THAT((std::array{screen.at(0, 256), screen.at(1, 256), screen.at(0, 0), screen.at(1, 0)}),
                ElementsAre(WHITE, RED, WHITE, RED));
    // The cursor fills the eight lines of cell 0x801 in its ink, and not cell 1, which shares its memory.
    EXPECT_THAT((std::array{screen.at(8, 257), screen.at(15, 263), screen.at(8, 1), screen.at(15, 7)}),
                ElementsAre(WHITE, WHITE, RED, RED));
}

} // namespace
