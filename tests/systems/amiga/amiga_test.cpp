// The Amiga running a system ROM of our own: a copper list points two bitplanes and a sprite at every frame and
// changes the background in the middle of it (the first 30 frames show the keyboard's notice), the dual playfield
// orders its two playfields, the blitter copies, fills and draws, and the CIAs count the E clock, the frames and the
// scanlines, start a one-shot timer by its high byte and read back their ports.
#include "support/guests.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;

constexpr Offset RESULTS = 0x200;
constexpr u32 JOB = 0x7F000;
constexpr int LEFT = 120, TOP = 32; // the visible area's corner on the screen
constexpr u32 BLACK = 0x000000, BLUE = 0x0000FF, RED = 0xFF0000, GREEN = 0x00FF00, WHITE = 0xFFFFFF;
constexpr u32 MAGENTA = 0xFF00FF, YELLOW = 0xFFFF00, CYAN = 0x00FFFF;

/// The firmware as "kick13.rom" and "cdtv13.rom", with its job. False without the guests.
bool install(u8 job = 0) {
    Bytes rom = read_guest("amiga_firmware");
    if (rom.size() != 0x80000) return false;
    rom[JOB] = job;
    write_file("bios/amiga/kick13.rom", rom);
    write_file("bios/cdtv/cdtv13.rom", rom);
    return true;
}

u32 be32(const Bytes& bytes, std::size_t at) {
    return u32(bytes[at]) << 24 | u32(bytes[at + 1]) << 16 | u32(bytes[at + 2]) << 8 | bytes[at + 3];
}

RunResult run(const char* system, int frames) {
    return run_program({.arguments = {system}, .frames = frames, .peeks = {{0, RESULTS, 48}}});
}

/// The screen pixel (x, y) as the firmware draws it: plane 1 shows 8 pixels of every 16 from x = 129, plane 2 the
/// first 100 lines of the window, which starts at line 44; the background turns blue at line 128.
u32 expected(int x, int y, bool dual, bool blit = false) {
    const u32 background = y < 128 ? BLACK : BLUE;
    // The blitted block: 28 pixels of plane 1 from x = 293 on lines 194-209, where plane 2 is clear.
    if (blit && y >= 194 && y < 210 && x >= 289 && x < 321) return x >= 293 ? RED : background;
    // The line drawn down from line 164 at x = 172.
    if (blit && y >= 164 && y < 184 && x == 172) return RED;
    if (!dual && y >= 80 && y < 96 && x >= 200 && x < 216) {
        const int column = (x - 200) / 4;
        if (column == 0) return YELLOW;
        if (column == 1) return MAGENTA;
        if (column == 2) return CYAN;
    }
    if (y < 44 || x < 129 || x >= 129 + 320) return background;
    const bool one = (x - 129) % 16 < 8, two = y - 44 < 100;
    if (dual) return one ? RED : two ? MAGENTA : background;
    const int index = int(one) | int(two) << 1;
    return index == 0 ? background : index == 1 ? RED : index == 2 ? GREEN : WHITE;
}

int wrong_pixels(const Picture& picture, bool dual, bool blit = false) {
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) wrong += picture.at(x, y) != expected(x + LEFT, y + TOP, dual, blit);
    return wrong;
}

class Amiga : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Amiga, TheCopperPointsThePlanesAndASpriteAndChangesTheBackgroundInTheFrame) {
    if (!install()) GTEST_SKIP() << skip_reason();
    for (const char* system : {"amiga", "cdtv"}) {
        SCOPED_TRACE(system);
        const RunResult result = run(system, 150);
        ASSERT_EQ(result.exit_code, 0);
        EXPECT_EQ(be32(result.memory.at(0), 0), 0x414D4721u);
        ASSERT_EQ(result.picture.width, 336);
        ASSERT_EQ(result.picture.height, 230);
        EXPECT_EQ(wrong_pixels(result.picture, false), 0);
    }
}

TEST_F(Amiga, TheDualPlayfieldShowsPlayfieldOneOverPlayfieldTwo) {
    if (!install(1)) GTEST_SKIP() << skip_reason();
    const RunResult result = run("amiga", 150);
    EXPECT_EQ(wrong_pixels(result.picture, true), 0);
}

TEST_F(Amiga, TheCiasCountTheEClockTheFramesAndTheScanlines) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const RunResult result = run("amiga", 200);
    const Bytes& m = result.memory.at(0);
    EXPECT_GE(be32(m, 4), 180u);
    // Two seconds: 715,909 ticks a second, 7159 to an underflow.
    const u32 ticks = be32(m, 28) - be32(m, 24);
    EXPECT_NEAR(double(ticks), 2 * 715'909.0 / 7'159, 1.0);
    EXPECT_EQ(be32(m, 36) - be32(m, 32), 120u);
    EXPECT_NEAR(double(be32(m, 44) - be32(m, 40)), 120.0 * 262, 2.0);
    EXPECT_GT(be32(m, 20), 0u); // the processor ran between the interrupts
}

u16 be16(const Bytes& bytes, std::size_t at) { return u16(bytes[at] << 8 | bytes[at + 1]); }

TEST_F(Amiga, TheBlitterCopiesAShiftedMaskedBlockClearsFillsAndDrawsALine) {
    if (!install(2)) GTEST_SKIP() << skip_reason();
    const RunResult result = run_program(
        {.arguments = {"amiga"}, .frames = 60, .peeks = {{0, RESULTS, 56}, {0, 0x1E000, 8}, {0, 0x1E100, 6}}});
    EXPECT_EQ(wrong_pixels(result.picture, false, true), 0);
    const Bytes& m = result.memory.at(0);
    EXPECT_EQ(be32(m, 48), 5u); // an interrupt for each blit
    // BBUSY clear after both; BZERO clear after the copy, set after the clear.
    EXPECT_EQ(be16(m, 52) & 0x6000, 0x0000);
    EXPECT_EQ(be16(m, 54) & 0x6000, 0x2000);
    EXPECT_EQ(result.memory.at(1), Bytes(8, 0));
    // 0x8001 filled exclusively and inclusively.
    EXPECT_EQ(be16(result.memory.at(2), 2), 0xFFFE);
    EXPECT_EQ(be16(result.memory.at(2), 4), 0xFFFF);
}

} // namespace

namespace {

TEST_F(Amiga, AOneShotCiaTimerStartsAtTheWriteOfItsHighByteAndStopsWhenItRunsOut) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const RunResult result = run_program({.arguments = {"amiga"}, .frames = 5, .peeks = {{0, 0x3A0, 7}}});
    const Bytes& m = result.memory.at(0);
    EXPECT_EQ(m[0], 0x09); // one-shot and started, with no write of the control register
    EXPECT_EQ(m[1], 0x08); // stopped at its end
    EXPECT_GT(be16(m, 2), 10);
    EXPECT_LT(be16(m, 2), 60000);
}

TEST_F(Amiga, TheCiaPortsReadBackTheirOutputsBesideTheirInputs) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const RunResult result = run_program({.arguments = {"amiga"}, .frames = 5, .peeks = {{0, 0x3A4, 3}}});
    // CIA-A's port A: the buttons released and the drive's lines idle (no drive selected) above the LED off and the
    // overlay low; its port B: the low half as written, the high half inputs; CIA-B's port A all as written.
    EXPECT_THAT(result.memory.at(0), testing::ElementsAre(0xFE, 0x05, 0x5A));
}

} // namespace
