// The C128 with firmware of our own: the Z80 starts and hands over to the 8502, which tries the MMU's blocks, common
// areas, presets and page relocation and sets up the VDC's 80 columns; the free C64 firmware in C64 mode; a C program.
#include "guests/workload.h"
#include "support/c64_firmware.h"
#include "support/firmware.h"
#include "support/free_firmware.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/workload.h"

#include "core/machine.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr Offset RESULTS = 0x80, RESULT_COUNT = 0x20, MAILBOX = 0x7000;
constexpr int M8502 = 1;

// The VDC's RGBI colours.
constexpr u32 DARK_BLUE = 0x000080, YELLOW = 0xFFFF00, MAGENTA = 0xFF00FF;

class C128 : public testing::Test {
protected:
    /// Our editor, Z80 start and KERNAL; the other ROMs hold nothing the firmware uses.
    static bool install(std::span<const u8> kernal) {
        if (kernal.empty()) return false;
        write_file("bios/c128/318018.04", Bytes(0x4000, 0));
        write_file("bios/c128/318019.04", Bytes(0x4000, 0));
        write_file("bios/c128/251913.01", Bytes(0x4000, 0));
        write_file("bios/c128/318020.05", kernal);
        write_file("bios/c128/390059.01", Bytes(0x2000, 0));
        return true;
    }

    ScratchFolder folder;
};

TEST_F(C128, TheZ80HandsOverToThe8502WhichFindsTheMmusBlocksAndPages) {
    if (!install(read_guest("c128_firmware"))) GTEST_SKIP() << "no ca65 or sdasz80";
    const RunResult run = run_program({.arguments = {"c128"}, .frames = 20, .peeks = {{M8502, RESULTS, RESULT_COUNT}}});
    ASSERT_EQ(run.frames, 20);
    const Bytes& seen = run.memory[0];
    EXPECT_EQ(seen[0x00], 0x5A); // the Z80 wrote block 0 from 0x1000 up
    EXPECT_EQ(seen[0x01], 0x11); // block 0 at 0x4000
    EXPECT_EQ(seen[0x02], 0x22); // block 1
    EXPECT_EQ(seen[0x03], 0x33); // 0x3F00 in the bottom common area: block 0's, with block 1 selected
    EXPECT_EQ(seen[0x04], 0x22); // 0x4000 above it: block 1's
    EXPECT_EQ(seen[0x05], 0x55); // a write in the top common area, with block 1 selected, landed in block 0
    EXPECT_EQ(seen[0x06], 0xFF); // block 1's 0xF000 never written
    EXPECT_EQ(seen[0x07], 0x0E); // 0xFF03 loaded the third preset
    EXPECT_EQ(seen[0x08], 0x0E);
    EXPECT_EQ(seen[0x0A], 0x5A); // page 0 stays until the next CR write
    EXPECT_EQ(seen[0x0B], 0x66); // then shows 0x3E00
    EXPECT_EQ(seen[0x0C], 0x77); // the stack moved at once
    EXPECT_EQ(seen[0x0D], 2);    // VDC memory read twice at one address
    EXPECT_EQ(seen[0x0E], 2);
    EXPECT_EQ(seen[0x0F], 0x80 | 31); // the status: ready, and the index
    EXPECT_EQ(seen[0x10], 160 + 80);  // the copy moved the update address on by its count
    EXPECT_EQ(seen[0x1F], 0xA5);
}

TEST_F(C128, TheVdcShowsEightyColumnsFilledAndCopied) {
    if (!install(read_guest("c128_firmware"))) GTEST_SKIP() << "no ca65 or sdasz80";
    const RunResult run = run_program({.arguments = {"c128"}, .frames = 20});
    const auto at = [&](int x, int y) { return run.picture.at(x, y); };
    ASSERT_EQ(run.picture.width, 656);
    // Cell (row r, column c) starts at x 8c + 8, y 8r + 8. Row 0: the left half of glyph 1 in yellow, cell 5 glyph 2.
    EXPECT_THAT((std::array{at(8, 8), at(11, 15), at(12, 8), at(15, 15)}),
                ElementsAre(YELLOW, YELLOW, DARK_BLUE, DARK_BLUE));
    EXPECT_THAT((std::array{at(48, 8), at(49, 8), at(50, 12)}), ElementsAre(YELLOW, DARK_BLUE, YELLOW));
    EXPECT_EQ(at(8 + 8 * 79, 8), YELLOW); // column 79 of row 0
    // Row 2, the copy of row 0; row 1 blank but for the cursor's two lines at column 10.
    EXPECT_THAT((std::array{at(8, 24), at(12, 24), at(48, 24), at(49, 24)}),
                ElementsAre(YELLOW, DARK_BLUE, YELLOW, DARK_BLUE));
    EXPECT_THAT((std::array{at(88, 16), at(88, 21), at(88, 22), at(95, 23), at(96, 23)}),
                ElementsAre(DARK_BLUE, DARK_BLUE, YELLOW, YELLOW, DARK_BLUE));
    // The border all round.
    EXPECT_THAT((std::array{at(0, 0), at(4, 100), at(650, 100), at(300, 210), at(655, 215)}),
                ElementsAre(MAGENTA, MAGENTA, MAGENTA, MAGENTA, MAGENTA));
}

TEST_F(C128, ACProgramRunsToItsKnownResult) {
    const Bytes program = read_guest("c128_workload");
    if (!install(read_guest("c128_firmware")) || program.empty()) GTEST_SKIP() << "no cc65";
    write_file("workload.prg", program);
    const RunResult run = run_program({.arguments = {"c128", "-quickload", "./workload.prg"},
                                       .frames = 300,
                                       .peeks = {{M8502, MAILBOX, WORKLOAD_RESULT_SIZE + 1}}});
    Bytes expected = expected_workload_result();
    expected.push_back(WORKLOAD_DONE);
    EXPECT_EQ(run.memory[0], expected);
}

/// Our KERNAL copies three instructions to RAM that switch the 8502 to C64 mode and take the C64 KERNAL's reset.
Bytes c64_mode_kernal() {
    Bytes rom = read_guest("c128_firmware");
    if (rom.empty()) return rom;
    const Bytes code = {
        0xA2, 0x00,       // E000 LDX #0
        0xBD, 0x10, 0xE0, // E002 LDA $E010,X
        0x9D, 0x00, 0x04, //      STA $0400,X
        0xE8,             //      INX
        0xE0, 0x08,       //      CPX #8
        0xD0, 0xF5,       //      BNE $E002
        0x4C, 0x00, 0x04, //      JMP $0400
        0xA9, 0xF7,       // E010 LDA #$F7: C64 mode, the 8502 running
        0x8D, 0x05, 0xD5, //      STA $D505
        0x6C, 0xFC, 0xFF, //      JMP ($FFFC)
    };
    std::ranges::copy(code, rom.begin() + 0x2000);
    return rom;
}

std::string screen_text(std::span<const u8> codes) {
    std::string text;
    for (const u8 code : codes) text += code >= 1 && code <= 26 ? char('A' + code - 1) : code < 0x40 ? char(code) : '~';
    return text;
}

bool install_c64_mode(const Bytes& kernal) {
    const Bytes basic = read_free_firmware("c64/basic_generic.rom");
    const Bytes c64_kernal = read_free_firmware("c64/kernal_generic.rom");
    if (basic.empty() || c64_kernal.empty() || kernal.empty()) return false;
    Bytes c64_roms = basic;
    c64_roms.insert(c64_roms.end(), c64_kernal.begin(), c64_kernal.end());
    write_file("bios/c128/251913.01", c64_roms);
    Bytes characters = free_c64_characters();
    characters.resize(0x2000, 0);
    write_file("bios/c128/390059.01", characters);
    return true;
}

TEST_F(C128, TheFreeC64FirmwareStartsInC64Mode) {
    if (!install(c64_mode_kernal()) || !install_c64_mode(c64_mode_kernal())) GTEST_SKIP() << "no firmware";
    // The monitor switch to the television shows the VIC-II; a typed POKE comes through the keyboard matrix.
    const RunResult run = run_program({.arguments = {"c128"},
                                       .frames = 300,
                                       .presses = {{5, KEYCODE_ENTER_PAD}},
                                       .typing = {{150, "POKE 1024,1\n"}},
                                       .peeks = {{M8502, 0x0400, 1000}, {M8502, 0xD505, 1}}});
    EXPECT_THAT(screen_text(run.memory[0]), HasSubstr("BASIC BYTES FREE"));
    EXPECT_THAT(screen_text(run.memory[0]), HasSubstr("READY."));
    EXPECT_EQ(run.memory[0][0], 1);
    EXPECT_THAT(screen_text(run.memory[0]), HasSubstr("POKE 1024,1"));
    EXPECT_EQ(run.memory[1][0] & 0x41, 0x41); // the MMU stays reachable, in C64 mode with the 8502 running
    EXPECT_EQ(run.picture.width, 336);
    EXPECT_EQ(run.picture.at(200, 150), 0x211BAE); // the VIC-II's blue
}

TEST_F(C128, ACartridgesLinesLeaveRamBehindItsWindowsInC64Mode) {
    if (!install(c64_mode_kernal()) || !install_c64_mode(c64_mode_kernal())) GTEST_SKIP() << "no firmware";
    Bytes crt(64, 0); // a 16 KB cartridge: EXROM and GAME low, with a chip whose data this machine has no place for
    const Bytes chip = {'C', 'H', 'I', 'P', 0, 0, 0x40, 0x10, 0, 0, 0, 0, 0x80, 0x00, 0x40, 0x00};
    crt.insert(crt.end(), chip.begin(), chip.end());
    crt.insert(crt.end(), 0x4000, 0x5C);
    write_file("game.crt", crt);
    std::vector<int> seen;
    run_program({.arguments = {"c128", "-cart", "./game.crt"}, .frames = 100, .on_frame = [&](int frame) {
                     if (frame != 100) return;
                     const CpuScope scope(1);
                     seen.push_back(cpunum_read_byte(1, 0xD505) & 0x70); // GAME, EXROM and C64 mode
                     for (const Offset address : {0x8000, 0x9FFF, 0xA000, 0xBFFF, 0xE000}) {
                         cpunum_write_byte(1, address, 0x12);
                         seen.push_back(cpunum_read_byte(1, address));
                     }
                 }});
    // RAM at 0x8000-0xBFFF, where the lines call for the cartridge; the KERNAL stays at 0xE000.
    EXPECT_THAT(seen, ElementsAre(0x40, 0x12, 0x12, 0x12, 0x12, read_free_firmware("c64/kernal_generic.rom")[0]));
}

TEST_F(C128, C64ModeShowsTheCharacterRomWhereThePortHidesIo) {
    if (!install(c64_mode_kernal()) || !install_c64_mode(c64_mode_kernal())) GTEST_SKIP() << "no firmware";
    const Bytes characters = free_c64_characters();
    std::vector<int> seen;
    run_program({.arguments = {"c128"}, .frames = 60, .on_frame = [&](int frame) {
                     if (frame != 60) return;
                     const CpuScope scope(1);
                     cpunum_write_byte(1, 0x0000, 0x07);
                     cpunum_write_byte(1, 0x0001, 0x02); // HIRAM alone: CHAREN and LORAM clear
                     for (const Offset address : {0xD000, 0xD008, 0xDFFF}) seen.push_back(cpunum_read_byte(1, address));
                     cpunum_write_byte(1, 0x0001, 0x07);
                     seen.push_back(cpunum_read_byte(1, 0xD505) & 0x40); // I/O again, still in C64 mode
                 }});
    EXPECT_THAT(seen, ElementsAre(characters[0], characters[8], characters[0xFFF], 0x40));
}

TEST_F(C128, InC128ModeTheVicIiFindsTheCharacterRomWhereThePortsBit2IsClearAndTheBlockThatRcrChooses) {
    install_firmware("c128");
    Bytes characters(0x2000, 0); // the C128's set is the second half: its glyph 1 the left half, glyph 255 stripes
    for (int line = 0; line < 8; ++line) {
        characters[0x1000 + 1 * 8 + line] = 0xF0;
        characters[0x1000 + 255 * 8 + line] = 0xAA;
    }
    write_file("bios/c128/390059.01", characters);
    constexpr u32 W = 0xFDFEFC, B = 0x000000;
    const auto port = [](u8 value) {
        const CpuScope scope(M8502);
        cpunum_write_byte(M8502, 0x0000, 0x07);
        cpunum_write_byte(M8502, 0x0001, value);
    };
    std::vector<std::vector<u32>> seen;
    run_program({.arguments = {"c128"},
                 .frames = 40,
                 .presses = {{2, KEYCODE_ENTER_PAD}}, // the television: the VIC-II's screen
                 .on_frame = [&](int frame) {
                     if (frame % 10) return;
                     if (frame > 10) {
                         seen.emplace_back();
                         for (int x = 8; x < 16; ++x) seen.back().push_back(headless_picture().at(x, 8));
                     }
                     const CpuScope scope(0);
                     if (frame == 10) {
                         // Text from 0x0400 with glyphs at 0x1000; cell 0 shows glyph 1 in white on black.
                         for (const auto& [at, value] :
                              {std::pair{0xD011, 0x1B}, {0xD016, 0x08}, {0xD018, 0x14}, {0xD020, 0}, {0xD021, 0}})
                             cpu_writeport16(at, u8(value));
                         cpu_writeport16(0x1000, 1);
                         cpunum_write_byte(0, 0x0400, 1);
                         port(0x00);
                     }
                     if (frame == 20) port(0x04); // RAM again, which holds 0xFF
                     if (frame == 30) {
                         port(0x00);
                         cpu_writeport16(0xD506, 0x40); // the VIC-II's block 1, whose 0x0400 holds 0xFF
                     }
                 }});
    EXPECT_THAT(seen, ElementsAre(ElementsAre(W, W, W, W, B, B, B, B), ElementsAre(W, W, W, W, W, W, W, W),
                                  ElementsAre(W, B, W, B, W, B, W, B)));
}

// ---- The VDC, through the Z80's ports while our firmware idles.

void vdc(u8 reg, u8 value) {
    port_out(0xD600, {reg});
    port_out(0xD601, {value});
}

u8 vdc_read(u8 reg) {
    port_out(0xD600, {reg});
    return u8(port_in(0xD601));
}

void eighty_columns() {
    const std::pair<u8, u8> setup[] = {{0, 126}, {1, 80}, {4, 32},    {6, 25},    {9, 7},  {12, 0},   {13, 0},
                                       {20, 8},  {21, 0}, {25, 0x40}, {26, 0x0B}, {27, 0}, {28, 0x20}};
    for (const auto& [reg, value] : setup) vdc(reg, value);
}

TEST_F(C128, TheVdcFillsAWholePageForACountOfZeroAndShowsItsCursorByMode) {
    install_firmware("c128");
    probe({"c128"}, {
                        [] {
                            eighty_columns();
                            vdc(18, 0x10);
                            vdc(19, 0x00);
                            vdc(24, 0x00);
                            vdc(31, 0x77); // one byte, and 256 more
                            vdc(30, 0);
                            EXPECT_EQ(vdc_read(18) << 8 | vdc_read(19), 0x1101);
                            for (const Offset address : {0x1000, 0x1100, 0x1101}) {
                                vdc(18, u8(address >> 8));
                                vdc(19, u8(address));
                                EXPECT_EQ(vdc_read(31), address == 0x1101 ? 0 : 0x77) << address;
                            }
                            // Attributes dark blue and yellow from 0x0800; the cursor on cell 3, lines 2 to 4.
                            vdc(18, 0x08);
                            vdc(19, 0x00);
                            vdc(31, 0x2D);
                            for (int i = 0; i < 8; ++i) vdc(30, 0);
                            vdc(14, 0);
                            vdc(15, 3);
                            vdc(10, 0x02); // always shown
                            vdc(11, 4);
                        },
                        [] {
                            EXPECT_EQ(pixel(8 + 24, 8 + 1), DARK_BLUE);
                            EXPECT_EQ(pixel(8 + 24, 8 + 2), YELLOW);
                            EXPECT_EQ(pixel(8 + 31, 8 + 4), YELLOW);
                            EXPECT_EQ(pixel(8 + 24, 8 + 5), DARK_BLUE);
                            vdc(10, 0x22); // never shown
                        },
                        [] { EXPECT_EQ(pixel(8 + 24, 8 + 2), DARK_BLUE); },
                    });
}

TEST_F(C128, TheGraphicsViewerShowsTheVdcsPatternsAsItsRamHoldsThemAndItsRowsOfDots) {
    install_firmware("c128");
    probe({"c128"}, {[] {
              // Patterns from 0x2000: character 1 with a line of dots and a dot, character 257 with one dot.
              vdc(28, 0x20);
              const auto store = [](u16 address, u8 data) {
                  vdc(18, u8(address >> 8));
                  vdc(19, u8(address));
                  vdc(31, data);
              };
              store(0x2000 + 16 * 1 + 0, 0xFF);
              store(0x2000 + 16 * 1 + 15, 0x01);
              store(0x2000 + 16 * 257 + 3, 0x80);
              GfxSet* patterns = Machine->gfx_sets[0];
              GfxSet* rows = Machine->gfx_sets[1];
              ASSERT_TRUE(patterns && patterns->prepare && rows && rows->prepare);
              patterns->prepare(*patterns);
              rows->prepare(*rows);
              ASSERT_EQ(patterns->element_count * 100 + patterns->height, 51'216U);
              const auto dot = element_pixel;
              EXPECT_THAT((std::array{dot(*patterns, 1, 0, 0), dot(*patterns, 1, 7, 0), dot(*patterns, 1, 0, 1),
                                      dot(*patterns, 1, 7, 15), dot(*patterns, 1, 6, 15), dot(*patterns, 257, 0, 3),
                                      dot(*patterns, 257, 1, 3)}),
                          ElementsAre(1, 1, 0, 1, 0, 1, 0));
              ASSERT_EQ(rows->element_count, 256U);
              std::array<u8, 8> row_a5{};
              for (int x = 0; x < 8; ++x) row_a5[x] = dot(*rows, 0xA5, x, 0);
              EXPECT_THAT(row_a5, ElementsAre(1, 0, 1, 0, 0, 1, 0, 1));
              // Colour code 0x2D draws a 0 in VDC colour 2 and a 1 in VDC colour 13, pens 18 and 29.
              EXPECT_THAT((std::array{patterns->colortable[2 * 0x2D], patterns->colortable[2 * 0x2D + 1]}),
                          ElementsAre(Machine->pens[18], Machine->pens[29]));
          }});
}

TEST_F(C128, TheVdcShowsTheBackgroundBelowAPatternsSixteenLinesInATallerCell) {
    install_firmware("c128");
    probe({"c128"}, {
                        [] {
                            eighty_columns();
                            vdc(9, 19);    // 20 lines a row
                            vdc(10, 0x20); // no cursor
                            vdc(18, 0x20); // pattern 1 blank, pattern 2 solid
                            vdc(19, 0x10);
                            vdc(24, 0x00);
                            vdc(31, 0x00);
                            vdc(30, 15);
                            vdc(31, 0xFF);
                            vdc(30, 15);
                            vdc(18, 0x00); // character 1 in the first cell, in yellow on dark blue
                            vdc(19, 0x00);
                            vdc(31, 0x01);
                            vdc(18, 0x08);
                            vdc(19, 0x00);
                            vdc(31, 0x2D);
                        },
                        [] {
                            EXPECT_EQ(pixel(8, 20), DARK_BLUE);
                            EXPECT_EQ(pixel(8, 20 + 15), DARK_BLUE);
                            EXPECT_EQ(pixel(8, 20 + 16), DARK_BLUE); // not the solid pattern's first line
                            EXPECT_EQ(pixel(15, 20 + 19), DARK_BLUE);
                        },
                    });
}

TEST_F(C128, TheVdcClipsItsBorderAndCursorToThePicture) {
    install_firmware("c128");
    probe({"c128"}, {
                        [] {
                            eighty_columns();
                            vdc(1, 255); // far wider and taller than the picture
                            vdc(6, 255);
                            vdc(9, 31);
                            vdc(10, 0x00);
                            vdc(11, 31);
                            vdc(14, 0);
                            vdc(15, 80); // the cursor beyond the right edge
                        },
                        [] {
                            EXPECT_EQ(pixel(0, 0), MAGENTA);
                            EXPECT_EQ(pixel(655, 215), 0x000000); // a cell of black attributes; the border lies beyond
                            EXPECT_EQ(pixel(3, 215), MAGENTA);
                        },
                    });
}

TEST_F(C128, TheMmuReportsItsModeAndVersion) {
    install_firmware("c128");
    probe({"c128"}, {[] {
              // The mode register after reset with bits 1 and 2 set, and bit 7 clear for the 80-column switch.
              EXPECT_EQ(port_in(0xD505), 0x3E);
              EXPECT_EQ(port_in(0xD50B), 0x2F);
              EXPECT_EQ(port_in(0xD50C), 0xFF);
              EXPECT_EQ(port_in(0xD5FF), 0xFF); // offsets repeat every 16 bytes: register 15
          }});
}

TEST_F(C128, TheZ80ReadsBackTheColourRamItWrites) {
    install_firmware("c128");
    // The 8502's port, at 0xFF from the reset, chooses a bank of colour RAM for the 8502 and the VIC-II, not for the
    // Z80's ports.
    probe({"c128"}, {[] {
              port_out(0x1005, {0x03});
              port_out(0x13FF, {0x0C});
              EXPECT_EQ(port_in(0x1005), 0xF3);
              EXPECT_EQ(port_in(0x13FF), 0xFC);
          }});
}

} // namespace
