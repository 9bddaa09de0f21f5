// The Sharp pocket computers, with programs of our own in the place of their firmware.
#include "core/scheduler.h"
#include "support/bytes_read.h"
#include "support/pocket_programs.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/switches.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using testing::ElementsAre;
using namespace pocket_programs;

constexpr u32 BACKGROUND = 0x636B63, DOT = 0x3C423C; // at the contrast set at first

TEST(Pocketc, EachFamilyReadsItsStrobedKeysIntoLcdColumnsLightsASymbolAndKeepsItsRam) {
    for (const Model& model : MODELS) {
        SCOPED_TRACE(model.system);
        const ScratchFolder folder;
        install(model);
        const RunScript script = {
            .arguments = {model.system, "-nothrottle", "-noautoframeskip"},
            .frames = 40,
            .presses = {{20, model.first_key, 30}, {20, model.second_key, 30}},
            .peeks = {{0, model.counter}, {0, model.lcd, 2}},
        };
        const RunResult first = run_program(script);
        EXPECT_EQ(first.exit_code, 0);
        // The OUTA latch reads back with the key's line.
        EXPECT_THAT(first.memory,
                    ElementsAre(ElementsAre(1), ElementsAre(0x01 | 1 << model.first_line, 1 << model.second_line)));
        // The first column: bit 0 (the latch) and the key's line lit, bit 1 dark.
        const auto dot = [&](int column, int bit) {
            return first.picture.at(model.column_x + column * model.dot_width,
                                    model.column_y + bit * model.dot_height + model.dot_height - 1);
        };
        EXPECT_EQ(dot(0, 0), DOT);
        EXPECT_EQ(dot(0, 1), BACKGROUND);
        EXPECT_EQ(dot(0, model.first_line), DOT);
        EXPECT_EQ(dot(1, model.second_line), DOT);
        EXPECT_EQ(dot(1, (model.second_line + 1) % 7), BACKGROUND);
        EXPECT_EQ(first.picture.at(model.symbol_x, model.symbol_y), DOT);

        EXPECT_EQ(run_program(script).memory[0][0], 2); // the battery kept the count
    }
}

TEST(Pocketc, ThePc1403ShowsItsExtensionPagesAndWrapsLargerNumbers) {
    const ScratchFolder folder;
    install(MODELS[3]);
    std::vector<int> seen;
    probe({"pc1403"}, {[&] {
              for (const u8 page : {2, 0, 6, 7}) {
                  poke(0x3C00, page);
                  seen.push_back(peek(0x4000));
              }
          }});
    EXPECT_THAT(seen, ElementsAre(3, 1, 3, 4)); // page n is the ROM file after the first n
}

/// The RAM switches take effect at the next reset; RAM that they leave out ignores writes.
TEST(Pocketc, TheRamSwitchesLeaveOutTheRamThatTheSmallerModelsLack) {
    struct Case {
        int model;
        u16 setting;
        std::vector<std::pair<u16, bool>> writes; ///< an address, and whether a write there sticks
    };
    const Case cases[] = {
        {0, 0x80, {{0x2000, true}, {0x3000, true}, {0x3800, true}}},   // PC1402(10KB)
        {0, 0x40, {{0x2000, false}, {0x3000, false}, {0x3800, true}}}, // PC1401(4KB)
        {0, 0x00, {{0x3000, false}, {0x3800, false}, {0x4400, true}}}, // 2KB
        {2, 0x40, {{0x3000, false}, {0x4000, true}, {0x6100, true}}},  // 12KB
        {2, 0x00, {{0x4000, false}, {0x6100, true}}},                  // 4KB
        {3, 0x80, {{0x9000, true}, {0xE100, true}}},                   // PC1403H(32KB)
        {3, 0x00, {{0x9000, false}, {0xE100, true}}},                  // PC1403(8KB)
    };
    for (const Case& test : cases) {
        const Model& model = MODELS[test.model];
        SCOPED_TRACE(strprintf("%s %02x", model.system, test.setting));
        const ScratchFolder folder;
        install(model);
        std::vector<bool> stuck;
        probe({model.system}, {[&] {
                                   set_switch("RAM", test.setting);
                                   machine_reset();
                               },
                               [&] {
                                   for (const auto& [address, sticks] : test.writes) {
                                       poke(address, 0xA5);
                                       stuck.push_back(peek(address) == 0xA5);
                                   }
                               }});
        std::vector<bool> expected;
        for (const auto& write : test.writes) expected.push_back(write.second);
        EXPECT_EQ(stuck, expected);
    }
}

} // namespace

namespace {

TEST(Pocketc, ARunThatKeptItsMemoryHoldsTheClearKeyForItsFirstSecond) {
    Model model = MODELS[0]; // the PC-1401, whose clear key is under OUTB bit 5 on INA bit 0
    model.second_strobe = 0x20;
    const ScratchFolder folder;
    install(model);
    const auto clear_key_at = [&](std::vector<int> frames) {
        std::vector<int> seen;
        run_program({.arguments = {model.system, "-nothrottle", "-noautoframeskip"},
                     .frames = frames.back(),
                     .on_frame = [&](int frame) {
                         const CpuScope scope(0);
                         if (std::ranges::count(frames, frame)) seen.push_back(peek(model.lcd + 1));
                     }});
        return seen;
    };
    EXPECT_THAT(clear_key_at({10, 30}), ElementsAre(0, 0)); // nothing was kept
    EXPECT_THAT(clear_key_at({10, 30}), ElementsAre(1, 0)); // 20 frames are a second

    // The second is the run's: a reset does not start it again.
    std::vector<int> after_reset;
    run_program(
        {.arguments = {model.system, "-nothrottle", "-noautoframeskip"}, .frames = 24, .on_frame = [&](int frame) {
             const CpuScope scope(0);
             if (frame == 5) machine_reset();
             if (frame == 15 || frame == 23) after_reset.push_back(peek(model.lcd + 1));
         }});
    EXPECT_THAT(after_reset, ElementsAre(1, 0));

    // A file of another length is not this machine's memory, and is left unread.
    const std::string file = ".hoxel/nvram/pc1401.nv";
    ASSERT_EQ(read_file(file).size(), 96u + 0x2800);
    write_file(file, std::vector<u8>(100, 0x55));
    EXPECT_THAT(clear_key_at({10, 30}), ElementsAre(0, 0));
    EXPECT_EQ(read_file(file)[96 + 0x2000], 1); // the count at 0x4000 started again

    // However long it is: one of 256 MiB is not read through to learn that.
    std::filesystem::resize_file(file, 256_MiB); // sparse: it takes no room
    const u64 before = bytes_read();
    EXPECT_THAT(clear_key_at({10, 30}), ElementsAre(0, 0));
    EXPECT_LT(bytes_read() - before, 1_MiB);
    EXPECT_EQ(read_file(file).size(), 96u + 0x2800);
}

} // namespace
