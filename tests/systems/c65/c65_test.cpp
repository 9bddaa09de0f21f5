// The C65 with firmware of our own: the interface ROM, MAP, the DMA controller's fill and copy, and two bitplanes;
// the VIC-III's registers, palette and 80 columns worked from outside.
#include "chips/video/vic2.h"
#include "core/scheduler.h"
#include "support/c64_firmware.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "support/switches.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

// Four bits a component become the high nibble of eight.
constexpr u32 BLACK = 0x000000, RED = 0xF00000, GREEN = 0x00F000, BLUE = 0x0000F0, WHITE = 0xF0F0F0;

class C65 : public testing::Test {
protected:
    static bool install() {
        const Bytes rom = read_guest("c65_firmware");
        if (rom.empty()) return false;
        write_file("bios/c65/911001.bin", rom);
        return true;
    }

    ScratchFolder folder;
};

Bytes peeks(Offset address, Offset count) {
    Bytes bytes;
    for (Offset i = 0; i < count; ++i) bytes.push_back(u8(peek(address + i)));
    return bytes;
}

TEST_F(C65, MapsWithMapAndMovesMemoryWithTheDmaController) {
    if (!install()) GTEST_SKIP() << "no ca65";
    probe({"c65"}, {[] {
              EXPECT_THAT(peeks(0x80, 3), ElementsAre(0xC6, 0xA7, 0x11)); // the interface ROM; MAP on and off
              EXPECT_EQ(peek(0x9F), 0xA5);
              EXPECT_EQ(peek(0x10000), 0xA7); // where the mapped 0x4000 lay
              EXPECT_THAT(peeks(0x2000, 16), Each(0xAA));
              EXPECT_EQ(peek(0x2010), 0);
              EXPECT_THAT(peeks(0x12000, 16), Each(0xAA)); // the copy, past the first 64 KB
              EXPECT_EQ(peek(0x12010), 0);
              // Expansion RAM that is not fitted takes no DMA write, though the processor reaches it.
              EXPECT_EQ(peek(0x90000), 0xFF);
              poke(0x90000, 0x12);
              EXPECT_EQ(peek(0x90000), 0x12);
          }});
}

TEST_F(C65, ShowsTwoBitplanesInTheColoursLoaded) {
    if (!install()) GTEST_SKIP() << "no ca65";
    const RunResult run = run_program({.arguments = {"c65"}, .frames = 10});
    EXPECT_EQ(run.picture.width, 336) << run.picture.height; // 320 wide and the borders
    EXPECT_EQ(run.picture.height, 216);
    // Every byte of plane 0 is F0, of plane 1 CC, so each cell's lines run in colours 3 3 1 1 2 2 0 0.
    for (const int top : {8, 8 + 24 * 8})
        for (const int left : {8, 8 + 39 * 8})
            for (int y = top; y < top + 8; ++y) {
                std::vector<u32> line;
                for (int x = left; x < left + 8; ++x) line.push_back(run.picture.at(x, y));
                EXPECT_THAT(line, ElementsAre(BLUE, BLUE, RED, RED, GREEN, GREEN, BLACK, BLACK)) << left << "," << y;
            }
    EXPECT_THAT(
        (std::array{run.picture.at(0, 0), run.picture.at(4, 100), run.picture.at(330, 100), run.picture.at(100, 210)}),
        Each(WHITE));
}

TEST_F(C65, PlaysTheFirstSidOnTheRightAndTheSecondOnTheLeft) {
    if (!install()) GTEST_SKIP() << "no ca65";
    // The firmware gives both a sawtooth, the second an octave up: Fn x 985,248 / 2^24 Hz for Fn 0x1000 and 0x2000.
    const RunResult run = run_program({.arguments = {"c65"}, .frames = 60});
    ASSERT_EQ(run.sound.channels, 2);
    const double low = 0x1000 * 985248.0 / (1 << 24);
    const auto side = [&](int n) {
        return Track::from_interleaved(run.sound.samples, run.sound.rate, 2, n).part(0.4, 0.5).pitch();
    };
    EXPECT_NEAR(side(1), low, low * 0.01);         // right
    EXPECT_NEAR(side(0), 2 * low, 2 * low * 0.01); // left
}

TEST_F(C65, BothSidsStayThe8580sOfTheBoardWhateverTheSidChipTypeSettingSays) {
    // All three waveforms at once sound on an 8580 and not on a 6581, which holds its output where it was. The
    // firmware sets both chips to them, the second an octave up, and waits; "MOS6581" is chosen before a reset, and
    // "MOS8580" before another.
    Bytes rom(0x20000, 0);
    Bytes code;
    for (const Offset base : {0xD400, 0xD420})
        for (const auto& [reg, value] : {std::pair{0x00, 0x00},
                                         {0x01, base == 0xD400 ? 0x10 : 0x20},
                                         {0x02, 0x00},
                                         {0x03, 0x08},
                                         {0x05, 0x00},
                                         {0x06, 0xF0},
                                         {0x18, 0x0F},
                                         {0x04, 0x71}})
            code.insert(code.end(), {0xA9, u8(value), 0x8D, u8(base + reg), u8((base + reg) >> 8)});
    const u16 wait = 0xE000 + code.size();
    code.insert(code.end(), {0x4C, u8(wait), u8(wait >> 8)});
    std::ranges::copy(code, rom.begin() + 0xE000);
    rom[0xFFFD] = 0xE0;
    write_file("bios/c65/911001.bin", rom);
    const auto step = [](int frame) {
        if (frame != 30 && frame != 60) return;
        set_switch("Sid Chip Type", frame == 30 ? 0x00 : 0x80);
        machine_reset();
    };
    const RunResult run = run_program({.arguments = {"c65"}, .frames = 90, .on_frame = step});
    ASSERT_EQ(run.sound.channels, 2);
    const double low = 0x1000 * 985248.0 / (1 << 24);
    const auto side = [&](int n, double start) {
        return Track::from_interleaved(run.sound.samples, run.sound.rate, 2, n).part(start, 0.25).pitch();
    };
    for (const double start : {0.2, 0.7, 1.2}) {
        SCOPED_TRACE(start);
        EXPECT_NEAR(side(1, start), low, low * 0.01);         // the first, on the right
        EXPECT_NEAR(side(0, start), 2 * low, 2 * low * 0.01); // the second, on the left
    }
}

TEST_F(C65, StartsWithTheInterfaceRomAndColourRamInPlaceOfTheCias) {
    if (!install()) GTEST_SKIP() << "no ca65";
    probe({"c65"}, {
                       [] {
                           EXPECT_EQ(peek(0xC000), 0xC6);
                           poke(0x1FC00, 0x5A); // colour RAM's second KB shows at 0xDC00
                           EXPECT_EQ(peek(0xDC00), 0x5A);
                           EXPECT_EQ(peek(0xD607), 0xFF);
                           poke(0xD030, 0x00); // the CIAs, and RAM at 0xC000
                           EXPECT_EQ(peek(0xC000), 0x00);
                           poke(0xDC02, 0xA5); // CIA 1's direction register
                           EXPECT_EQ(peek(0xDC02), 0xA5);
                           EXPECT_EQ(peek(0x1FC02), 0x00);
                       },
                   });
    const RunResult run = run_program({.arguments = {"c65"},
                                       .frames = 10,
                                       .presses = {{2, KEYCODE_F3}}, // "(C65)CAPSLOCK(switch)" on
                                       .on_frame = [](int frame) {
                                           if (frame != 10) return;
                                           const CpuScope scope(0);
                                           EXPECT_EQ(peek(0xD607), 0xFE);
                                           EXPECT_EQ(peek(0x0001) & 0x40, 0); // and the port's bit 6
                                       }});
    EXPECT_EQ(run.frames, 10);
}

TEST_F(C65, TheFloppyControllersCommandsSetAndClearItsBusyBitWithTheirLowBitsMasked) {
    if (!install()) GTEST_SKIP() << "no ca65";
    probe({"c65"}, {[] {
              for (const auto& [command, status] : {std::pair{0x20, 0x80}, {0x00, 0x00}, {0x26, 0x80}, {0x06, 0x00}}) {
                  poke(0xD081, command);
                  EXPECT_EQ(peek(0xD082), status) << command;
                  EXPECT_EQ(peek(0xD081), command);
              }
          }});
}

TEST_F(C65, AQuickloadedProgramLandsAtItsAddressAndLeavesItsEndAt130) {
    Bytes rom(0x20000, 0); // a reset that waits, so that nothing else writes low memory
    std::ranges::copy(Bytes{0x4C, 0x00, 0xE0}, rom.begin() + 0xE000);
    rom[0xFFFD] = 0xE0;
    write_file("bios/c65/911001.bin", rom);
    Bytes program = {0x01, 0x20};
    program.resize(2 + 16, 0xEA);
    write_file("program.prg", program);
    const RunResult run = run_program({.arguments = {"c65", "-quickload", "./program.prg"},
                                       .frames = 3,
                                       .peeks = {{0, 0x2001, 17}, {0, 130, 2}, {0, 45, 2}}});
    Bytes landed(16, 0xEA);
    landed.push_back(0x00);
    EXPECT_EQ(run.memory[0], landed);
    EXPECT_THAT(run.memory[1], ElementsAre(0x11, 0x20));
    EXPECT_THAT(run.memory[2], ElementsAre(0x00, 0x00)); // the C64's place stays as it was
}

/// Runs a list of the DMA controller from 0x0300 and returns the bytes at `address`.
Bytes run_list(const Bytes& list, Offset address, Offset count) {
    poke(0x0300, list);
    poke(0xD702, 0x00);
    poke(0xD701, 0x03);
    poke(0xD700, 0x00);
    return peeks(address, count);
}

TEST_F(C65, CopiesDownAndByTheFirstControllersDirectionBits) {
    if (!install()) GTEST_SKIP() << "no ca65";
    write_file("bios/c65ger/910429.bin", read_guest("c65_firmware"));
    const auto source = [] { poke(0x3000, {1, 2, 3, 4}); };
    // Copy down moves from the last byte backwards; the German model's controller reads bit 6 of the banks as
    // directions, the other's takes them whole.
    probe({"c65"}, {[&] {
              source();
              EXPECT_THAT(run_list({0x30, 4, 0, 0x03, 0x30, 0, 0x13, 0x30, 0}, 0x3010, 4), ElementsAre(1, 2, 3, 4));
              EXPECT_THAT(run_list({0x00, 0, 0, 0x00, 0x30, 0, 0x00, 0x31, 0}, 0x3100, 1), ElementsAre(0));
          }});
    probe(
        {"c65ger"}, {[&] {
            source();
            // Both flags: each address first goes down by one, so 0x3004 down to 0x3001 go to 0x3203 down to 0x3200.
            EXPECT_THAT(run_list({0x00, 4, 0, 0x04, 0x30, 0x40, 0x04, 0x32, 0x40}, 0x3200, 4), ElementsAre(1, 2, 3, 4));
            // The source's flag alone: it goes down while the target goes up.
            EXPECT_THAT(run_list({0x00, 4, 0, 0x03, 0x30, 0x40, 0x00, 0x33, 0x00}, 0x3300, 4), ElementsAre(4, 3, 2, 1));
        }},
        2, nullptr);
}

/// The C65's ROM with the free C64 BASIC, characters and KERNAL where its C64 mode maps them, and in the interface
/// ROM, where the reset now points, what the C65's own firmware does first: the C64's colours into the palette and
/// the CIAs into 0xDC00, then the KERNAL's own reset.
Bytes c64_mode_rom() {
    const Bytes basic = read_free_firmware("c64/basic_generic.rom");
    const Bytes kernal = read_free_firmware("c64/kernal_generic.rom");
    const Bytes characters = free_c64_characters();
    if (basic.empty() || kernal.empty() || characters.empty()) return {};
    Bytes rom(0x20000, 0);
    std::ranges::copy(basic, rom.begin() + 0xA000);
    std::ranges::copy(characters, rom.begin() + 0xD000);
    std::ranges::copy(kernal, rom.begin() + 0xE000);
    const Bytes code = {
        0xA2, 0x0F,                     // C010 LDX #15
        0xBD, 0x40,        0xC0,        // C012 LDA $C040,X
        0x9D, 0x00,        0xD1,        //      STA $D100,X
        0xBD, 0x50,        0xC0,        //      LDA $C050,X
        0x9D, 0x00,        0xD2,        //      STA $D200,X
        0xBD, 0x60,        0xC0,        //      LDA $C060,X
        0x9D, 0x00,        0xD3,        //      STA $D300,X
        0xCA,                           //      DEX
        0x10, 0xEB,                     //      BPL $C012
        0xA9, 0x20,                     //      LDA #$20: the CIAs, the interface ROM still at 0xC000
        0x8D, 0x30,        0xD0,        //      STA $D030
        0x4C, rom[0xFFFC], rom[0xFFFD], // JMP to the KERNAL's reset
    };
    std::ranges::copy(code, rom.begin() + 0xC010);
    for (int i = 0; i < 16; ++i) {
        rom[0xC040 + i] = u8(vic2_palette[i] >> 20 & 15);
        rom[0xC050 + i] = u8(vic2_palette[i] >> 12 & 15);
        rom[0xC060 + i] = u8(vic2_palette[i] >> 4 & 15);
    }
    rom[0xFFFC] = 0x10;
    rom[0xFFFD] = 0xC0;
    return rom;
}

std::string screen_text(std::span<const u8> codes) {
    std::string text;
    for (const u8 code : codes) text += code >= 1 && code <= 26 ? char('A' + code - 1) : code < 0x40 ? char(code) : '~';
    return text;
}

TEST_F(C65, TheFreeC64FirmwareStartsInC64ModeAndTakesATypedLine) {
    const Bytes rom = c64_mode_rom();
    if (rom.empty()) GTEST_SKIP() << "no free firmware";
    write_file("bios/c65/911001.bin", rom);
    // This BASIC has no arithmetic yet, so a typed POKE shows the way from the keyboard's CIA through BASIC.
    const RunResult run = run_program(
        {.arguments = {"c65"}, .frames = 400, .typing = {{200, "POKE 1024,4\n"}}, .peeks = {{0, 0x0400, 1000}}});
    const std::string text = screen_text(run.memory[0]);
    EXPECT_THAT(text, HasSubstr("BASIC BYTES FREE"));
    EXPECT_THAT(text, HasSubstr("READY."));
    EXPECT_THAT(text, HasSubstr("POKE 1024,4"));
    EXPECT_EQ(run.memory[0][0], 4);
    EXPECT_EQ(run.picture.width, 336);
    EXPECT_EQ(run.picture.at(200, 150), 0x2010A0u); // the C64's blue, as four bits a component
}

// ---- The VIC-III, worked from outside while the firmware idles.

void vic(u8 reg, u8 value) { poke(0xD000 + reg, value); }

TEST_F(C65, TheVicIiisSecondPageClockAndPalette) {
    if (!install()) GTEST_SKIP() << "no ca65";
    probe({"c65"}, {
                       [] {
                           EXPECT_EQ(cpunum_get_clockscale(0), 1.0); // the firmware chose the fast clock
                           vic(0x31, 0x00);
                           EXPECT_DOUBLE_EQ(cpunum_get_clockscale(0), 2.0 / 7);
                           vic(0x31, 0x40);
                           EXPECT_EQ(cpunum_get_clockscale(0), 1.0);
                           vic(0x40, 0x12); // 0x40-0x47 read 0 and keep nothing
                           EXPECT_EQ(peek(0xD040), 0);
                           vic(0x48, 0x34);
                           EXPECT_EQ(peek(0xD048), 0x34);
                           vic(0x31, 0x50);
                           poke(0xD101, 0x1A); // only the low nibble counts
                           poke(0xD201, 0x05);
                           poke(0xD301, 0x00);
                           EXPECT_EQ(pixel(10, 8), RED); // until the frame ends
                       },
                       [] { EXPECT_EQ(pixel(10, 8), 0xA05000); },
                   });
}

TEST_F(C65, EightyColumnsPutCell79AtX640) {
    if (!install()) GTEST_SKIP() << "no ca65";
    probe({"c65"}, {
                       [] {
                           poke(0xDD00, 0x03); // the VIC's bank at 0x0000, the screen at 0x0400, glyphs at 0x2000
                           vic(0x18, 0x18);
                           vic(0x31, 0xC0); // 640 wide, text
                           vic(0x11, 0x1B);
                           vic(0x16, 0x08);
                           vic(0x21, 0); // black behind
                           for (Offset cell = 0; cell < 2000; ++cell) {
                               poke(0x0400 + cell, cell == 79 ? 1 : 0);
                               poke(0x1F800 + cell, 1); // red, whole colour values from 2 KB of colour RAM
                           }
                           for (Offset line = 0; line < 8; ++line) {
                               poke(0x2000 + line, 0);
                               poke(0x2008 + line, 0xFF);
                           }
                       },
                       [] {},
                       [] {
                           EXPECT_EQ(pixel(8 + 79 * 8, 8), RED);
                           EXPECT_EQ(pixel(8 + 79 * 8 + 7, 15), RED);
                           EXPECT_EQ(pixel(8 + 78 * 8, 8), BLACK);
                           EXPECT_EQ(pixel(650, 8), WHITE); // the right border from 648
                           EXPECT_EQ(headless_picture().width, 656);
                       },
                   });
}

} // namespace
