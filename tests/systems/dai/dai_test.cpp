// The DAI with firmware of our own: a display list with a band of each kind, the ROM pages, the keyboard through
// the TMS5501, its timer and the vertical blank as interrupts, and a tone of divisor 2000.
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, BLUE = 0x00008B, RED = 0xFF0000, MAUVE = 0x752E50, GREEN = 0x00B238, GREY = 0x898989,
              ORANGE = 0xFFA500, YELLOW = 0xFFFF28, WHITE = 0xFFFFFF;

/// The fixed ROM from the guest, pages whose bytes are 0x10 + their number, and glyph 0x41 as dots 0 and 7.
bool write_firmware() {
    const std::vector<u8> firmware = read_guest("dai_firmware");
    if (firmware.empty()) return false;
    write_file("bios/dai/dai.bin", firmware);
    for (int page = 0; page < 4; ++page)
        write_file("bios/dai/dai0" + std::to_string(page) + ".bin", std::vector<u8>(0x1000, u8(0x10 + page)));
    std::vector<u8> glyphs(0x1000);
    for (int row = 0; row < 16; ++row) glyphs[0x41 * 16 + row] = 0x81;
    write_file("bios/dai/nch.bin", glyphs);
    return true;
}

RunResult run(int frames, std::vector<KeyPress> presses = {}, std::vector<std::string> media = {}) {
    std::vector<std::string> arguments = {"dai", "-noautoframeskip", "-nothrottle"};
    arguments.insert(arguments.end(), media.begin(), media.end());
    return run_program({.arguments = arguments,
                        .frames = frames,
                        .presses = std::move(presses),
                        .peeks = {{0, 0x9000, 5}, {0, 0x9010, 4}}});
}

u32 at(const RunResult& result, int x, int y) { return result.picture.at(x, y); }

TEST(Dai, DrawsABandOfEachKindFromItsDisplayList) {
    const ScratchFolder folder;
    if (!write_firmware()) GTEST_SKIP() << skip_reason();
    const RunResult result = run(10);
    ASSERT_EQ(result.picture.width, 1056);
    ASSERT_EQ(result.picture.height, 302);
    // Lines 0-2 load registers 0-2 and show register 0.
    for (const int y : {0, 1, 2}) EXPECT_EQ(at(result, 500, y), BLUE);
    // Four-colour graphics, dots of registers 3 3 2 2 1 1 0 0, 12 pixels each, repeated every block.
    EXPECT_THAT((std::vector{at(result, 0, 3), at(result, 23, 10), at(result, 24, 10), at(result, 48, 18),
                             at(result, 72, 18), at(result, 96, 3), at(result, 1055, 18)}),
                ElementsAre(WHITE, WHITE, GREEN, RED, BLUE, WHITE, BLUE));
    // Four-colour characters: glyph dots 0 and 7 on Y bits 0-3 give registers 3, 2, 2, 2, 0, 0, 0, 1.
    EXPECT_THAT((std::vector{at(result, 0, 19), at(result, 12, 19), at(result, 36, 26), at(result, 48, 26),
                             at(result, 84, 19)}),
                ElementsAre(WHITE, GREEN, GREEN, BLUE, RED));
    // Sixteen-colour graphics: one dot of colour 1 and seven of 14.
    EXPECT_THAT((std::vector{at(result, 11, 27), at(result, 12, 27), at(result, 95, 34), at(result, 96, 34)}),
                ElementsAre(BLUE, YELLOW, YELLOW, BLUE));
    // Sixteen-colour characters: the glyph's dots in colour 4 on colour 10.
    EXPECT_THAT((std::vector{at(result, 0, 35), at(result, 12, 35), at(result, 84, 42), at(result, 95, 42)}),
                ElementsAre(MAUVE, ORANGE, MAUVE, MAUVE));
    // A pair per block at the finest resolution: block b, 16 pixels wide, in colour b & 15.
    EXPECT_THAT((std::vector{at(result, 15, 43), at(result, 16, 50), at(result, 8 * 16, 58), at(result, 15 * 16, 58),
                             at(result, 17 * 16, 43)}),
                ElementsAre(BLACK, BLUE, GREY, WHITE, BLUE));
    EXPECT_EQ(at(result, 500, 59), BLACK);
    EXPECT_EQ(at(result, 500, 301), BLACK);
}

TEST(Dai, PagesItsRomCountsTimerAndBlankingInterruptsAndReadsSelectedKeyRows) {
    const ScratchFolder folder;
    if (!write_firmware()) GTEST_SKIP() << skip_reason();
    // H in row 0 and B in row 2 are selected; A in row 1 is not.
    const RunResult result = run(100, {{60, KEYCODE_H, 45}, {60, KEYCODE_B, 45}, {60, KEYCODE_A, 45}});
    ASSERT_EQ(result.memory.size(), 2u);
    const std::vector<u8>& flags = result.memory[0];
    EXPECT_EQ(flags[0], 0x08 | 0x04);
    EXPECT_EQ(flags[1], 0x11); // page 1
    EXPECT_EQ(flags[2], 0x11); // unchanged by the write
    EXPECT_TRUE(flags[3] & 0x08);
    EXPECT_EQ(flags[4], 0xFF);
    const std::vector<u8>& counts = result.memory[1];
    const int timer = counts[0] | counts[1] << 8, blanks = counts[2] | counts[3] << 8;
    // 125 a second from 8 ms steps, and 50 blanks a second, over the two seconds of the run.
    EXPECT_NEAR(timer, 250, 3);
    EXPECT_NEAR(blanks, 100, 2);
}

TEST(Dai, ReadsTheTapesLevelInBitSevenWhileTheDeckPlays) {
    // The firmware starts the deck at once and keeps what 0xFD00 reads.
    for (const auto& [level, bit] : {std::pair{s16(20000), 0x80}, std::pair{s16(-20000), 0x00}}) {
        const ScratchFolder folder;
        if (!write_firmware()) GTEST_SKIP() << skip_reason();
        write_file("a.wav", wav_file(std::vector<s16>(44100 * 4, level), 44100));
        const RunResult result = run(50, {}, {"-cass", "./a.wav"});
        ASSERT_EQ(result.memory.size(), 2u);
        EXPECT_EQ(result.memory[0][3] & 0x80, bit) << level;
    }
}

TEST(Dai, PlaysTheFrequencyOfItsCounter) {
    const ScratchFolder folder;
    if (!write_firmware()) GTEST_SKIP() << skip_reason();
    const RunResult result = run(100);
    const Track sound =
        Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels).part(0.5);
    EXPECT_NEAR(sound.pitch(), 1000, 10);
    EXPECT_GT(sound.swing(), 1000);
}

} // namespace
