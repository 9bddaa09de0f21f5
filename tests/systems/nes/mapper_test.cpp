// Every mapper, on a cartridge whose banks hold their own numbers.
#include "idle_console.h"

#include "base/text.h"
#include "core/scheduler.h"
#include "support/log_capture.h"
#include "systems/nes/nes.h"
#include "systems/nes/ppu.h"

using testing::ElementsAre;

namespace {

using Writes = std::vector<Write>;

// The left operand is taken by value, so it becomes the result and the table's own lists stay as
// they are. Order is kept from left to right, which matters because the registers are written one
// after another: a sum of two serial() calls sends all five writes of the first before the second
// begins.
Writes operator+(Writes first, const Writes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

/// A value for the MMC1, bit by bit.
Writes serial(u16 address, u8 value) {
    // The five writes go to one address, lowest bit first. For 0x1A, which is 11010 in binary, the
    // values are 0, 1, 0, 1, 1. The MMC1 takes over a register at the fifth write, so a sequence
    // has to start with the chip's shift register empty; one row of the table first sends a stray
    // bit and then 0x80, which discards it.
    Writes writes;
    for (int position = 0; position < 5; ++position) writes.push_back({address, bit(value, position)});
    return writes;
}

/// "8 KB banks from 0x8000 | 1 KB pattern pages | pages behind the name tables", in hexadecimal.
std::string layout() {
    // One byte is enough for each window, because a bank is filled with its own number. The text
    // is compared whole, so the rows have to match its spacing too: a space after each bank and
    // page, but none between the name tables. A table that shows pattern ROM may print two digits,
    // as in "81828182" for the pages 0x81 and 0x82.
    std::string text;
    for (int window = 0; window < 4; ++window) text += strprintf("%x ", peek(0x8000 + window * 0x2000));
    text += "| ";
    for (int page = 0; page < 8; ++page) text += strprintf("%x ", peek_video(page * 0x400));
    text += "| ";
    for (int table = 0; table < 4; ++table) text += strprintf("%x", peek_video(0x2000 + table * 0x400));
    return text;
}

// Four separate tables are needed while the numbers are written, or a later number would overwrite
// an earlier one in shared memory. Afterwards the numbers tell which memory is behind each table:
// 0101 is vertical mirroring, 0011 horizontal, 0000 or 1111 a single page, and 0123 what remains
// when nothing changes the mirroring.
void number_name_tables() {
    nes::ppu2c03b_set_mirroring(0, nes::Mirroring::four_screen);
    for (u8 table = 0; table < 4; ++table) poke_video(0x2000 + table * 0x400, {table});
}

struct Banking {
    int mapper;
    Writes writes;
    // What layout() has to return after the writes. For mapper 2, writing 0x13 to a cartridge of
    // 16 chunks wraps to chunk 3, which is the 8 KB banks 6 and 7, while the last chunk stays at
    // 0xC000: "6 7 1e 1f".
    const char* layout;
    // A program chunk is two 8 KB banks and a pattern chunk eight 1 KB pages. Rows give other
    // sizes to reach higher numbers, to see banks repeat in a small cartridge, or, with 0 pattern
    // chunks, to run without pattern ROM, where the pages read 0.
    u8 prg_chunks = 16, chr_chunks = 16; ///< 8 KB banks up to 0x1F, pages up to 0x7F
};

// clang-format off
const Banking bankings[] = {
    {0, {}, "0 1 0 1 | 0 1 2 3 4 5 6 7 | 0123", 1, 1},
    {0, {{0xFFDE, 5}}, "0 1 a b | 0 1 2 3 4 5 6 7 | 0123"},
    {1, Writes{{0x8000, 1}, {0x8000, 0x80}} + serial(0xE000, 5), "a b 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {1, serial(0x8000, 0x1A) + serial(0xA000, 3) + serial(0xC000, 9) + serial(0xE000, 2),
     "0 1 4 5 | c d e f 24 25 26 27 | 0101"},
    {1, serial(0x8000, 0x01) + serial(0xA000, 31) + serial(0xE000, 15), "1e 1f 0 1 | 7c 7d 7e 7f 0 1 2 3 | 1111"},
    {1, serial(0xA000, 0x10) + serial(0xE000, 1), "22 23 3e 3f | 0 0 0 0 0 0 0 0 | 0123", 32, 0},
    {1, serial(0x8000, 0x1F) + serial(0xA000, 0) + serial(0xC000, 0x10), "40 41 5e 5f | 0 0 0 0 0 0 0 0 | 0011", 64, 0},
    {1, {}, "0 1 2 3 | 0 1 2 3 4 5 6 7 | 0123", 2, 64},
    {1, serial(0xA000, 0x10), "60 61 7e 7f | 0 1 2 3 4 5 6 7 | 0123", 64, 64},
    {2, {{0x8000, 0x13}}, "6 7 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {3, {{0x8000, 2}}, "0 1 2 3 | 10 11 12 13 14 15 16 17 | 0123"},
    {4, {{0x8001, 9}, {0x8000, 1}, {0x8001, 0x20}, {0x8000, 5}, {0x8001, 0x33}, {0x8000, 6}, {0x8001, 4}, {0xA000, 1}},
     "4 1f 1e 1f | 8 9 20 21 0 0 0 33 | 0011"},
    {4, {{0x8001, 9}, {0x8000, 6}, {0x8001, 4}, {0x8000, 0xC7}, {0x8001, 5}, {0xA000, 0x40}},
     "1e 5 4 1f | 0 0 0 0 8 9 0 1 | 1111"},
    {5, {{0x5114, 0x83}, {0x5115, 0x84}, {0x5116, 0x01}, {0x5117, 7}, {0x5101, 3}, {0x5121, 9}, {0x5129, 8},
         {0x5105, 0x1B}}, "3 4 0 7 | 0 9 2 3 4 8 6 7 | 3210"},
    {5, {{0x5100, 1}, {0x5115, 0x85}, {0x5117, 9}, {0x5101, 2}, {0x5129, 5}, {0x5123, 7}, {0x5122, 1}},
     "4 5 8 9 | a b e f a b 6 7 | 0123"},
    {5, {{0x5100, 0}, {0x5117, 9}, {0x5114, 0x81}, {0x512B, 3}}, "8 9 a b | 18 19 1a 1b 1c 1d 1e 1f | 0123"},
    {7, {{0x8000, 0x12}}, "8 9 a b | 0 1 2 3 4 5 6 7 | 1111"},
    {8, {{0x8000, 0x19}}, "6 7 2 3 | 8 9 a b c d e f | 0123"},
    {9, {{0xA000, 3}, {0xB000, 1}, {0xC000, 2}, {0xE000, 4}, {0xF000, 2}}, "3 1d 1e 1f | 8 9 a b 10 11 12 13 | 0011"},
    {10, {{0xD000, 5}, {0x2006, 0x1F}, {0x2006, 0xD8}, {0x2007, 0}}, "0 1 1e 1f | 0 1 2 3 14 15 16 17 | 0123"},
    {11, {{0x8000, 0x21}}, "4 5 6 7 | 10 11 12 13 14 15 16 17 | 0123"},
    {15, {{0x8000, 0xCF}}, "1f 1e 1 0 | 0 1 2 3 4 5 6 7 | 0011"},
    {15, {{0x8002, 0x82}, {0x8001, 4}, {0x8004, 0}}, "5 5 8 9 | 0 1 2 3 4 5 6 7 | 0123"},
    {15, {{0x8003, 0x43}}, "0 1 6 7 | 0 1 2 3 4 5 6 7 | 0011"},
    {16, {{0x6003, 0x44}, {0x8008, 2}, {0x8009, 0}}, "4 5 1e 1f | 0 1 2 44 4 5 6 7 | 0011"},
    {16, {{0x6009, 2}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0000"},
    {17, {{0x4505, 9}, {0x4507, 3}, {0x4516, 0x21}, {0x42FE, 0}}, "0 9 1e 3 | 0 1 2 3 4 5 21 7 | 1111"},
    {17, {{0x42FF, 0x10}, {0x4504, 7}}, "7 1 1e 1f | 0 1 2 3 4 5 6 7 | 0011"},
    {18, {{0x8002, 3}, {0x8003, 1}, {0x9000, 6}, {0x9002, 1}, {0xD002, 5}, {0xD003, 0xE}, {0xF002, 2}},
     "0 13 6 1f | 0 1 2 3 4 5 6 65 | 0101"},
    {18, {{0xF002, 1}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 1111"},
    {19, {{0xA800, 0x31}, {0xC000, 9}, {0xE800, 4}, {0xF000, 5}, {0xF800, 6}}, "0 4 5 1f | 0 1 2 3 4 31 6 7 | 0123"},
    {21, {{0x8000, 3}, {0x8004, 9}, {0xB004, 2}, {0xB006, 1}, {0xE002, 4}, {0x9000, 3}},
     "3 1 1e 1f | 0 12 2 3 4 5 40 7 | 1111"},
    {22, {{0xA000, 7}, {0xC001, 0x21}, {0x9000, 1}}, "0 7 1e 1f | 0 1 2 10 4 5 6 7 | 0011"},
    {23, {{0xB004, 2}, {0xB000, 3}, {0xD008, 9}, {0x9000, 2}}, "0 1 1e 1f | 23 1 2 3 4 9 6 7 | 0000"},
    {24, {{0x8000, 2}, {0xC000, 9}, {0xE001, 0x30}, {0xB003, 4}}, "4 5 9 1f | 0 1 2 3 4 30 6 7 | 0011"},
    {25, {{0xA000, 6}, {0xC001, 9}, {0xC003, 2}}, "0 6 1e 1f | 0 1 2 29 4 5 6 7 | 0123"},
    {26, {{0xD001, 0x30}, {0xE002, 0x31}}, "0 1 1e 1f | 0 1 30 3 4 31 6 7 | 0123"},
    {32, {{0x9000, 3}, {0x8000, 4}, {0xA000, 5}, {0xB007, 0x22}}, "0 5 4 1f | 0 1 2 3 4 5 6 22 | 0011"},
    {32, {{0x9000, 0}, {0x8000, 4}}, "4 1 1e 1f | 0 1 2 3 4 5 6 7 | 0101"},
    {33, {{0x8001, 4}, {0x8003, 8}, {0xA002, 0x22}}, "0 4 1e 1f | 0 1 10 11 4 5 22 7 | 0123"},
    {34, {{0x8000, 1}, {0x7FFF, 4}}, "4 5 6 7 | 0 1 2 3 10 11 12 13 | 0123"},
    {34, {{0x7FFD, 2}, {0x7FFE, 3}}, "8 9 a b | c d e f 4 5 6 7 | 0123"},
    {40, {{0xE000, 2}}, "4 5 2 7 | 0 1 2 3 4 5 6 7 | 0123"},
    {40, {}, "0 1 0 1 | 0 1 2 3 4 5 6 7 | 0123", 1, 1},
    {41, {{0x602D, 0}, {0x8000, 2}}, "14 15 16 17 | 30 31 32 33 34 35 36 37 | 0011"},
    {41, {{0x6008, 0}, {0x8000, 3}}, "0 1 2 3 | 0 1 2 3 4 5 6 7 | 0101"},
    {64, {{0x8000, 0x46}, {0x8001, 3}, {0x8001, 9}, {0x8000, 0xC0}, {0x8001, 0x7F}, {0x8000, 0x49}, {0x8001, 0x20}},
     "1e 3 1e 1f | 0 1 2 20 7f 0 6 7 | 0123"},
    {65, {{0xC000, 3}, {0xB005, 0x20}, {0x9001, 0x80}}, "0 1 3 1f | 0 1 2 3 4 20 6 7 | 0011"},
    {65, {{0x8000, 5}, {0xA000, 6}, {0x9001, 0}}, "5 6 1e 1f | 0 1 2 3 4 5 6 7 | 0101"},
    {66, {{0x8000, 0x21}}, "8 9 a b | 8 9 a b c d e f | 0123"},
    {67, {{0xA800, 8}, {0xF800, 1}}, "2 3 1e 1f | 0 1 2 3 10 11 6 7 | 0123"},
    {68, {{0x9000, 8}, {0xF000, 1}, {0xC000, 1}, {0xD000, 2}, {0xE000, 0x10}},
     "2 3 1e 1f | 0 1 10 11 4 5 6 7 | 81828182", 16, 32},
    {68, {{0xE000, 0x11}}, "0 1 1e 1f | 0 0 0 0 0 0 0 0 | 0123", 16, 0},
    {68, {{0xC000, 3}, {0xD000, 5}, {0xE000, 0x11}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 83838585", 16, 32},
    {68, {{0xE000, 0x10}, {0xE000, 1}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0101"},
    {69, {{0x8000, 3}, {0xA000, 0x20}, {0x8000, 11}, {0xA000, 4}, {0x8000, 12}, {0xA000, 0}},
     "0 1 4 1f | 0 1 2 20 4 5 6 7 | 0101"},
    {69, {{0x8000, 12}, {0xA000, 3}, {0x8000, 9}, {0xA000, 7}}, "7 1 1e 1f | 0 1 2 3 4 5 6 7 | 1111"},
    {71, {{0x6000, 5}}, "a b 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {70, {{0x8000, 0x21}}, "4 5 1e 1f | 8 9 a b c d e f | 0000"},
    {71, {{0xC000, 2}, {0x8000, 3}}, "4 5 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {72, {{0x8000, 0xFF}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {73, {{0xF000, 2}}, "4 5 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {75, {{0xC000, 2}, {0xF000, 4}, {0x9000, 0}}, "0 1 2 1f | 0 1 2 3 10 11 12 13 | 0101"},
    {77, {{0x8000, 0xFF}}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {78, {{0x8000, 0x21}}, "2 3 1e 1f | 10 11 12 13 14 15 16 17 | 0123"},
    {79, {{0x4300, 0x0A}, {0x4200, 0}}, "4 5 6 7 | 10 11 12 13 14 15 16 17 | 0123"},
    {80, {{0x7EF0, 0x90}, {0x7EF1, 0x20}, {0x7EF5, 0x33}, {0x7EFD, 9}}, "0 9 1e 1f | 10 11 20 21 4 5 6 33 | 0001"},
    {82, {{0x7EF6, 0}, {0x7EF0, 8}, {0x7EF3, 0x33}, {0x7EFC, 0x0C}}, "0 1 3 1f | 0 33 2 3 10 11 6 7 | 0123"},
    {82, {{0x7EF6, 2}, {0x7EF1, 3}, {0x7EF4, 0x40}, {0x7EFA, 0x14}}, "5 1 1e 1f | 0 1 6 7 4 5 40 7 | 0123"},
    {84, {}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {85, {{0x8010, 4}, {0x9000, 5}, {0x9010, 6}, {0xD008, 0x20}, {0xE000, 1}}, "0 4 5 1f | 0 1 2 3 4 5 6 20 | 0011"},
    {86, {{0xF541, 0x20}, {0xF540, 0x30}}, "4 5 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {87, {{0x6000, 2}}, "0 1 1e 1f | 8 9 a b c d e f | 0123"},
    {88, {{0x8000, 7}, {0x8001, 3}}, "0 3 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {91, {{0x6002, 8}, {0x7001, 3}}, "1e 3 1e 1f | 0 1 2 3 10 11 6 7 | 0123"},
    {93, {{0x6000, 2}, {0x8000, 3}}, "4 5 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {94, {{0x8000, 8}}, "4 5 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {95, {{0x8001, 8}, {0x8003, 2}}, "0 4 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {96, {}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {97, {}, "1c 1d 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {101, {{0x6000, 2}}, "0 1 1e 1f | 10 11 12 13 14 15 16 17 | 0123"},
    {118, {{0x8000, 7}, {0x8001, 3}, {0xA000, 1}}, "1e 3 1e 1f | 0 1 2 3 4 5 6 7 | 0000"},
    {200, {}, "0 1 1e 1f | 0 1 2 3 4 5 6 7 | 0123"},
    {225, {{0x9040, 0}}, "2 3 2 3 | 0 1 2 3 4 5 6 7 | 0101"},
    {225, {{0xA0C5, 0}}, "4 5 6 7 | 28 29 2a 2b 2c 2d 2e 2f | 0011"},
    {226, {{0x8000, 0x63}, {0x8001, 1}}, "46 47 46 47 | 0 1 2 3 4 5 6 7 | 0011", 64},
    {226, {{0x8000, 0x04}}, "8 9 a b | 0 1 2 3 4 5 6 7 | 0101"},
    {227, {{0x8216, 0}}, "a b 10 11 | 0 1 2 3 4 5 6 7 | 0011"},
    {227, {{0x8189, 0}}, "44 45 46 47 | 0 1 2 3 4 5 6 7 | 0101", 64},
    {228, {{0xA881, 2}}, "44 45 46 47 | 30 31 32 33 34 35 36 37 | 0011", 64},
    {228, {{0x98A0, 0}}, "84 85 84 85 | 0 1 2 3 4 5 6 7 | 0101", 128},
    {229, {{0x8023, 0}}, "6 7 6 7 | 18 19 1a 1b 1c 1d 1e 1f | 0011"},
    {229, {{0x8003, 0}, {0x8001, 0}}, "0 1 2 3 | 0 1 2 3 4 5 6 7 | 0101"},
    {231, {{0x8000, 0xA1}}, "14 15 16 17 | 10 11 12 13 14 15 16 17 | 0123"},
};
// clang-format on

TEST(NesMappers, SwitchBanks) {
    const ScratchFolder folder;
    for (const Banking& row : bankings) {
        const auto check = [&] {
            // This has to come before the row's writes: it sets the mirroring itself, and would
            // otherwise undo what the mapper has just chosen.
            number_name_tables();
            poke(row.writes);
            EXPECT_EQ(layout(), row.layout) << "mapper " << row.mapper;
        };
        const RunResult run = play({row.mapper, 0, row.prg_chunks, row.chr_chunks}, {check}, {.capture_output = true});
        // Mapper 200 stands in the table as the one that the program reports as unsupported. Its
        // row still expects a layout, so such a cartridge has to run on with its first and last
        // chunks in view. A message for any other row, or none for this one, fails here.
        EXPECT_EQ(run.output.find("is not yet supported") != std::string::npos, row.mapper == 200) << row.mapper;
    }
}

/// A header of the later kind gives four more bits of the mapper's number in byte 8, which one of the first kind leaves
/// to whatever its writer put there.
TEST(NesMappers, LaterHeadersGiveTwelveBitsOfTheMapper) {
    const ScratchFolder folder;
    const struct {
        u8 byte_7, byte_8;
        const char* message; ///< empty where the cartridge runs with its mapper
    } cases[] = {
        {0xF8, 0x0F, "Mapper 4095 is not yet supported"},
        {0x08, 0x01, "Mapper 260 is not yet supported"},
        {0x04, 0x01, ""}, // of the first kind: mapper 4
        {0x00, 0x0F, ""},
    };
    // Bits 2 and 3 of byte 7 tell the kind of header: 0x08 there marks the later one. The number
    // is then put together from the high half of byte 6, the high half of byte 7 and the low half
    // of byte 8. With 4, 0 and 1 that is 0x104, or 260.
    for (const auto& [byte_7, byte_8, message] : cases) {
        std::vector<u8> image = idle_cartridge({.mapper = 4, .prg_chunks = 2});
        // The cartridge is made for mapper 4, so byte 6 has 4 in its high half. The comparison
        // counts as 1 or 0, so just the case with 0xF in byte 7 gets its lowest four bits filled
        // as well, for 0xFFF, or 4095.
        image[6] |= 0xF0 * (byte_7 >> 4 == 0xF);
        image[7] = byte_7;
        image[8] = byte_8;
        write_file("game.nes", image);
        const RunResult run = run_program({.arguments = {"nes", "-cart", "./game.nes"}, .capture_output = true});
        // A mapper that is not supported is reported but does not make the run fail.
        EXPECT_EQ(run.exit_code, 0);
        if (*message)
            EXPECT_THAT(run.output, testing::HasSubstr(message)) << int(byte_7);
        else
            EXPECT_THAT(run.output, testing::Not(testing::HasSubstr("is not yet supported"))) << int(byte_7);
    }
}

struct Counting {
    int mapper;
    Writes writes;          ///< made in line 10, so that line 11 is the first to be counted
    // The comparison is exact, so an interrupt too many fails as well as one that is missing. An
    // empty list means that none may come.
    std::vector<int> lines; ///< of the interrupts in the rest of the picture
};

// Turns the background on. The rows that start with it are for counters that follow the picture's
// drawing: mapper 4 has a row without it, and there no interrupt is expected although the counter
// is set and enabled.
const Write RENDERING_ON = {0x2001, 0x08};

const Counting countings[] = {
    {4, {RENDERING_ON, {0xC001, 100}, {0xC000, 5}, {0xE001, 0}}, {16, 116, 216}},
    {4, {RENDERING_ON, {0xC001, 150}, {0xE000, 0}, {0xE001, 0}}, {161}},
    {4, {{0xC000, 5}, {0xE001, 0}}, {}},
    {5, {{0x5203, 77}, {0x5204, 0x80}}, {77}},
    {16, {{0x800B, 228}, {0x800A, 1}}, {12, 13}},
    {16, {{0x800C, 1}, {0x800A, 1}}, {13}},
    {18, {{0xE002, 3}, {0xF000, 1}, {0xF001, 1}}, {13}},
    {18,
     {{0xE002, 3}, {0xE003, 2}, {0xF000, 1}, {0xF001, 3}},
     {13, 29, 45, 61, 77, 93, 109, 125, 141, 157, 173, 189, 205, 221, 237}},
    {19, {{0x5000, 0xF0}, {0x5800, 0xFF}}, {25}},
    {20, {{0x4020, 0xE8}, {0x4021, 0x03}, {0x4022, 2}}, {19}},
    {21, {{0xF000, 0x0}, {0xF002, 0xA}, {0xF004, 3}}, {106, 202}},
    {23, {{0xF000, 0xF0}, {0xF008, 2}}, {26}},
    {24, {{0xF000, 0xF0}, {0xF001, 2}}, {26}},
    {26, {{0xF000, 0xF0}, {0xF002, 1}, {0xF001, 0}, {0xF000, 0}}, {26}},
    {40, {{0x8000, 0}, {0xA000, 0}}, {47}},
    {64, {RENDERING_ON, {0xC000, 5}, {0xC001, 200}, {0xE000, 0}, {0xE001, 0}}, {16, 216}},
    {65, {{0x9005, 20}, {0x9006, 0}}, {50}},
    {67, {RENDERING_ON, {0xC801, 5}, {0xC801, 200}, {0xD801, 1}}, {16, 216}},
    {69, {{0x8000, 15}, {0xA000, 2}, {0x8000, 13}, {0xA000, 1}}, {15}},
    {69, {{0x8000, 14}, {0xA000, 200}, {0x8000, 13}, {0xA000, 1}}, {12}},
    {73, {{0xB000, 0xC}, {0xC000, 0xF}, {0xA000, 1}}, {14}},
    {85, {{0xE008, 0xF0}, {0xF000, 2}}, {26}},
};

TEST(NesMappers, CountLines) {
    const ScratchFolder folder;
    // The disk system's ROM for the famicom, on which each row runs. It is written once, since the
    // folder lasts for the whole loop.
    write_file("bios/famicom/disksys.rom", idle_bank(0));
    for (const Counting& row : countings) {
        // The empty second step lets the machine run on after the writes, so that the rest of the
        // picture passes and its interrupts are recorded before the lists are compared.
        play({row.mapper, 0, 2, 1}, {[&] { poke_in_line_10(row.writes); }, {}},
             {.arguments = {"famicom"}, .capture_output = true});
        EXPECT_EQ(irq_lines, row.lines) << "mapper " << row.mapper;
    }
}

TEST(NesMappers, Mmc5MultipliesAndGuardsItsRam) {
    const ScratchFolder folder;
    const auto check = [] {
        // The factors are written to the two addresses from which the product is read, its low
        // byte at 0x5205 and its high byte at 0x5206. Here 0x12 * 0x34 is 0x03A8, so they read
        // 0xA8 and 0x03, neither of which is a factor.
        poke({{0x5205, 0x12}, {0x5206, 0x34}});
        EXPECT_EQ(make_word(peek(0x5206), peek(0x5205)), 0x12 * 0x34);
        // The RAM takes a write while 0x5102 holds 2 and 0x5103 holds 1. The first write comes
        // before either, the second after one of them, the third after both, and the fourth once
        // 0x5102 is cleared again. So the 3 alone arrives, and the other bytes keep their 0.
        poke({{0x5C00, 1}, {0x5102, 2}, {0x5C01, 2}, {0x5103, 1}, {0x5C02, 3}, {0x5102, 0}, {0x5C03, 4}});
        EXPECT_THAT((std::array{peek(0x5C00), peek(0x5C01), peek(0x5C02), peek(0x5C03)}), ElementsAre(0, 0, 3, 0));
    };
    play({.mapper = 5}, {check});
}

TEST(NesMappers, Mmc5KeepsItsFactorsOverAReset) {
    const ScratchFolder folder;
    const auto set = [] { poke({{0x5205, 0x12}, {0x5206, 0x34}}); };
    const auto check = [] { EXPECT_EQ(make_word(peek(0x5206), peek(0x5205)), 0x12 * 0x34); };
    // The empty step puts some running time between the reset and the check, so that the product
    // is read from a machine that has started again.
    play({.mapper = 5}, {set, machine_reset, {}, check});
}

// What the processor reads and what the RAM holds are kept apart because a board can show one
// thing at 0x6000 and write to another. Mapper 40 reads 6 there, the number of the ROM bank, while
// 0x5A lands in the RAM.
struct WorkRamWrite {
    int mapper;
    Writes before;
    u8 read_back; ///< from 0x6000 after 0x5A was written there
    u8 kept;      ///< in the first byte of the work RAM, which starts as 0
};

TEST(NesMappers, WorkRamTakesWritesWhereTheBoardLetsIt) {
    const ScratchFolder folder;
    const WorkRamWrite rows[] = {
        {0, {}, 0x5A, 0x5A},
        {4, {{0xA001, 0}}, 0, 0},
        {4, {{0xA001, 0}, {0xA001, 0x80}}, 0x5A, 0x5A},
        {40, {}, 6, 0x5A}, // ROM is shown there, and the RAM behind it is still written
    };
    for (const WorkRamWrite& row : rows) {
        const auto check = [&] {
            poke(row.before);
            // The capture starts after the preparing writes, so that nothing they log can be taken
            // for a message about the write to 0x6000.
            const LogCapture log;
            poke(0x6000, 0x5A);
            EXPECT_EQ(peek(0x6000), row.read_back) << "mapper " << row.mapper;
            EXPECT_EQ(nes::work_ram()[0], row.kept) << "mapper " << row.mapper;
            const bool logged = log.text().find("MID mapper write") != std::string::npos;
            EXPECT_EQ(logged, row.kept == 0) << "mapper " << row.mapper; // only a write that went nowhere
        };
        play({row.mapper, 0, 16, 16}, {check});
    }
}

TEST(NesMappers, Mmc2ChangesBanksInTheMiddleOfALine) {
    const ScratchFolder folder;
    const auto set_up = [] {
        // These numbers count 4 KB banks, so 0x20 begins at page 0x80. Its bytes are 0x80, which
        // lights the leftmost dot of each tile row, while page 0 holds zeros and shows nothing.
        // Tile 0xFD brings in the bank of 0xB000, and tile 0xFE that of 0xC000.
        poke({{0xB000, 0x20}, {0xC000, 0}}); // tile 0 is blank in the second of these banks, and not in the first
        poke_video(0x2000 + 10, {0xFD});
        poke_video(0x2000 + 20, {0xFE});
        // Black behind, and white for all three other colours, so a dot is white whichever of the
        // two bit planes sets it.
        poke_video(0x3F00, {0x0F, 0x30, 0x30, 0x30});
        // The scroll is set after the writes to video memory, because the PPU keeps its scroll
        // position in the register that also addresses that memory. 0x0A shows the background,
        // including its leftmost eight dots.
        poke({{0x2000, 0}, {0x2005, 0}, {0x2005, 0}, {0x2001, 0x0A}});
    };
    // 32 pattern chunks give 256 pages. With 16 the highest page would be 0x7F, and page 0x80
    // would not exist.
    const Picture picture = play({9, 0, 8, 32}, {set_up, {}}).picture;
    // The columns on either side of the two switching tiles: blank up to the 0xFD in column 10,
    // lit from there to the 0xFE in column 20, and blank again after it. Column 9 is blank because
    // the line above ended with the bank that 0xFE chose.
    for (const int column : {9, 11, 19, 21})
        EXPECT_EQ(picture.at(column * 8, 3), column == 11 || column == 19 ? 0xFFFFFF : 0) << column;
}

struct PatternBanks {
    std::array<u8, 4> pages; ///< behind the second pattern table, in which the background is
};

// Pages out of order, then pages in order that do not begin at the table's own.
const PatternBanks pattern_banks[] = {{{0x23, 0x05, 0x40, 0x11}}, {{0x24, 0x25, 0x26, 0x27}}};

TEST(NesMappers, TheBackgroundFindsEachTileThroughTheBankOfItsPage) {
    const ScratchFolder folder;
    for (const PatternBanks& row : pattern_banks) {
        const auto set_up = [&] {
            // Registers 2 to 5 of mapper 4 each place a 1 KB page in the second pattern table:
            // 0x8000 selects the register and 0x8001 gives it the page.
            for (int page = 0; page < 4; ++page) poke({{0x8000, u8(2 + page)}, {0x8001, row.pages[page]}});
            // A page of 1 KB holds 0x40 tiles of 16 bytes, so these four are the first tiles of
            // the four pages.
            poke_video(0x2000, {0x00, 0x40, 0x80, 0xC0}); // a tile from each page
            poke_video(0x3F00, {0x0F, 0x30, 0x30, 0x30});
            poke({{0x2000, 0x10}, {0x2005, 0}, {0x2005, 0}, {0x2001, 0x0A}});
        };
        // For page 0x23, which is 00100011 in binary, dots 2, 6 and 7 of the tile are white and
        // the others black. A tile fetched through a neighbour's bank would show another number.
        const Picture picture = play({4, 0, 2, 16}, {set_up, {}}).picture;
        // Each byte of a page holds its number, so each row of its tiles shows the number's bits, the highest first.
        for (int page = 0; page < 4; ++page)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(picture.at(page * 8 + x, 3), bit(row.pages[page], 7 - x) ? 0xFFFFFF : 0)
                    << "page " << int(row.pages[page]) << ", column " << x;
    }
}

struct SpriteTable {
    // Goes to 0x2000: bit 5 makes the sprites tall, and bit 3 chooses the table for small ones.
    // Tall sprites take the table from bit 0 of their tile number instead.
    u8 control;
    u8 first_tile; ///< of four sprites side by side, one from each page of their table
    // The pages that the sprites must show, which are the expected result and not what is written
    // to the mapper.
    std::array<u8, 4> pages;
};

// Behind the first table two banks of two pages each, behind the second one bank for each page; the background is
// off, so the sprites alone read their pages.
const SpriteTable sprite_tables[] = {
    {0x08, 0x00, {0x15, 0x05, 0x50, 0x11}}, // small sprites from the second table
    {0x20, 0x01, {0x15, 0x05, 0x50, 0x11}}, // tall ones whose odd numbers choose the second
    {0x38, 0x00, {0x22, 0x23, 0x40, 0x41}}, // and whose even ones choose the first, whatever the control says
};

TEST(NesMappers, SpritesFindEachTileThroughTheBankOfItsPageInTheTableThatTheyTakeThemFrom) {
    const ScratchFolder folder;
    for (const SpriteTable& table : sprite_tables) {
        const auto set_up = [&] {
            // Registers 0 and 1 each place two pages in a row in the first table, so 0x22 brings
            // in 0x22 and 0x23, and 0x40 brings in 0x40 and 0x41.
            poke({{0x8000, 0}, {0x8001, 0x22}, {0x8000, 1}, {0x8001, 0x40}});
            // The second table gets the first row's pages in every run. The banks are thus the
            // same each time, and just the control value and the tile numbers decide which of them
            // are seen.
            for (int page = 0; page < 4; ++page) poke({{0x8000, u8(2 + page)}, {0x8001, sprite_tables[0].pages[page]}});
            // Every sprite below the picture, and then four on its fourth line.
            poke({{0x2003, 0}});
            // Four bytes a sprite: y, tile, attributes and x. A y of 0xF0 is 240, below the last
            // line, so that sprites left over from before cannot cover the four under test.
            for (int sprite = 0; sprite < 64; ++sprite)
                poke(0x2004, 0xF0), poke(0x2004, 0), poke(0x2004, 0), poke(0x2004, 0);
            poke({{0x2003, 0}});
            for (int page = 0; page < 4; ++page)
                poke({{0x2004, 2}, {0x2004, u8(table.first_tile + page * 0x40)}, {0x2004, 0}, {0x2004, u8(page * 8)}});
            poke_video(0x3F00, {0x0F});
            // The PPU mirrors 0x3F10 onto 0x3F00, so the first byte repeats the black of the
            // backdrop; another value here would change the colour behind the sprites.
            poke_video(0x3F10, {0x0F, 0x30, 0x30, 0x30});
            // 0x14 shows the sprites, including those in the leftmost eight dots, where the first
            // of the four stands.
            poke({{0x2000, table.control}, {0x2001, 0x14}});
        };
        const Picture picture = play({4, 0, 2, 16}, {set_up, {}}).picture;
        // A sprite begins a line below its y, with the first row of its tile.
        for (int page = 0; page < 4; ++page)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(picture.at(page * 8 + x, 3), bit(table.pages[page], 7 - x) ? 0xFFFFFF : 0)
                    << "control " << int(table.control) << ", page " << int(table.pages[page]) << ", column " << x;
    }
}

} // namespace
