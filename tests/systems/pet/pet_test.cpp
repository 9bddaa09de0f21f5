// The PET family with firmware of our own: the 40- and 80-column screens, the keyboard, the 8096's banking, the RAM
// size, a C program, the cartridge slots and the SuperPET's 6809.
#include "guests/workload.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"
#include "support/workload.h"

#include "core/driver.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "input/port_definitions.h"
#include "ui/draw.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/screen.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr u32 GREEN = 0x008000, BLACK = 0x000000;

// Where the firmware keeps what it saw.
constexpr Offset TICKS = 0x0340, ROWS = 0x0350, SEEN = 0x0380, MAILBOX = 0x7000;

/// Set A: character 1 a box, character 2 its left half; set B: character 1 its right half.
Bytes characters(std::size_t size) {
    Bytes rom(size, 0);
    const Bytes box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    std::ranges::copy(box, rom.begin() + 8);
    std::fill_n(rom.begin() + 16, 8, 0xF0);
    std::fill_n(rom.begin() + 0x400 + 8, 8, 0x0F);
    return rom;
}

class Pet : public testing::Test {
protected:
    static bool install(const char* system) {
        const Bytes firmware = read_guest("pet_firmware"); // from 0xF000
        if (firmware.empty()) return false;
        Bytes program(0xF000, 0);
        program.insert(program.end(), firmware.begin(), firmware.end());
        install_rom_image(system, program, characters(0x1000));
        return true;
    }

    ScratchFolder folder;
};

/// Past the frames that the firmware's wrong checksums are told in.
constexpr int SETTLED = 40;

TEST_F(Pet, ShowsFortyAndEightyColumnsWithTheCharactersAndTheirReverse) {
    struct Case {
        const char* system;
        int second_row_x, second_row_y; ///< where screen byte 40 shows
    };
    for (const Case& c : {Case{"pet", 0, 8}, Case{"cbm40", 0, 8}, Case{"cbm80", 320, 0}}) {
        if (!install(c.system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {c.system}, .frames = SETTLED});
        ASSERT_EQ(run.frames, SETTLED) << c.system;
        const int scale = run.picture.height / (std::string(c.system) == "cbm80" ? 250 : 200); // 80 columns: tall
        const auto at = [&](int x, int y) { return run.picture.at(x, y * scale); };
        // The box, the reverse box and the half block along the top; the box again where byte 40 shows.
        EXPECT_THAT((std::array{at(0, 0), at(1, 1), at(7, 7), at(8, 0), at(9, 1), at(16, 3), at(19, 3), at(20, 3),
                                at(c.second_row_x + 1, c.second_row_y + 1), at(c.second_row_x, c.second_row_y)}),
                    ElementsAre(GREEN, BLACK, GREEN, BLACK, GREEN, GREEN, GREEN, BLACK, BLACK, GREEN))
            << c.system;
        EXPECT_EQ(at(100, 100), BLACK) << c.system; // spaces
    }
}

TEST_F(Pet, TheVideoChipsLineChoosesTheSecondCharacterSet) {
    if (!install("cbm40")) GTEST_SKIP() << "no ca65";
    probe({"cbm40"},
          {
              [] { poke(0xE84C, 0x0E); }, // CA2 high
              [] {
                  EXPECT_EQ(pixel(0, 0), BLACK); // character 1 of set B: the right half
                  EXPECT_EQ(pixel(4, 0), GREEN);
                  EXPECT_EQ(pixel(8, 0), GREEN); // and its reverse
                  EXPECT_EQ(pixel(12, 0), BLACK);
              },
          },
          SETTLED);
}

TEST_F(Pet, DecodesTheExpandedCharacterSetsForTheGraphicsViewer) {
    struct Case {
        const char* system;
        int sets, height;
    };
    for (const Case& c : {Case{"pet", 2, 8}, Case{"cbm80", 2, 16}, Case{"superpet", 4, 16}}) {
        if (!install(c.system)) GTEST_SKIP() << "no ca65";
        std::vector<std::vector<u32>> rows; // of character 1 and its reverse, 129, in sets 0 and 1
        run_program({.arguments = {c.system}, .frames = 2, .on_frame = [&](int) {
                         rows.clear();
                         int sets = 0;
                         while (sets < 8 && Machine->gfx_sets[sets]) ++sets;
                         ASSERT_EQ(sets, c.sets);
                         for (int set = 0; set < 2; ++set)
                             for (const u32 element : {1U, 129U}) {
                                 const GfxSet& characters = *Machine->gfx_sets[set];
                                 ASSERT_EQ(characters.element_count * 100 + characters.height, 25'600U + c.height);
                                 rows.push_back(element_rows(characters, element));
                             }
                     }});
        ASSERT_EQ(rows.size(), 4U) << c.system;
        const std::vector<u32> box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
        for (int y = 0; y < c.height; ++y) {
            // The cells of 16 lines hold the 8 of the character and 8 blank ones.
            const u32 line = y < 8 ? box[y] : 0;
            EXPECT_EQ(rows[0][y], line) << c.system << " line " << y;
            EXPECT_EQ(rows[1][y], y < 8 ? 0xFF - line : 0) << c.system << " line " << y;
            EXPECT_EQ(rows[2][y], y < 8 ? 0x0FU : 0) << c.system << " line " << y;
            EXPECT_EQ(rows[3][y], y < 8 ? 0xF0U : 0) << c.system << " line " << y;
        }
    }
}

TEST_F(Pet, WhatWasDrawnOverTheScreenGoesWithTheNextChangeOfACell) {
    // A frame that changes one cell draws the rows that changed alone, but only where nothing else has drawn over the
    // picture since: text laid over the bottom rows goes once the top row changes, as in a frame drawn whole.
    if (!install("cbm40")) GTEST_SKIP() << "no ca65";
    const Rect text = {100, 131, 150, 157};
    const auto lit_in_text = [&](auto pixel_at) {
        int lit = 0;
        for (int y = text.min_y; y <= text.max_y; ++y)
            for (int x = text.min_x; x <= text.max_x; ++x) lit += pixel_at(x, y) != BLACK;
        return lit;
    };
    probe({"cbm40"},
          {
              [&] {
                  ui_text(screen_own_bitmap(), "XXXX", text.min_x, text.min_y);
                  const auto in_bitmap = [](int x, int y) {
                      return read_pixel(screen_own_bitmap(), x, y) == Machine->pens[0] ? BLACK : GREEN;
                  };
                  EXPECT_GT(lit_in_text(in_bitmap), 0);
              },
              [] { poke(0x8005, 1); }, // the box, in the top row
              [&] {
                  EXPECT_EQ(pixel(40, 0), GREEN);
                  EXPECT_EQ(pixel(41, 1), BLACK);
                  EXPECT_EQ(lit_in_text(pixel), 0);
                  poke(0x8000 + 40 * 10 + 3, 2); // the half block, alone
              },
              [] {
                  EXPECT_EQ(pixel(24, 80), GREEN);
                  EXPECT_EQ(pixel(27, 87), GREEN);
                  EXPECT_EQ(pixel(28, 80), BLACK);
                  EXPECT_EQ(pixel(23, 80), BLACK);
                  EXPECT_EQ(pixel(24, 88), BLACK);
                  EXPECT_EQ(pixel(40, 0), GREEN);
              },
          },
          SETTLED);
}

TEST_F(Pet, ScansBothKeyboardsAndCountsTheFiftyHertzInterrupt) {
    // "A" is row 4, bit 0 of the graphics keyboard and row 3, bit 0 of the business one. Host Up is the graphics
    // keyboard's Special CRSR Up: DOWN UP (row 1, bit 6) with the right shift (row 8, bit 5).
    for (const auto& [system, key, rows] :
         {std::tuple{"pet", KEYCODE_A, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
          std::tuple{"pet", KEYCODE_UP, Bytes{0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xFF}},
          std::tuple{"cbm80", KEYCODE_A, Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}) {
        if (!install(system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {system},
                                           .frames = 120,
                                           .presses = {{100, key, 30}},
                                           .peeks = {{0, ROWS, 10}, {0, TICKS, 1}}});
        EXPECT_EQ(run.memory[0], rows) << system;
        EXPECT_NEAR(run.memory[1][0], 120 * 50 / 60, 2) << system; // CB1's falling edges, 50 a second
    }
}

TEST_F(Pet, TheShiftLockSwitchLightsTheSecondKeyboardLed) {
    if (!install("pet")) GTEST_SKIP() << "no ca65";
    run_program({.arguments = {"pet"}, .frames = 30, .presses = {{10, KEYCODE_CAPSLOCK, 4}}});
    EXPECT_EQ(headless.leds, 0x02);
}

TEST_F(Pet, TheCrtcsStartAddressWrapsAndARowPastTheNinthReadsNoKey) {
    if (!install("cbm40")) GTEST_SKIP() << "no ca65";
    probe({"cbm40"},
          {
              [] {
                  poke(0xE880, {12}); // start address 0x3FF: byte 0x3FF first, then byte 0 on the same row
                  poke(0xE881, {0x03});
                  poke(0xE880, {13});
                  poke(0xE881, {0xFF});
                  poke(0x83FF, 0x02); // the half block
              },
              [] {
                  EXPECT_EQ(pixel(0, 3), GREEN); // byte 0x3FF
                  EXPECT_EQ(pixel(4, 3), BLACK);
                  EXPECT_EQ(pixel(8, 0), GREEN); // byte 0, the box
                  EXPECT_EQ(pixel(9, 1), BLACK);
                  poke(0xE810, 10);
                  EXPECT_EQ(peek(0xE812), 0xFF);
              },
          },
          SETTLED);
}

TEST_F(Pet, The8096sRegisterBanksItsExpansionInWhenTheSettingIsOn) {
    // The firmware writes 0x5A at 0x8000 with block 0 there and reads it back, then reads 0x8000 from block 1, then
    // the screen and the VIA's control register through the peek-throughs, the I/O place in block 0, and the screen.
    if (!install("cbm80")) GTEST_SKIP() << "no ca65";
    const Bytes banked = {0x5A, 0x00, 0x01, 0x0C, 0x00, 0x01};
    const Bytes unbanked = {0x5A, 0x5A, 0x5A, 0x0C, 0x0C, 0x5A}; // the first write reached the screen
    const RunResult run = run_program({.arguments = {"cbm80"}, .frames = 5, .peeks = {{0, SEEN, 6}}});
    EXPECT_EQ(run.memory[0], banked);
    const auto step = [](int frame) {
        if (frame != 5) return;
        set_switch("CBM8096, 8296 Expansion Memory", 0);
        machine_reset();
    };
    EXPECT_EQ(run_program({.arguments = {"cbm80"}, .frames = 10, .peeks = {{0, SEEN, 6}}, .on_frame = step}).memory[0],
              unbanked);
    if (!install("cbm40")) GTEST_SKIP() << skip_reason();
    EXPECT_EQ(run_program({.arguments = {"cbm40"}, .frames = 5, .peeks = {{0, SEEN, 6}}}).memory[0], unbanked);
}

TEST_F(Pet, RamThatIsNotFittedKeepsThePatternOfPowerOn) {
    if (!install("pet")) GTEST_SKIP() << "no ca65";
    probe({"pet"}, {
                       [] {
                           set_switch("Memory", 0x080); // 8 KB
                           machine_reset();
                       },
                       [] {
                           poke(0x1000, 0x12);
                           poke(0x2000, 0x34);
                           poke(0x2040, 0x34);
                           EXPECT_EQ(peek(0x1000), 0x12);
                           EXPECT_EQ(peek(0x2000), 0xFF); // 64 bytes of 0xFF, 64 of 0x00, in every page
                           EXPECT_EQ(peek(0x2040), 0x00);
                       },
                   });
}

TEST_F(Pet, ACProgramRunsToItsKnownResult) {
    if (!install("cbm40")) GTEST_SKIP() << "no ca65";
    const Bytes program = read_guest("pet_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"cbm40", "-quickload", "./workload.prg"},
                                       .frames = 100,
                                       .peeks = {{0, MAILBOX, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

TEST_F(Pet, BasicOneKeepsTheEndOfAProgramElsewhere) {
    Bytes program = {0x01, 0x04};
    program.resize(2 + 100, 0xEA);
    write_file("program.prg", program);
    for (const auto& [system, pointer] : {std::pair{"pet", 124}, std::pair{"cbm30", 42}}) {
        if (!install(system)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program(
            {.arguments = {system, "-quickload", "./program.prg"}, .frames = 3, .peeks = {{0, Offset(pointer), 6}}});
        EXPECT_THAT(run.memory[0], ElementsAre(0x65, 0x04, 0x65, 0x04, 0x65, 0x04)) << system;
    }
}

TEST_F(Pet, CartridgesLandAtTheirAddressAtEveryReset) {
    if (!install("cbm30")) GTEST_SKIP() << "no ca65";
    Bytes rom(0x1000, 0xA5);
    rom[0] = 0x11;
    write_file("game.a0", rom);
    Bytes crt(64, 0);
    for (const u8 value : {0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0x00, 0x00, 0x02}) crt.push_back(value);
    crt.push_back(0x22);
    crt.push_back(0x33);
    write_file("game.crt", crt);
    const RunResult run = run_program({.arguments = {"cbm30", "-cart", "./game.a0", "-cart", "./game.crt"},
                                       .frames = 3,
                                       .peeks = {{0, 0xA000, 2}, {0, 0xB000, 2}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0x11, 0xA5));
    EXPECT_THAT(run.memory[1], ElementsAre(0x22, 0x33));
}

TEST_F(Pet, TheSuperPetsSelectedProcessorRunsAndThe6809SeesItsBankPage) {
    if (read_guest("pet_firmware").empty()) GTEST_SKIP() << "no ca65";
    // The 6809's ROM: select page 3, write 0x77 there at 0x9000 and 0x42 at the screen's start, then wait.
    Bytes m6809(0x20000, 0x12); // NOP
    const Bytes code = {0x86, 0x13, 0xB7, 0xEF, 0xFC, 0x86, 0x77, 0xB7, 0x90,
                        0x00, 0x86, 0x42, 0xB7, 0x80, 0x00, 0x20, 0xFE};
    std::ranges::copy(code, m6809.begin() + 0xF000);
    m6809[0xFFFE] = 0xF0, m6809[0xFFFF] = 0x00;
    const Bytes firmware = read_guest("pet_firmware");
    Bytes program(0xF000, 0);
    program.insert(program.end(), firmware.begin(), firmware.end());
    // The 6809's files lie in its own region, which install_rom_image takes from the second image.
    Bytes second = m6809;
    std::ranges::copy(characters(0x1000), second.begin());
    install_rom_image("superpet", program, second);

    const RunResult run6809 =
        run_program({.arguments = {"superpet"}, .frames = 5, .peeks = {{0, 0x8000, 1}, {1, 0x9000, 1}, {0, SEEN, 1}}});
    EXPECT_EQ(run6809.memory[0][0], 0x42);
    EXPECT_EQ(run6809.memory[1][0], 0x77);
    EXPECT_EQ(run6809.memory[2][0], 0xFF); // the 6502 never ran its firmware: the pattern of power on

    const auto choose_6502 = [](int frame) {
        if (frame == 2) set_switch("CPU Select", 0);
    };
    const RunResult run6502 = run_program(
        {.arguments = {"superpet"}, .frames = 60, .peeks = {{0, SEEN, 1}, {0, TICKS, 1}}, .on_frame = choose_6502});
    EXPECT_EQ(run6502.memory[0][0], 0x5A); // the 6502 goes on from its reset, at the next frame
    EXPECT_GT(run6502.memory[1][0], 30);
}

// ---- Records.

TEST(PetRecords, EverySettingsPortHasTheQuickloadKey) {
    expect_key({"pet", "cbm30b", "cbm40", "cbm80", "superpet", "mmf9000"}, 5, "Quickload", 0x8000, KEYCODE_F8);
}

} // namespace
