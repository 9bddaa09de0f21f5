// The keyboard component: its 6502 beside the CP1600, the RAM that they share, the keyboard, the I/O page and the
// text over the STIC picture, with firmware of our own for both processors.
#include "base/spans.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "media/image.h"
#include "support/intv_programs.h"
#include "support/log_capture.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using namespace intv_programs;

/// It stores 0x1234 at word 0x8005 of the shared RAM, and waits.
Bytes keyboard_executive() {
    Words words = join({store(0x8005, 0x1234), {BRANCH_BACK, 1}});
    words.resize(4096);
    return as_bytes_high_first(words);
}

/// The text on, 24 rows from row 0 of text memory and no cursor in sight, then without end: the low byte of shared
/// word 5 at column 0, and keyboard row 2 at column 1.
const Bytes keyboard_program = {
    0x78,             // sei
    0xA9, 0x01,       // lda #1
    0x8D, 0x43, 0x40, // sta $4043: the text shown
    0xA9, 0x17,       // lda #$17
    0x8D, 0xC3, 0x40, // sta $40C3: 24 rows
    0x8D, 0xC6, 0x40, // sta $40C6: scroll row 23, so the first shown is row 0
    0xA9, 0x1F,       // lda #$1F
    0x8D, 0xCD, 0x40, // sta $40CD: the cursor on row 31
    0xA9, 0x00,       // lda #0
    0x8D, 0x44, 0x40, // sta $4044
    0xA9, 0x01,       // lda #1
    0x8D, 0x45, 0x40, // sta $4045: keyboard row 2
    0xAD, 0x05, 0x00, // lda $0005
    0x8D, 0x00, 0xB8, // sta $B800
    0xAD, 0x60, 0x40, // lda $4060
    0x8D, 0x01, 0xB8, // sta $B801
    0x4C, 0x1D, 0xC0, // jmp $C01D
};

/// Each character shows its own code on its top row.
Bytes character_set() {
    Bytes characters(2_KiB);
    for (int code = 0; code < 256; ++code) characters[code * 8] = u8(code);
    return characters;
}

int peek6502(Offset address) {
    const CpuScope scope(1);
    return cpunum_read_byte(1, address);
}

void poke6502(Offset address, u8 value) {
    const CpuScope scope(1);
    cpunum_write_byte(1, address, value);
}

int word_at(Offset word) { return peek(2 * word) << 8 | peek(2 * word + 1); }

/// Which of the eight pixels of a text cell's top row are lit.
int top_row(const Picture& picture, int column, int row = 0) {
    int lit = 0;
    for (int x = 0; x < 8; ++x) lit |= ((picture.at(8 * column + x, 8 * row) & 0xFFFFFF) == 0xFFFCFF) << (7 - x);
    return lit;
}

class KeyboardComponent : public testing::Test {
protected:
    KeyboardComponent() {
        write_file("bios/intvkbd/exec.bin", keyboard_executive());
        write_file("bios/intvkbd/grom.bin", graphics_rom());
        for (const char* name : {"024.u60"}) write_file(strprintf("bios/intvkbd/%s", name), Bytes(4_KiB));
        for (const char* name : {"4d72.u62", "4d71.u63"}) write_file(strprintf("bios/intvkbd/%s", name), Bytes(2_KiB));
        Bytes low(4_KiB, 0xEA), high(4_KiB, 0xEA);
        copy_bytes(low, keyboard_program);
        copy_bytes(slice(high, 0xFFA), Bytes{0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0});
        write_file("bios/intvkbd/0104.u20", low);
        write_file("bios/intvkbd/cpu2d.u21", high);
        write_file("bios/intvkbd/4c52.u34", character_set());
    }

    RunResult play(const std::vector<std::function<void()>>& steps, std::vector<std::string> arguments = {},
                   const std::vector<KeyPress>& presses = {}) {
        arguments.insert(arguments.begin(), "intvkbd");
        arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
        return run_program(
            {.arguments = arguments, .frames = 2 * int(steps.size()), .presses = presses, .on_frame = [&](int frame) {
                 const CpuScope scope(0);
                 if (frame % 2 == 0) steps[frame / 2 - 1]();
             }});
    }

    ScratchFolder folder;
};

TEST_F(KeyboardComponent, BothProcessorsMeetInTheSharedRamAndTheTextShowsIt) {
    std::vector<int> shown;
    play({[] {},
          [&] {
              shown.push_back(top_row(headless_picture(), 0));
              shown.push_back(top_row(headless_picture(), 1));
          },
          [] {}, [&] { shown.push_back(top_row(headless_picture(), 1)); }},
         {}, {{5, KEYCODE_SPACE, 4}});
    EXPECT_THAT(shown, ElementsAre(0x34, 0xFF, 0xFE));
}

TEST_F(KeyboardComponent, DecodesItsTextCharactersAfterTheCards) {
    play({[] {
        const GfxSet& text = *Machine->gfx_sets[2];
        ASSERT_EQ(text.element_count, 256u);
        std::vector<int> top;
        for (int x = 0; x < 8; ++x) top.push_back(text.pixels(0xA5)[x]);
        EXPECT_THAT(top, ElementsAre(1, 0, 1, 0, 0, 1, 0, 1));
        EXPECT_EQ(text.pixels(0xA5)[text.row_stride], 0);
    }});
}

TEST_F(KeyboardComponent, SeesTheSharedWordsFromBothSides) {
    play({[] {
        EXPECT_EQ(word_at(0x8005), 0x1234);
        poke(2 * 0x8105, 0x12);
        poke(2 * 0x8105 + 1, 0x34);
        EXPECT_THAT((std::array{peek6502(0x0105), peek6502(0x4105)}), ElementsAre(0x34, 0x02));
        poke6502(0x4105, 0xFF);
        EXPECT_EQ(word_at(0x8105), 0x0334); // bits 10 to 15 cleared
        poke6502(0x0105, 0x56);
        EXPECT_EQ(word_at(0x8105), 0x0356);
    }});
}

TEST_F(KeyboardComponent, AnswersOnItsInputOutputPage) {
    play({[] {
              poke6502(0x4044, 1);
              poke6502(0x4045, 1);
              poke6502(0x4046, 0);
              poke6502(0x4047, 0);
          },
          [] {
              EXPECT_EQ(peek6502(0x4060), 0xF7); // row 3, with "C" held
              poke6502(0x4046, 1);
              poke6502(0x4047, 1);
              EXPECT_EQ(peek6502(0x4060), 0xFF); // row 15
              EXPECT_EQ(peek6502(0x4006), 0x00); // the frame interrupt is pending
              EXPECT_EQ(peek6502(0x40A0), 0);
              EXPECT_EQ(peek6502(0x4006), 0x80);
              EXPECT_EQ(peek6502(0x4003), 0x00);
              EXPECT_EQ(word_at(0x01FE) & 0xFF, 0x00); // rows 0 to 2 idle put every code on the lines
          }},
         {}, {{1, KEYCODE_C, 6}});
}

TEST_F(KeyboardComponent, LogsTheReadsOfTheTapeLatchesAndRowSelectsAsUnknown) {
    play({[] {
        const LogCapture log;
        for (const Offset address : {0x4021, 0x4040, 0x4045, 0x4060}) peek6502(address);
        EXPECT_THAT(log.text(), HasSubstr("Unknown read 00 from 0x4021\n"));
        EXPECT_THAT(log.text(), HasSubstr("Unknown read 00 from 0x4040\n"));
        EXPECT_THAT(log.text(), HasSubstr("Unknown read 00 from 0x4045\n"));
        EXPECT_THAT(log.text(), testing::Not(HasSubstr("from 0x4060")));
    }});
}

TEST_F(KeyboardComponent, HidesScrollsAndWrapsTheText) {
    std::vector<int> shown;
    play({[] {},
          [&] {
              poke6502(0x4043, 0);
              poke6502(0xB800 + 9 * 64 + 39, 0xA5);
          },
          [&] {
              shown.push_back(top_row(headless_picture(), 0));
              poke6502(0x4043, 1);
              poke6502(0x40C3, 0x3F); // 64 rows, more than the memory holds
              poke6502(0x40C6, 40);   // the first shown is row 41, which wraps to row 9
          },
          [&] {
              shown.push_back(top_row(headless_picture(), 39));
              EXPECT_EQ(peek6502(0x40CB), 41); // a read of register 11 scrolls too
          },
          [&] { shown.push_back(top_row(headless_picture(), 39, 0)); }});
    EXPECT_THAT(shown, ElementsAre(0x00, 0xA5, 0x00));
}

TEST_F(KeyboardComponent, TakesACartridgeForEachProcessor) {
    write_file("game.int", cartridge({{0x50, {0x0123}}}));
    Bytes program(8_KiB, 0x60);
    write_file("program.bin", program);
    play({[] {
             EXPECT_EQ(word_at(0x5000), 0x0123);
             EXPECT_EQ(word_at(0x4800), 0xFFFF);
             EXPECT_EQ(peek6502(0xE000), 0x60);
             EXPECT_EQ(peek6502(0xC000), 0x78); // the ROM's first copy stays
         }},
         {"-cart", "./game.int", "-cart", "./program.bin"});
    Bytes damaged = cartridge({{0x50, {0x0123}}});
    damaged.resize(20);
    write_file("damaged.int", damaged);
    const RunResult run = run_program({.arguments = {"intvkbd", "-cart", "./damaged.int"}, .capture_output = true});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.output + run.errors, HasSubstr("damaged.int"));
}

TEST_F(KeyboardComponent, TakesTheFirst8KiBOfALonger6502Cartridge) {
    Bytes large(8_KiB + 1, 0x61);
    large[8_KiB - 1] = 0x62;
    write_file("large.bin", large);
    std::vector<int> seen;
    const RunResult run = play({[&] {
                                   seen = {peek6502(0xE000), peek6502(0xFFFF)};
                               }},
                               {"-cart", "", "-cart", "./large.bin"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(seen, ElementsAre(0x61, 0x62));
}

} // namespace
