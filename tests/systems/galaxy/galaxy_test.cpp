// The Galaksija with firmware of our own, started from snapshots: the picture, the scroll byte, interrupts and a key.
#include "base/byte_writer.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 WHITE = 0xFFFFFF;
constexpr u16 MAIN = 0x0100;

/// A snapshot that starts the firmware's main loop with the interrupts in mode 1 on or off, 0x41 (drawn as character
/// 1) in the first cell and 0x20 in the others, and the given scroll byte.
Bytes snapshot(bool interrupts, u8 scroll) {
    ByteWriter registers;
    for (const u16 word : {0, 0, 0, 0, 0, 0, int(MAIN), 0x3FF0, 0, 0, 0, 0}) registers.le32(word);
    for (const u8 byte : {u8(interrupts), u8(interrupts), u8(0), u8(1), u8(0), u8(0), u8(0)}) registers.le32(byte);
    Bytes memory(8_KiB);
    std::fill_n(memory.begin() + 0x800, 512, 0x20);
    memory[0x800] = 0x41;
    memory[0xBA8] = scroll;
    return registers.bytes(memory).data;
}

class Galaxy : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("galaxy_firmware").empty()) GTEST_SKIP() << skip_reason();
        Bytes font(0x800);
        font[1] = 0x01;              // character 1, row 0: its leftmost dot
        font[12 * 128 + 1] = 0x80;   // row 12: its rightmost
        font[0 * 128 + 0x20] = 0x00; // a blank
        install_rom_image("galaxy", read_guest("galaxy_firmware"), font);
    }

    static RunResult run(const std::string& file, std::vector<KeyPress> presses = {}) {
        return run_program({.arguments = {"galaxy", "-snapshot", file, "-noautoframeskip", "-nothrottle"},
                            .frames = 50,
                            .presses = std::move(presses),
                            .peeks = {{0, 0x3000, 2}, {0, 0x2000}},
                            .capture_output = true});
    }

    ScratchFolder folder;
};

TEST_F(Galaxy, DrawsTheScreenWhileInterruptsAreTakenAndScrollsByEightDots) {
    write_file("still.gal", snapshot(true, 11));
    write_file("moved.gal", snapshot(true, 12));
    write_file("masked.gal", snapshot(false, 11));

    const RunResult still = run("./still.gal", {{10, KEYCODE_A, 60}});
    ASSERT_EQ(still.picture.width, 256);
    ASSERT_EQ(still.picture.height, 208);
    EXPECT_THAT((std::array{still.picture.at(0, 0), still.picture.at(1, 0), still.picture.at(7, 12),
                            still.picture.at(6, 12), still.picture.at(8, 0)}),
                ElementsAre(WHITE, 0, WHITE, 0, 0));
    EXPECT_NEAR(still.memory.at(0)[0], 50, 2); // interrupts counted
    EXPECT_EQ(still.memory[0][1], 0xFE);       // the A key held
    EXPECT_EQ(still.memory.at(1)[0], 0xFF);    // no key at 0x2000

    const RunResult moved = run("./moved.gal");
    EXPECT_THAT((std::array{moved.picture.at(0, 0), moved.picture.at(8, 0), moved.picture.at(15, 12)}),
                ElementsAre(0, WHITE, WHITE));
    EXPECT_EQ(moved.memory.at(0)[1], 0xFF);

    const RunResult masked = run("./masked.gal");
    EXPECT_EQ(masked.memory.at(0)[0], 0);
    EXPECT_EQ(std::ranges::count(masked.picture.pixels, WHITE), 0);
}

TEST_F(Galaxy, RefusesASnapshotOfAnyOtherSize) {
    for (const int change : {-1, 1}) {
        Bytes file = snapshot(true, 11);
        file.resize(file.size() + change);
        write_file("odd.gal", file);
        const RunResult result = run("./odd.gal");
        // A longer one is turned down before it is read.
        EXPECT_THAT(result.output + result.errors,
                    testing::HasSubstr(change < 0 ? "a snapshot holds 8268 bytes"
                                                  : "too large (8269 bytes, where this device takes at most 8268)"));
        EXPECT_EQ(read_file("odd.gal"), file);
    }
}

} // namespace
