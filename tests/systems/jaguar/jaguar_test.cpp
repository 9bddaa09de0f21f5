// The Jaguar, through the whole program: a compiled program in the boot ROM that works all three processors, the
// blitter and the object processor, and the chips worked from outside while a small one idles.
#include "base/bits.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "systems/jaguar/jaguar.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::AllOf;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

constexpr u32 RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF;
constexpr Offset MAILBOX = 0x30000;
constexpr u32 BOOT_SIZE = 0x20000;

/// The reset vectors, then `bra.s *`.
Bytes idle_boot_rom() {
    Bytes rom(BOOT_SIZE);
    const Bytes start = {0x00, 0x1F, 0xFF, 0xF0, 0x00, 0xE0, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 0x60, 0xFE};
    std::ranges::copy(start, rom.begin());
    return rom;
}

// Through the main processor's bus, whole longs and words: a register takes only whole halves.
u32 peek_long(Offset address) { return Bus32be::read<u32>(address); }
void poke_long(Offset address, u32 value) { Bus32be::write<u32>(address, value); }
void poke_word(Offset address, u16 value) { Bus32be::write<u16>(address, value); }

class Jaguar : public testing::Test {
protected:
    RunResult play(const Steps& steps, int frames_per_step = 2) {
        write_file("bios/jaguar/jagboot.rom", boot_rom);
        write_file("game.jag", cartridge);
        return probe({"jaguar", "-cart", "./game.jag"}, steps, frames_per_step);
    }

    ScratchFolder folder;
    Bytes boot_rom = idle_boot_rom();
    Bytes cartridge = {0xCA, 0xFE, 0xF0, 0x0D};
};

TEST_F(Jaguar, RunsAProgramThatBlitsShowsObjectsAndStartsItsGpuAndDsp) {
    boot_rom = read_guest("jaguar_scene");
    if (boot_rom.empty()) GTEST_SKIP() << skip_reason();
    boot_rom.resize(BOOT_SIZE);
    u32 mark = 0, first_count = 0, second_count = 0;
    const RunResult run = play({[] {}, [&] { first_count = peek_long(MAILBOX + 4); },
                                [&] {
                                    second_count = peek_long(MAILBOX + 4);
                                    mark = peek_long(MAILBOX);
                                }},
                               30);
    EXPECT_EQ(mark, 0x600DC0DEu);

    // The blitter's red 32 by 40 at (40, 20), the GPU's two white pixels, the background green around.
    const Picture& picture = run.picture;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);
    EXPECT_EQ(picture.at(40, 20), WHITE);
    EXPECT_EQ(picture.at(41, 20), WHITE);
    for (const auto& [x, y] : {std::pair{42, 20}, {71, 20}, {40, 59}, {71, 59}, {55, 40}})
        EXPECT_EQ(picture.at(x, y), RED) << x << "," << y;
    for (const auto& [x, y] : {std::pair{39, 20}, {72, 20}, {40, 19}, {40, 60}, {0, 0}, {319, 239}})
        EXPECT_EQ(picture.at(x, y), GREEN) << x << "," << y;

    // Divider 19 clocks the DSP 26 MHz / 64 / 20 times a second; 30 frames are half a second.
    const double rate = 26'000'000 / (64 * 20);
    EXPECT_NEAR((second_count - first_count) * 2.0, rate, rate * 0.005);
}

// ---- The system.

TEST_F(Jaguar, StartsFromTheBootRomsVectorsWithMirrorsAndAMatrixOfControls) {
    play({[] {
              EXPECT_EQ(peek_long(0x0), 0x001FFFF0u);
              EXPECT_EQ(peek_long(0xC), 0x05060708u);
              EXPECT_EQ(peek_long(0x10), 0u);
              poke_long(0x200100, 0x11223344);
              EXPECT_EQ(peek_long(0x100), 0x11223344u);
              poke_long(0xF03010, 0x55667788);
              EXPECT_EQ(peek_long(0xF0B010), 0x55667788u);
              EXPECT_EQ(peek_long(0x800000), 0xCAFEF00Du);
              EXPECT_EQ(peek_long(0x800004), 0u);
              EXPECT_EQ(peek_long(0xF14000), 0xFFFFFFFFu) << "no row selected";
              headless_key(KEYCODE_UP);
              headless_key(KEYCODE_A);
          },
          [] {
              EXPECT_EQ(peek_long(0xF14000), 0xFFFFFFFFu);
              Bus32be::write<u8>(0xF14001, 0xFE); // row 0 alone
              EXPECT_EQ(peek_long(0xF14000), 0xFEFFFFFDu);
          }});
}

TEST_F(Jaguar, RefusesCartridgesOfNoWholeLong) {
    for (const auto& [file, message] :
         {std::pair{Bytes{1, 2, 3}, "multiple of 4"},
          {Bytes{}, "too short"},
          {Bytes(6_MiB + 4), "the file is too large (6291460 bytes, where this device takes at most 6291456)"}}) {
        write_file("bios/jaguar/jagboot.rom", boot_rom);
        write_file("game.jag", file);
        const RunResult run = run_program({.arguments = {"jaguar", "-cart", "./game.jag"}, .capture_output = true});
        EXPECT_NE(run.frames, 10);
        EXPECT_THAT(run.output + run.errors, AllOf(HasSubstr("game.jag"), HasSubstr(message)));
    }
}

// ---- Tom.

TEST_F(Jaguar, LatchesInterruptsAndTakesItsRegistersByWholeHalves) {
    play({[] {
              poke_long(0xF00020, 0x12345678);
              EXPECT_EQ(peek_long(0xF00020), 0x12345678u);
              Bus32be::write<u8>(0xF00029, 0x06); // a byte is no whole half
              EXPECT_EQ(peek_long(0xF00028) >> 16, 0u);

              // A stop object that interrupts, on every line the list is walked for.
              poke_long(0x1000, 0);
              poke_long(0x1004, 0x0C);
              poke_word(0xF00020, 0x1000);
              poke_word(0xF00022, 0x0000);
              poke_word(0xF00028, 0x0007);
          },
          [] {
              EXPECT_EQ(peek_long(0xF000E0) >> 16 & 0x04, 0x04);
              poke_word(0xF000E0, 0x0400); // clears it
              EXPECT_EQ(peek_long(0xF000E0) >> 16 & 0x04, 0);
          }});
}

TEST_F(Jaguar, ShowsIntensityColourAndRgbValues) {
    const struct {
        u16 mode, background;
        u32 shown;
    } cases[] = {
        {0x0001, 0x00FF, 0x0000FE}, // row 0, column 0: blue at full intensity
        {0x0001, 0xFF00, 0x000000}, // intensity 0 is black in every cell
        {0x0001, 0x8880, 0x7B7F73}, // row 8, column 8 (0xF7, 0xFF, 0xE6) at half intensity
        {0x0007, 0xF800, 0xFF0000}, {0x0007, 0x07C0, 0x0000FF},
        {0x0007, 0x003F, 0x00FF00}, {0x0101, 0x0843, 0x080808}, // odd: five bits of each
    };
    for (const auto& test : cases) {
        const RunResult run = play({[&] {
                                        poke_long(0x1000, 0);
                                        poke_long(0x1004, 0x04); // a stop object
                                        poke_word(0xF00020, 0x1000);
                                        poke_word(0xF00022, 0x0000);
                                        poke_word(0xF00058, test.background);
                                        poke_word(0xF00028, test.mode);
                                    },
                                    [] {}});
        EXPECT_EQ(run.picture.at(100, 100), test.shown) << std::hex << test.mode << " " << test.background;
    }
}

/// The two phrases of a bitmap object (a third for a scaled one follows), as the object processor reads them.
void poke_bitmap(Offset at, int type, Offset data, Offset next, int y_half_lines, int height, int x, int depth,
                 int phrases, u32 flags) {
    poke_long(at, (data / 8) << 11 | (next / 8) >> 8);
    poke_long(at + 4, ((next / 8) & 0xFF) << 24 | height << 14 | y_half_lines << 3 | type);
    poke_long(at + 8, phrases >> 4 | flags);
    poke_long(at + 12, (phrases & 15) << 28 | phrases << 18 | 1 << 15 | depth << 12 | (x & 0xFFF));
}

constexpr u32 TRANSPARENT = 1 << 15, REFLECT = 1 << 13;
constexpr u16 RED16 = 0xF800, BLUE16 = 0x07C0, GREEN16 = 0x003F;
constexpr u32 BLUE = 0x0000FF, GREY = 0x424142; // 0x4210: red and blue 8 of 31, green 16 of 63

TEST_F(Jaguar, DrawsBitmapsLineByLineScaledReflectedAndTransparent) {
    const auto list = [] {
        poke_word(0xF00400 + 2, RED16); // colour 1
        poke_word(0xF00400 + 4, BLUE16);
        poke_long(0x2000, u32(RED16) << 16 | 0);
        poke_long(0x2004, u32(BLUE16) << 16 | GREEN16);
        poke_long(0x3000, 0x01020102);
        poke_long(0x3004, 0x01020102);
        // A transparent 16-bit bitmap at line 10 one line high; the same reflected at 300 on line 12; a scaled 8-bit
        // one at line 30 twice as wide; a stop.
        poke_bitmap(0x1000, 0, 0x2000, 0x1010, 20, 1, 100, 4, 1, TRANSPARENT);
        poke_bitmap(0x1010, 0, 0x2000, 0x1020, 24, 1, 300, 4, 1, REFLECT);
        poke_bitmap(0x1020, 1, 0x3000, 0x1040, 60, 4, 200, 3, 1, 0);
        poke_long(0x1030, 0);
        poke_long(0x1034, 0x20 << 16 | 0x20 << 8 | 0x40); // remainder, vscale, hscale
        poke_long(0x1040, 0);
        poke_long(0x1044, 4);
        poke_word(0xF00020, 0x1000);
        poke_word(0xF00022, 0x0000);
        poke_word(0xF00058, 0x4210); // grey
        poke_word(0xF00028, 0x0007);
    };
    play({list,
          [] {
              for (int x = 99; x <= 104; ++x)
                  EXPECT_EQ(pixel(x, 10), (std::array{GREY, RED, GREY, BLUE, GREEN, GREY})[x - 99]) << x;
              EXPECT_EQ(pixel(100, 11), GREY) << "one line high";
              EXPECT_EQ(peek_long(0x1004) >> 14 & 0x3FF, 0u) << "its height is used up";
              EXPECT_EQ(peek_long(0x1000) >> 11, 0x2008u / 8) << "and its data advanced a line";
              for (int x = 296; x <= 301; ++x)
                  EXPECT_EQ(pixel(x, 12), (std::array{GREY, GREEN, BLUE, 0x000000u, RED, GREY})[x - 296]) << x;
              for (int x = 199; x <= 204; ++x)
                  EXPECT_EQ(pixel(x, 30), (std::array{GREY, RED, RED, BLUE, BLUE, RED})[x - 199]) << x;
              EXPECT_EQ(pixel(200, 29), GREY);
          }},
         1);
}

TEST_F(Jaguar, EndsAListThatLinksToItself) {
    play({[] {
              poke_bitmap(0x1000, 0, 0x2000, 0x1000, 0, 500, 0, 4, 1, 0);
              poke_word(0xF00020, 0x1000);
              poke_word(0xF00022, 0x0000);
              poke_word(0xF00028, 0x0007);
          },
          [] { EXPECT_EQ(peek_long(0x1004) >> 14 & 0x3FF, 0u) << "100 objects a line use up 500 lines"; }});
}

// ---- The blitter.

TEST_F(Jaguar, BlitsCopiesWithClipAndMovesItsPointers) {
    play({[] {
        // A 16-bit copy of 4 pixels in pixel mode from pointer 2 at 0x2000 to pointer 1 at 0x1000, clipped at 3.
        for (int n = 0; n < 4; ++n) poke_word(0x2000 + 2 * n, u16(0x1111 * (n + 1)));
        poke_long(0xF02200, 0x1000);
        poke_long(0xF02204, 1 << 16 | 4 << 3);
        poke_long(0xF02208, 1 << 16 | 3);
        poke_long(0xF0220C, 0);
        poke_long(0xF02224, 0x2000);
        poke_long(0xF02228, 1 << 16 | 4 << 3);
        poke_long(0xF02230, 0);
        poke_long(0xF0223C, 1 << 16 | 4);
        poke_long(0xF02238, 0x01800001 | 1 << 6);
        EXPECT_EQ(peek_long(0x1000), 0x11112222u);
        EXPECT_EQ(peek_long(0x1004), 0x33330000u) << "the fourth pixel is clipped";
        EXPECT_EQ(peek_long(0xF02238), 1u);
        EXPECT_EQ(peek_long(0xF0220C), 0u) << "registers read 0 but for the status";

        // A 4-bit NOT s AND NOT d into one nibble of 0x3000, from a source of 0.
        poke_long(0x3000, 0x12345678);
        poke_long(0xF02200, 0x3000);
        poke_long(0xF02204, 1 << 16 | 2 << 3 | 4 << 11);
        poke_long(0xF0220C, 2);
        poke_long(0xF02240, 0);
        poke_long(0xF02244, 0);
        poke_long(0xF0223C, 1 << 16 | 1);
        poke_long(0xF02238, 1 << 21 | 1 << 3);
        EXPECT_EQ(peek_long(0x3000), 0x12C45678u); // NOT 0 AND NOT 3 in pixel 2

        // A pattern in phrase mode, two lines of 5 on one row: the second starts at the next phrase, at X = 8.
        for (Offset address = 0x4000; address < 0x4020; address += 4) poke_long(address, 0);
        poke_long(0xF02200, 0x4000);
        poke_long(0xF02204, 4 << 3 | 5 << 11);
        poke_long(0xF0220C, 0);
        poke_long(0xF02268, 0xAAAAAAAA);
        poke_long(0xF0226C, 0xAAAAAAAA);
        poke_long(0xF0223C, 2 << 16 | 5);
        poke_long(0xF02238, 1 << 16);
        std::vector<u16> row;
        for (Offset address = 0x4000; address < 0x4020; address += 2) row.push_back(Bus32be::read<u16>(address));
        EXPECT_THAT(row, testing::ElementsAreArray(std::vector<u16>{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0, 0, 0,
                                                                    0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0, 0, 0}));
    }});
}

// A source of 4 bits a pixel has no Z in memory: with its Z asked from memory, the Z written is the source Z
// register's, as for a source whose Z is not read, taken as a pixel of the source's width (its low 4 bits).
TEST_F(Jaguar, WritesTheRegistersZForASourceOfFewerThanEightBits) {
    play({[] {
        poke_word(0x5008, 0x7777); // the destination pixel's Z, a phrase after it
        poke_long(0xF02200, 0x5000);
        poke_long(0xF02204, 1 << 16 | 1 << 6 | 4 << 3); // 16 bits, Z one phrase on
        poke_long(0xF0220C, 0);
        poke_long(0xF02224, 0x6000);
        poke_long(0xF02228, 1 << 16 | 2 << 3); // 4 bits
        poke_long(0xF02230, 0);
        poke_long(0xF02258, 0xFFFFFFFF); // the source Z register
        poke_long(0xF0225C, 0xFFFFFFFF);
        poke_long(0xF0223C, 1 << 16 | 1);
        poke_long(0xF02238, 1 << 24 | 1 << 5 | 1 << 1 | 1); // s AND d, Z written, source and its Z read
        EXPECT_EQ(Bus32be::read<u16>(0x5008), 0x000F);
    }});
}

// The common transfers go through copies of the general loop with some inputs fixed. Command bit 26 means nothing,
// so the same transfer with it set takes the general loop; both must leave memory and the pointers alike.
TEST_F(Jaguar, BlitsTheCommonTransfersAsTheGeneralLoopDoes) {
    constexpr u32 UPDA1 = 1 << 9, DSTA2 = 1 << 11, BKGWREN = 1 << 28, SRCSHADE = 1 << 30, INERT = 1 << 26;
    constexpr u32 WIDTH_40 = 1 << 9 | 4 << 11; // (4 + 1) << 4, over 4
    struct Case {
        u32 command, flags1, flags2;
    };
    const Case cases[] = {
        {0x09800001 | UPDA1, 0x010020 | WIDTH_40, 0x010020 | WIDTH_40}, // 16 bpp pixels, compared with the pattern
        {0x09800009 | UPDA1, 0x000020 | WIDTH_40, 0x000020 | WIDTH_40}, // 16 bpp phrases
        {0x01800009 | UPDA1, 0x000028 | WIDTH_40, 0x000028 | WIDTH_40}, // 32 bpp phrases
        {0x01800001 | UPDA1, 0x000018 | WIDTH_40, 0x000018 | WIDTH_40}, // 8 bpp phrases
        {0x01C00001 | UPDA1, 0x000018 | WIDTH_40, 0x000018 | WIDTH_40}, // 8 bpp phrases, s OR d
        {0x00010000 | UPDA1, 0x010010 | WIDTH_40, 0x010010 | WIDTH_40}, // a 4 bpp pattern fill
        {0x01800001 | UPDA1, 0x010020 | WIDTH_40, 0x000028 | WIDTH_40}, // a copy between other depths
        {0x01800001 | DSTA2 | BKGWREN | SRCSHADE, 0x010018 | WIDTH_40, 0x010018 | WIDTH_40},
    };
    play({[&] {
        u32 seed = 1;
        const auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
        for (const Case& c : cases) {
            // Bytes from a few values, so that source pixels often equal the pattern.
            std::vector<u32> memory(0x1000);
            for (u32& word : memory) word = 0x12341234 ^ (next() & 0x00FF00FF);
            const auto fill = [&] {
                for (u32 n = 0; n < memory.size(); ++n) poke_long(0x10000 + 4 * n, memory[n]);
            };
            const auto transfer = [&](u32 command) {
                fill();
                poke_long(0xF02200, 0x10000); // pointer 1's base
                poke_long(0xF02204, c.flags1);
                poke_long(0xF02208, 20 << 16 | 30);     // clip
                poke_long(0xF0220C, 2 << 16 | 3);       // pointer 1 at (3, 2)
                poke_long(0xF02210, 1 << 16 | u16(-9)); // its step
                poke_long(0xF02218, 0x8000);            // its fraction
                poke_long(0xF02224, 0x12000);           // pointer 2's base
                poke_long(0xF02228, c.flags2);
                poke_long(0xF02230, 1 << 16 | 5); // pointer 2 at (5, 1)
                poke_long(0xF02268, 0x12341234);  // the pattern
                poke_long(0xF0226C, 0x12341234);
                poke_long(0xF0228C, 0x00F00000);  // shading of -16
                poke_long(0xF0223C, 3 << 16 | 9); // 3 lines of 9
                poke_long(0xF02238, command);
                std::vector<u32> after;
                for (u32 n = 0; n < memory.size(); ++n) after.push_back(peek_long(0x10000 + 4 * n));
                for (const int index : {3, 6, 12}) after.push_back(jaguar::blitter_registers()[index]);
                return after;
            };
            const std::vector<u32> fast = transfer(c.command);
            EXPECT_FALSE(std::equal(memory.begin(), memory.end(), fast.begin())) << std::hex << c.command;
            EXPECT_EQ(fast, transfer(c.command | INERT)) << std::hex << c.command;
        }
    }});
}

// ---- Jerry.

TEST_F(Jaguar, FillsTheWaveTableForTheDsp) {
    play({[] {
        const auto entry = [](int n) {
            const Offset address = 0xF1D000 + 4 * n;
            return s32(u32(cpunum_read_byte(2, address)) << 24 | cpunum_read_byte(2, address + 1) << 16 |
                       cpunum_read_byte(2, address + 2) << 8 | cpunum_read_byte(2, address + 3));
        };
        EXPECT_EQ(entry(0), 0);
        EXPECT_EQ(entry(63), 63 * 32767 >> 6);
        EXPECT_EQ(entry(64), 32767);
        EXPECT_EQ(entry(128), 0);
        EXPECT_EQ(entry(129), s32(std::sin(0.0490873859375) * 32767.0));
        EXPECT_EQ(entry(160), 32766);
        EXPECT_EQ(entry(224), -32766);
        EXPECT_EQ(entry(832), 32767);
        EXPECT_EQ(entry(833), 0);
    }});
}

} // namespace
