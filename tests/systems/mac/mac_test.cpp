// The Macintosh running firmware of our own: the overlay leaves through the VIA, the screen shows the bitmap at the
// top of the RAM, the sound buffer plays at 370 lines a frame, and the clock counts seconds and keeps its memory.
#include "input/ports.h"
#include "support/guests.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/mac/mac.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using Bytes = std::vector<u8>;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0x000000;
constexpr Offset RESULTS = 0x10000;
constexpr u32 JOB = 0x1F000;
enum Job : u8 { ALTERNATE_SCREEN = 4, WRITE_CLOCK = 8, KEYBOARD = 32, MOUSE = 64 };

/// The firmware as "macplus.rom", with its job. False without the guests.
bool install(u8 flags = 0, u8 clock_value = 0, bool split = false) {
    Bytes rom = read_guest("mac_firmware");
    if (rom.size() != 0x20000) return false;
    rom[JOB] = flags;
    rom[JOB + 5] = clock_value;
    rom[JOB + 10] = split;
    write_file("bios/macplus/macplus.rom", rom);
    return true;
}

struct Results {
    u32 marker = 0, frame_pairs = 0, ram_size = 0;
    Bytes vectors;
    u8 seconds_first = 0, seconds_later = 0, parameter0 = 0;
};

u32 be32(const Bytes& bytes, std::size_t at) {
    return u32(bytes[at]) << 24 | u32(bytes[at + 1]) << 16 | u32(bytes[at + 2]) << 8 | bytes[at + 3];
}

Results results(const RunResult& run) {
    const Bytes& m = run.memory.at(0);
    return {be32(m, 0), be32(m, 4), be32(m, 8), Bytes(m.begin() + 12, m.begin() + 20), m[28], m[29], m[30]};
}

RunResult run(const char* system, int frames) {
    return run_program({.arguments = {system}, .frames = frames, .peeks = {{0, RESULTS, 32}}});
}

/// The firmware's picture: the left half black on rows 0-99, every other pixel black on rows 100-199, bands of 8
/// rows below, and the rightmost column black throughout.
u32 expected_pixel(int x, int y) {
    if (x == 511) return BLACK;
    if (y < 100) return x < 256 ? BLACK : WHITE;
    if (y < 200) return x % 2 == 0 ? BLACK : WHITE;
    return (y >> 3) & 1 ? BLACK : WHITE;
}

class Mac : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Mac, TheFirmwareTakesTheOverlayAwayAndFillsTheScreenOfEitherModel) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const Bytes rom = read_guest("mac_firmware");
    for (const auto& [system, ram_size] : {std::pair{"macplus", 0x400000u}, std::pair{"mac512ke", 0x80000u}}) {
        SCOPED_TRACE(system);
        const RunResult result = run(system, 120);
        ASSERT_EQ(result.exit_code, 0);
        const Results found = results(result);
        EXPECT_EQ(found.marker, 0x4D414321u);
        // The 512ke's RAM repeats at 0x80000; the Plus's does not.
        EXPECT_EQ(found.ram_size, ram_size);
        // With the overlay gone, RAM at 0 holds the reset vectors that were copied there.
        EXPECT_EQ(found.vectors, Bytes(rom.begin(), rom.begin() + 8));
        ASSERT_EQ(result.picture.width, 512);
        ASSERT_EQ(result.picture.height, 342);
        int wrong = 0;
        for (int y = 0; y < 342; ++y)
            for (int x = 0; x < 512; ++x) wrong += result.picture.at(x, y) != expected_pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

u16 word(const Bytes& bytes, std::size_t at) { return u16(bytes[at] << 8 | bytes[at + 1]); }

TEST_F(Mac, RamAndRomRepeatThroughTheirWindowsAndTheScsiPortAnswersAReset) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const Bytes rom = read_guest("mac_firmware");
    for (const char* system : {"macplus", "mac512ke"}) {
        SCOPED_TRACE(system);
        const RunResult result = run_program({.arguments = {system}, .frames = 60, .peeks = {{0, 0x100A0, 14}}});
        const Bytes& w = result.memory.at(0);
        EXPECT_EQ(word(w, 0), word(rom, 0x1FFFE)); // 0x41FFFE
        EXPECT_EQ(word(w, 2), word(rom, 0x1FFFE)); // 0x43FFFE, the ROM again
        EXPECT_EQ(word(w, 4), 0x1357);             // 0x600000 is RAM from its start
        const bool plus = std::string_view(system) == "macplus";
        // 0x680000 and 0x080000: the 512ke's RAM again, the Plus's RAM at 0x80000, where the firmware left 0x9ABC.
        EXPECT_EQ(word(w, 6), plus ? 0x9ABC : 0x1357);
        EXPECT_EQ(word(w, 8), plus ? 0x9ABC : 0x1357);
        if (plus) {
            EXPECT_EQ(w[10], 0x80); // the bus status shows the reset
            EXPECT_EQ(w[12], 0x10);
        }
    }
}

TEST_F(Mac, PortABit6ShowsTheAlternateScreen) {
    if (!install(ALTERNATE_SCREEN)) GTEST_SKIP() << skip_reason();
    const RunResult result = run("macplus", 120);
    // 0x0F in every byte: four white pixels, then four black.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 100}, {4, 200}, {7, 341}, {511, 5}})
        EXPECT_EQ(result.picture.at(x, y), x % 8 < 4 ? WHITE : BLACK) << x << "," << y;
}

TEST_F(Mac, AScreenChosenInTheMiddleOfAFrameShowsFromThatScanlineOn) {
    if (!install(0, 0, true)) GTEST_SKIP() << skip_reason();
    const RunResult result = run("macplus", 120);
    const auto row_is = [&](int y, auto pixel) {
        for (int x = 0; x < 512; ++x)
            if (result.picture.at(x, y) != pixel(x, y)) return false;
        return true;
    };
    const auto alternate = [](int x, int) { return x % 8 < 4 ? WHITE : BLACK; };
    int split = 0;
    while (split < 342 && row_is(split, expected_pixel)) ++split;
    EXPECT_GT(split, 20);
    EXPECT_LT(split, 320);
    for (int y = split; y < 342; ++y) EXPECT_TRUE(row_is(y, alternate)) << y;
}

TEST_F(Mac, TheSoundBufferPlaysOneByteAScanline) {
    if (!install()) GTEST_SKIP() << skip_reason();
    const RunResult result = run("macplus", 90);
    const Track track = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    // A period of 74 lines at 370 lines a frame and 60 frames a second.
    EXPECT_NEAR(track.part(0.5).pitch(), 22'200.0 / 74, 2);
    EXPECT_GT(track.part(0.5).level(), 1000);
}

TEST_F(Mac, TheClockCountsSecondsAndKeepsItsParameterMemory) {
    if (!install(WRITE_CLOCK, 0x5A)) GTEST_SKIP() << skip_reason();
    // 70 pairs of frames lie between the two readings of the seconds.
    const RunResult result = run("macplus", 200);
    const Results found = results(result);
    ASSERT_GE(found.frame_pairs, 70u);
    const int elapsed = u8(found.seconds_later - found.seconds_first);
    EXPECT_GE(elapsed, 2);
    EXPECT_LE(elapsed, 3);
    EXPECT_EQ(found.parameter0, 0x5A);

    // The next run reads it back from the battery memory, without writing.
    ASSERT_TRUE(install(0));
    EXPECT_EQ(results(run("macplus", 120)).parameter0, 0x5A);
}

/// The clock's three lines on port B: data in bit 0, the clock in bit 1 (a falling edge moves a bit), and bit 2 low
/// while the chip is selected.
struct ClockLines {
    ClockLines() { mac::mac_clock_reset(); }

    static void select(bool selected) { mac::mac_clock_port_b(selected ? 0x02 : 0x06); }
    static void put(u8 byte) {
        for (int bit = 7; bit >= 0; --bit) {
            const u8 data = byte >> bit & 1;
            mac::mac_clock_port_b(data | 0x02);
            mac::mac_clock_port_b(data);
        }
    }
    static u8 get() {
        u8 byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            mac::mac_clock_port_b(0x02);
            mac::mac_clock_port_b(0x00);
            byte = u8(byte << 1 | mac::mac_clock_data_out());
        }
        return byte;
    }
    /// Each exchange in a selection of its own.
    static void write(u8 command, std::initializer_list<u8> data) {
        select(true);
        put(command);
        for (const u8 byte : data) put(byte);
        select(false);
    }
    static u8 read(u8 command) {
        select(true);
        put(command);
        const u8 byte = get();
        select(false);
        return byte;
    }
};

TEST(MacClock, TakesOneByteAfterItsCommandInASelectionAndNoneAfterAnUnknownCommand) {
    const ClockLines lines;
    constexpr u8 WRITE_PROTECT = 0x35, PARAMETER_0 = 0x41, READ_PARAMETER_0 = 0xC1;
    lines.write(WRITE_PROTECT, {0x00});
    // The second data byte, and a command after an unknown one, go by until the chip is deselected.
    lines.write(PARAMETER_0, {0x5A, 0xA5});
    EXPECT_EQ(lines.read(READ_PARAMETER_0), 0x5A);
    lines.write(0x80, {PARAMETER_0, 0x11});
    EXPECT_EQ(lines.read(READ_PARAMETER_0), 0x5A);
    lines.write(PARAMETER_0, {0x11});
    EXPECT_EQ(lines.read(READ_PARAMETER_0), 0x11);
}

TEST_F(Mac, WithoutBatteryMemoryTheParametersStartAtZero) {
    if (!install()) GTEST_SKIP() << skip_reason();
    EXPECT_EQ(results(run("mac512ke", 120)).parameter0, 0x00);
}

TEST_F(Mac, TheKeyboardAnswersInquiriesWithTheCodesOfKeysThatChanged) {
    if (!install(KEYBOARD)) GTEST_SKIP() << skip_reason();
    const RunResult result = run_program({
        .arguments = {"macplus"},
        .frames = 220,
        .presses = {{120, KEYCODE_A},
                    {135, KEYCODE_ENTER_PAD},
                    {150, KEYCODE_ASTERISK},
                    {165, KEYCODE_RIGHT},
                    {180, KEYCODE_LALT},
                    {195, KEYCODE_LSHIFT, 10},
                    {197, KEYCODE_ASTERISK}},
        .peeks = {{0, 0x10040, 64}},
    });
    const Bytes& keys = result.memory.at(0);
    EXPECT_EQ(keys[0], 0x17); // the model number
    EXPECT_EQ(keys[1], 0x7D); // the test passed
    const Bytes codes(keys.begin() + 3, keys.begin() + 3 + keys[2]);
    EXPECT_EQ(codes, (Bytes{0x01, 0x81,                            // A
                            0x79, 0x19, 0x79, 0x99,                // Enter on the keypad
                            0x71, 0x79, 0x05, 0xF1, 0x79, 0x85,    // * on the keypad, with Shift up
                            0x79, 0x05, 0x79, 0x85,                // the right arrow
                            0x75, 0xF5,                            // Option
                            0x71, 0x79, 0x05, 0x79, 0x85, 0xF1})); // Shift, and * with Shift down
}

TEST_F(Mac, EachStepOfTheMouseRaisesTheSccInterruptWithItsAxisAndDirection) {
    if (!install(MOUSE)) GTEST_SKIP() << skip_reason();
    u16 x_before = 0, x_after = 0, y_before = 0, y_after = 0;
    const RunResult result = run_program({
        .arguments = {"macplus"},
        .frames = 160,
        .peeks = {{0, 0x10080, 16}},
        .on_frame =
            [&](int frame) {
                if (frame == 100) {
                    x_before = readinputport(1);
                    y_before = readinputport(2);
                    headless.mouse.x = 6;
                    headless.mouse.y = -4;
                }
                if (frame == 102) {
                    x_after = readinputport(1);
                    y_after = readinputport(2);
                }
            },
    });
    const Bytes& m = result.memory.at(0);
    const auto count = [&](int n) { return int(be32(m, 4 * n)); };
    const int dx = s8(u8(x_after - x_before)), dy = s8(u8(y_after - y_before));
    ASSERT_GT(dx, 0);
    ASSERT_LT(dy, 0);
    EXPECT_EQ(count(0), dx); // a step for each count, all to the right
    EXPECT_EQ(count(1), dx);
    EXPECT_EQ(count(2), -dy); // and all upwards
    EXPECT_EQ(count(3), -dy);
}

} // namespace
