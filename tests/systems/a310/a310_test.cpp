// The Archimedes 310 with a few instructions of our own for ROM: it runs from the ROM at 0, keeps a word in RAM, and
// its ROM keeps no write, not even in the video RAM window; the ROM shows again from 0x1000000, and the screen's
// characters, which have no set to be drawn from, are turned down with a message.
#include "core/driver.h"
#include "core/message.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

const SystemDriver& record(std::string_view name) {
    return **std::ranges::find(test_drivers, name, &SystemDriver::name);
}

void put_word(Bytes& rom, u32 address, u32 word) {
    for (int i = 0; i < 4; ++i) rom[address + i] = u8(word >> (8 * i));
}

TEST(A310, StoresAWordInRamAndDropsWritesToRom) {
    const ScratchFolder folder;
    Bytes rom(0x200000, 0x00);
    constexpr u32 program[] = {
        0xE59F0038, // ldr r0, [pc, #0x38]   r0 = 0x800000, the start of RAM
        0xE59F1038, // ldr r1, [pc, #0x38]   r1 = 0x12345678
        0xE59F2038, // ldr r2, [pc, #0x38]   r2 = 0x1FF000, in the ROM's range and the video window's
        0xE5801000, // str r1, [r0]
        0xE5820000, // str r0, [r2]          dropped
        0xE5923000, // ldr r3, [r2]
        0xE5803004, // str r3, [r0, #4]
        0xE3A02401, // mov r2, #0x1000000     the ROM again, as every bank from here on shows it
        0xE5820000, // str r0, [r2]          dropped
        0xEAFFFFFE, // b .
    };
    for (u32 i = 0; i < std::size(program); ++i) put_word(rom, 4 * i, program[i]);
    put_word(rom, 0x40, 0x00800000);
    put_word(rom, 0x44, 0x12345678);
    put_word(rom, 0x48, 0x001FF000);
    put_word(rom, 0x1FF000, 0xCAFEF00D);
    const char* const files[] = {"ic24.rom", "ic25.rom", "ic26.rom", "ic27.rom"};
    for (int chip = 0; chip < 4; ++chip)
        write_file(std::string("bios/a310/") + files[chip],
                   std::span<const u8>(rom).subspan(std::size_t(chip) * 0x80000, 0x80000));

    std::string message;
    const RunResult run =
        run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                     .system = &record("a310"),
                     .frames = 3,
                     .peeks = {{0, 0x800000, 8}, {0, 0x1FF000, 4}, {0, 0x1000000, 4}, {0, 0x3FFFFFC, 4}},
                     .on_frame = [&](int) { message = pending_message.text; }});
    ASSERT_EQ(run.memory.size(), 4u);
    EXPECT_THAT(run.memory[0], ElementsAre(0x78, 0x56, 0x34, 0x12, 0x0D, 0xF0, 0xFE, 0xCA));
    EXPECT_THAT(run.memory[1], ElementsAre(0x0D, 0xF0, 0xFE, 0xCA));
    EXPECT_THAT(run.memory[2], ElementsAre(0x38, 0x00, 0x9F, 0xE5));
    // Past the 2 MB image, a bank reads nothing rather than what lies beyond the region.
    EXPECT_THAT(run.memory[3], ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(message, "drawgfx() gfx == 0");
}

} // namespace
