// The Lisa running firmware of our own: it sets up the memory unit's segments and draws through them, takes a parity
// error, counts vertical retraces, and talks to the keyboard and clock processor through VIA 0.
#include "input/ports.h"
#include "lisa_firmware.h"
#include "support/run_program.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

#include <ctime>
#include <filesystem>

namespace {

using namespace lisa_test;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0x000000;
constexpr Offset RESULTS = 0x20000;

u16 be16(const Bytes& bytes, std::size_t at) { return u16(bytes[at] << 8 | bytes[at + 1]); }
u32 be32(const Bytes& bytes, std::size_t at) { return u32(be16(bytes, at)) << 16 | be16(bytes, at + 2); }

struct Results {
    u32 marker = 0, retraces = 0;
    u16 read_only_word = 0, unused_word = 0, through_read_only = 0, user_word = 0, supervisor_word = 0;
    u16 error_address = 0, status_in_nmi = 0, status_after = 0;
    u8 nmi_count = 0, parameter_seen = 0;
    Bytes cops, video_state;
    u16 via_ticks = 0;
    u32 from_ram = 0, from_wrapped_segment = 0;
};

Results results(const Bytes& m) {
    Results r;
    r.marker = be32(m, 0);
    r.retraces = be32(m, 4);
    r.read_only_word = be16(m, 8);
    r.unused_word = be16(m, 10);
    r.through_read_only = be16(m, 12);
    r.user_word = be16(m, 14);
    r.supervisor_word = be16(m, 16);
    r.error_address = be16(m, 18);
    r.status_in_nmi = be16(m, 20);
    r.status_after = be16(m, 22);
    r.nmi_count = m[24];
    r.parameter_seen = m[27];
    r.cops = Bytes(m.begin() + 29, m.begin() + 29 + std::min<int>(m[28], 128));
    r.video_state = Bytes(m.begin() + 158, m.begin() + 158 + 56);
    r.via_ticks = be16(m, 214);
    r.from_ram = be32(m, 216);
    r.from_wrapped_segment = be32(m, 220);
    return r;
}

RunResult run(const Model& model, int frames, std::vector<KeyPress> presses = {}) {
    return run_program({.arguments = {model.name}, .frames = frames, .presses = presses, .peeks = {{0, RESULTS, 224}}});
}

/// The firmware's picture: the left half of each line black on lines 0-99, every other pixel on lines 100-199,
/// bands of 8 lines below, and the rightmost column black throughout.
u32 expected_pixel(int x, int y, int width) {
    if (x == width - 1) return BLACK;
    if (y < 100) return x < width / 32 * 16 ? BLACK : WHITE;
    if (y < 200) return x % 2 == 0 ? BLACK : WHITE;
    return (y >> 3) & 1 ? BLACK : WHITE;
}

class Lisa : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Lisa, TheFirmwareDrawsThroughASegmentWhereTheVideoLatchPointsOnEveryModel) {
    for (const Model& model : MODELS) {
        SCOPED_TRACE(model.name);
        if (!install(model)) GTEST_SKIP() << skip_reason();
        const RunResult result = run(model, 60);
        ASSERT_EQ(result.exit_code, 0);
        EXPECT_EQ(results(result.memory.at(0)).marker, 0x4C495341u);
        ASSERT_EQ(result.picture.width, model.width);
        ASSERT_EQ(result.picture.height, model.height);
        int wrong = 0;
        for (int y = 0; y < model.height; ++y)
            for (int x = 0; x < model.width; ++x) wrong += result.picture.at(x, y) != expected_pixel(x, y, model.width);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Lisa, SegmentsReadOnlyUnusedAndOfTheUsersContextKeepTheirOwnRam) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const Results found = results(run(LISA2, 30).memory.at(0));
    EXPECT_EQ(found.read_only_word, 0x4C49);    // the marker's first word, through a read-only segment onto it
    EXPECT_EQ(found.through_read_only, 0x4C49); // which a write there left alone
    EXPECT_EQ(found.unused_word, 0);
    EXPECT_EQ(found.user_word, 0x5553);       // written by the user through context 1, found at RAM 0x30000
    EXPECT_EQ(found.supervisor_word, 0x5355); // the same address for the supervisor, context 0: RAM 0x38000
}

TEST_F(Lisa, CodeRunsFromRamThroughASegmentThatGoesPastTheEndOfTheRam) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const Results found = results(run(LISA2, 30).memory.at(0));
    EXPECT_EQ(found.from_ram, 0x52414D21u);
    EXPECT_EQ(found.from_wrapped_segment, 0x52414D21u);
}

TEST_F(Lisa, TheVideoStateRomIsReadAStepAtATimeAndStartsAgainAfter55) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const Bytes rom = video_state_rom();
    const auto expect_steps = [&](const Results& found, std::size_t before) {
        for (std::size_t i = 0; i < found.video_state.size(); ++i) {
            const std::size_t step = (before + i + 1) % 55; // bit 7 as well during the retrace
            EXPECT_TRUE(found.video_state[i] == rom[step] || found.video_state[i] == rom[step | 0x80]) << i;
        }
    };
    expect_steps(results(run(LISA2, 30).memory.at(0)), 0);
    // The counter belongs to the video, which a reset does not stop: the firmware that starts again reads on from
    // where its 56 reads before the reset left it.
    const RunResult reset = run(LISA2, 60, {{20, KEYCODE_SCRLOCK, 1}, {24, KEYCODE_F3, 2}});
    SCOPED_TRACE("after a reset");
    expect_steps(results(reset.memory.at(0)), 56);
}

TEST_F(Lisa, TheVIAsCountAt500KHzOnTheLisa2AndAt1250KHzOnTheOthers) {
    for (const Model& model : MODELS) {
        SCOPED_TRACE(model.name);
        if (!install(model)) GTEST_SKIP() << skip_reason();
        const double hz = std::string_view(model.name) == "lisa2" ? 500'000 : 1'250'000;
        EXPECT_NEAR(results(run(model, 60).memory.at(0)).via_ticks, hz / 60, hz / 60 * 0.01);
    }
}

// Timer 1 interrupts every 500 cycles of the VIA's clock, and each flips CB2, which drives the speaker.
TEST_F(Lisa, TheSpeakerFollowsCb2AtTheVIAsPace) {
    for (const Model& model : {LISA2, LISA210}) {
        SCOPED_TRACE(model.name);
        if (!install(model, {.flags = TONE})) GTEST_SKIP() << skip_reason();
        const RunResult result = run(model, 150);
        const Track track = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
        const double expected = std::string_view(model.name) == "lisa2" ? 500 : 1250;
        EXPECT_NEAR(track.part(1.5).pitch(), expected, expected * 0.006);
        EXPECT_GT(track.part(1.5).level(), 1000);
    }
}

TEST_F(Lisa, AWordWrittenWithBadParityRaisesOneMemoryErrorWhenRead) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const Results found = results(run(LISA2, 30).memory.at(0));
    EXPECT_EQ(found.nmi_count, 1);
    EXPECT_EQ(found.error_address, 0x25000 >> 5);
    EXPECT_EQ(found.status_in_nmi, 0x0004); // the error latched, no retrace pending
    EXPECT_EQ(found.status_after, 0x0006);  // switch 14 cleared the latch
}

TEST_F(Lisa, TheVerticalRetraceInterruptComesOnceAFrame) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const u32 early = results(run(LISA2, 100).memory.at(0)).retraces;
    const u32 late = results(run(LISA2, 220).memory.at(0)).retraces;
    EXPECT_GT(early, 50u);
    EXPECT_NEAR(double(late - early), 120.0, 1.0);
}

/// The clock's report: 0x80, then the year and the digits of the day count, hours, minutes, seconds and tenths.
struct ClockReading {
    int year = 0, day = 0, tenths_of_day = 0;
};

ClockReading clock_reading(const Bytes& b, std::size_t at) {
    const auto digit = [&](std::size_t n) { return (n % 2 == 0 ? b[at + 1 + n / 2] >> 4 : b[at + 1 + n / 2]) & 15; };
    // Digits 1 to 12 follow the year's byte: day hundreds, tens, units, hour tens, units, ...
    const auto d = [&](int n) { return digit(std::size_t(n + 1)); };
    ClockReading reading;
    reading.year = b[at + 1] & 15;
    reading.day = d(1) * 100 + d(2) * 10 + d(3);
    reading.tenths_of_day = (((d(4) * 10 + d(5)) * 60 + d(6) * 10 + d(7)) * 60 + d(8) * 10 + d(9)) * 10 + d(10);
    return reading;
}

TEST_F(Lisa, TheKeyboardProcessorAnswersItsResetLineReadsTheClockAndSendsEachKeyOnce) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    const std::time_t start = std::time(nullptr);
    const RunResult result = run(LISA2, 200,
                                 {{60, KEYCODE_A},
                                  {80, KEYCODE_LSHIFT, 60}, // held for a second: it does not repeat
                                  {150, KEYCODE_ENTER_PAD},
                                  {165, KEYCODE_ENTER},
                                  {180, KEYCODE_CAPSLOCK}});
    const Results found = results(result.memory.at(0));
    ASSERT_GE(found.cops.size(), 11u);
    EXPECT_EQ(Bytes(found.cops.begin(), found.cops.begin() + 4), (Bytes{0x80, 0xFD, 0x80, 0x3F}));
    EXPECT_EQ(found.cops[4], 0x80);
    EXPECT_EQ(found.cops[5] >> 4, 0xE);

    std::tm local{};
    localtime_r(&start, &local);
    const ClockReading reading = clock_reading(found.cops, 4);
    EXPECT_EQ(reading.year, (local.tm_year + 4) & 15);
    EXPECT_NEAR(reading.day, local.tm_yday + 1, 1); // a run across midnight
    const int tenths = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 10;
    EXPECT_TRUE(std::abs(reading.tenths_of_day - tenths) < 100 || std::abs(reading.tenths_of_day - tenths) > 863'000);

    const Bytes keys(found.cops.begin() + 11, found.cops.end());
    EXPECT_EQ(keys, (Bytes{0xF0, 0x70, // A: port 9, bit 0
                           0xFE, 0x7E, // Shift: port 9, bit 14
                           0xAF, 0x2F, // Enter on the keypad: port 4, bit 15
                           0xC8, 0x48, // Return: port 6, bit 8
                           0xFD}));    // Alpha Lock, a toggle: down until pressed again
}

TEST_F(Lisa, TheClockIsSetDigitByDigitCountsOnAndItsTimerRingsTheAlarm) {
    if (!install(LISA2, {.flags = SET_CLOCK})) GTEST_SKIP() << skip_reason();
    const Results found = results(run(LISA2, 400).memory.at(0));
    // After the first report: the alarm, then a second report three seconds after day 123, 23:59:58.0 of year 5.
    ASSERT_GE(found.cops.size(), 20u) << found.cops.size();
    EXPECT_EQ(found.cops[11], 0x80);
    EXPECT_EQ(found.cops[12], 0xFC);
    EXPECT_EQ(found.cops[13], 0x80);
    const ClockReading reading = clock_reading(found.cops, 13);
    EXPECT_EQ(reading.year, 5);
    EXPECT_EQ(reading.day, 124);
    EXPECT_NEAR(reading.tenths_of_day, 10, 2);
}

TEST_F(Lisa, AClockReportIntoAFullQueueDropsTheOldestBytes) {
    if (!install(LISA2, {.flags = FULL_QUEUE})) GTEST_SKIP() << skip_reason();
    // Five keys pressed and let go while the processor may not send: ten codes for a queue of eight.
    const RunResult result =
        run(LISA2, 250, {{60, KEYCODE_A}, {66, KEYCODE_S}, {72, KEYCODE_D}, {78, KEYCODE_F}, {84, KEYCODE_G}});
    const Results found = results(result.memory.at(0));
    ASSERT_EQ(found.cops.size(), 11u + 8u);
    // The last code that was queued, G let go (port 8, bit 10), then the whole report.
    EXPECT_EQ(found.cops[11], 0x6A);
    EXPECT_EQ(found.cops[12], 0x80);
    EXPECT_EQ(found.cops[13] >> 4, 0xE);
}

TEST_F(Lisa, AMouseReportGivesTheMovementSinceTheLast) {
    if (!install(LISA2, {.flags = MOUSE})) GTEST_SKIP() << skip_reason();
    u16 x_before = 0, x_after = 0, y_before = 0, y_after = 0;
    const RunResult result = run_program({
        .arguments = {"lisa2"},
        .frames = 160,
        .peeks = {{0, RESULTS, 224}},
        .on_frame =
            [&](int frame) {
                if (frame == 100) {
                    x_before = readinputport(0);
                    y_before = readinputport(1);
                    headless.mouse.x = 6;
                    headless.mouse.y = -4;
                }
                if (frame == 102) {
                    x_after = readinputport(0);
                    y_after = readinputport(1);
                }
            },
    });
    const Results found = results(result.memory.at(0));
    const Bytes reports(found.cops.begin() + 11, found.cops.end());
    ASSERT_FALSE(reports.empty());
    ASSERT_EQ(reports.size() % 3, 0u);
    int dx = 0, dy = 0;
    for (std::size_t i = 0; i < reports.size(); i += 3) {
        EXPECT_EQ(reports[i], 0x00);
        dx += s8(reports[i + 1]);
        dy += s8(reports[i + 2]);
    }
    EXPECT_NE(dx, 0);
    EXPECT_EQ(dx, s8(u8(x_after - x_before)));
    EXPECT_EQ(dy, s8(u8(y_after - y_before)));
}

// Each reset starts the VIAs' timers afresh; the ones of the run before are gone by then and are not missed.
TEST_F(Lisa, AResetOfTheViasLogsNothing) {
    if (!install(LISA2)) GTEST_SKIP() << skip_reason();
    run_program({.arguments = {"lisa2", "-log", "log"},
                 .frames = 40,
                 .presses = {{20, KEYCODE_SCRLOCK, 1}, {24, KEYCODE_F3, 2}}});
    const Bytes log = read_file("log");
    EXPECT_THAT(std::string(log.begin(), log.end()), testing::Not(testing::HasSubstr("timer")));
}

TEST_F(Lisa, TheParameterMemoryStartsAtZeroAndIsKeptFromRunToRun) {
    if (!install(LISA2, {.flags = WRITE_PARAMETER, .parameter = 0x5A})) GTEST_SKIP() << skip_reason();
    EXPECT_EQ(results(run(LISA2, 30).memory.at(0)).parameter_seen, 0x00);
    const Bytes saved = read_file(".hoxel/nvram/lisa2.nv");
    ASSERT_EQ(saved.size(), 1024u);
    EXPECT_EQ(saved[0x150], 0x5A);
    EXPECT_EQ(saved[0x1E4], 0x5A); // the floppy processor's own mark, in the same RAM

    ASSERT_TRUE(install(LISA2));
    EXPECT_EQ(results(run(LISA2, 30).memory.at(0)).parameter_seen, 0x5A);
    EXPECT_EQ(read_file(".hoxel/nvram/lisa2.nv")[0x150], 0x5A);

    // A reset keeps it too: the firmware that starts again finds what it wrote before.
    std::filesystem::remove(".hoxel/nvram/lisa2.nv");
    ASSERT_TRUE(install(LISA2, {.flags = WRITE_PARAMETER, .parameter = 0x6B}));
    const RunResult reset = run(LISA2, 60, {{20, KEYCODE_SCRLOCK, 1}, {24, KEYCODE_F3, 2}});
    EXPECT_EQ(results(reset.memory.at(0)).parameter_seen, 0x6B);
    EXPECT_EQ(read_file(".hoxel/nvram/lisa2.nv")[0x150], 0x6B);
}

} // namespace
