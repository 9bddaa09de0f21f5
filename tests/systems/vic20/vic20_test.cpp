// The VIC-20 family with firmware of our own: the picture in both colour modes, the voices, the keyboard, RESTORE,
// a C program, the RAM expansion and the cartridges.
#include "guests/workload.h"
#include "support/cbm_tape_reset.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"
#include "support/workload.h"

#include "core/driver.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "input/port_definitions.h"
#include "media/cbm_tape.h"
#include "systems/vic20/vic20.h"
#include "video/bitmap.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// The chip's colours.
constexpr u32 WHITE = 0xFFFFFF, RED = 0xF00000, CYAN = 0x00F0F0, GREEN = 0x00A000, YELLOW = 0xD0D000;

// Where the firmware keeps what it saw.
constexpr Offset FRAMES = 0x0340, NMIS = 0x0342, KEYS = 0x0350, MAILBOX = 0x1C00;

struct Model {
    const char* name;
    const char* firmware;
    int picture_x, picture_y; ///< where the picture's top left lies in the chip's lines
    int tone_clock;
};
constexpr Model NTSC = {"vic20", "vic20_firmware", 8, 10, 31'960};
constexpr Model PAL = {"vc20", "vic20_firmware_pal", 24, 10, 34'637};

class Vic20 : public testing::Test {
protected:
    static bool install(const Model& model) {
        const Bytes firmware = read_guest(model.firmware); // 0x8000 to the top
        if (firmware.empty()) return false;
        Bytes image(0x8000, 0);
        image.insert(image.end(), firmware.begin(), firmware.end());
        install_rom_image(model.name, image);
        return true;
    }

    ScratchFolder folder;
};

TEST_F(Vic20, DrawsHighResolutionAndMulticolourCharactersInTheirWindow) {
    for (const Model& model : {NTSC, PAL}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        // Past the frames that the firmware's wrong checksums are told in.
        const RunResult run = run_program({.arguments = {model.name}, .frames = 60, .peeks = {{0, FRAMES, 1}}});
        ASSERT_EQ(run.frames, 60);
        EXPECT_NEAR(run.memory[0][0], 59, 1) << model.name; // the timer's interrupt, once a frame
        const auto at = [&](int x, int y) { return run.picture.at(x - model.picture_x, y - model.picture_y); };
        // The window starts at x 20 and y 50; column 2 of row 0 is the high-resolution half block in red on
        // white, and of row 12 the four pairs: background, border, character and auxiliary colour.
        constexpr int X = 20 + 2 * 8, HIRES_Y = 50, MULTI_Y = 50 + 12 * 8;
        EXPECT_THAT((std::array{at(X, HIRES_Y), at(X + 3, HIRES_Y + 7), at(X + 4, HIRES_Y), at(X + 7, HIRES_Y + 7)}),
                    ElementsAre(RED, RED, WHITE, WHITE))
            << model.name;
        EXPECT_THAT((std::array{at(X, MULTI_Y), at(X + 1, MULTI_Y), at(X + 2, MULTI_Y), at(X + 4, MULTI_Y),
                                at(X + 6, MULTI_Y), at(X + 7, MULTI_Y + 7)}),
                    ElementsAre(WHITE, WHITE, CYAN, GREEN, YELLOW, YELLOW))
            << model.name;
        // The border above, below and right of the 22 by 23 cells.
        EXPECT_THAT((std::array{at(X, HIRES_Y - 1), at(X, 50 + 23 * 8), at(20 + 22 * 8, MULTI_Y)}),
                    ElementsAre(CYAN, CYAN, CYAN))
            << model.name;
    }
}

TEST_F(Vic20, PlaysTheThreeVoicesAnOctaveApartThenNoiseThenNothing) {
    for (const Model& model : {NTSC, PAL}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {model.name, "-nothrottle"}, .frames = 290});
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        ASSERT_GT(sound.sample_rate, 0);
        // Each second the firmware plays the next: the same frequency value, 111, divides the tone clock by
        // 16 << 3, 16 << 2 and 16 << 1; a period is a whole number of samples.
        for (int voice = 0; voice < 3; ++voice) {
            const int frequency = model.tone_clock / (16 << (3 - voice));
            const double expected = double(sound.sample_rate) / (sound.sample_rate / frequency);
            EXPECT_NEAR(sound.part(voice + 0.3, 0.5).pitch(), expected, expected * 0.01)
                << model.name << " voice " << voice + 1;
            EXPECT_GT(sound.part(voice + 0.3, 0.5).level(), 1000);
        }
        EXPECT_GT(sound.part(3.3, 0.5).level(), 1000) << model.name; // the noise
        EXPECT_EQ(sound.part(4.3, 0.5).swing(), 0) << model.name;
    }
}

TEST_F(Vic20, NoiseStepsThroughItsTableAtTheRateOfItsDividerAtEverySampleRate) {
    // The noise of value 111 moves through its table at the CPU clock over (16 << 5): 2,164 entries a second on
    // the 6561. At 48 kHz its period in samples, scaled by the table's length, needs more than 32 bits.
    if (!install(PAL)) GTEST_SKIP() << "no ca65";
    const RunResult run = run_program({.arguments = {"vc20", "-nothrottle", "-samplefreq", "48000"}, .frames = 190});
    const Track noise = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(3.2, 0.5);
    ASSERT_EQ(noise.sample_rate, 48000);
    int changes = 0;
    for (std::size_t i = 1; i < noise.samples.size(); ++i) changes += noise.samples[i] != noise.samples[i - 1];
    EXPECT_GT(changes, 2164 / 2 / 4); // most neighbouring bytes of the shift register differ
    EXPECT_LE(changes, 2164 / 2 + 2);
}

TEST_F(Vic20, ScansTheKeyboardAndRestoreInterrupts) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    // "A" is column 2, row 1; "Special CRSR Up" is CRSR-DOWN (column 3, row 7) with Right-Shift (column 4, row 6).
    const RunResult run =
        run_program({.arguments = {"vic20"},
                     .frames = 60,
                     .presses = {{20, KEYCODE_PRTSCR, 4}, {40, KEYCODE_A, 30}, {40, KEYCODE_8_PAD, 30}},
                     .peeks = {{0, KEYS, 8}, {0, NMIS, 1}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0xFF, 0xFF, 0xFD, 0x7F, 0xBF, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(run.memory[1][0], 1); // one press, one falling edge of CA1
}

TEST_F(Vic20, TheShiftLockSwitchLightsTheSecondKeyboardLed) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    run_program({.arguments = {"vic20"}, .frames = 30, .presses = {{10, KEYCODE_CAPSLOCK, 4}}});
    EXPECT_EQ(headless.leds, 0x02);
}

TEST_F(Vic20, ACProgramRunsToItsKnownResult) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    const Bytes program = read_guest("vic20_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"vic20", "-quickload", "./workload.prg"},
                                       .frames = 400,
                                       .peeks = {{0, MAILBOX, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

// ---- The board, worked from outside while the firmware waits for a program.

TEST_F(Vic20, ExpansionBlocksBecomeRamAtTheNextResetAndColourRamKeepsANibble) {
    for (const char* system : {"vic20", "vic20i"}) {
        if (!install({system, "vic20_firmware", 8, 10, 0})) GTEST_SKIP() << "no ca65";
        if (std::string(system) == "vic20i") write_file("bios/vic20i/325329.04", Bytes(0x800, 0x77));
        const bool ieee = std::string(system) == "vic20i";
        probe({system}, {
                            [] {
                                poke(0x9400, 0x05);
                                EXPECT_EQ(peek(0x9400), 0xF5);
                                poke(0x2000, 0x12);
                                EXPECT_EQ(peek(0x2000), 0xFF);  // unexpanded, as memory was prepared
                                set_switch("RAM Cartridge", 2); // 8k
                                machine_reset();
                            },
                            [] {
                                poke(0x2000, 0x12);
                                poke(0x4000, 0x34);
                                EXPECT_EQ(peek(0x2000), 0x12);
                                EXPECT_EQ(peek(0x4000), 0xFF);
                                set_switch("RAM Cartridge", 5); // custom: only the block at 0xA000
                                set_switch(" Ram at 0xa000", 0x80);
                                machine_reset();
                            },
                            [ieee] {
                                poke(0xA000, 0x56);
                                poke(0x2000, 0x78);
                                EXPECT_EQ(peek(0xA000), ieee ? 0xFF : 0x56);
                                EXPECT_EQ(peek(0x2000), 0x12); // no longer RAM, and left as it was
                                EXPECT_EQ(peek(0xB000), ieee ? 0x77 : 0x00);
                            },
                        });
    }
}

TEST_F(Vic20, AWindowPushedPastTheLineIsAllBorder) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    probe({"vic20"},
          {
              [] {
                  poke(0x9000, 0x7F); // the window's left edge at x 508
                  poke(0x9001, 0x7F); // and its top at line 254, so that its rows reach the last line
              },
              [] {
                  for (int y = 0; y < 248; y += 3)
                      for (int x = 0; x < 192; x += 7) EXPECT_EQ(pixel(x, y), CYAN) << x << "," << y;
                  poke(0x9001, 25);
                  poke(0x9000, 0x05);
                  poke(0x9002, 0x80); // no columns
              },
              [] {
                  for (int x = 0; x < 192; x += 7) EXPECT_EQ(pixel(x, 100), CYAN) << x;
                  EXPECT_EQ(peek(0x9003) & 0x7F, 23 * 2);
              },
          },
          40); // past the frames that the firmware's wrong checksums are told in
}

TEST_F(Vic20, StatusLinesRiseFromTheLastRowAndShowAtMost49Characters) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    probe({"vic20"}, {[] {
              // The visible area is x 4-203 and y 10-257, and the font 6 x 8: 33 characters to a row.
              ASSERT_EQ(Machine->visible_area, (Rect{4, 203, 10, 257}));
              ASSERT_EQ(Machine->ui_font_width, 6);
              ASSERT_EQ(Machine->ui_font_height, 8);
              constexpr u16 UNTOUCHED = 0x7777;
              Bitmap canvas(208, 261, 16);
              for (int y = 0; y < canvas.height(); ++y) std::fill_n(canvas.row(y), canvas.width(), UNTOUCHED);
              const std::string lines[] = {std::string(40, 'A'), "", std::string(60, 'B')};
              vic20::vic6560_draw_status(canvas, lines);
              const auto drawn_to = [&](int y) { // one past the last column drawn in row y, or 0
                  int end = 0;
                  for (int x = 0; x < canvas.width(); ++x)
                      if (canvas.row(y)[x] != UNTOUCHED) end = x + 1;
                  return end;
              };
              // The first line fills one row of 33 and puts its last 7 on the screen's last row, 250-257; the empty
              // one takes no room; the third is cut to 49, 33 and then 16, above the first.
              for (const auto& [first_y, last_y, end] : {std::tuple{250, 257, 4 + 7 * 6},
                                                         {242, 249, 4 + 33 * 6},
                                                         {234, 241, 4 + 16 * 6},
                                                         {226, 233, 4 + 33 * 6},
                                                         {0, 225, 0}})
                  for (int y = first_y; y <= last_y; ++y) EXPECT_EQ(drawn_to(y), end) << "row " << y;
          }});
}

// ---- Cartridges.

RunResult run_with_cartridge(const std::string& file, std::initializer_list<Peek> peeks) {
    return run_program(
        {.arguments = {"vic20", "-cart", "./" + file}, .frames = 5, .peeks = peeks, .capture_output = true});
}

TEST_F(Vic20, AResetLeavesTheTapesPlayKeyDown) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    const PlayKeySensed sensed = play_key_over_a_reset({NTSC.name});
    EXPECT_TRUE(sensed.before);
    EXPECT_TRUE(sensed.after);
}

TEST_F(Vic20, CartridgesLoadWhereTheirNameOrSizeSays) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    struct Case {
        const char* file;
        Bytes bytes;
        Offset address;
    };
    const Case cases[] = {
        {"game.a0", Bytes(0x2000, 0xA0), 0xA000},
        {"game.20", Bytes(0x2000, 0x20), 0x2000},
        {"big.bin", Bytes(0x4000, 0x40), 0x4000},
        {"game.rom", Bytes(0x2000, 0xAA), 0xA000},
    };
    for (const Case& c : cases) {
        write_file(c.file, c.bytes);
        const RunResult run = run_with_cartridge(c.file, {{0, c.address, 2}});
        EXPECT_EQ(run.exit_code, 0) << c.file << run.output;
        EXPECT_THAT(run.memory.at(0), ElementsAre(c.bytes[0], c.bytes[1])) << c.file;
    }
}

TEST_F(Vic20, RefusesCartridgesThatAreCutEmptyTooLongOrUnmarked) {
    if (!install(NTSC)) GTEST_SKIP() << "no ca65";
    const std::pair<const char*, Bytes> cases[] = {
        {"empty.a0", {}},                 // nothing in it
        {"long.a0", Bytes(0x6001, 0x11)}, // from 0xA000, one byte past the top of memory
        {"long.20", Bytes(0xE001, 0x11)}, // and from 0x2000
        {"game.60x", Bytes(0x100, 0x11)}, // no mark at offset 4
    };
    for (const auto& [file, bytes] : cases) {
        write_file(file, bytes);
        const RunResult run = run_program(
            {.arguments = {"vic20", "-cart", std::string("./") + file}, .frames = 5, .capture_output = true});
        EXPECT_NE(run.exit_code, 0) << file;
        EXPECT_THAT(run.output + run.errors, HasSubstr(file)) << file;
    }
    // With the mark, any name will do; this one names no address, and 256 bytes are not 16 KB: 0xA000.
    Bytes marked(0x100, 0x11);
    std::ranges::copy(Bytes{0x41, 0x30, 0x20, 0xC3, 0xC2, 0xCD}, marked.begin() + 4);
    write_file("game.60x", marked);
    const RunResult run = run_with_cartridge("game.60x", {{0, 0xA004, 2}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.memory.at(0), ElementsAre(0x41, 0x30));
}

// ---- The models whose drive runs its own processor.

/// A drive ROM that marks its RAM and then counts there without end.
Bytes counting_drive_rom() {
    Bytes rom(0x4000, 0xEA);
    const Bytes code = {0xA9, 0x5A, 0x8D, 0x00, 0x03, 0xEE, 0x01, 0x03, 0x4C, 0x05, 0xE0}; // at 0xE000
    std::ranges::copy(code, rom.begin() + 0x2000);
    rom[0x3FFC] = 0x00, rom[0x3FFD] = 0xE0;
    return rom;
}

TEST_F(Vic20, TheDriveModelsRunTheDrivesFirmwareOnItsOwnProcessorBesideTheComputers) {
    for (const auto& [name, model, high_half] :
         {std::tuple{"vic20v", NTSC, "325303.01"}, std::tuple{"vc20v", PAL, "901229.05"}}) {
        const Bytes firmware = read_guest(model.firmware);
        if (firmware.empty()) GTEST_SKIP() << "no ca65";
        const std::string folder = std::string("bios/") + name + "/";
        const Bytes drive = counting_drive_rom();
        write_file(folder + "901460.03", Bytes(firmware.begin(), firmware.begin() + 0x1000));
        write_file(folder + "901486.01", Bytes(firmware.begin() + 0x4000, firmware.begin() + 0x6000));
        write_file(folder + (std::string_view(model.name) == "vic20" ? "901486.06" : "901486.07"),
                   Bytes(firmware.begin() + 0x6000, firmware.end()));
        write_file(folder + "325302.01", Bytes(drive.begin(), drive.begin() + 0x2000));
        write_file(folder + high_half, Bytes(drive.begin() + 0x2000, drive.end()));
        const SystemDriver& record = **std::ranges::find(test_drivers, std::string_view(name), &SystemDriver::name);
        const RunResult run = run_program({.system = &record, .frames = 20, .peeks = {{0, FRAMES, 1}, {1, 0x0300, 1}}});
        EXPECT_GT(run.memory[0][0], 10) << name; // the computer's firmware counts its frames
        EXPECT_THAT(run.memory[1], ElementsAre(0x5A)) << name;
    }
}

// ---- Records.

TEST(Vic20Records, EveryKeyboardHasTheQuickloadKeyBesideTheTapesKeys) {
    expect_key({"vic20", "vic1001", "vc20", "vic20swe", "vic20i", "vic20v", "vc20v"}, 9, "Quickload", 0x0008,
               KEYCODE_F8);
}

} // namespace
