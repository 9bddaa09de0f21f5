// The SAM Coupé with firmware of our own: paging, the four screen modes in bands split by the line interrupt, a tone
// and a sector read and written, the written one kept in the file however the run ends; and its ports, beeper and
// disks one by one.
#include "core/driver.h"
#include "core/scheduler.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

#include <csignal>
#include <functional>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr std::size_t SECTOR = 512, DISK_SIZE = 80 * 2 * 10 * SECTOR;

Bytes sample_disk() {
    Bytes disk(DISK_SIZE);
    for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = u8(i * 7 + i / SECTOR);
    return disk;
}

// The colours that the firmware puts in the look-up table, worked out by hand from the palette's rule.
constexpr u32 C0 = 0x000000, C1 = 0x480090, C2 = 0x00D800, C3 = 0xFCFCFC, C4 = 0x242424, C15 = 0x900048;

/// What the firmware's bands show at (x, y).
u32 expected(int x, int y) {
    if (y < 64) { // cells: 0xF0 in ink 2 on paper 1, and memory line 1, shown on line 8, all ink at its first byte
        if (y == 8 && x < 16) return C2;
        return (x & 15) < 8 ? C2 : C1;
    }
    if (y < 112) return (x & 7) < 4 ? C3 : C4;             // 0xCC in ink 3 on paper 4
    if (y < 160) return std::array{C0, C1, C2, C3}[x & 3]; // 0x1B, one pixel each
    return (x & 3) < 2 ? C1 : C15;                         // 0x1F, two pixels each
}

/// The sample disk once the firmware has written its sector: sector 2 of track 0 on side 1, the eleventh of the file.
Bytes written_disk() {
    Bytes disk = sample_disk();
    for (std::size_t i = 0; i < SECTOR; ++i) disk[11 * SECTOR + i] = u8(i);
    return disk;
}

class Coupe : public testing::Test {
protected:
    void SetUp() override {
        firmware = read_guest("coupe_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
        install_rom_image("coupe", firmware);
        write_file("disk.dsk", sample_disk());
    }

    ScratchFolder folder;
    Bytes firmware;
};

TEST_F(Coupe, PagesDrawsFourModesInBandsByTheLineInterruptPlaysAndReadsAndWritesASector) {
    int frames_at_20 = 0, lines_at_20 = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 20) {
            frames_at_20 = peek(0x8010) | peek(0x8011) << 8;
            lines_at_20 = peek(0x8012) | peek(0x8013) << 8;
        }
    };
    const RunResult result =
        run_program({.arguments = {"coupe", "-floppydisk", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 70,
                     .peeks = {{0, 0x8000, 8}, {0, 0x8010, 4}, {0, 0x8018, 3}, {0, 0x8100, 512}},
                     .on_frame = step,
                     .capture_output = true});
    ASSERT_EQ(result.memory.size(), 4u);
    // Page 3 through sections B and C, page 4 through D and B, ROM 1 at 0xC000, nothing at page 16, HMPR back;
    // the sound register as written, and both sector commands ending without an error.
    EXPECT_THAT(result.memory[0], ElementsAre(0x33, 0x44, 0xA5, 0x00, 0x01, 11, 0x00, 0x00));
    const auto word = [&](int at) { return result.memory[1][at] | result.memory[1][at + 1] << 8; };
    EXPECT_EQ(word(0) - frames_at_20, 50);
    EXPECT_EQ(word(2) - lines_at_20, 150);
    EXPECT_THAT(result.memory[2], ElementsAre(64, 112, 160));

    const Bytes disk = read_file("disk.dsk");
    const Bytes original = sample_disk();
    ASSERT_EQ(disk.size(), DISK_SIZE);
    EXPECT_TRUE(std::equal(result.memory[3].begin(), result.memory[3].end(), original.begin()));
    // Sector 2 of track 0 on side 1 is the eleventh of the file; nothing else changed.
    constexpr std::size_t WRITTEN = (10 + 1) * SECTOR;
    for (std::size_t i = 0; i < disk.size(); ++i) {
        const u8 want = i >= WRITTEN && i < WRITTEN + SECTOR ? u8(i - WRITTEN) : original[i];
        if (disk[i] != want) ADD_FAILURE() << "byte " << i << " of the disk is " << int(disk[i]);
        if (disk[i] != want) break;
    }

    const Picture& screen = result.picture;
    ASSERT_EQ(screen.width * 1000 + screen.height, 512'192);
    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (screen.at(x, y) != expected(x, y) && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << screen.at(x, y);
    EXPECT_EQ(wrong, 0);

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 500, 2);
}

TEST_F(Coupe, TheWrittenSectorSurvivesEachWayOfEndingOrChanging) {
    const Bytes expected = written_disk(), other(DISK_SIZE, 0xE5);
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the run goes on", [] {}},
        {"the disk is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disk goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.dsk")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const auto& [name, event] : endings) {
        SCOPED_TRACE(name);
        write_file("disk.dsk", sample_disk());
        write_file("other.dsk", other);
        int done_at = -1;
        Bytes seen;
        const auto step = [&, &event = event](int frame) {
            const CpuScope scope(0);
            // The firmware chooses the first screen mode once both sector commands have ended.
            if (done_at >= 0 || port_in(0xFC) != 0x04) return;
            done_at = frame;
            seen = read_file("disk.dsk");
            event();
        };
        const RunResult result =
            run_program({.arguments = {"coupe", "-floppydisk", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                         .frames = 20,
                         .on_frame = step,
                         .capture_output = true});
        ASSERT_GE(done_at, 0);
        EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
        EXPECT_TRUE(seen == expected); // in the file as soon as the command has ended
        EXPECT_TRUE(read_file("disk.dsk") == expected);
        EXPECT_TRUE(read_file("other.dsk") == other);
    }
}

TEST_F(Coupe, ADiskThatCannotBeWrittenSaysSoAndKeepsItsBytes) {
    ASSERT_EQ(shell("zip -q disk.zip disk.dsk").exit_code, 0);
    const Bytes zip = read_file("disk.zip");
    const RunResult result =
        run_program({.arguments = {"coupe", "-floppydisk", "./disk.zip", "-noautoframeskip", "-nothrottle"},
                     .frames = 10,
                     .peeks = {{0, 0x8006, 2}, {0, 0x8100, 512}},
                     .capture_output = true});
    ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
    ASSERT_EQ(result.memory.size(), 2u);
    EXPECT_EQ(result.memory[0][0], 0x00);        // the sector was read
    EXPECT_EQ(result.memory[0][1] & 0x40, 0x40); // and the write turned down as write protected
    const Bytes original = sample_disk();
    EXPECT_TRUE(std::equal(result.memory[1].begin(), result.memory[1].end(), original.begin()));
    EXPECT_EQ(read_file("disk.zip"), zip);
}

TEST_F(Coupe, WithHalfAMegabyteThePageAfterTheFifteenthIsThere) {
    const RunResult result = run_program({.arguments = {"coupe", "-ramsize", "512k", "-noautoframeskip", "-nothrottle"},
                                          .frames = 5,
                                          .peeks = {{0, 0x8003}}});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_THAT(result.memory[0], ElementsAre(0x77));
}

TEST_F(Coupe, Ports) {
    Bytes idle(0x8000);
    idle[0] = 0xF3; // di; halt
    idle[1] = 0x76;
    idle[0x4000] = 0x5E; // ROM 1's first byte
    install_rom_image("coupe", idle);
    const std::function<void()> steps[] = {
        [] {
            // After reset: ROM 0 at 0x0000, nothing at 0x4000 (page 16 of 16), pages 1 and 2 above.
            EXPECT_EQ(peek(0x0001), 0x76);
            EXPECT_THAT((std::array{port_in(0xFA), port_in(0xFB), port_in(0xFC)}), ElementsAre(0x0F, 0x01, 0x81));
            poke(0x4000, 0x12);
            EXPECT_EQ(peek(0x4000), 0);
            poke(0x8000, 0x81);
            poke(0xC000, 0xC2);
            port_out(0xFB, {0x10}); // page 16 at 0x8000: nothing
            EXPECT_EQ(peek(0x8000), 0);
            port_out(0xFB, {0x00}); // page 0 at 0x8000, page 1 at 0xC000
            EXPECT_EQ(peek(0xC000), 0x81);
            port_out(0xFA, {0x5F}); // ROM 1 at 0xC000, whatever HMPR says
            EXPECT_EQ(peek(0xC000), 0x5E);
            poke(0xC000, 0);
            EXPECT_EQ(peek(0xC000), 0x5E);
            port_out(0xFA, {0x21}); // page 1 at 0x0000 and page 2 at 0x4000
            EXPECT_EQ(peek(0x0000), 0x81);
            EXPECT_EQ(peek(0x4000), 0xC2);
            port_out(0xFA, {0x0F});
            port_out(0xFB, {0x01});

            // The screen's page 1, in cells of ink and paper 3, where the high byte of the port picks the entry.
            for (Offset at = 0x9800; at < 0x9B00; ++at) poke(at, 0x1B);
            port_out(0x03F8, {0xFF});
            // The sound chip's register select and the last value written to each register.
            port_out(0x01FF, {0x25});
            EXPECT_EQ(port_in(0x01FF), 0x05);
            port_out(0x00FF, {0x9A});
            EXPECT_EQ(port_in(0x00FF), 0x9A);
            port_out(0xF9, {0xC0}); // line 192: never
            EXPECT_EQ(port_in(0xFFF8), 0);
            for (const Offset unhandled : {0xF0, 0xF7, 0xFD, 0xE8}) EXPECT_EQ(port_in(unhandled), 0xFF);
        },
        [] {
            EXPECT_EQ(pixel(0, 0), 0xFCFCFCu);
            EXPECT_EQ(pixel(511, 191), 0xFCFCFCu);
            // Nothing held: all rows read 1s in bits 0-4, and STAT shows no interrupt in bits 0-4.
            EXPECT_EQ(port_in(0x00FE), 0xFF);
            EXPECT_EQ(port_in(0xFFF9), 0xFF);
        },
        [] {
            // SPACE (row 7 bit 0), X (row 0 bit 2), F3 (row 0 bit 7) and UP (the cursor row, bit 1) held.
            const auto keys = [](u8 rows) {
                return std::pair(port_in(Offset(rows << 8 | 0xFE)), port_in(Offset(rows << 8 | 0xF9)) & 0xE0);
            };
            EXPECT_EQ(keys(0x7F), std::pair(0xFE, 0xE0));
            EXPECT_EQ(keys(0xFE), std::pair(0xFB, 0x60));
            EXPECT_EQ(keys(0x00), std::pair(0xFA, 0x60));
            EXPECT_EQ(keys(0xFF), std::pair(0xFD, 0xE0));
            EXPECT_EQ(keys(0xFD), std::pair(0xFF, 0xE0));
        }};
    // The keys are held from frame 10 to frame 20.
    constexpr int AT[] = {2, 4, 15};
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        for (std::size_t i = 0; i < std::size(AT); ++i)
            if (frame == AT[i]) steps[i]();
    };
    const RunResult result = run_program(
        {.arguments = {"coupe", "-noautoframeskip", "-nothrottle"},
         .frames = 16,
         .presses = {{10, KEYCODE_SPACE, 10}, {10, KEYCODE_X, 10}, {10, KEYCODE_F3, 10}, {10, KEYCODE_UP, 10}},
         .on_frame = step});
    EXPECT_EQ(result.frames, 16);
}

TEST_F(Coupe, AResetKeepsTheColourTableAndTheSoundRegistersButNotThePaging) {
    Bytes idle(0x8000);
    idle[0] = 0xF3; // di; halt
    idle[1] = 0x76;
    install_rom_image("coupe", idle);
    probe(
        {"coupe"},
        {[] {
             for (Offset at = 0x9800; at < 0x9B00; ++at) poke(at, 0x1B); // ink and paper 3 on page 1
             port_out(0x03F8, {0x7F});
             port_out(0x01FF, {0x05});
             port_out(0x00FF, {0x9A});
             port_out(0xFB, {0x03});
             machine_reset();
         },
         [] {
             EXPECT_EQ(pixel(0, 0), 0xFCFCFCu);
             EXPECT_THAT((std::array{port_in(0x01FF), port_in(0x00FF), port_in(0xFB)}), ElementsAre(0x05, 0x9A, 0x01));
         }});
}

TEST_F(Coupe, TheBeeperFollowsBit4OfPort0xFE) {
    // di; ld a, 0x10; 1: out (0xFE), a; ld b, 200; djnz $; xor 0x10; jr 1b: 2,632 cycles a half wave.
    Bytes rom(0x8000);
    const Bytes loop = {0xF3, 0x3E, 0x10, 0xD3, 0xFE, 0x06, 0xC8, 0x10, 0xFE, 0xEE, 0x10, 0x18, 0xF6};
    std::ranges::copy(loop, rom.begin());
    install_rom_image("coupe", rom);
    const RunResult result = run_program({.arguments = {"coupe", "-noautoframeskip", "-nothrottle"}, .frames = 60});
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.2).pitch(), 6'000'000.0 / (2 * 2632), 5);
}

TEST_F(Coupe, ADiskOfAWrongSizeIsRefusedAndLeftAsItWas) {
    for (const std::size_t size : {std::size_t{0}, SECTOR * 3 + 100, DISK_SIZE + SECTOR}) {
        SCOPED_TRACE(size);
        const Bytes disk(size, 0x6D);
        write_file("bad.dsk", disk);
        const RunResult refused =
            run_program({.arguments = {"coupe", "-floppydisk", "./bad.dsk"}, .frames = 2, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, HasSubstr("bad.dsk"));
        EXPECT_EQ(read_file("bad.dsk"), disk);
    }
}

} // namespace
