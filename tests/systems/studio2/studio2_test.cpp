// The Studio II and the VIP running firmware of our own: the DMA picture, the frame interrupt, a key and the beeper,
// and the VIP's monitor at address 0.
#include "core/scheduler.h"
#include "support/probe.h"
#include "support/sound_measure.h"
#include "support/studio2_programs.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using namespace studio2_programs;

constexpr u32 WHITE = 0xFFFFFF, BLACK = 0x000000;

void install(const std::string& system) {
    if (system == "studio2") return install_rom_image("studio2", studio2_rom());
    std::vector<u8> memory(0x8000);
    const std::vector<u8> monitor = firmware(0x8000);
    memory.insert(memory.end(), monitor.begin(), monitor.end());
    install_rom_image("vip", memory);
}

struct Machine {
    std::string system;
    bool cartridge;
    u8 read_at_0100_after_out_4; ///< the VIP's RAM, or the Studio II's ROM
};

class Studio2 : public testing::TestWithParam<Machine> {
protected:
    ScratchFolder folder;
};

TEST_P(Studio2, ShowsItsPictureCountsFramesAndBeepsWhileAKeyIsHeld) {
    const Machine& machine = GetParam();
    install(machine.system);
    std::vector<std::string> arguments = {machine.system};
    if (machine.cartridge) {
        write_file("picture.bin", cartridge());
        arguments.insert(arguments.end(), {"-cart", "./picture.bin"});
    }
    std::vector<int> frames_counted;
    const RunResult run = run_program({
        .arguments = arguments,
        .frames = 120,
        .presses = {{60, KEYCODE_5, 60}},
        .peeks = {{0, RESULTS, 2}},
        .on_frame =
            [&](int frame) {
                if (frame == 30 || frame == 90) frames_counted.push_back(peek(RESULTS + 2));
            },
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory[0], ElementsAre(0x8E, machine.read_at_0100_after_out_4));

    // A display frame is 256 lines of 14 machine cycles, with 28 more after the last line fetched and 14 before
    // the first.
    ASSERT_EQ(frames_counted.size(), 2u);
    EXPECT_NEAR(u8(frames_counted[1] - frames_counted[0]), 222'500.0 / (256 * 14 + 28 + 14), 1);

    // Each bit four pixels wide, from the most significant.
    const int y = 0x55;
    const auto at = [&](int x) { return run.picture.at(x, y); };
    if (machine.cartridge) {
        EXPECT_THAT((std::array{at(0), at(95), at(96), at(111), at(112), at(224), at(228), at(255)}),
                    ElementsAre(BLACK, BLACK, WHITE, WHITE, BLACK, WHITE, BLACK, BLACK));
    } else {
        EXPECT_THAT((std::array{at(0), at(3), at(4), at(27), at(28), at(31), at(224), at(228), at(255)}),
                    ElementsAre(WHITE, WHITE, BLACK, BLACK, WHITE, WHITE, BLACK, WHITE, WHITE));
    }
    EXPECT_EQ(run.picture.at(machine.cartridge ? 100 : 28, 127), WHITE) << "the last line";

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate);
    EXPECT_EQ(sound.part(0.1, 0.8).swing(), 0);
    EXPECT_NEAR(sound.part(1.1, 0.8).pitch(), 300, 2);
    EXPECT_GT(sound.part(1.1, 0.8).swing(), 10000);
}

INSTANTIATE_TEST_SUITE_P(Machines, Studio2,
                         testing::Values(Machine{"studio2", false, 0x8E}, Machine{"studio2", true, 0x8E},
                                         Machine{"vip", true, 0xA5}),
                         [](const auto& info) { return info.param.system + (info.param.cartridge ? "Cart" : ""); });

/// The key that OUT 2 latched before a reset is the one that EF3 tests after it. The program latches key 5 on its
/// first run, which it marks at 0x09F0; after the reset it finds the mark and stores 3 at 0x09F1 while EF3 finds the
/// key held, 2 while not.
TEST(Studio2Keypad, TheLatchedKeyOutlastsAReset) {
    const ScratchFolder folder;
    std::vector<u8> rom = {
        0x71, 0x00,       // 00: dis
        0xF8, 0x00, 0xB3, // 02: ldi 0; phi r3
        0xF8, 0x10, 0xA3, // 05: ldi 0x10; plo r3
        0xD3,             // 08: sep r3
    };
    rom.resize(0x10);
    rom.insert(rom.end(), {
                              0xF8, 0x09, 0xBA, // 10: ldi 0x09; phi ra
                              0xF8, 0xF0, 0xAA, // 13: ldi 0xF0; plo ra
                              0x0A, 0x3A, 0x22, // 16: ldn ra; bnz 0x22
                              0xF8, 0x01, 0x5A, // 19: ldi 1; str ra
                              0xE3, 0x62, 0x05, // 1C: sex r3; out 2: key 5
                              0x30, 0x1F,       // 1F: br 0x1F
                              0x1A,             // 21: (not reached)
                          });
    rom.resize(0x22);
    rom.insert(rom.end(), {
                              0x1A,       // 22: inc ra
                              0x36, 0x29, // 23: b3 0x29
                              0xF8, 0x02, // 25: ldi 2
                              0x30, 0x2B, // 27: br 0x2B
                              0xF8, 0x03, // 29: ldi 3
                              0x5A,       // 2B: str ra
                              0x30, 0x2C, // 2C: br 0x2C
                          });
    rom.resize(0x400);
    install_rom_image("studio2", rom);
    std::vector<int> seen;
    run_program({
        .arguments = {"studio2", "-nothrottle", "-noautoframeskip"},
        .frames = 20,
        .presses = {{1, KEYCODE_5, 19}},
        .on_frame =
            [&](int frame) {
                const CpuScope scope(0);
                if (frame == 5) machine_reset();
                if (frame == 4 || frame == 15) seen.push_back(peek(0x09F1));
            },
    });
    EXPECT_THAT(seen, ElementsAre(0, 3));
}

TEST(Studio2Cartridges, RefusesEmptyAndOversizedImages) {
    const ScratchFolder folder;
    for (const auto& [system, too_large] : {std::pair{"studio2", 0xFC01}, std::pair{"vip", 0x7C01}}) {
        install(system);
        write_file("large.bin", std::vector<u8>(too_large, 0x30));
        write_file("empty.bin", std::vector<u8>{});
        for (const char* name : {"./large.bin", "./empty.bin"}) {
            SCOPED_TRACE(std::string(system) + name);
            const RunResult run = run_program({.arguments = {system, "-cart", name}, .capture_output = true});
            EXPECT_NE(run.exit_code, 0);
            EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
        }
    }
}

} // namespace
