// The TI-81, TI-85 and TI-86, with a first ROM page of our own.
#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

struct Model {
    const char* system;
    const char* rom;
    u32 rom_size;
    u8 page_9; ///< what the window shows with page 9 asked for
};

constexpr Model MODELS[] = {
    {"ti81", "ti81.bin", 0x8000, 1},
    {"ti85", "ti85v30a.bin", 0x20000, 1},
    {"ti86", "ti86v12.bin", 0x40000, 9},
};

constexpr Offset BOOTS = 0xF000, TICKS = 0xF002, PAGES = 0xF004;

/// Shade k of contrast 12, whose light and dark ends are AE CD B0 and 53 6F 8A.
constexpr u32 shade(int k) {
    const auto channel = [k](int light, int dark) { return u32(((6 - k) * light + k * dark) / 6); };
    return channel(0xAE, 0x53) << 16 | channel(0xCD, 0x6F) << 8 | channel(0xB0, 0x8A);
}

/// The first page is the program; every later page is filled with its number.
void install(const Model& model) {
    std::vector<u8> rom = read_guest("ti85_firmware");
    rom.resize(16_KiB);
    for (u32 page = 1; page < model.rom_size / 16_KiB; ++page) rom.resize(rom.size() + 16_KiB, u8(page));
    write_file(strprintf("bios/%s/%s", model.system, model.rom), rom);
}

TEST(Ti85, WakesOnOnCountsTicksPagesItsRomAndShowsAKeyDarkeningOverSixFrames) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP();
    for (const Model& model : MODELS) {
        SCOPED_TRACE(model.system);
        const ScratchFolder folder;
        install(model);
        std::vector<u32> key;
        u32 asleep = 0, ticks_at_80 = 0, ticks_at_130 = 0;
        const RunScript script = {
            .arguments = {model.system, "-nothrottle", "-noautoframeskip"},
            .frames = 150,
            .presses = {{60, KEYCODE_Q, 2}, {110, KEYCODE_DOWN, 30}},
            .peeks = {{0, BOOTS, 2}, {0, PAGES, 2}},
            .on_frame =
                [&](int frame) {
                    if (frame == 50) asleep = pixel(0, 0); // once the notice about the keyboard has gone
                    if (frame == 80) ticks_at_80 = peek(TICKS) | peek(TICKS + 1) << 8;
                    if (frame == 130) ticks_at_130 = peek(TICKS) | peek(TICKS + 1) << 8;
                    if (frame >= 105 && frame < 125) key.push_back(pixel(7, 0));
                },
        };
        const RunResult first = run_program(script);
        EXPECT_EQ(first.exit_code, 0);
        EXPECT_EQ(asleep, shade(6));                     // powered down: the darkest shade everywhere
        EXPECT_NEAR(ticks_at_130 - ticks_at_80, 200, 2); // 50 frames, a second
        EXPECT_THAT(first.memory,
                    ElementsAre(ElementsAre(1, 0), ElementsAre(5 % (model.rom_size / 16_KiB), model.page_9)));
        EXPECT_EQ(first.picture.at(0, 0), shade(0));

        // Down pulls line 0 of group 0: the last pixel of the first byte, a shade darker each frame.
        const auto lit = std::ranges::find(key, shade(1));
        ASSERT_NE(lit, key.end());
        ASSERT_GE(key.end() - lit, 7);
        EXPECT_THAT(std::vector(lit, lit + 7),
                    ElementsAre(shade(1), shade(2), shade(3), shade(4), shade(5), shade(6), shade(6)));

        // The RAM was kept.
        EXPECT_EQ(run_program(script).memory[0][0], 2);
    }
}

/// A snapshot of `model` whose program, at 0x9000, stores 0x77 at 0x9100 and waits; the LCD is on at 0xFC00, whose
/// first byte is set, and the window at 0x4000 shows page A.
std::vector<u8> snapshot(bool ti86, u8 page_a, bool page_a_ram = false) {
    const std::size_t ram_size = ti86 ? 128_KiB : 32_KiB;
    std::vector<u8> file(148 + ram_size + (ti86 ? 64 : 60));
    const auto slot = [&](std::size_t at, u16 value) { store_le<u16>(&file[at], value); };
    slot(88, 0x9000); // PC
    slot(92, 0xFBF0); // SP
    slot(120, 1);     // halted, which a snapshot does not keep
    slot(124, 1);     // IM 1, interrupts off
    // The program, at 0x9000: in the TI-86's RAM page 2, which it shows at 0x8000 once the snapshot maps it there.
    const std::size_t program = ti86 ? 2 * 16_KiB + 0x1000 : 0x1000, lcd = ti86 ? 0x3C00 : 0x7C00;
    copy_bytes(slice(file, 148 + program), std::vector<u8>{0x3E, 0x77, 0x32, 0x00, 0x91, 0x18, 0xFE});
    file[148 + lcd] = 0xFF;
    if (ti86) std::fill_n(&file[148 + 3 * 16_KiB], 16_KiB, 0x33);
    const std::size_t ports = 148 + ram_size;
    if (ti86) {
        file[ports + 4] = page_a_ram;
        file[ports + 8] = page_a;
        file[ports + 12] = 1; // page B: RAM page 2
        file[ports + 16] = 2;
        slot(ports + 44, 0xFC00);
        file[ports + 52] = 12;
    } else {
        file[ports + 8] = page_a;
        slot(ports + 40, 0xFC00);
        file[ports + 48] = 12;
    }
    return file;
}

TEST(Ti85, SnapshotsResumeTheirProgramWithTheirRamAndPorts) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP();
    const ScratchFolder folder;
    for (const Model* model : {&MODELS[1], &MODELS[2]}) install(*model);
    write_file("page9.sav", snapshot(false, 9));     // a ROM page past the end, which wraps to page 1
    write_file("ram3.sav", snapshot(true, 3, true)); // RAM page 3 at 0x4000, writable
    write_file("rom10.sav", snapshot(true, 10, false));
    const auto run = [](const char* system, const char* file) {
        return run_program({.arguments = {system, "-snapshot", file},
                            .frames = 80, // once the notice about the keyboard has gone
                            .peeks = {{0, 0x9100}, {0, 0x4000}},
                            .capture_output = true});
    };
    for (const auto& [system, file, page] :
         {std::tuple{"ti85", "./page9.sav", 1}, {"ti86", "./ram3.sav", 0x33}, {"ti86", "./rom10.sav", 10}}) {
        SCOPED_TRACE(file);
        const RunResult result = run(system, file);
        EXPECT_THAT(result.memory, ElementsAre(ElementsAre(0x77), ElementsAre(page)));
        // The LCD at 0xFC00, contrast 12: its first pixel set in every frame since the snapshot.
        EXPECT_EQ(result.picture.at(0, 0), shade(6));
        EXPECT_EQ(result.picture.at(8, 0), shade(0));
    }
}

TEST(Ti85, ASnapshotOfTheWrongSizeIsRefused) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP();
    std::vector<u8> cut = snapshot(false, 1), long_file = cut;
    cut.pop_back();
    long_file.push_back(0);
    for (const auto& file : {cut, long_file}) {
        const ScratchFolder folder;
        install(MODELS[1]);
        write_file("a.sav", file);
        const RunResult result = run_program({.arguments = {"ti85", "-snapshot", "./a.sav"},
                                              .frames = 20,
                                              .peeks = {{0, 0x9100}},
                                              .capture_output = true});
        EXPECT_THAT(result.output + result.errors, testing::HasSubstr("32976"));
        EXPECT_THAT(result.memory, ElementsAre(ElementsAre(0)));
    }
}
} // namespace

TEST(Ti85, PagesAndKeypadGroupsAsThePortsSetThem) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP();
    const ScratchFolder folder;
    install(MODELS[2]);
    std::vector<int> seen;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 5) {
            // A code with bit 6 maps a page of RAM, the same page in both windows.
            port_out(5, {0x41});
            port_out(6, {0x41});
            poke(0x4000, 0x5A);
            seen.push_back(peek(0x8000));
            port_out(5, {0x0A}); // ROM page 10, which ignores writes
            poke(0x4000, 0x77);
            seen.push_back(peek(0x4000));
        }
        if (frame == 30) { // Down and ENTER held: line 0 in groups 0 and 1
            for (const u8 mask : {0x7F, 0x7E, 0x7D, 0x7C}) {
                port_out(1, {mask});
                seen.push_back(port_in(1));
            }
        }
    };
    run_program({.arguments = {"ti86"},
                 .frames = 32,
                 .presses = {{25, KEYCODE_DOWN, 10}, {25, KEYCODE_ENTER, 10}},
                 .on_frame = step});
    EXPECT_THAT(seen, ElementsAre(0x5A, 10, 0xFF, 0xFE, 0xFE, 0xFF));
}
