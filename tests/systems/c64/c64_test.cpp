// The C64 family: the free firmware with typed text and a C program, and the Max, whose chips a test works directly.
#include "base/byte_writer.h"
#include "base/text.h"
#include "core/driver.h"
#include "core/scheduler.h"
#include "guests/workload.h"
#include "input/port_definitions.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "support/c64_firmware.h"
#include "support/cbm_tape_reset.h"
#include "support/firmware.h"
#include "support/guests.h"
#include "support/log_capture.h"
#include "support/probe.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/workload.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;
using Bytes = std::vector<u8>;
constexpr int SETTINGS_PORT_NUMBER = 8;
using Steps = std::vector<std::function<void()>>;

class C64 : public testing::Test {
    ScratchFolder folder;
};

// The VIC-II's colours as its data sheet gives them.
constexpr u32 BLACK = 0x000000, RED = 0xBE1A24, GREEN = 0x1FD21E, BLUE = 0x211BAE, YELLOW = 0xDFF60A,
              LIGHT_BLUE = 0x5F53FE, ORANGE = 0xB84104, CYAN = 0x30E6C6;

bool install_free_firmware(const std::string& system) { return install_free_c64_firmware(system); }

/// The text of screen memory as the firmware writes it: screen codes 1-26 are the letters.
std::string screen_text(std::span<const u8> codes) {
    std::string text;
    for (const u8 code : codes)
        text += code >= 1 && code <= 26 ? char('A' + code - 1)
                : code == 0x60          ? char(0xA0)
                : code < 0x40           ? char(code)
                                        : '~';
    return text;
}

TEST_F(C64, FreeFirmwareStartsToBasicInTheC64sColours) {
    for (const std::string system : {"c64", "c64pal"}) {
        if (!install_free_firmware(system)) GTEST_SKIP() << "no free firmware";
        const RunResult run = run_program({.arguments = {system}, .frames = 150, .peeks = {{0, 0x0400, 1000}}});
        ASSERT_EQ(run.frames, 150);
        EXPECT_THAT(screen_text(run.memory[0]), HasSubstr("BASIC BYTES FREE")) << system;
        EXPECT_THAT(screen_text(run.memory[0]), HasSubstr("READY.")) << system;
        EXPECT_EQ(run.picture.at(2, 2), BLUE) << system; // border and background
        EXPECT_EQ(run.picture.at(200, 150), BLUE) << system;
    }
}

TEST_F(C64, TypedBasicReachesScreenMemoryAndThePicture) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    // This firmware's BASIC has no arithmetic yet: PRINT of a number and "A=2+2" give "?NOT IMPLEMENTED ERROR".
    // So a typed POKE shows the way from the keyboard through BASIC to the picture.
    const RunResult run = run_program({.arguments = {"c64"},
                                       .frames = 300,
                                       .typing = {{120, "POKE 1024,4\n"}},
                                       .peeks = {{0, 0x0400, 1}, {0, 0xD021, 1}, {0, 0x0286, 1}}});
    ASSERT_EQ(run.memory[0][0], 4);
    // Cell 0 shows glyph 4 of the character ROM, in the text colour where its bits are set.
    const Bytes glyphs = free_c64_characters();
    const u32 background = run.picture.at(8 + 7, 8 + 7);
    int set_pixels = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool set = glyphs[4 * 8 + y] >> (7 - x) & 1;
            set_pixels += set;
            if (!set)
                EXPECT_EQ(run.picture.at(8 + x, 8 + y), BLUE) << x << "," << y;
            else
                EXPECT_NE(run.picture.at(8 + x, 8 + y), BLUE) << x << "," << y;
        }
    EXPECT_GT(set_pixels, 8);
    EXPECT_EQ(background, BLUE);
}

TEST_F(C64, ACProgramRunsToItsKnownResult) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    const Bytes program = read_guest("c64_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"c64", "-quickload", "./workload.prg"},
                                       .frames = 400,
                                       .typing = {{150, "RUN\n"}},
                                       .peeks = {{0, 0xC000, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

TEST_F(C64, ADiskListsAndLoadsThroughTheSerialBus) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    const Bytes disk = read_guest("c64_disk"); // the workload, put on a disk by cc1541
    if (disk.empty()) GTEST_SKIP() << "no cc65 or cc1541";
    write_file("disk.d64", disk);
    Bytes listing;
    const RunResult run = run_program({
        .arguments = {"c64", "-floppydisk", "./disk.d64"},
        .frames = 1400,
        .typing = {{150, "LOAD\"$\",8\n"}, {450, "LIST\n"}, {550, "LOAD\"WORK*\",8\n"}, {1050, "RUN\n"}},
        .peeks = {{0, 0xC000, WORKLOAD_RESULT_SIZE + 1}},
        .on_frame =
            [&](int frame) {
                if (frame != 540) return;
                for (Offset i = 0; i < 1000; ++i) listing.push_back(cpunum_read_byte(0, 0x0400 + i));
            },
    });
    const std::string text = screen_text(listing);
    // The names' padding shows as shifted spaces.
    EXPECT_THAT(text, HasSubstr("0 \"GAMES" + std::string(11, '\xA0') + "\" 01"));
    EXPECT_THAT(text, HasSubstr("10   \"WORKLOAD" + std::string(8, '\xA0') + "\" PRG"));
    EXPECT_THAT(text, HasSubstr("BLOCKS FREE"));
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

TEST_F(C64, AProgramLoadsFromTape) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    const Bytes program = read_guest("c64_workload");
    if (program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    // The tape plays its leader, then header and program twice: some 80 seconds.
    const RunResult run = run_program({.arguments = {"c64", "-cassette", "./workload.prg"},
                                       .frames = 5200,
                                       .presses = {{300, KEYCODE_F5, 10}}, // "Tape Drive Play"
                                       .typing = {{150, "LOAD\"\",1\n"}, {4900, "RUN\n"}},
                                       .peeks = {{0, 0xC000, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

// ---- The Max, with a cartridge that counts its interrupts and notes the raster line of each.

constexpr Offset RASTER_SEEN = 0x0200, IRQ_COUNT = 0x0201;

Bytes max_cartridge() {
    Bytes rom(8_KiB, 0xEA);
    const Bytes code = {
        0x58,             // E000 CLI
        0x4C, 0x01, 0xE0, // E001 JMP $E001
        0xAD, 0x12, 0xD0, // E004 LDA $D012
        0x8D, 0x00, 0x02, //      STA $0200
        0xEE, 0x01, 0x02, //      INC $0201
        0xAD, 0x0D, 0xDC, //      LDA $DC0D
        0xA9, 0x0F,       //      LDA #$0F
        0x8D, 0x19, 0xD0, //      STA $D019
        0x40,             //      RTI
    };
    std::ranges::copy(code, rom.begin());
    const Bytes vectors = {0x15, 0xE0, 0x00, 0xE0, 0x04, 0xE0}; // NMI at the RTI, reset, IRQ
    std::ranges::copy(vectors, rom.end() - 6);
    return rom;
}

RunResult on_max(const Steps& steps, int frames_per_step = 2) {
    write_file("idle.e0", max_cartridge());
    // Each of its two slots must hold an image.
    return probe({"max", "-cart", "./idle.e0", "-cart", "./idle.e0"}, steps, frames_per_step);
}

void text_screen() {
    poke(0xD011, 0x1B); // display on, 25 rows
    poke(0xD016, 0x08); // 40 columns
    poke(0xD018, 0x12); // the screen at 0x0400, characters at 0x0800
    poke(0xD020, 14);
    poke(0xD021, 0);
    for (Offset i = 0; i < 1000; ++i) poke(0x0400 + i, 0x20);
    for (Offset i = 0; i < 8; ++i) poke(0x0800 + 0x20 * 8 + i, 0x00); // a blank space
}

TEST_F(C64, MaxDrawsEachModeOfTheVideoChip) {
    const auto set_cell = [](Offset cell, u8 code, u8 color, u8 glyph) {
        poke(0x0400 + cell, code);
        poke(0xD800 + cell, color);
        for (Offset y = 0; y < 8; ++y) poke(0x0800 + (code & 0x3F) * 8 + y, glyph);
    };
    on_max({
        [&] {
            text_screen();
            set_cell(0, 1, 2, 0xF0);
            poke(0xD022, 5);
            poke(0xD023, 7);
        },
        [] {
            EXPECT_EQ(pixel(0, 0), LIGHT_BLUE); // border
            EXPECT_EQ(pixel(8, 8), RED);        // the glyph's set bits in the cell's colour
            EXPECT_EQ(pixel(12, 8), BLACK);     // the background
            EXPECT_EQ(pixel(8, 8 + 8), BLACK);  // the next row is blank
            poke(0xD016, 0x18);                 // multicolour text
            poke(0xD800, 8 + 2);
            for (Offset y = 0; y < 8; ++y) poke(0x0808 + y, 0xE4); // the pairs 11, 10, 01 and 00
        },
        [] {
            EXPECT_EQ(pixel(8, 8), RED);     // 11: the cell's colour less bit 3
            EXPECT_EQ(pixel(10, 8), YELLOW); // 10: background 2
            EXPECT_EQ(pixel(12, 8), GREEN);  // 01: background 1
            EXPECT_EQ(pixel(14, 8), BLACK);  // 00: background 0
            poke(0xD016, 0x08);
            poke(0xD011, 0x5B); // extended background: code 0x41 is glyph 1 on background 1
            poke(0x0400, 0x41);
            poke(0xD800, 2);
        },
        [] {
            EXPECT_EQ(pixel(8, 8), RED);
            EXPECT_EQ(pixel(12, 8), GREEN);
            poke(0xD011, 0x3B); // a bitmap at 0x0000; cell 1's bytes at 0x0008
            poke(0x0401, 0x25);
            for (Offset y = 0; y < 8; ++y) poke(0x0008 + y, 0xF0);
        },
        [] {
            EXPECT_EQ(pixel(16, 8), RED);   // the high nibble of the screen byte for set bits
            EXPECT_EQ(pixel(20, 8), GREEN); // the low nibble for clear ones
            poke(0xD011, 0x0B);             // display off: black, not the border colour
        },
        [] { EXPECT_EQ(pixel(0, 0), BLACK); },
    });
}

TEST_F(C64, TheTapesStatusLineShowsAtMost70Characters) {
    write_file("idle.e0", max_cartridge());
    // The name makes a line of 83 characters: "Tape (" and the name, ") loading" and a count of three digits.
    const std::string name = std::string(60, 'n') + ".prg";
    write_file(name, Bytes(300, 0x11));
    const auto run = [&](bool play) {
        std::vector<KeyPress> presses;
        if (play) presses.push_back({2, KEYCODE_F5}); // "Tape Drive Play"
        const auto motor_on = [](int frame) {
            if (frame != 4) return;
            cpunum_write_byte(0, 0x0000, 0x20); // the motor's bit an output, driven low: the motor runs
            cpunum_write_byte(0, 0x0001, 0x00);
        };
        return run_program({.arguments = {"max", "-cart", "./idle.e0", "-cart", "./idle.e0", "-cassette", "./" + name},
                            .frames = 10,
                            .presses = presses,
                            .on_frame = motor_on});
    };
    const RunResult quiet = run(false), playing = run(true);
    // The line takes two rows of the font's 8 lines, the second holding what is left of 70 after the first row.
    int first = -1, last = -1;
    for (int y = 0; y < playing.picture.height; ++y)
        for (int x = 0; x < playing.picture.width; ++x)
            if (quiet.picture.at(x, y) != playing.picture.at(x, y)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_LE(last - first + 1, 16);
    EXPECT_GT(last - first + 1, 8);
    int first_row_to = 0, second_row_to = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < playing.picture.width; ++x)
            if (quiet.picture.at(x, y) != playing.picture.at(x, y))
                (y < first + 8 ? first_row_to : second_row_to) =
                    std::max(y < first + 8 ? first_row_to : second_row_to, x + 1);
    const int per_row = (first_row_to + 5) / 6; // characters of 6 pixels, the first row full
    ASSERT_GT(per_row, 40);
    EXPECT_LE(second_row_to, (70 - per_row) * 6);
    EXPECT_GT(second_row_to, (69 - per_row) * 6);
}

TEST_F(C64, AResetLeavesTheTapesPlayKeyDown) {
    write_file("idle.e0", max_cartridge());
    const PlayKeySensed sensed = play_key_over_a_reset({"max", "-cart", "./idle.e0", "-cart", "./idle.e0"});
    EXPECT_TRUE(sensed.before);
    EXPECT_TRUE(sensed.after);
}

TEST_F(C64, Cia1ScansTheKeyboardMatrixBothWays) {
    write_file("idle.e0", max_cartridge());
    std::vector<std::pair<int, int>> seen; // (rows of column 1, columns of row 2) with A held, and so on
    const auto scan = [&] {
        const CpuScope scope(0);
        poke(0xDC02, 0xFF); // port A drives the columns
        poke(0xDC03, 0x00);
        poke(0xDC00, 0xFD); // column 1
        const int rows = peek(0xDC01);
        poke(0xDC02, 0x00); // and the other way round: port B drives the rows
        poke(0xDC03, 0xFF);
        poke(0xDC01, 0xFB); // row 2
        const int columns = peek(0xDC00);
        poke(0xDC03, 0x00);
        poke(0xDC02, 0xFF);
        poke(0xDC00, 0xFE); // column 0
        const int column_0 = peek(0xDC01);
        poke(0xDC00, 0xBF); // column 6
        seen.push_back({rows, columns});
        seen.push_back({column_0, peek(0xDC01)});
    };
    run_program({.arguments = {"max", "-cart", "./idle.e0", "-cart", "./idle.e0"},
                 .frames = 12,
                 .presses = {{2, KEYCODE_A, 4}, {8, KEYCODE_8_PAD, 3}},
                 .on_frame = [&](int frame) {
                     if (frame == 4 || frame == 10) scan();
                 }});
    ASSERT_EQ(seen.size(), 4U);
    EXPECT_EQ(seen[0], std::pair(0xFB, 0xFD)); // "A" is column 1, row 2
    // "Special CRSR Up" shifts the cursor key: column 0 row 7 and the right shift at column 6 row 4.
    EXPECT_EQ(seen[3].first, 0x7F);
    EXPECT_EQ(seen[3].second, 0xEF);
}

TEST_F(C64, NoKeyIsDownAndNoPaddleTurnedBeforeTheFirstFrameSamplesThem) {
    // At reset the cartridge selects every column and gameport A's paddles, and notes what CIA 1 and the SID read.
    Bytes rom(8_KiB, 0xEA);
    const Bytes code = {
        0xA9, 0xFF,       // E000 LDA #$FF
        0x8D, 0x02, 0xDC, //      STA $DC02   port A drives the columns
        0xA9, 0x00,       //      LDA #$00
        0x8D, 0x03, 0xDC, //      STA $DC03
        0x8D, 0x00, 0xDC, //      STA $DC00   all of them
        0xAD, 0x01, 0xDC, //      LDA $DC01
        0x8D, 0x00, 0x03, //      STA $0300
        0xA9, 0x40,       //      LDA #$40    gameport A
        0x8D, 0x00, 0xDC, //      STA $DC00
        0xAD, 0x19, 0xD4, //      LDA $D419
        0x8D, 0x01, 0x03, //      STA $0301
        0xAD, 0x1A, 0xD4, //      LDA $D41A
        0x8D, 0x02, 0x03, //      STA $0302
        0x4C, 0x24, 0xE0, // E024 JMP $E024
        0x40,             // E027 RTI
    };
    std::ranges::copy(code, rom.begin());
    std::ranges::copy(Bytes{0x27, 0xE0, 0x00, 0xE0, 0x27, 0xE0}, rom.end() - 6); // NMI and IRQ at the RTI, reset
    write_file("scan.e0", rom);
    const RunResult run = run_program(
        {.arguments = {"max", "-cart", "./scan.e0", "-cart", "./scan.e0"}, .frames = 2, .peeks = {{0, 0x0300, 3}}});
    EXPECT_EQ(run.memory[0], (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST_F(C64, TheJoysticksReachCia1sPortsAndSwapWithTheirSetting) {
    write_file("idle.e0", max_cartridge());
    std::vector<std::pair<int, int>> seen; // (port A, port B) with nothing selected
    const auto read_ports = [&] {
        const CpuScope scope(0);
        poke(0xDC02, 0x00); // both ports only listen
        poke(0xDC03, 0x00);
        seen.push_back({peek(0xDC00), peek(0xDC01)});
    };
    run_program({.arguments = {"max", "-cart", "./idle.e0", "-cart", "./idle.e0"},
                 .frames = 18,
                 .presses = {{2, KEYCODE_UP, 4}, {8, KEYCODE_NUMLOCK, 2}, {12, KEYCODE_UP, 4}},
                 .on_frame = [&](int frame) {
                     if (frame == 4 || frame == 10 || frame == 14) read_ports();
                 }});
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[0], std::pair(0xFF, 0xFE)); // the first joystick's up, on gameport A, reads on port B
    EXPECT_EQ(seen[1], std::pair(0xFF, 0xFF));
    EXPECT_EQ(seen[2], std::pair(0xFE, 0xFF)); // swapped, on port A
}

TEST_F(C64, TheSidReadsTheGameportThatCia1sPortASelects) {
    on_max({
        [] {
            poke(0xDC02, 0xC0); // bits 6 and 7 choose the gameport
            poke(0xDC00, 0x40);
        },
        [] {
            EXPECT_EQ(peek(0xD419), 0xFF); // gameport A holds a joystick: nothing turns its paddle
            EXPECT_EQ(peek(0xD41A), 0xFF);
            poke(0xDC00, 0x80);
            EXPECT_EQ(peek(0xD419), 0xFF); // gameport B likewise
            for (const u8 neither : {0x00, 0xC0}) {
                poke(0xDC00, neither);
                EXPECT_EQ(peek(0xD419), 0x00) << int(neither);
                EXPECT_EQ(peek(0xD41A), 0x00) << int(neither);
            }
        },
    });
}

TEST_F(C64, MaxTakesTheRasterInterruptAtItsLine) {
    on_max({
        [] {
            text_screen();
            poke(0xD012, 100);
            poke(0xD01A, 0x01);
        },
        [] {
            EXPECT_EQ(peek(RASTER_SEEN), 100);
            EXPECT_GE(peek(IRQ_COUNT), 1);
            poke(IRQ_COUNT, 0);
        },
        [] {
            // 261 lines at 15625 a second: a frame of 16.7 ms, so two frames see two interrupts.
            EXPECT_EQ(peek(IRQ_COUNT), 2);
            EXPECT_EQ(peek(0xD019) & 0x0F, 0x00); // acknowledged
        },
    });
}

TEST_F(C64, AColourChangedDuringTheFrameLeavesTheRowsAboveItsLineAsTheyWereDrawn) {
    // The raster interrupt at line 150 turns the background red, and a step between frames turns it black again.
    Bytes rom = max_cartridge();
    const Bytes handler = {
        0xA9, 0x02,       // E004 LDA #$02
        0x8D, 0x21, 0xD0, //      STA $D021
        0xA9, 0x0F,       //      LDA #$0F
        0x8D, 0x19, 0xD0, //      STA $D019
        0x40,             //      RTI
    };
    std::ranges::copy(handler, rom.begin() + 4);
    rom[rom.size() - 6] = 0x0E; // the NMI at the RTI
    write_file("split.e0", rom);
    const auto black_again = [] { poke(0xD021, 0); };
    probe({"max", "-cart", "./split.e0", "-cart", "./split.e0"},
          {[] {
               text_screen();
               poke(0xD012, 150);
               poke(0xD01A, 0x01);
           },
           black_again,
           [] {
               EXPECT_EQ(pixel(12, 20), BLACK); // drawn before the change
               EXPECT_EQ(pixel(12, 140), RED);
           }},
          1);
}

TEST_F(C64, MaxSetsTheCollisionRegistersOfOverlappingSprites) {
    on_max({
        [] {
            text_screen();
            for (Offset i = 0; i < 63; ++i) poke(0x0340 + i, 0xFF);
            poke(0x07F8, 0x0D); // both sprites show 0x0340
            poke(0x07F9, 0x0D);
            poke(0xD000, 24); // sprite 0 at the text window's corner
            poke(0xD001, 50);
            poke(0xD002, 34); // sprite 1 overlaps it
            poke(0xD003, 60);
            poke(0xD027, 1);
            poke(0xD028, 2);
            poke(0xD015, 0x03);
        },
        [] {
            EXPECT_EQ(pixel(8, 8), 0xFDFEFC); // sprite 0, white, lies over sprite 1
            EXPECT_EQ(pixel(7, 8), LIGHT_BLUE);
            EXPECT_EQ(pixel(8 + 23 + 10, 8 + 20), RED); // sprite 1 alone
            EXPECT_EQ(peek(0xD019) & 0x04, 0x04);
            EXPECT_EQ(peek(0xD01E), 0x03);
            EXPECT_EQ(peek(0xD01E), 0x00); // reading clears it
            EXPECT_EQ(peek(0xD01F), 0x00); // nothing in the foreground
        },
    });
}

TEST_F(C64, ASpriteThatStartsOnAnothersLastLineCollidesWithIt) {
    // Sprite 1 covers bitmap rows 8 to 28; sprite 0, drawn after it, starts on row 28 or on the row after.
    const struct {
        u8 y;
        int collisions;
    } cases[] = {{70, 0x03}, {71, 0x00}};
    for (const auto& start : cases) {
        SCOPED_TRACE(start.y);
        on_max({
            [&start] {
                text_screen();
                for (Offset i = 0; i < 63; ++i) poke(0x0340 + i, 0xFF);
                poke(0x07F8, {0x0D, 0x0D});
                poke(0xD000, {24, start.y, 24, 50});
                poke(0xD015, 0x03);
            },
            [&start] { EXPECT_EQ(peek(0xD01E), start.collisions); },
        });
    }
}

TEST_F(C64, AFrameThatIsNotShownIsNotDrawnAndItsSpritesDoNotCollide) {
    // Eleven frames of twelve are skipped: only the twelfth draws, and so sets the collision register.
    write_file("idle.e0", max_cartridge());
    int collisions = 0;
    Steps steps = {[] {
        text_screen();
        for (Offset i = 0; i < 63; ++i) poke(0x0340 + i, 0xFF);
        poke(0x07F8, {0x0D, 0x0D});
        poke(0xD000, {24, 50, 34, 60}); // sprite 1 overlaps sprite 0
        poke(0xD015, 0x03);
    }};
    for (int frame = 0; frame < 36; ++frame) steps.push_back([&] { collisions += peek(0xD01E) != 0; });
    probe({"max", "-frameskip", "11", "-cart", "./idle.e0", "-cart", "./idle.e0"}, steps, 1);
    EXPECT_EQ(collisions, 3);
}

TEST_F(C64, MaxPlaysASidToneAtItsFrequency) {
    // Fn x clock / 2^24: 7493 at the Max's 1 MHz.
    constexpr double expected = 7493 * 1e6 / 16777216;
    const RunResult run = on_max({
                                     [] {
                                         poke(0xD400, 0x45);
                                         poke(0xD401, 0x1D);
                                         poke(0xD405, 0x00);
                                         poke(0xD406, 0xF0);
                                         poke(0xD418, 0x0F);
                                         poke(0xD404, 0x21); // sawtooth, gate
                                     },
                                     [] {},
                                     [] {},
                                 },
                                 20);
    const Track track = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.5, 0.4);
    EXPECT_NEAR(track.pitch(), expected, expected * 0.01);
}

TEST_F(C64, WithSoundOffTheSidMakesNoSamplesAndItsRegistersStillAnswer) {
    write_file("idle.e0", max_cartridge());
    const RunResult run = probe({"max", "-nosound", "-cart", "./idle.e0", "-cart", "./idle.e0"},
                                {
                                    [] {
                                        poke(0xD40E, {0x45, 0x1D, 0x00, 0x08}); // voice 3: a tone, half a pulse
                                        poke(0xD413, {0x00, 0xF0});
                                        poke(0xD415, {0x07, 0xFF, 0xF7, 0x1F}); // every voice through the filter
                                        poke(0xD412, 0x41);
                                    },
                                    [] {
                                        EXPECT_EQ(peek(0xD412), 0x41); // what was written reads back
                                        EXPECT_EQ(peek(0xD418), 0x1F);
                                        EXPECT_EQ(peek(0xD41D), 0xFF);
                                        poke(0xD412, 0x40); // the gate off, the test bit still clear
                                    },
                                    [] { EXPECT_EQ(peek(0xD412), 0x40); },
                                });
    EXPECT_TRUE(run.sound.samples.empty());
}

TEST_F(C64, SidEnvelopeOfVoice3RisesInItsAttackTime) {
    // Attack 8 lasts 98 ms; sustain 15 holds the top.
    on_max({
        [] {
            poke(0xD40E, 0x00);
            poke(0xD40F, 0x20);
            poke(0xD413, 0x80);
            poke(0xD414, 0xF0);
            poke(0xD418, 0x0F);
            poke(0xD412, 0x11);
        },
        [] {
            const int level = peek(0xD41C); // some 33 ms in
            EXPECT_GT(level, 40);
            EXPECT_LT(level, 160);
        },
        [] {},
        [] {},
        [] { EXPECT_EQ(peek(0xD41C), 255); },
        [] {
            poke(0xD412, 0x10); // release
        },
        [] { EXPECT_LT(peek(0xD41C), 255); },
    });
}

TEST_F(C64, CiaTimersCountUnderflowAndChain) {
    on_max({
        [] {
            poke(0xDC04, {0x10, 0x27}); // timer A: 10000 cycles, one shot
            poke(0xDC0E, 0x19);
        },
        [] {
            EXPECT_EQ(peek(0xDC0D), 0x01);        // it ran out, without an interrupt
            EXPECT_EQ(peek(0xDC0D), 0x00);        // reading cleared it
            EXPECT_EQ(peek(0xDC0E) & 0x01, 0x00); // and it stopped,
            EXPECT_EQ(peek(0xDC04), 0x10);        // reloaded from its latch
            EXPECT_EQ(peek(0xDC05), 0x27);
            poke(0xDC06, {0x03, 0x00}); // timer B counts three underflows of A
            poke(0xDC0F, 0x51);
            poke(0xDC0E, 0x11); // A runs on
        },
        [] {
            // Two frames of 16667 cycles: three underflows of A, the third of which B counts down to 0.
            EXPECT_EQ(peek(0xDC0D), 0x03);
            EXPECT_EQ(peek(0xDC06), 0x03); // B reloaded
        },
    });
}

TEST_F(C64, CiaTimerStoppedByItsControlRegisterReadsWhereItStopped) {
    int stopped_at = -1;
    on_max({
        [] {
            poke(0xDC04, {0x10, 0x27}); // 10000 cycles, over and over
            poke(0xDC0E, 0x11);
        },
        [&] {
            poke(0xDC0E, 0x00); // stopped somewhere in its count
            stopped_at = peek(0xDC04) | peek(0xDC05) << 8;
            EXPECT_GT(stopped_at, 0);
            EXPECT_LT(stopped_at, 10000);
        },
        [&] { EXPECT_EQ(peek(0xDC04) | peek(0xDC05) << 8, stopped_at); }, // and stays there
        [&] {
            poke(0xDC0E, 0x01); // started again, it counts on from there
            EXPECT_LE(peek(0xDC04) | peek(0xDC05) << 8, stopped_at);
        },
    });
}

TEST_F(C64, CiaTimeOfDayCountsTenthsAndFreezesWhileRead) {
    on_max({
               [] {
                   poke(0xDC0B, 0x11); // 11:59:59.9 AM
                   poke(0xDC0A, 0x59);
                   poke(0xDC09, 0x59);
                   poke(0xDC08, 0x09); // the clock starts again here
               },
               [] {
                   // Four tenths later: 12:00:00.3 PM. Reading the hours freezes what the others read.
                   EXPECT_EQ(peek(0xDC0B), 0x80);
                   EXPECT_EQ(peek(0xDC0A), 0x00);
               },
               [] { EXPECT_EQ(peek(0xDC08), 0x03); }, // still frozen; reading the tenths frees it
               [] {
                   EXPECT_EQ(peek(0xDC09), 0x01); // 12:00:01.1
                   EXPECT_EQ(peek(0xDC08), 0x01);
               },
           },
           25); // five twelfths of a second a step
}

// ---- Records.

TEST(C64Records, TheSettingsPortHasTheQuickloadKeyWhereTheModelHasAKeyboard) {
    expect_key({"c64", "vic64s", "max", "sx64", "vip64"}, SETTINGS_PORT_NUMBER, "Quickload", 0x8000, KEYCODE_F8);
    const SystemDriver* games_system = find_record("c64gs");
    ASSERT_NE(games_system, nullptr);
    EXPECT_EQ(port_entry(*games_system, SETTINGS_PORT_NUMBER, "Quickload"), nullptr);
}

// ---- Files.

struct BadFile {
    const char* name;
    Bytes bytes;
    const char* message;
};

/// A recording of 8-bit samples whose header gives the rate, the data's length and the channels.
Bytes wav(u32 rate, u32 data_length, std::size_t samples, u16 channels = 1) {
    ByteWriter file;
    file.text("RIFF").le32(u32(36 + samples)).text("WAVEfmt ").le32(16);
    file.le16(1).le16(channels).le32(rate).le32(rate * channels).le16(channels).le16(8);
    file.text("data").le32(data_length).bytes(Bytes(samples, 0x80));
    return file.data;
}

TEST_F(C64, BadProgramAndCartridgeFilesAreRefused) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    Bytes crt(64, 0);
    crt.resize(64 + 16 + 100);
    crt[64 + 14] = 0x20; // a chip of 8 KB, of which the file holds 100 bytes
    Bytes wrong_p00(40, 0);
    std::ranges::copy(std::string_view("C64FilX"), wrong_p00.begin());
    const std::vector<std::pair<std::string, BadFile>> cases = {
        {"-quickload", {"short.prg", {0x01}, "too short"}},
        {"-quickload", {"wrong.p00", wrong_p00, "C64File"}},
        {"-quickload", {"long.prg", Bytes(0x200, 0xFF), "past the end of memory"}},
        {"-cart", {"cut.crt", crt, "cut short"}},
        {"-cart", {"header.crt", Bytes(30, 0), "cut short"}},
        {"-cart", {"empty.80", {}, "empty"}},
        {"-cassette", {"short.prg", {0x01}, "too short"}},
        {"-cassette", {"noise.wav", Bytes(64, 0x55), "not a WAV file"}},
        {"-cassette", {"still.wav", wav(0, 100, 100), "not a WAV file"}}, // no sample rate
        {"-cassette", {"cut.wav", wav(8000, 100000, 100), "not a WAV file"}},
        {"-cassette", {"stereo.wav", wav(8000, 100, 100, 2), "one channel"}},
    };
    for (const auto& [option, file] : cases) {
        Bytes bytes = file.bytes;
        if (std::string_view(file.name) == "long.prg") bytes[0] = 0x00, bytes[1] = 0xFF; // loads at 0xFF00
        write_file(file.name, bytes);
        const RunResult run = run_program(
            {.arguments = {"c64", option, std::string("./") + file.name}, .frames = 150, .capture_output = true});
        EXPECT_THAT(run.output + run.errors, HasSubstr(file.message)) << file.name;
    }
}

TEST_F(C64, UnloadingACartridgeTakesOnlyItsOwnPieces) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    Bytes crt(64, 0); // two chips, in the first slot
    for (const u8 high : {0x80, 0xA0}) {
        const Bytes chip = {'C', 'H', 'I', 'P', 0, 0, 0, 0x20, 0, 0, 0, 0, high, 0x00, 0x00, 0x04};
        crt.insert(crt.end(), chip.begin(), chip.end());
        crt.insert(crt.end(), 4, high);
    }
    write_file("two.crt", crt);
    write_file("one.e0", Bytes(16, 0xE0));
    std::vector<int> before, after;
    run_program(
        {.arguments = {"c64", "-cart", "./two.crt", "-cart", "./one.e0"}, .frames = 3, .on_frame = [&](int frame) {
             if (frame != 2) return;
             for (const CbmRomEntry& entry : cbm_rom()) before.push_back(entry.address);
             image_unload(cartridge_slot(0));
             for (const CbmRomEntry& entry : cbm_rom()) after.push_back(entry.address);
         }});
    EXPECT_THAT(before, testing::ElementsAre(0x8000, 0xA000, 0xE000));
    EXPECT_THAT(after, testing::ElementsAre(0xE000));
}

TEST_F(C64, TheProcessorPortChoosesRomRamOrTheChipsInEachBank) {
    // The stand-in firmware fills BASIC with 0xE0, the KERNAL with 0xE1 and the characters with 0xE2.
    constexpr int BASIC = 0xE0, KERNAL = 0xE1, CHARACTERS = 0xE2, IO = -1;
    constexpr u8 RAM_8000 = 0x44, RAM_A000 = 0x11, RAM_D000 = 0x22, RAM_E000 = 0x33;
    struct Row {
        u8 ddr, port;
        int at_a000, at_d000, at_e000;
    };
    constexpr Row rows[] = {
        {0x00, 0x00, BASIC, IO, KERNAL}, // every pin an input reads 1
        {0x07, 0x07, BASIC, IO, KERNAL},
        {0x07, 0x06, RAM_A000, IO, KERNAL}, // LORAM 0 hides BASIC alone
        {0x07, 0x05, RAM_A000, IO, RAM_E000},
        {0x07, 0x03, BASIC, CHARACTERS, KERNAL}, // CHAREN 0: the characters in place of the chips
        {0x07, 0x04, RAM_A000, RAM_D000, RAM_E000},
        {0x07, 0x00, RAM_A000, RAM_D000, RAM_E000},
    };
    install_firmware("c64", {});
    probe({"c64"}, {[&] {
              poke(0x0000, 0x07);
              poke(0x0001, 0x00); // all RAM, to mark it
              poke(0x8000, RAM_8000);
              poke(0xA000, RAM_A000);
              poke(0xD000, RAM_D000);
              poke(0xE000, RAM_E000);
              for (const Row& row : rows) {
                  poke(0x0000, row.ddr);
                  poke(0x0001, row.port);
                  const std::string which = strprintf("ddr %02x port %02x", row.ddr, row.port);
                  EXPECT_EQ(peek(0x8000), RAM_8000) << which;
                  EXPECT_EQ(peek(0xA000), row.at_a000) << which;
                  EXPECT_EQ(peek(0xE000), row.at_e000) << which;
                  if (row.at_d000 == IO) {
                      poke(0xD800, 0x05); // colour RAM keeps four bits
                      EXPECT_EQ(peek(0xD800), 0xF5) << which;
                  } else {
                      EXPECT_EQ(peek(0xD000), row.at_d000) << which;
                  }
              }
              poke(0x0001, 0x03);
              poke(0xD001, 0x66); // under the characters, a write reaches RAM
              EXPECT_EQ(peek(0xD001), CHARACTERS);
              poke(0x0001, 0x00);
              EXPECT_EQ(peek(0xD001), 0x66);
          }});
}

TEST_F(C64, A16KbCartridgeShowsItsHighHalfOnlyWhenItsHeaderAsksForGame) {
    Bytes image(0x2000, 0x5A);
    image.resize(0x4000, 0xA5);
    Bytes crt(64, 0); // EXROM and GAME both low
    const Bytes chip = {'C', 'H', 'I', 'P', 0, 0, 0x40, 0x10, 0, 0, 0, 0, 0x80, 0x00, 0x40, 0x00};
    crt.insert(crt.end(), chip.begin(), chip.end());
    crt.insert(crt.end(), image.begin(), image.end());
    write_file("big.80", image);
    write_file("big.crt", crt);
    install_firmware("c64", {}); // BASIC is all 0xE0
    for (const auto& [file, at_a000] : {std::pair{"./big.80", 0xE0}, {"./big.crt", 0xA5}})
        probe({"c64", "-cart", file}, {[&] {
                  EXPECT_EQ(peek(0x8000), 0x5A) << file;
                  EXPECT_EQ(peek(0xA000), at_a000) << file; // a raw image asserts EXROM alone: 8 KB
              }});
}

TEST_F(C64, FourBanksOf16KbSwitchByWritesToDf00) {
    // Each bank is filled with an opcode that only reads, so that the stand-in firmware can run on through it.
    constexpr u8 fills[] = {0xA9, 0xEA, 0x24, 0x05};
    Bytes crt(64, 0);
    crt[24] = 0; // EXROM and GAME low: 16 KB
    crt[25] = 0;
    for (int bank = 0; bank < 4; ++bank) {
        const int size = bank == 3 ? 100 : 0x4000; // the last is short: the rest of its bank is padding
        const Bytes chip = {'C', 'H', 'I', 'P', 0, 0, 0, 0, 0, 0, 0, u8(bank), 0x80, 0x00, u8(size >> 8), u8(size)};
        crt.insert(crt.end(), chip.begin(), chip.end());
        crt.insert(crt.end(), size, fills[bank]);
    }
    write_file("four.crt", crt);
    install_firmware("c64", {});
    probe({"c64", "-cart", "./four.crt"}, {
                                              [&] {
                                                  EXPECT_EQ(peek(0x8000), fills[0]); // bank 0 at first
                                                  poke(0xDF00, 0x05);                // bank 1 as an Ultimax cartridge
                                                  EXPECT_EQ(peek(0x8000), fills[1]);
                                                  EXPECT_EQ(peek(0xE000), fills[1]);
                                                  poke(0xDF00, 0x07); // the short bank
                                                  EXPECT_EQ(peek(0x8000), fills[3]);
                                                  EXPECT_EQ(peek(0x8000 + 100), 0x00);
                                                  poke(0xDF00, 0x0C); // bank 0 in 16 KB mode
                                                  EXPECT_EQ(peek(0xA000), fills[0]);
                                                  EXPECT_NE(peek(0xE000), fills[0]); // the KERNAL's
                                                  poke(0x8000, 0x42);                // writes reach the RAM beneath
                                                  poke(0xDF00, 0x00);                // the cartridge off
                                                  EXPECT_EQ(peek(0x8000), 0x42);
                                              },
                                          });
}

TEST_F(C64, ACartridgeWithTheSignatureStartsAtReset) {
    if (!install_free_firmware("c64")) GTEST_SKIP() << "no free firmware";
    const Bytes cartridge = read_guest("c64_busy");
    if (cartridge.empty()) GTEST_SKIP() << "no cc65";
    write_file("busy.80", cartridge);
    const RunResult run = run_program({.arguments = {"c64", "-cart", "./busy.80"}, .frames = 60});
    EXPECT_EQ(run.picture.at(0, 0), 0x5F53FE); // its own border colour
}

} // namespace
