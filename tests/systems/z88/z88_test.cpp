// The Z88 with firmware of our own: segments over RAM and ROM banks, the 5 ms counter and its interrupts against
// emulated time, a key, and cells drawn from fonts it makes itself; the memory dump that ENTER asks for, and kept
// however the run ends; the speaker; and the blink's segments, timers and snooze driven directly.
#include "core/cpu.h"
#include "core/driver.h"
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

#include <array>
#include <csignal>
#include <filesystem>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, GREY = 0x808080;
constexpr const char* ROM = "bios/z88/z88v400.rom";
constexpr const char* DUMP = ".hoxel/nvram/z88/z88.bin";
constexpr const char* RAM_DUMP = ".hoxel/nvram/z88/z88b.bin";

const SystemDriver& record() { return **std::ranges::find(drivers, std::string_view("z88"), &SystemDriver::name); }

/// `program` in ROM bank 0; every later bank starts with its number.
void install_rom(Bytes program) {
    program.resize(0x20000, 0xFF);
    for (u32 bank = 1; bank < 8; ++bank) program[bank * 0x4000] = u8(bank);
    write_file(ROM, program);
}

// The firmware's glyphs, six dots a row with bit 5 leftmost, and its high-resolution one, eight dots.
constexpr std::array<u8, 8> GLYPH_A = {0x0C, 0x12, 0x21, 0x3F, 0x21, 0x21, 0x21, 0x00};
constexpr std::array<u8, 8> GLYPH_BOX = {0x3F, 0x21, 0x21, 0x21, 0x21, 0x21, 0x3F, 0x00};
constexpr std::array<u8, 8> GLYPH_SLASH = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00};
constexpr std::array<u8, 8> GLYPH_X = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

struct Cell {
    int row, column;
    const std::array<u8, 8>* glyph;
    bool wide, underline;
    u32 ink, paper;
};

/// Checks a cell against what its glyph and colours say, and counts the pixels that differ.
int wrong_pixels(const Picture& picture, const Cell& cell) {
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const u8 dots = (*cell.glyph)[y];
            bool on = cell.wide ? (dots >> (7 - x) & 1) : (x >= 1 && x <= 6 && (dots >> (6 - x) & 1));
            if (cell.underline && y == 7) on = true;
            wrong += picture.at(cell.column * 8 + x, cell.row * 8 + y) != (on ? cell.ink : cell.paper);
        }
    return wrong;
}

TEST(Z88, SwitchesBanksCountsTicksReadsAKeyAndDrawsCells) {
    const ScratchFolder folder;
    const Bytes firmware = read_guest("z88_firmware");
    if (firmware.empty()) GTEST_SKIP() << skip_reason();
    install_rom(firmware);
    std::vector<std::array<int, 3>> seen; // frame, 5 ms ticks, interrupts
    const auto step = [&](int frame) {
        if (frame != 20 && frame != 70) return;
        const CpuScope scope(0);
        seen.push_back({frame, peek(0xC013) * 200 + peek(0xC012), peek(0xC010) | peek(0xC011) << 8});
    };
    const RunResult run = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                       .system = &record(),
                                       .frames = 80,
                                       .presses = {{40, KEYCODE_Q, 100}},
                                       .peeks = {{0, 0xC000, 3}, {0, 0xC020, 8}},
                                       .on_frame = step});
    ASSERT_EQ(run.memory.size(), 2u);
    // Bank 0x21 kept its byte while 0x22 took another; ROM bank 1 starts with 1 and kept no write.
    EXPECT_THAT(run.memory[0], ElementsAre(0x5A, 0xA5, 0x01));
    EXPECT_THAT(run.memory[1], ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF)); // Q: row 5, bit 4

    // Fifty frames are a second: 200 ticks of 5 ms, and an interrupt for each 50 ms.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1][1] - seen[0][1], 200, 2);
    EXPECT_NEAR(seen[1][2] - seen[0][2], 20, 1);

    const Picture& screen = run.picture;
    ASSERT_GE(screen.width, 856);
    ASSERT_GE(screen.height, 64);
    const Cell cells[] = {
        {0, 0, &GLYPH_A, false, false, WHITE, BLACK},     {0, 1, &GLYPH_A, false, false, BLACK, WHITE},
        {0, 2, &GLYPH_A, false, false, BLACK, GREY},      {0, 3, &GLYPH_A, false, false, GREY, BLACK},
        {0, 4, &GLYPH_A, false, true, WHITE, BLACK},      {0, 5, &GLYPH_BOX, false, false, WHITE, BLACK},
        {0, 6, &GLYPH_SLASH, false, false, WHITE, BLACK}, {0, 7, &GLYPH_X, true, false, WHITE, BLACK},
        {1, 0, &GLYPH_A, false, false, WHITE, BLACK}, // Q is down
    };
    for (const Cell& cell : cells) EXPECT_EQ(wrong_pixels(screen, cell), 0) << cell.row << "," << cell.column;
    // The cell that turns grey and white by turns, frame by frame.
    EXPECT_EQ(std::min(wrong_pixels(screen, {1, 1, &GLYPH_A, false, false, WHITE, BLACK}),
                       wrong_pixels(screen, {1, 1, &GLYPH_A, false, false, GREY, BLACK})),
              0);
    // Glyph 0 is blank: the rest of the LCD is black, to its last column.
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 856; ++x)
            if ((y >= 8 || x >= 64) && !(y >= 8 && y < 16 && x < 16)) lit += screen.at(x, y) != BLACK;
    EXPECT_EQ(lit, 0);
}

/// Held ENTER writes the memory dump once, when it goes down, and again only at the next press.
TEST(Z88, EnterWritesTheMemoryDumpOncePerPress) {
    const ScratchFolder folder;
    install_rom({0xF3, 0x76}); // di; halt
    std::vector<bool> present;
    const auto step = [&](int frame) {
        if (frame == 10 || frame == 25 || frame == 35) present.push_back(file_exists(DUMP));
        if (frame == 10) {
            std::filesystem::remove(DUMP);
            std::filesystem::remove(RAM_DUMP);
        }
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &record(),
                 .frames = 40,
                 .presses = {{5, KEYCODE_ENTER, 25}, {32, KEYCODE_ENTER, 4}},
                 .on_frame = step});
    EXPECT_THAT(present, ElementsAre(true, false, true));
    const Bytes view = read_file(DUMP);
    ASSERT_EQ(view.size(), 0x10000u);
    EXPECT_EQ(view[0], 0xF3); // ROM bank 0 in segment 0
    EXPECT_EQ(view[1], 0x76);
    const Bytes ram = read_file(RAM_DUMP);
    ASSERT_EQ(ram.size(), 0x200000u);
    EXPECT_EQ(std::ranges::count(ram, 0xFF), 0x200000);
}

/// The dump of a press is the memory as it was then, whatever follows while ENTER is still held: a reset, which
/// refills the RAM, or the end of the program.
TEST(Z88, TheMemoryDumpOfAPressSurvivesEachWayOfEndingTheRun) {
    struct Ending {
        const char* name;
        std::function<void()> event;
    };
    const Ending endings[] = {
        {"the window is closed", [] {}},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }},
    };
    for (const auto& [name, event] : endings) {
        SCOPED_TRACE(name);
        const ScratchFolder folder;
        install_rom({0xF3, 0x76}); // di; halt
        const auto step = [&, &event = event](int frame) {
            const CpuScope scope(0);
            if (frame == 2) {
                port_out(0xD3, {0x21}); // RAM bank 0x21 at 0xC000
                poke(0xC000, 0x5A);
            }
            if (frame == 10) event();
        };
        const RunResult run = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                           .system = &record(),
                                           .frames = 20,
                                           .presses = {{5, KEYCODE_ENTER, 15}},
                                           .on_frame = step});
        EXPECT_EQ(run.exit_code, 0);
        const Bytes ram = read_file(RAM_DUMP);
        ASSERT_EQ(ram.size(), 0x200000u);
        EXPECT_EQ(ram[0x4000], 0x5A);
        EXPECT_EQ(std::ranges::count(ram, 0xFF), 0x200000 - 1);
        EXPECT_EQ(read_file(DUMP).size(), 0x10000u);
    }
}

/// Runs `steps` at frames 2, 4 and so on of a machine whose firmware only halts.
void with_idle_machine(const std::vector<std::function<void()>>& steps, std::vector<KeyPress> presses = {}) {
    const ScratchFolder folder;
    install_rom({0xF3, 0x76});
    std::size_t taken = 0;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame % 2 == 0 && taken < steps.size()) steps[taken++]();
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &record(),
                 .frames = 2 * int(steps.size()),
                 .presses = presses,
                 .on_frame = step});
    EXPECT_EQ(taken, steps.size());
}

TEST(Z88, SegmentsShowRamRomAndNothingByBank) {
    with_idle_machine({[] {
        // SR1: RAM bank 0x21, then ROM banks 5 and 0x0D, which are both bank 5; then an unmapped bank.
        port_out(0xD1, {0x21});
        poke(0x4000, 0x42);
        EXPECT_EQ(peek(0x4000), 0x42);
        for (const u8 bank : {0x05, 0x0D}) {
            port_out(0xD1, {bank});
            poke(0x4000, 0x00);
            EXPECT_EQ(peek(0x4000), 5) << int(bank);
        }
        port_out(0xD1, {0xA0});
        poke(0x4000, 0x42);
        EXPECT_EQ(peek(0x4000), 0);
        // SR0 = 0x20: the lower 8 KB stay ROM until RAMS, the upper are RAM bank 0x20's second half.
        port_out(0xD0, {0x20});
        EXPECT_EQ(peek(0x0000), 0xF3);
        poke(0x2000, 0x77);
        port_out(0xD3, {0x20});
        EXPECT_EQ(peek(0xE000), 0x77);
        port_out(0xB0, {0x04});
        poke(0x0000, 0x66);
        EXPECT_EQ(peek(0xC000), 0x66);
        port_out(0xB0, {0x00});
        EXPECT_EQ(peek(0x0000), 0xF3);
    }});
}

/// With INT = 0x03 the line is held from a timer event until TACK, and again at the next 50 ms.
TEST(Z88, TimerInterruptHeldUntilAcknowledged) {
    with_idle_machine({[] {
                           port_out(0xB0, {0x10}); // timers to 0
                           port_out(0xB0, {0x00});
                           port_out(0xB1, {0x03});
                       },
                       [] {},
                       [] {
                           EXPECT_EQ(port_in(0xB1) & 0x01, 0x01); // STA: TIME
                           EXPECT_EQ(cpunum_get_reg(0, Z80_IRQ_STATE), 1);
                           port_out(0xB4, {0x07});
                           EXPECT_EQ(port_in(0xB1) & 0x01, 0x00);
                       },
                       [] {
                           // The next 50 ms tick has come: held again. Line changes reach the CPU at its next slice.
                           EXPECT_EQ(port_in(0xB1) & 0x01, 0x01);
                           EXPECT_EQ(cpunum_get_reg(0, Z80_IRQ_STATE), 1);
                           port_out(0xB1, {0x00});
                       },
                       [] { EXPECT_EQ(cpunum_get_reg(0, Z80_IRQ_STATE), 0); }});
}

/// COM's SBIT drives the speaker while SRUN is clear; with SRUN set the same writes leave it alone.
TEST(Z88, TheSpeakerFollowsSbitWhileSrunIsClear) {
    for (const u8 com : {0x40, 0xC0}) {
        SCOPED_TRACE(int(com));
        const ScratchFolder folder;
        // di; ld a, COM; 1: out (0xB0), a; ld b, 200; djnz $; xor 0x40; jr 1b: 2,632 cycles a half wave.
        install_rom({0xF3, 0x3E, com, 0xD3, 0xB0, 0x06, 0xC8, 0x10, 0xFE, 0xEE, 0x40, 0x18, 0xF6});
        const RunResult run =
            run_program({.arguments = {"-noautoframeskip", "-nothrottle"}, .system = &record(), .frames = 60});
        const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.2);
        if (com & 0x80)
            EXPECT_EQ(sound.swing(), 0);
        else
            EXPECT_NEAR(sound.pitch(), 3'276'800.0 / (2 * 2632), 3);
    }
}

/// A keyboard read with KWAIT set stops the Z80 until a key goes down.
TEST(Z88, KeyboardReadSnoozesUntilAKeyGoesDown) {
    const ScratchFolder folder;
    install_rom({
        0x3E, 0x20, 0xD3, 0xD3,       // ld a, 0x20; out (0xD3), a     RAM at 0xC000
        0x3E, 0x80, 0xD3, 0xB1,       // ld a, 0x80; out (0xB1), a     KWAIT
        0xAF, 0xDB, 0xB2,             // xor a; in a, (0xB2)
        0x3E, 0x55, 0x32, 0x01, 0xC0, // ld a, 0x55; ld (0xC001), a
        0x76,                         // halt
    });
    std::vector<int> seen;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 15) seen.push_back(peek(0xC001));
    };
    const RunResult run = run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                                       .system = &record(),
                                       .frames = 25,
                                       .presses = {{20, KEYCODE_A, 4}},
                                       .peeks = {{0, 0xC001, 1}},
                                       .on_frame = step});
    EXPECT_THAT(seen, ElementsAre(0xFF));
    ASSERT_EQ(run.memory.size(), 1u);
    EXPECT_THAT(run.memory[0], ElementsAre(0x55));
}

} // namespace
