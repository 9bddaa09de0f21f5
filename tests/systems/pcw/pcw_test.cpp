// The PCW with a boot program of our own: the roller RAM over a screen of diagonals, the 300 Hz counter, the beeper,
// a sector and the keyboard; and the ports, one by one.
#include "base/byte_writer.h"
#include "core/driver.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0;

const SystemDriver& record(std::string_view name) {
    return **std::ranges::find(test_drivers, name, &SystemDriver::name);
}

/// One side of one track holding sector 1 of 512 bytes, `fill` + its offset.
Bytes one_sector_disk(u8 fill) {
    ByteWriter disk;
    disk.text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n").pad_to(48).byte(1).byte(1).le16(256 + 512).pad_to(256);
    disk.text("Track-Info\r\n").pad_to(256 + 20).byte(2).byte(1).byte(0x4E).byte(0xE5);
    disk.byte(0).byte(0).byte(1).byte(2).byte(0).byte(0).le16(512).pad_to(512);
    for (int i = 0; i < 512; ++i) disk.byte(u8(fill + i));
    return disk.data;
}

/// The boot program, padded to its place's 608 bytes; a program of a few bytes when `code` is given.
void install_boot(const std::string& system, Bytes code = {}) {
    if (code.empty()) code = read_guest("pcw_boot");
    code.resize(0x260);
    write_file("bios/" + system + "/pcwboot.bin", code);
}

/// How many dots of the picture area are lit, and whether each lit one lies on its cell's diagonal, given `shift`
/// lines of scrolling.
std::pair<int, bool> diagonals(const Picture& screen, int scale, int shift) {
    int lit = 0;
    bool on_diagonal = true;
    for (int y = 0; y < 272; ++y)
        for (int x = 0; x < 736; ++x) {
            if (screen.at(x, y * scale) != WHITE) continue;
            ++lit;
            on_diagonal &= x >= 8 && x < 728 && y >= 8 && y < 264 && (x - 8) % 8 == (y - 8 + shift) % 8;
        }
    return {lit, on_diagonal};
}

TEST(Pcw, TheBootProgramDrawsThroughTheRollerRamCountsTheTimerBeepsAndReadsASector) {
    if (read_guest("pcw_boot").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install_boot("pcw8256");
    write_file("disk.dsk", one_sector_disk(0x40));
    std::vector<int> counts;
    Picture unscrolled;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 45 || frame == 70) counts.push_back(peek(0x5000) | peek(0x5001) << 8);
        if (frame == 70) {
            unscrolled = headless_picture();
            port_out(0xF6, {3}); // the roller starts at entry 3
        }
    };
    const RunResult result = run_program({.arguments = {"-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                                          .system = &record("pcw8256"),
                                          .frames = 72,
                                          .presses = {{60, KEYCODE_A, 20}, {60, KEYCODE_SPACE, 20}},
                                          .peeks = {{0, 0x5010, 16}, {0, 0x5100, 4}, {0, 0x5300, 7}},
                                          .on_frame = step});
    ASSERT_EQ(result.memory.size(), 3u);
    // Half a second of a 50 Hz machine: the sector and the screen take the first 40 frames.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[1] - counts[0], 150, 1);
    // A is row 8 bit 5, the space bar row 5 bit 7.
    Bytes rows(16);
    rows[8] = 0x20;
    rows[5] = 0x80;
    EXPECT_EQ(result.memory[0], rows);
    EXPECT_THAT(result.memory[1], ElementsAre(0x40, 0x41, 0x42, 0x43));
    EXPECT_EQ(result.memory[2][0] & 0xC0, 0); // the read ended normally

    ASSERT_EQ(unscrolled.width, 736);
    const int scale = unscrolled.height / 272;
    ASSERT_EQ(unscrolled.height, 272 * scale);
    // A lit dot in each of the 8 lines of each cell: 720 x 256 / 8.
    EXPECT_EQ(diagonals(unscrolled, scale, 0), std::pair(720 * 256 / 8, true));
    EXPECT_EQ(diagonals(result.picture, scale, 3), std::pair(720 * 256 / 8, true));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 3750, 4);
}

/// Runs `steps` at frames 2, 4, 6 and so on of a machine whose boot program only halts, with A held from frame 1.
void with_idle_machine(const std::string& system, const std::vector<std::function<void()>>& steps) {
    const ScratchFolder folder;
    install_boot(system, {0xF3, 0x76}); // di; halt
    std::size_t taken = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame % 2 == 0 && taken < steps.size()) steps[taken++]();
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &record(system),
                 .frames = 2 * int(steps.size()),
                 .presses = {{1, KEYCODE_A, 100}},
                 .on_frame = step});
    EXPECT_EQ(taken, steps.size());
}

TEST(Pcw, BootProgramBanksLockAndKeyboard) {
    with_idle_machine(
        "pcw8256", {[] {
            // The boot program shows below 0x3FF0 until the first system command; block 0 is written beneath it.
            poke(0x0001, 0x11);
            poke(0x3FF0, 0x5A);
            EXPECT_THAT((std::array{peek(0x0000), peek(0x0001), peek(0x3FF0)}), ElementsAre(0xF3, 0x76, 0x5A));
            port_out(0xF8, {0});
            EXPECT_EQ(peek(0x0001), 0x11);

            // Block 3's last 16 bytes are the keyboard's rows, active high: A is row 8 bit 5.
            port_out(0xF1, {0x83});
            for (int row = 0; row < 16; ++row) EXPECT_EQ(peek(0x7FF0 + row), row == 8 ? 0x20 : 0) << row;
            port_out(0xF1, {0x82});
            EXPECT_EQ(peek(0x7FF8), 0); // block 2's own byte

            // 0x21 reads block 2 and writes block 1 while the lock bit of its quarter is clear.
            port_out(0xF3, {0x81});
            poke(0xC000, 0x01);
            port_out(0xF3, {0x82});
            poke(0xC000, 0x02);
            port_out(0xF2, {0x21});
            poke(0x8000, 0x77);
            EXPECT_EQ(peek(0x8000), 0x02);
            port_out(0xF3, {0x81});
            EXPECT_EQ(peek(0xC000), 0x77);
            port_out(0xF4, {0x20}); // quarter 2's lock bit: it reads what it writes
            EXPECT_EQ(peek(0x8000), 0x77);
            port_out(0xF4, {0x00});
            EXPECT_EQ(peek(0x8000), 0x02);
        }});
}

/// 0x95 names block 0x15, which a 256 KB machine takes as block 5.
TEST(Pcw, BlockNumbersAreMaskedToTheRam) {
    for (const auto& [system, same] : {std::pair{"pcw8256", true}, {"pcw8512", false}, {"pcw9256", true}}) {
        with_idle_machine(system, {[same = same] {
                              port_out(0xF1, {0x85});
                              poke(0x4000, 0x55);
                              port_out(0xF1, {0x95});
                              poke(0x4001, 0x99);
                              port_out(0xF1, {0x85});
                              EXPECT_EQ(peek(0x4000), 0x55);
                              EXPECT_EQ(peek(0x4001), same ? 0x99 : 0);
                          }});
    }
}

TEST(Pcw, CounterStatusAndExpansionPorts) {
    for (const auto& [system, parallel] : {std::pair{"pcw8256", false}, {"pcw9512", true}, {"pcw10", true}}) {
        with_idle_machine(
            system,
            {[] {},
             [parallel = parallel] {
                 // 80 ms unread: the counter stops at 15. The 50 Hz switch is on.
                 EXPECT_EQ(port_in(0xF8) & 0x1F, 0x1F);
                 EXPECT_EQ(port_in(0xF4) & 0x1F, 0x1F);
                 EXPECT_EQ(port_in(0xF8) & 0x1F, 0x10);
                 // The joystick's port while the switch enables it: nothing held, bits 5 and 6 high.
                 EXPECT_THAT((std::array{port_in(0x80), port_in(0x85), port_in(0x87), port_in(0xE0), port_in(0xE1)}),
                             ElementsAre(0xFF, 0xFE, 0xFF, 0x60, 0x7F));
                 if (parallel)
                     EXPECT_THAT((std::array{port_in(0xFC), port_in(0xFD)}), ElementsAre(0x00, 0xDF));
                 else
                     EXPECT_THAT((std::array{port_in(0xFC), port_in(0xFD)}), ElementsAre(0xFF, 0xFF));
             }});
    }
}

/// The controller's interrupt reaches the NMI on its rising edge only, or the interrupt line, or nothing. A recalibrate
/// ends in an interrupt that holds until Sense Interrupt Status. The boot program counts NMIs at 0x4000.
TEST(Pcw, TheFloppyControllersInterruptIsRoutedByTheSystemCommands) {
    const ScratchFolder folder;
    // di; ld a,0x81; out (0xF1),a; jr $ ... at 0x66: ld a,(0x4000); inc a; ld (0x4000),a; retn
    Bytes boot = {0xF3, 0x3E, 0x81, 0xD3, 0xF1, 0x18, 0xFE};
    boot.resize(0x66);
    boot.insert(boot.end(), {0x3A, 0x00, 0x40, 0x3C, 0x32, 0x00, 0x40, 0xED, 0x45});
    install_boot("pcw8256", boot);
    std::vector<int> seen;
    const auto recalibrate = [] { port_out(0x01, {0x07, 0x00}); };
    const auto sense = [] {
        port_out(0x01, {0x08});
        return std::pair(port_in(0x01), port_in(0x01));
    };
    const auto look = [&] { seen.insert(seen.end(), {peek(0x4000), port_in(0xF8) & 0x20}); };
    const std::vector<std::function<void()>> steps = {
        [&] {
            poke(0x4000, 0);
            recalibrate();
        },
        [&] {
            look();
            recalibrate();
        },
        [&] {
            look();
            sense();
            sense();
            recalibrate();
        },
        [&] {
            look();
            sense();
            port_out(0xF8, {4});
            recalibrate();
        },
        [&] {
            look();
            port_out(0xF8, {2});
        }, // back to the NMI while it stands, which is no rising edge
        [&] { look(); },
    };
    std::size_t taken = 0;
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &record("pcw8256"),
                 .frames = 2 * int(steps.size()),
                 .on_frame = [&](int frame) {
                     const CpuScope scope(0);
                     if (frame % 2 == 0 && taken < steps.size()) steps[taken++]();
                 }});
    EXPECT_THAT(seen, ElementsAre(1, 0x20, 1, 0x20, 2, 0x20, 2, 0x20, 2, 0x20));
}

/// The roller RAM at 0xC200 (port value 0x61), scrolled to entry 255: line 0 takes entry 255, 0x0007, byte 7 of
/// block 0; line 1 entry 0, 0x2000, the start of block 1; the rest address byte 0.
TEST(Pcw, TheRollerWrapsAndInverseAndOffAreOneColour) {
    std::vector<std::vector<u32>> seen;
    const auto looks = [&] {
        seen.push_back({pixel(0, 0), pixel(8, 16), pixel(15, 16), pixel(16, 16), pixel(8, 18), pixel(9, 18),
                        pixel(8, 20), pixel(727, 526), pixel(735, 543)});
    };
    with_idle_machine("pcw8256", {[] {
                                      port_out(0xF1, {0x81});
                                      port_out(0xF3, {0x83});
                                      poke(0xC200 + 510, {0x07, 0x00});
                                      poke(0xC200, {0x00, 0x20});
                                      poke(0x0007, 0xFF);
                                      poke(0x4000, 0x80);
                                      port_out(0xF5, {0x61});
                                      port_out(0xF6, {255});
                                      port_out(0xF7, {0x40});
                                  },
                                  looks, [] { port_out(0xF7, {0xC0}); }, looks, [] { port_out(0xF7, {0x80}); }, looks,
                                  [] { port_out(0xF7, {0x00}); }, looks});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_THAT(seen[0], ElementsAre(BLACK, WHITE, WHITE, BLACK, WHITE, BLACK, BLACK, BLACK, BLACK));
    EXPECT_THAT(seen[1], ElementsAre(WHITE, BLACK, BLACK, WHITE, BLACK, WHITE, WHITE, WHITE, WHITE));
    EXPECT_THAT(seen[2], testing::Each(WHITE));
    EXPECT_THAT(seen[3], testing::Each(BLACK));
}

} // namespace
