// The Avigo, with firmware of our own in its first flash chip.
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

TEST(Avigo, FlashIdentifiesAndKeepsWhatWasProgrammedAndThePenIsConverted) {
    std::vector<u8> rom = read_guest("avigo_firmware");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    rom.resize(0x150000, 0xFF);
    write_file("bios/avigo/avigo.rom", rom);
    const RunScript script = {
        .arguments = {"avigo", "-nothrottle"},
        .frames = 80,
        .presses = {{60, KEYCODE_Q, 5}},
        .peeks = {{0, 0xC000, 8}},
    };
    const RunResult first = run_program(script);
    // The pen at (80, 120): y 1024 - (120 x 3.25 + 64) = 570, x (80 x 5.2 + 96) AND 0x3FC = 512.
    // The commands written while programming left their cells alone.
    EXPECT_THAT(first.memory[0], ElementsAre(0x01, 0xD5, 0x80, 570 >> 6 << 4 | 8, u8(570 << 2 | 1), 512 >> 6 << 4 | 8,
                                             u8(512 << 2 | 1), 0x80));
    // Column 3 of line 0: pixels 24 to 27 dark.
    EXPECT_THAT((std::array{first.picture.at(23, 0), first.picture.at(24, 0), first.picture.at(27, 0),
                            first.picture.at(28, 0)}),
                ElementsAre(0xFFFFFFu, 0u, 0u, 0xFFFFFFu));

    // The programmed byte, 0x80 AND 0x7F, came back from the memory card.
    EXPECT_EQ(run_program(script).memory.at(0)[2], 0x00);
}

/// The LCD holds 20 columns of a line; a column beyond them reads 0 and writes nothing, not another line's column.
TEST(Avigo, AnLcdColumnPastTheTwentiethIsIgnored) {
    std::vector<u8> rom = read_guest("avigo_firmware");
    if (rom.empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    rom.resize(0x150000, 0xFF);
    write_file("bios/avigo/avigo.rom", rom);
    std::vector<int> seen;
    probe({"avigo"}, {[&] {
              port_out(8, {6}); // the LCD at 0x8000
              for (const u8 column : {25, 255, 19}) {
                  poke(0x8000, column);
                  poke(0x8100, 0xA5); // line 0
                  seen.push_back(peek(0x8100));
              }
              poke(0x8000, 5);
              seen.push_back(peek(0x8101)); // column 5 of line 1, where column 25 of line 0 would land
              seen.push_back(peek(0x8000));
          }});
    EXPECT_THAT(seen, ElementsAre(0, 0, 0xA5, 0, 5));
}

/// Code runs from the flash cells themselves, whatever the chip answers to reads of data: a program in the first chip
/// that asks that chip for its identity goes on running.
TEST(Avigo, CodeInTheFlashRunsWhileTheChipAnswersCommands) {
    const ScratchFolder folder;
    const auto store = [](u8 value, u16 address) {
        return std::vector<u8>{0x3E, value, 0x32, u8(address), u8(address >> 8)}; // ld a, value; ld (address), a
    };
    const auto load = [](u16 from, u16 to) {
        return std::vector<u8>{0x3A, u8(from), u8(from >> 8), 0x32, u8(to), u8(to >> 8)}; // ld a, (from); ld (to), a
    };
    std::vector<u8> code = {0xF3}; // di
    for (const std::vector<u8>& part :
         {store(0xAA, 0x0555), store(0x55, 0x02AA), store(0x90, 0x0555), load(0x0000, 0xC000), load(0x0001, 0xC001),
          store(0x42, 0xC002), std::vector<u8>{0x18, 0xFE}}) // jr to itself
        code.insert(code.end(), part.begin(), part.end());
    std::vector<u8> rom(0x150000, 0xFF);
    std::ranges::copy(code, rom.begin());
    write_file("bios/avigo/avigo.rom", rom);
    const RunResult run = run_program({.arguments = {"avigo"}, .frames = 3, .peeks = {{0, 0xC000, 3}}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory[0], ElementsAre(0x01, 0xD5, 0x42));
}

/// A program in the window at 0x4000 that moves that window to another page goes on with the next instruction of the
/// new page, as the window under the program counter is read anew.
TEST(Avigo, CodeThatMovesItsOwnWindowRunsOnInTheNewPage) {
    const ScratchFolder folder;
    std::vector<u8> rom(0x150000, 0xFF);
    const auto place = [&](u32 at, std::vector<u8> code) { std::ranges::copy(code, rom.begin() + at); };
    place(0x0000, {0xF3, 0xC3, 0x10, 0x40});                   // di; jp 0x4010, page 0 of the first chip
    place(0x0010, {0x3E, 0x01, 0xD3, 0x05});                   // ld a, 1; out (5), a: page 1 at 0x4000
    place(0x0014, {0x3E, 0x99, 0x32, 0x00, 0xC0, 0x18, 0xFE}); // page 0 goes on: ld a, 0x99; ld (0xC000), a; jr $
    place(0x4014, {0x3E, 0x42, 0x32, 0x00, 0xC0, 0x18, 0xFE}); // page 1 goes on: ld a, 0x42; ld (0xC000), a; jr $
    write_file("bios/avigo/avigo.rom", rom);
    const RunResult run = run_program({.arguments = {"avigo"}, .frames = 3, .peeks = {{0, 0xC000}}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory[0], ElementsAre(0x42));
}

/// The LCD's memory and its column register are the display's, set up once a run: a reset leaves them.
TEST(Avigo, AResetKeepsTheLcd) {
    const ScratchFolder folder;
    std::vector<u8> rom(0x150000, 0xFF);
    rom[0] = 0x18; // jr to itself
    rom[1] = 0xFE;
    write_file("bios/avigo/avigo.rom", rom);
    std::vector<int> seen;
    probe({"avigo"}, {[] {
                          port_out(8, {6});
                          poke(0x8000, 7);
                          poke(0x8105, 0x3C); // line 5, column 7
                          machine_reset();
                      },
                      [&] {
                          port_out(8, {6});
                          seen.push_back(peek(0x8000));
                          seen.push_back(peek(0x8105));
                      }});
    EXPECT_THAT(seen, ElementsAre(7, 0x3C));
    // A run of its own starts with a blank display whose column register is 0.
    seen.clear();
    probe({"avigo"}, {[&] {
              port_out(8, {6});
              seen.push_back(peek(0x8000));
              poke(0x8000, 7);
              seen.push_back(peek(0x8105));
          }});
    EXPECT_THAT(seen, ElementsAre(0, 0));
}

} // namespace
