// The PCW16 with a boot ROM of our own: flash identified, erased in its time, programmed and kept from one run to the
// next, a key through the keyboard controller and a line of each depth; and the ports, the flash and the clock alone.
#include "core/driver.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, BLUE = 0x0000FF, GREEN = 0x00FF00,
              DARK_RED = 0x800000;

const SystemDriver& pcw16() {
    return **std::ranges::find(test_drivers, std::string_view("pcw16"), &SystemDriver::name);
}

void install_rom(Bytes rom) {
    rom.resize(0x80000, 0xFF);
    write_file("bios/pcw16/pcw045.sys", rom);
}

TEST(Pcw16, FlashIsErasedInItsTimeProgrammedAndKeptAndAKeyAndThreeDepthsAreShown) {
    const Bytes rom = read_guest("pcw16_firmware");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install_rom(rom);
    const RunScript script = {.arguments = {"-noautoframeskip", "-nothrottle"},
                              .system = &pcw16(),
                              .frames = 130,
                              .presses = {{100, KEYCODE_A, 10}},
                              .peeks = {{0, 0xC000, 10}, {0, 0xC020, 4}}};
    const RunResult first = run_program(script);
    ASSERT_EQ(first.memory.size(), 2u);
    const Bytes& results = first.memory[0];
    // Intel's maker and device codes; a fresh chip holds 0x80.
    EXPECT_THAT(Bytes(results.begin(), results.begin() + 4), ElementsAre(0x89, 0xA2, 0x80, 0x80));
    // 64 KB at 40,960 bytes a second, counted in ticks of 5.83 ms.
    EXPECT_NEAR(results[4] | results[5] << 8, 65536 / 40960.0 / 0.00583, 2);
    EXPECT_THAT(Bytes(results.begin() + 6, results.end()), ElementsAre(0xFF, 0xFF, 0x80, 0x5A));
    // A's make code in set 3, and its break.
    EXPECT_THAT(first.memory[1], ElementsAre(0x1C, 0xF0, 0x1C, 0x00));

    const Picture& screen = first.picture;
    ASSERT_EQ(screen.width * 1000 + screen.height, 656'496);
    const auto row = [&](int y, int from, int count) {
        std::vector<u32> dots;
        for (int x = from; x < from + count; ++x) dots.push_back(screen.at(x, y));
        return dots;
    };
    EXPECT_THAT(row(8 + 100, 8, 4), ElementsAre(WHITE, BLACK, WHITE, BLACK));
    EXPECT_THAT(row(8 + 200, 8, 8), ElementsAre(BLACK, BLACK, WHITE, WHITE, YELLOW, YELLOW, BLUE, BLUE));
    EXPECT_THAT(row(8 + 300, 8, 8), ElementsAre(GREEN, GREEN, GREEN, GREEN, WHITE, WHITE, WHITE, WHITE));
    EXPECT_THAT(row(8 + 300, 640, 8), ElementsAre(GREEN, GREEN, GREEN, GREEN, WHITE, WHITE, WHITE, WHITE));
    EXPECT_THAT(row(8 + 50, 8, 2), ElementsAre(BLACK, BLACK));
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(7, 108), screen.at(648, 308), screen.at(655, 495)}),
                testing::Each(DARK_RED));

    // The chips' files: block 2 of the second erased but for the byte programmed, the rest as they were.
    const Bytes second_chip = read_file(".hoxel/memcard/pcw16f2.nv");
    ASSERT_EQ(second_chip.size(), 0x100000u);
    EXPECT_THAT((std::array{second_chip[0x1FFFF], second_chip[0x20000], second_chip[0x20010], second_chip[0x2FFFF],
                            second_chip[0x30000]}),
                ElementsAre(0x80, 0xFF, 0x5A, 0xFF, 0x80));
    EXPECT_EQ(read_file(".hoxel/memcard/pcw16f1.nv"), Bytes(0x100000, 0x80));

    // Only a chip that the run changes is written again: the second one, which the firmware erases once more.
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* chip : {".hoxel/memcard/pcw16f1.nv", ".hoxel/memcard/pcw16f2.nv"})
        std::filesystem::last_write_time(chip, long_ago);
    const RunResult second = run_program(script);
    ASSERT_EQ(second.memory.size(), 2u);
    EXPECT_EQ(second.memory[0][2], 0x5A); // kept from the first run
    EXPECT_EQ(std::filesystem::last_write_time(".hoxel/memcard/pcw16f1.nv"), long_ago);
    EXPECT_NE(std::filesystem::last_write_time(".hoxel/memcard/pcw16f2.nv"), long_ago);
}

/// Runs `steps` at frames 2, 4 and so on of a machine whose boot ROM only halts; boot ROM page n starts with n.
void with_idle_machine(const std::vector<std::function<void()>>& steps) {
    Bytes rom(0x10000, 0xFF);
    rom[0] = 0xF3; // di; halt
    rom[1] = 0x76;
    for (int page = 1; page < 4; ++page) rom[std::size_t(page) * 0x4000] = u8(page);
    install_rom(rom);
    std::size_t taken = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame % 2 == 0 && taken < steps.size()) steps[taken++]();
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &pcw16(),
                 .frames = 2 * int(steps.size()),
                 .on_frame = step});
    EXPECT_EQ(taken, steps.size());
}

/// Steps that only let time pass: `count` x 40 ms.
std::vector<std::function<void()>> wait(int count) {
    return std::vector<std::function<void()>>(std::size_t(count), [] {});
}

std::vector<std::function<void()>> operator+(std::vector<std::function<void()>> first,
                                             const std::vector<std::function<void()>>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(Pcw16, BanksShowDramBootRomAndEitherFlashChip) {
    const ScratchFolder folder;
    with_idle_machine({[] {
        port_out(0xF1, {0x85});
        poke(0x4000, 0x55);
        port_out(0xF2, {0x85});
        EXPECT_EQ(peek(0x8000), 0x55);
        EXPECT_EQ(port_in(0xF1), 0x85);
        port_out(0xF1, {0x02});
        poke(0x4000, 0x00); // ROM
        EXPECT_EQ(peek(0x4000), 0x02);
        // Byte programs through page 5 of each chip, at offset 0x14000.
        for (const u8 value : {0x05, 0x45}) {
            port_out(0xF1, {value});
            for (const u8 data : {u8(0x40), u8(value + 0x10), u8(0xFF)}) poke(0x4000, data);
            EXPECT_EQ(peek(0x4000), value + 0x10);
        }
        // Two reads of the counter in a row: the count, then none. It stops at 15.
        EXPECT_EQ(port_in(0xF7), 6); // 40 ms in 5.83 ms ticks
        EXPECT_EQ(port_in(0xF7), 0);
    }});
    EXPECT_EQ(read_file(".hoxel/memcard/pcw16f1.nv").at(0x14000), 0x15);
    EXPECT_EQ(read_file(".hoxel/memcard/pcw16f2.nv").at(0x14000), 0x55);
}

/// Block 2 of chip 1 through pages 0x48 and 0x4B (its start and its last 16 KB); block 3 through 0x4C.
TEST(Pcw16, AnEraseSuspendsWithWhatItHasDoneAndResumesAndASuspendWithoutOneDoesNothing) {
    const ScratchFolder folder;
    std::vector<int> seen;
    const auto look = [&](u8 page, Offset at) {
        port_out(0xF1, {page});
        seen.push_back(peek(0x4000 + at));
    };
    with_idle_machine(std::vector<std::function<void()>>{[&] {
                          port_out(0xF1, {0x44});
                          poke(0x4000, 0xB0); // nothing to suspend
                          look(0x44, 0);
                          poke(0x4000, 0xFF);
                          look(0x44, 0);
                          look(0x40, 0); // nor anything erased in block 0, where no erase was ever set up
                          port_out(0xF1, {0x48});
                          poke(0x4000, 0x20);
                          poke(0x4000, 0xD0);
                          look(0x48, 0);
                      }} +
                      wait(10) + std::vector<std::function<void()>>{[&] {
                          port_out(0xF1, {0x48});
                          poke(0x4000, 0xB0);
                          look(0x48, 0);
                          poke(0x4000, 0xFF);
                          look(0x48, 0x1000); // 0.4 s at 40,960 bytes a second has passed it
                          look(0x4B, 0);      // not yet here
                          port_out(0xF1, {0x48});
                          poke(0x4000, 0xD0);
                          look(0x48, 0);
                      }} +
                      wait(40) + std::vector<std::function<void()>>{[&] {
                          look(0x48, 0);
                          poke(0x4000, 0xB0); // after the erase: nothing, least of all in the next block
                          look(0x48, 0);
                          poke(0x4000, 0xFF);
                          look(0x4B, 0x3FFF);
                          look(0x4C, 0);
                      }});
    EXPECT_THAT(seen, ElementsAre(0x80, 0x80, 0x80, 0x00, 0xC0, 0xFF, 0x80, 0x00, 0x80, 0x80, 0xFF, 0x80));
}

TEST(Pcw16, TheClockRollsOverMonthsAndYearsAndKeepsAMonthItHasNoLengthFor) {
    const ScratchFolder folder;
    std::vector<int> seen;
    const auto set = [](std::initializer_list<u8> seconds_to_year) {
        Offset port = 0xFA;
        for (const u8 value : seconds_to_year) port_out(port++, {value});
    };
    const auto date = [&] {
        for (const Offset port : {0xFD, 0xFE, 0xFF}) seen.push_back(port_in(port));
    };
    with_idle_machine(std::vector<std::function<void()>>{[&] {
                          set({59, 59, 23, 28, 2, 1}); // 28 February of a year that is no leap year
                      }} +
                      wait(25) + std::vector<std::function<void()>>{[&] {
                          date();
                          set({59, 59, 23, 28, 2, 4}); // and of one that is
                      }} +
                      wait(25) + std::vector<std::function<void()>>{[&] {
                          date();
                          set({59, 59, 23, 31, 12, 127});
                      }} +
                      wait(25) +
                      std::vector<std::function<void()>>{[&] {
                                                             date();
                                                             set({30, 59, 23, 5, 200, 3}); // no such month
                                                             port_out(0xF9, {0});          // stopped
                                                             date();
                                                             port_out(0xFA, {60}); // seconds past 59 roll over even so
                                                         },
                                                         [&] { date(); }});
    EXPECT_THAT(seen, ElementsAre(1, 3, 1, 29, 2, 4, 1, 1, 0, 5, 200, 0x83, 1, 1, 0x84));
}

/// The echo command goes out as the clock line is let go with the data line set; the answer comes 20 ms later.
TEST(Pcw16, TheKeyboardControllerSendsAndReceivesWithParity) {
    const ScratchFolder folder;
    with_idle_machine({[] {
                           port_out(0xF4, {0xEE});
                           EXPECT_EQ(port_in(0xF5) & 0x40, 0x40); // loaded
                           port_out(0xF5, {0x02});
                           port_out(0xF5, {0x01});
                           EXPECT_EQ(port_in(0xF5) & 0x10, 0x10); // sent
                           port_out(0xF5, {0x04});                // ready for the answer
                       },
                       [] {
                           // 0xEE has six bits set: even parity.
                           EXPECT_EQ(port_in(0xF5) & 0xD0, 0xD0);
                           EXPECT_EQ(port_in(0xF4), 0xEE);
                           EXPECT_EQ(port_in(0xF5) & 0x10, 0);
                       }});
}

/// The serial mouse on the first UART, as the machine starts it: five-byte packets, its buttons from port 1. The boot
/// ROM sets the UART to 1200 baud, powers the mouse by raising RTS and keeps each byte received from 0xC000 on.
TEST(Pcw16, TheMouseAnnouncesItselfAndSendsItsButtonsOnTheFirstUart) {
    const ScratchFolder folder;
    // clang-format off
    install_rom({
        0xF3,                         // di
        0x3E, 0x80, 0xD3, 0xF3,       // DRAM page 0 at 0xC000
        0x3E, 0x83, 0xD3, 0x23,       // the divisor latch
        0x3E, 96,   0xD3, 0x20,       // 1,843,200 / 16 / 96: 1200 baud,
        0xAF,       0xD3, 0x21,       // and its high byte 0
        0x3E, 0x03, 0xD3, 0x23,       // eight bits, no parity
        0xAF,       0xD3, 0x24,       // RTS low,
        0x3E, 0x03, 0xD3, 0x24,       // then high with DTR: the mouse's power
        0x21, 0x00, 0xC0,             // ld hl, 0xC000
        0xDB, 0x25, 0x0F, 0x30, 0xFB, // wait: in a, (0x25); rrca; jr nc, wait
        0xDB, 0x20, 0x77, 0x23,       // in a, (0x20); ld (hl), a; inc hl
        0x18, 0xF5,                   // jr wait
    });
    // clang-format on
    const RunResult result = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                          .system = &pcw16(),
                                          .frames = 40,
                                          .presses = {{20, KEYCODE_Q, 10}},
                                          .peeks = {{0, 0xC000, 11}}});
    ASSERT_EQ(result.memory.size(), 1u);
    // "M", then the left button down and up again; the buttons are active low, with no movement.
    EXPECT_THAT(result.memory[0], ElementsAre('M', 0x83, 0, 0, 0, 0, 0x87, 0, 0, 0, 0));
}

/// A run starts with the screen off and its border in hardware colour 0, whatever the run before it set.
TEST(Pcw16, EachRunStartsWithTheScreenOff) {
    const ScratchFolder folder;
    const RunScript script = {.arguments = {"-noautoframeskip", "-nothrottle"}, .system = &pcw16(), .frames = 3};
    // ld a, 0x40 + 25; out (0xF7), a: the screen on, its border dark red; di; halt
    install_rom({0x3E, 0x40 + 25, 0xD3, 0xF7, 0xF3, 0x76});
    EXPECT_EQ(run_program(script).picture.at(0, 0), DARK_RED);
    install_rom({0xF3, 0x76});
    const Picture screen = run_program(script).picture;
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(300, 450)}), testing::Each(0x808080u));
}

/// The boot ROM programs a few bytes of code into page 4 of the first flash chip and runs them there.
TEST(Pcw16, CodeRunsFromFlash) {
    const ScratchFolder folder;
    // clang-format off
    install_rom({
        0xF3,                   // di
        0x3E, 0x83, 0xD3, 0xF3, // DRAM page 3 at 0xC000
        0x3E, 0x04, 0xD3, 0xF1, // flash page 4 at 0x4000
        0x21, 0x00, 0x40,       // ld hl, 0x4000
        0x11, 0x21, 0x00,       // ld de, code
        0x06, 0x06,             // ld b, 6
        0x36, 0x40,             // next: ld (hl), 0x40, to program
        0x1A, 0x77,             // ld a, (de); ld (hl), a
        0x23, 0x13,             // inc hl; inc de
        0x10, 0xF8,             // djnz next
        0x3E, 0xFF,             // the chip's contents again
        0x32, 0x00, 0x40,       // ld (0x4000), a
        0xC3, 0x00, 0x40,       // jp 0x4000
        // code, at 0x0021:
        0x3E, 0x5A,             // ld a, 0x5A
        0x32, 0x00, 0xC0,       // ld (0xC000), a
        0x76,                   // halt
    });
    // clang-format on
    const RunResult result = run_program(
        {.arguments = {"-noautoframeskip", "-nothrottle"}, .system = &pcw16(), .frames = 3, .peeks = {{0, 0xC000, 1}}});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_THAT(result.memory[0], ElementsAre(0x5A));
    const Bytes chip = read_file(".hoxel/memcard/pcw16f1.nv");
    ASSERT_EQ(chip.size(), 0x100000u);
    EXPECT_THAT(Bytes(chip.begin() + 0x10000, chip.begin() + 0x10007),
                ElementsAre(0x3E, 0x5A, 0x32, 0x00, 0xC0, 0x76, 0x80));
}

/// A line that starts at 0xFFF0 goes on at 0x0000, not 0x10000; with bit 6 clear the screen is all border, here
/// from palette entry 1.
TEST(Pcw16, LinesWrapWithinTheirAreaAndAScreenOffIsAllBorder) {
    const ScratchFolder folder;
    std::vector<u32> seen;
    with_idle_machine({[] {
                           port_out(0xF3, {0x83});
                           port_out(0xF2, {0x80});
                           for (Offset line = 0; line < 480; ++line) poke(0xFC00 + 2 * line, {0x00, 0x00});
                           poke(0xFC00, {0xFF, 0x0F}); // line 0 at 0xFFF0
                           poke(0xFFF0, Bytes(16));
                           poke(0x8000, Bytes(80));
                           poke(0xFFF0, 0xFF);     // its first byte
                           poke(0x8000, 0xFF);     // and its 17th, at 0x0000
                           port_out(0xF2, {0x84}); // 0x10000
                           poke(0x8000, 0x00);
                           port_out(0xE0, {9});
                           port_out(0xE1, {23});
                           port_out(0xF7, {0x40 | 25});
                       },
                       [&] {
                           for (const int x : {8, 15, 16, 8 + 16 * 8, 8 + 16 * 8 + 7, 8 + 17 * 8})
                               seen.push_back(pixel(x, 8));
                           port_out(0xF7, {0x89});
                       },
                       [&] {
                           seen.push_back(pixel(0, 0));
                           seen.push_back(pixel(300, 450)); // below the notice about the ROM's checksum
                       }});
    // Lines 1-479 show 0x0000 too, so line 0's 17th byte is what they all start with; line 0 itself starts at 0xFFF0.
    EXPECT_THAT(seen, ElementsAre(WHITE, WHITE, BLACK, WHITE, WHITE, BLACK, WHITE, WHITE));
}

} // namespace
