// The C16 family with firmware of our own: the TED's text modes, its raster and timer interrupts and its tone, the
// keyboard and joysticks, the ROM slots and the RAM under them, a C program, the cartridges and the speech port.
#include "chips/disk/cbm_drive.h"
#include "guests/workload.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/workload.h"

#include "core/driver.h"
#include "core/scheduler.h"
#include "input/port_definitions.h"
#include "media/cbm_tape.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// Where the firmware keeps what it saw.
constexpr Offset RASTERS = 0x0340, TIMERS = 0x0342, LINE_SEEN = 0x0344, KEYS = 0x0350, JOY_1 = 0x0358, SEEN = 0x0380,
                 MAILBOX = 0x7000;

// The colours the firmware chose, from the TED's palette: luminance times 16 plus colour.
constexpr u32 WHITE = 0xFFFFFF, RED_4 = 0xBB6768, RED_3 = 0x903C3B, GREEN_5 = 0x79D176, GREEN_4 = 0x4AA73E,
              BLUE_4 = 0x7373EC;

constexpr u8 BASIC_MARK = 0x42, FUNCTION_MARK = 0x53;

struct Model {
    const char* name;
    const char* kernal;
    bool function_roms;
    int frame_rate, timer_clock, tone_clock;
};
constexpr Model C16 = {"c16", "318004.05", false, 50, 886'723, 110'840};
constexpr Model PLUS4 = {"plus4", "318005.05", true, 60, 894'886, 111'860};

class C16Family : public testing::Test {
protected:
    /// Our KERNAL, a BASIC that is only its mark, and on the Plus 4 function ROMs likewise.
    static bool install(const Model& model, std::string_view system = {}) {
        const Bytes kernal = read_guest("c16_firmware");
        if (kernal.empty()) return false;
        const std::string folder = "bios/" + std::string(system.empty() ? model.name : system) + "/";
        Bytes basic(0x4000, 0);
        basic[0] = BASIC_MARK;
        write_file(folder + "318006.01", basic);
        write_file(folder + model.kernal, kernal);
        if (model.function_roms) {
            Bytes function(0x4000, 0);
            function[0] = FUNCTION_MARK;
            write_file(folder + "317053.01", function);
            write_file(folder + "317054.01", Bytes(0x4000, 0));
        }
        return true;
    }

    ScratchFolder folder;
};

TEST_F(C16Family, ShowsHighResolutionAndMulticolourTextInsideTheBorder) {
    for (const Model& model : {C16, PLUS4}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        const RunResult run = run_program({.arguments = {model.name}, .frames = 40});
        ASSERT_EQ(run.frames, 40) << model.name;
        const auto at = [&](int x, int y) { return run.picture.at(x, y); };
        // The display starts at x 8 and y 8. Cell 2 of row 0 is the half block in red on white; of row 6 the pairs
        // 00, 01, 10, 11: background 0, 1, 2 and the cell's colour.
        constexpr int X = 8 + 2 * 8, HIRES_Y = 8, MULTI_Y = 8 + 6 * 8;
        EXPECT_THAT((std::array{at(X, HIRES_Y), at(X + 3, HIRES_Y + 7), at(X + 4, HIRES_Y), at(X + 7, HIRES_Y + 7)}),
                    ElementsAre(RED_4, RED_4, WHITE, WHITE))
            << model.name;
        EXPECT_THAT((std::array{at(X, MULTI_Y), at(X + 2, MULTI_Y), at(X + 4, MULTI_Y), at(X + 6, MULTI_Y + 7)}),
                    ElementsAre(WHITE, RED_3, GREEN_5, GREEN_4))
            << model.name;
        EXPECT_THAT((std::array{at(0, 0), at(4, 100), at(330, 100), at(100, 210)}),
                    ElementsAre(BLUE_4, BLUE_4, BLUE_4, BLUE_4))
            << model.name;
    }
}

TEST_F(C16Family, TakesRasterInterruptsOnTheirLineAndTimerInterruptsAtTheTimersRate) {
    for (const Model& model : {C16, PLUS4}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        constexpr int FRAMES = 120;
        const RunResult run = run_program({.arguments = {model.name, "-nothrottle"},
                                           .frames = FRAMES,
                                           .peeks = {{0, RASTERS, 2}, {0, TIMERS, 2}, {0, LINE_SEEN, 1}}});
        EXPECT_NEAR(run.memory[0][0] | run.memory[0][1] << 8, FRAMES, 1) << model.name; // one a frame
        EXPECT_EQ(run.memory[2][0], 100) << model.name; // the line the interrupt was asked for
        // Timer 1 counts 0x2000 ticks of the timer clock between interrupts; the firmware starts it during the first
        // frame, so the count may lag by a frame's worth and one.
        const double seconds = double(FRAMES) / model.frame_rate, rate = double(model.timer_clock) / 0x2000;
        EXPECT_NEAR(run.memory[1][0] | run.memory[1][1] << 8, seconds * rate, rate / model.frame_rate + 1)
            << model.name;
    }
}

TEST_F(C16Family, PlaysATonePerItsDividerThenNoiseWithNoFrequencyWrittenThenNothing) {
    for (const Model& model : {C16, PLUS4}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        const RunResult run =
            run_program({.arguments = {model.name, "-nothrottle"}, .frames = 4 * model.frame_rate + 30});
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
        ASSERT_GT(sound.sample_rate, 0);
        // A square wave whose period p is the rate over the clock over 1024 less the value, p + 1 samples long.
        for (const auto& [second, value] : {std::pair{0, 768}, std::pair{1, 896}}) {
            const int period = sound.sample_rate / (model.tone_clock / (1024 - value));
            const double expected = double(sound.sample_rate) / (period + 1);
            EXPECT_NEAR(sound.part(second + 0.3, 0.5).pitch(), expected, expected * 0.01) << model.name << value;
        }
        EXPECT_GT(sound.part(2.3, 0.5).level(), 100) << model.name; // the noise
        EXPECT_EQ(sound.part(3.3, 0.5).swing(), 0) << model.name;
    }
}

TEST_F(C16Family, ScansTheKeyboardRowsAndTheJoystick) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    // "A" is row 1, bit 2; joystick 1 up clears bit 0 of its byte.
    const RunResult run = run_program({.arguments = {"c16"},
                                       .frames = 60,
                                       .presses = {{40, KEYCODE_A, 30}, {40, KEYCODE_UP, 30}},
                                       .peeks = {{0, KEYS, 8}, {0, JOY_1, 1}}});
    EXPECT_THAT(run.memory[0], ElementsAre(0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(run.memory[1][0], 0xFE);
}

TEST_F(C16Family, SwitchesBetweenTheRomSlotsAndTheRamUnderThem) {
    // BASIC's mark, the RAM written under it, the function ROM of slot 1 (none on the C16), the KERNAL's page 0xFC
    // whatever the slot, and BASIC again.
    for (const auto& [model, seen] : {std::pair{C16, Bytes{BASIC_MARK, 0x5A, 0x00, 0xFC, BASIC_MARK}},
                                      std::pair{PLUS4, Bytes{BASIC_MARK, 0x5A, FUNCTION_MARK, 0xFC, BASIC_MARK}}}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        EXPECT_EQ(run_program({.arguments = {model.name}, .frames = 3, .peeks = {{0, SEEN, 5}}}).memory[0], seen)
            << model.name;
    }
}

TEST_F(C16Family, AResetWhileTheRamShowsStartsFromTheRom) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    const auto reset_from_ram = [](int frame) {
        if (frame != 10) return;
        cpunum_write_byte(0, 0xFF3F, 0); // the RAM at 0xFFFC holds no reset vector
        machine_reset();
    };
    const RunResult run = run_program(
        {.arguments = {"c16"}, .frames = 30, .peeks = {{0, RASTERS, 1}, {0, SEEN, 2}}, .on_frame = reset_from_ram});
    EXPECT_NEAR(run.memory[0][0], 20, 2); // counted afresh since the reset
    EXPECT_THAT(run.memory[1], ElementsAre(BASIC_MARK, 0x5A));
}

/// As the computer on device 8's port: OPEN "$", to which the drive answers with its directory, ready to be read.
void open_directory_on_device_8() {
    const auto put = [](u8 byte) {
        c1551_write_data(0, byte);
        c1551_write_handshake(0, 0x00);
        bool taken = false;
        for (int i = 0; i < 10 && !taken; ++i) taken = c1551_read_handshake(0) == 0x80;
        EXPECT_TRUE(taken) << "byte not taken";
        c1551_write_data(0, 0x00);
        c1551_write_handshake(0, 0x40);
    };
    c1551_write_handshake(0, 0x40);
    c1551_write_data(0, 0x55); // an exchange begins
    put(0x28);                 // LISTEN
    put(0xF0);                 // OPEN
    c1551_write_data(0, 0x83); // a data byte follows
    put('$');
    put(0x3F); // UNLISTEN
}

TEST_F(C16Family, AResetLeavesATapePlayingTheDriveReadyAndTheProcessorPortAsTheyWere) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    write_file("game.prg", Bytes(300, 0x11));
    write_file("disk.d64", Bytes(683 * 256, 0));
    std::string tape_before, tape_after, drive_before, drive_after;
    u8 direction = 0;
    const auto step = [&](int frame) {
        if (frame == 8) {
            cpunum_write_byte(0, 0x0000, 0x0F); // the motor's bit an output, driven low: the motor runs
            cpunum_write_byte(0, 0x0001, 0x00);
            open_directory_on_device_8();
        } else if (frame == 12) {
            tape_before = cbm_tape_status(), drive_before = cbm_drive_status(0);
            machine_reset();
        } else if (frame == 20) {
            tape_after = cbm_tape_status(), drive_after = cbm_drive_status(0);
            direction = cpunum_read_byte(0, 0x0000);
        }
    };
    run_program({.arguments = {"c16", "-cassette", "./game.prg", "-floppydisk", "./disk.d64"},
                 .frames = 21,
                 .presses = {{2, KEYCODE_F5}}, // "Tape Drive Play", which stays down
                 .on_frame = step});
    EXPECT_THAT(tape_before, HasSubstr("loading"));
    EXPECT_THAT(tape_after, HasSubstr("loading"));
    EXPECT_EQ(drive_before, "Image File $ open");
    EXPECT_EQ(drive_after, "Image File $ open");
    EXPECT_EQ(direction, 0x0F);
}

/// The rows of the picture in which two runs differ.
std::vector<int> rows_that_differ(const Picture& a, const Picture& b) {
    std::vector<int> rows;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(C16Family, TheTapesStatusLineTakesTheLastRowAndShowsAtMost69Characters) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    // The name makes a line of 80 characters: "Tape (" and the name, ") loading" and a count.
    const std::string name = std::string(60, 'n') + ".prg";
    write_file(name, Bytes(300, 0x11));
    const auto run = [&](bool play) {
        std::vector<KeyPress> presses;
        if (play) presses.push_back({2, KEYCODE_F5}); // "Tape Drive Play", which stays down
        const auto motor_on = [](int frame) {
            if (frame != 4) return;
            cpunum_write_byte(0, 0x0000, 0x0F); // the motor's bit an output, driven low: the motor runs
            cpunum_write_byte(0, 0x0001, 0x00);
        };
        return run_program(
            {.arguments = {"c16", "-cassette", "./" + name}, .frames = 10, .presses = presses, .on_frame = motor_on});
    };
    const RunResult quiet = run(false), playing = run(true);
    ASSERT_EQ(playing.picture.height, 216);
    // The visible area is 336 pixels wide and the font 6 x 8: 55 characters to a row, so 69 take two rows, the last
    // two of the picture, where the shared status lines would leave the last row free.
    std::vector<int> expected;
    for (int y = 200; y < 216; ++y) expected.push_back(y);
    EXPECT_EQ(rows_that_differ(quiet.picture, playing.picture), expected);
    // The second row holds what is left of 69 characters: 14 of them, from the left edge.
    int drawn_to = 0;
    for (int y = 208; y < 216; ++y)
        for (int x = 0; x < 336; ++x)
            if (quiet.picture.at(x, y) != playing.picture.at(x, y)) drawn_to = std::max(drawn_to, x + 1);
    EXPECT_LE(drawn_to, 14 * 6);
    EXPECT_GT(drawn_to, 13 * 6);
}

TEST_F(C16Family, ACProgramRunsToItsKnownResult) {
    if (!install(PLUS4)) GTEST_SKIP() << "no ca65";
    const Bytes program = read_guest("plus4_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"plus4", "-quickload", "./workload.prg"},
                                       .frames = 300,
                                       .peeks = {{0, MAILBOX, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

TEST_F(C16Family, CartridgesFollowOneAnotherIntoTheSecondSlotAtEveryReset) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    Bytes low(0x4000, 0x11), high(0x4000, 0x22);
    low[0] = 0x10, high[0] = 0x20;
    write_file("low.bin", low);
    write_file("high.rom", high);
    int resets = 0;
    const auto step = [&](int frame) {
        if (frame != 10 && frame != 20) return;
        cpunum_write_byte(0, 0xFDD0 + 0x0A, 0); // slot 2 in both halves
        EXPECT_EQ(cpunum_read_byte(0, 0x8000), 0x10);
        EXPECT_EQ(cpunum_read_byte(0, 0xC000), 0x20);
        cpunum_write_byte(0, 0xFDD0, 0); // back, before the firmware runs on
        if (frame == 10) {
            machine_reset();
            ++resets;
        }
    };
    run_program({.arguments = {"c16", "-cart", "./low.bin", "-cart", "./high.rom"}, .frames = 25, .on_frame = step});
    EXPECT_EQ(resets, 1);
}

TEST_F(C16Family, RefusesCartridgesThatAreEmptyCutOrTooLong) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    for (const auto& [file, size] :
         {std::pair{"empty.bin", 0}, std::pair{"short.prg", 1}, std::pair{"long.rom", 0x20001}}) {
        write_file(file, Bytes(std::size_t(size), 0x11));
        const RunResult run =
            run_program({.arguments = {"c16", "-cart", std::string("./") + file}, .frames = 3, .capture_output = true});
        EXPECT_NE(run.exit_code, 0) << file;
        EXPECT_THAT(run.output + run.errors, HasSubstr(file)) << file;
    }
    // One longer than any that the slot takes, a program file's load address and the whole of the cartridges' space,
    // is refused from its length before it is read; the rest of it is a hole in the file.
    write_file("huge.rom", Bytes{});
    std::filesystem::resize_file("huge.rom", 2 + 0x20000 + 1);
    const RunResult run =
        run_program({.arguments = {"c16", "-cart", "./huge.rom"}, .frames = 3, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.errors, HasSubstr("./huge.rom: the file is too large (131075 bytes, where this device takes at "
                                      "most 131074)"));
}

TEST_F(C16Family, TheC364sSpeechPortTellsTheEndOfSpeech) {
    const Model c364 = {"c364", "kern364p.bin", true, 60, 0, 0};
    if (!install(c364)) GTEST_SKIP() << "no ca65";
    write_file("bios/c364/spk3cc4.bin", Bytes(0x4000, 0));
    probe({"c364"}, {
                        [] {
                            poke(0xFD20, 0x01); // start, then its strobe
                            poke(0xFD20, 0x81);
                            EXPECT_EQ(peek(0xFD21), 0xC1);
                            for (int i = 0; i < 6; ++i) poke(0xFD22, 0xFF);
                            EXPECT_EQ(peek(0xFD21), 0x41); // the buffer is full
                            EXPECT_EQ(peek(0xFD20), 0xFF);
                        },
                        [] { EXPECT_EQ(peek(0xFD21), 0x01); }, // 20 ms on, with a buffer of 0xFF
                    });
}

TEST_F(C16Family, ThePlus4sEmptyAciaPageSetsTheKeyboardRowLatch) {
    if (!install(PLUS4)) GTEST_SKIP() << "no ca65";
    probe({"plus4"}, {
                         [] {
                             EXPECT_EQ(peek(0xFD00), 0x00);
                             poke(0xFD00, 0x5A); // with no key down the latch reads back as written
                             EXPECT_EQ(peek(0xFD30), 0x5A);
                         },
                     });
}

TEST_F(C16Family, TheTedsRegistersReadAsTheyShould) {
    for (const Model& model : {C16, PLUS4}) {
        if (!install(model)) GTEST_SKIP() << "no ca65";
        const bool ntsc = std::string(model.name) == "plus4";
        probe({model.name}, {
                                [ntsc] {
                                    EXPECT_EQ(peek(0xFF07) & 0x40, ntsc ? 0x40 : 0);
                                    EXPECT_EQ(peek(0xFF09) & 0x01, 0x01);
                                    EXPECT_EQ(peek(0xFF13) & 0x01, 0x01); // the ROMs show
                                    poke(0xFF0A, 0x01);
                                    EXPECT_EQ(peek(0xFF0A), 0xA1);
                                    poke(0xFF0A, 0x0A);
                                },
                            });
    }
}

TEST_F(C16Family, TheC1551RunsItsOwnProcessorBehindDevice8sPort) {
    if (!install(C16)) GTEST_SKIP() << "no ca65";
    // The drive's firmware copies its TPI's port A, which the computer's port drives, into its RAM.
    Bytes drive(0x4000, 0xEA);
    const Bytes code = {0xAD, 0x00, 0x40, 0x8D, 0x00, 0x03, 0x4C, 0x00, 0xC0};
    std::ranges::copy(code, drive.begin());
    drive[0x3FFC] = 0x00, drive[0x3FFD] = 0xC0;
    write_file("bios/c16/318008.01", drive);
    probe({"c16c"}, {
                        [] {
                            poke(0xFEE3, 0xFF); // port A drives its lines
                            poke(0xFEE0, 0x5A);
                        },
                        [] { EXPECT_EQ(cpunum_read_byte(1, 0x0300), 0x5A); },
                    });
}

TEST_F(C16Family, TheVc1541RunsItsOwnProcessorThoughNothingJoinsItToTheSerialPort) {
    for (const auto& [model, name] : {std::pair{C16, "c16v"}, std::pair{PLUS4, "plus4v"}}) {
        if (!install(model, name)) GTEST_SKIP() << "no ca65";
        Bytes high(0x2000, 0xEA);
        const Bytes code = {0xA9, 0x5A, 0x8D, 0x00, 0x03, 0x4C, 0x05, 0xE0}; // at 0xE000
        std::ranges::copy(code, high.begin());
        high[0x1FFC] = 0x00, high[0x1FFD] = 0xE0;
        write_file(std::string("bios/") + name + "/325302.01", Bytes(0x2000, 0xEA));
        write_file(std::string("bios/") + name + "/901229.05", high);
        const SystemDriver& record = **std::ranges::find(test_drivers, std::string_view(name), &SystemDriver::name);
        const RunResult run =
            run_program({.system = &record, .frames = 20, .peeks = {{0, RASTERS, 1}, {1, 0x0300, 1}}});
        EXPECT_GT(run.memory[0][0], 10) << name; // the computer's firmware counts its frames
        EXPECT_THAT(run.memory[1], ElementsAre(0x5A)) << name;
    }
}

// ---- Records.

TEST(C16Records, EveryModelHasTheQuickloadKeyBesideTheTapesKeys) {
    expect_key({"c16", "c16hun", "c16c", "plus4", "plus4c", "c364", "c16v", "plus4v"}, 6, "Quickload", 0x0008,
               KEYCODE_F8);
}

} // namespace
