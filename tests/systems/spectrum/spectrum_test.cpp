// The Spectrum and the Timex machines: through their ports, from snapshots, and under a free BASIC.
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "media/cassette.h"
#include "media/event_list.h"
#include "support/firmware.h"
#include "support/gfx_elements.h"
#include "support/probe.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "systems/spectrum/machine.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

// Drives Spectrum and Timex machines and checks them through their ports, memory, registers,
// pixels and sound. Tests mostly hand `idle` a list of steps; it installs firmware and has `probe`
// run the steps in order, some frames apart, so that what one step sets up has taken effect when
// the next one looks. `number_pages` and `quarters` work as a pair to show which ROM or RAM lies
// where. The snapshot tests build files from small byte helpers that describe one set of registers
// in three formats. The last test types into a real BASIC, in two runs that share a tape file.
constexpr u32 BLACK = 0x000000, BLUE = 0x0000BF, RED = 0xBF0000, GREEN = 0x00BF00, CYAN = 0x00BFBF;

// Googletest makes a new fixture for each test, and with it a new ScratchFolder, so tests can
// reuse short relative names such as a.z80.
class Spectrum : public testing::Test {
    ScratchFolder folder;
};

// The first argument must be the system's name, for the firmware is installed under it before the
// machine starts. Tests raise `frames_per_step` where the hardware needs time, as for flashing, a
// disk seek or a measurable tone.
RunResult idle(const std::vector<std::string>& arguments, const Steps& steps, int frames_per_step = 2) {
    install_firmware(arguments[0]);
    return probe(arguments, steps, frames_per_step);
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Track track_of(const RunResult& run) {
    return Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
}

/// A byte from each quarter of memory.
Bytes quarters() { return {u8(peek(0x0100)), u8(peek(0x4100)), u8(peek(0x8100)), u8(peek(0xC100))}; }

/// Marks each page with its number, where `quarters` looks.
void number_pages() {
    // Paging must be unlocked here, or the writes to 0x7FFD do nothing. Pages 5 and 2 also lie at
    // 0x4000 and 0x8000, so `quarters` later reads 5 and 2 there. Page 7 is left at the top.
    for (u8 page = 0; page < 8; ++page) {
        port_out(0x7FFD, {page});
        poke(0xC100, page);
    }
}

TEST_F(Spectrum, DrawsCellsAndFlashesThem) {
    const auto draw = [] {
        poke(0x4100, 0x80); // the second line of the first cell
        // Flash and bright, with paper 1 and ink 2: the pixel set in the second line is bright red
        // when plain and bright blue when swapped, and the clear one above it is the reverse.
        poke(0x5800, 0xC0 | 1 << 3 | 2);
        poke(0x57FF, 0x01); // the last pixel
        poke(0x5AFF, 4);
        port_out(0xFE, {5});
    };
    // The border is 48 pixels wide at the left and top of a picture of 352 x 296. The last pixel
    // of the display is therefore at 48 + 255 = 303 and 48 + 191 = 239.
    const auto check_flashed = [] {
        EXPECT_EQ(pixel(48, 49), 0x0000FF);
        EXPECT_EQ(pixel(48, 48), 0xFF0000);
        EXPECT_EQ(pixel(303, 239), GREEN);
        EXPECT_EQ(pixel(302, 239), BLACK);
        EXPECT_EQ(pixel(0, 0), CYAN);
        EXPECT_EQ(pixel(351, 295), CYAN);
    };
    const auto check_plain = [] { EXPECT_EQ(pixel(48, 49), 0xFF0000); };
    // Paper and ink swap every 16 frames, so checks only 2 frames apart could meet the same phase.
    idle({"spectrum"}, {draw, check_flashed, check_plain}, 20);
}

TEST_F(Spectrum, TheGraphicsViewerShowsTheThirdsOfTheDisplayInTheAttributesColours) {
    const auto draw = [] {
        poke(0x4100, 0x80); // the second line of the first cell of the first third
        // Bits 8 to 10 of a display address are the line within a cell: 0x4F05 is 0x4800, the
        // start of the second third, plus 7 lines and 5 cells.
        poke(0x4F05, 0x01); // the last line of the sixth cell of the second third
    };
    const auto check = [] {
        ASSERT_NE(Machine->gfx_sets[2], nullptr);
        for (int third = 0; third < 3; ++third) {
            GfxSet& set = *Machine->gfx_sets[third];
            ASSERT_NE(set.prepare, nullptr);
            set.prepare(set);
            // Checks two counts in one number: 256 elements and 128 colour codes.
            EXPECT_EQ(set.element_count * 1000 + set.color_code_count, 256'128u);
        }
        const auto dot = [](int third, u32 cell, int x, int y) {
            return element_pixel(*Machine->gfx_sets[third], cell, x, y);
        };
        EXPECT_THAT((std::array{dot(0, 0, 0, 1), dot(0, 0, 1, 1), dot(0, 0, 0, 0), dot(1, 5, 7, 7), dot(1, 5, 6, 7)}),
                    ElementsAre(1, 0, 0, 1, 0));
        // Paper then ink: code 0x47 is bright white on bright black, 0x0A red on blue.
        const std::span<const Pen> colours = Machine->gfx_sets[0]->colortable;
        EXPECT_THAT((std::array{colours[2 * 0x47], colours[2 * 0x47 + 1], colours[2 * 0x0A], colours[2 * 0x0A + 1]}),
                    ElementsAre(Machine->pens[8], Machine->pens[15], Machine->pens[1], Machine->pens[2]));
    };
    idle({"spectrum"}, {draw, check});
}

TEST_F(Spectrum, TheBorderChangesWhereTheBeamIs) {
    const auto stripe = [](int) {
        constexpr int LINE_100 = 200 + 100 * 224;
        EventList_AddItem(0xFE, 1, 200 + 88);
        EventList_AddItem(0xFE, 2, LINE_100 + 10);
        EventList_AddItem(0xFE, 4, LINE_100 + 152 + 12);
        // The last of the 296 lines ends at 200 + 296 * 224 = 66,504. This colour must not show in
        // the current picture, but has to fill the border from the top of the next.
        EventList_AddItem(0xFE, 5, 69'000); // below the last line
    };
    const auto check_stripes = [] {
        EXPECT_THAT((std::array{pixel(175, 0), pixel(176, 0), pixel(19, 100), pixel(20, 100), pixel(48, 100),
                                pixel(327, 100), pixel(328, 100), pixel(351, 295)}),
                    ElementsAre(BLACK, BLUE, BLUE, RED, BLACK, RED, GREEN, GREEN));
    };
    // The timer fires in the middle of a frame, and with one frame to a step the second check sees
    // the very next picture.
    idle({"spectrum"}, {[&] { timer_set(0.01, 0, stripe); }, check_stripes, [] { EXPECT_EQ(pixel(0, 0), CYAN); }}, 1);
}

TEST_F(Spectrum, ExtraKeysPressTwoKeysOfTheMatrix) {
    const auto press = [](ControlCode key) { return [=] { headless_key(key); }; };
    idle({"spectrum"}, {
                           [] {
                               // A zero bit in the high byte of the address selects a row of keys,
                               // so 0x00 reads all rows at once. A pressed key pulls its bit low.
                               EXPECT_EQ(port_in(0x00FE), 0xFF);
                               EXPECT_EQ(port_in(0x001F), 0x00);
                               EXPECT_EQ(port_in(0x007F), 0xFF);
                           },
                           press(KEYCODE_LEFT),
                           press(KEYCODE_COMMA),
                           [] {
                               EXPECT_EQ(port_in(0xFEFE), 0xFE); // CAPS SHIFT
                               EXPECT_EQ(port_in(0xF7FE), 0xEF); // 5
                               EXPECT_EQ(port_in(0x7FFE), 0xF5); // SYMBOL SHIFT and N
                               EXPECT_EQ(port_in(0xBFFE), 0xFF);
                               // The rows combine by AND: 0xFE & 0xEF & 0xF5 = 0xE4.
                               EXPECT_EQ(port_in(0x00FE), 0xE4);
                           },
                       });
}

TEST_F(Spectrum, SettingsAndTheBeamShowInThePorts) {
    const auto change = [] {
        EXPECT_EQ(port_in(0x2FFD), 0x80);
        set_switch("Hardware Version", 0x80);
        set_switch("+3/+2a etc. Disk Drive", 0x20);
        poke(0x5800 + 32, 0x2A);
        timer_set(cpu_getscanlinetime(12), 0, [](int) {
            // A timer callback selects the processor itself before it uses a port; the steps given
            // to `idle` do not need to.
            const CpuScope scope(0);
            EXPECT_EQ(port_in(0x00FF), 0x2A);
        });
    };
    const auto check = [] {
        EXPECT_EQ(port_in(0x00FE), 0xBF);
        EXPECT_EQ(port_in(0x2FFD), 0xFF);
        EXPECT_EQ(port_in(0x00FF), 0xFF); // below the display
    };
    idle({"specpls3"}, {change, check});
}

TEST_F(Spectrum, RunsThroughTheScreenAndJumpsFromTheLastAddress) {
    idle({"spectrum"}, {
                           [] {
                               poke(0x5AFE, {0x3E, 0x2A, 0xC3, 0xFF, 0xFF}); // LD A,42: JP FFFF
                               // The displacement is fetched from address 0, as the program
                               // counter wraps. It then stands at 1, and 1 - 13 is 0xFFF4, where
                               // the next bytes are.
                               poke(0xFFFF, 0x18);                           // JR, by the ROM's first byte: -13
                               poke(0xFFF4, {0x32, 0x00, 0x80, 0x76});       // LD (8000),A: HALT
                               // The idle firmware has halted the processor, so the halt must be
                               // cleared or the new PC would never run. From 0x57F0 the zeros of
                               // the bitmap and the attributes execute as NOPs up to the program.
                               activecpu_set_reg(Z80_HALT, 0);
                               activecpu_set_reg(Z80_PC, 0x57F0);
                           },
                           [] { EXPECT_EQ(peek(0x8000), 42); },
                       });
}

TEST_F(Spectrum, AnLdirThatWritesOverItselfRunsWhatItWrote) {
    // LDIR with a count of 65536 stores a 0 over its own prefix or its opcode, which makes it a NOP and lets the
    // program go on: DI, LD HL,9000, LD DE,overwritten, LD BC,0, LDIR, LD A,42, LD (A000),A, HALT.
    for (const u16 overwritten : {0x800A, 0x800B}) {
        SCOPED_TRACE(overwritten);
        // The LDIR is at 0x800A. With its prefix gone, 0xB0 remains and runs as OR B, which only
        // changes A before LD A,42 sets it; with the second byte gone, 0xED 0x00 does nothing.
        const Bytes program = {0xF3,
                               0x21,
                               0x00,
                               0x90,
                               0x11,
                               low_byte(overwritten),
                               high_byte(overwritten),
                               0x01,
                               0x00,
                               0x00,
                               0xED,
                               0xB0,
                               0x3E,
                               0x2A,
                               0x32,
                               0x00,
                               0xA0,
                               0x76};
        const auto start = [&] {
            poke(0x8000, program);
            poke(0x9000, 0x00);
            poke(0xA000, 0x00);
            activecpu_set_reg(Z80_HALT, 0);
            activecpu_set_reg(Z80_PC, 0x8000);
        };
        const auto check = [] {
            EXPECT_EQ(peek(0xA000), 42);
            // The count went from 0 to 0xFFFF, so exactly one byte was moved before the new code
            // took over.
            EXPECT_EQ(activecpu_get_reg(Z80_BC), 0xFFFF);
        };
        idle({"spectrum"}, {start, check});
    }
}

TEST_F(Spectrum, The128PagesLocksAndPlays) {
    const auto page = [] {
        number_pages();
        // ROM 1 and page 7. The poke that follows must leave the ROM's own mark, 0xE1, in place;
        // the marks are 0xE0 plus the ROM's number.
        port_out(0x7FFD, {0x17});
        poke(0x0100, 0x55);
        EXPECT_THAT(quarters(), ElementsAre(0xE1, 5, 2, 7));
        // Red paper for the first cell of the second screen, which is in page 7 and so can be
        // written through the top quarter.
        poke(0xD800, 2 << 3);
        // 0x2B selects page 3, shows the second screen and locks paging. The 0x14 after it must
        // therefore be ignored, or page 4 would appear with ROM 1.
        port_out(0x7FFD, {0x2B, 0x14});
        EXPECT_THAT(quarters(), ElementsAre(0xE0, 5, 2, 3));
        // Tone on channel A alone, full volume, period 252. Register 0 comes last so that it is
        // still selected when the port is read back.
        for (const auto& [number, value] : {std::pair<u8, u8>{7, 0x3E}, {8, 15}, {0, 252}}) {
            port_out(0xFFFD, {number});
            port_out(0xBFFD, {value});
        }
        EXPECT_EQ(port_in(0xFFFD), 252);
    };
    const auto reset = [] {
        EXPECT_EQ(pixel(48, 48), RED);
        machine_reset();
    };
    const auto check_unlocked = [] {
        port_out(0x7FFD, {0x17});
        // The lock is gone, for ROM 1 answers, and the zeros show that the reset has also cleared
        // the marks from memory.
        EXPECT_THAT(quarters(), ElementsAre(0xE1, 0, 0, 0));
    };
    // The tone lasts from the first step to the reset in the second, 25 frames or about half a
    // second. The window measured, 0.4 seconds from 0.55 on, has to fit in between.
    const RunResult run = idle({"spec128"}, {page, reset, check_unlocked}, 25);
    EXPECT_NEAR(track_of(run).part(0.55, 0.4).pitch(), 1'773'400.0 / (16 * 252), 1);
}

TEST_F(Spectrum, ThePlus3HasFourRomsAllRamModesAndADisk) {
    // One track with one sector of 512 bytes.
    Bytes disk(0x200);
    copy_bytes(disk, as_bytes("MV - CPCEMU Disk-File\r\nDisk-Info\r\n"));
    // One track, one side, and a track size of 0x0300: 256 bytes of track header and the 512 of
    // the sector.
    copy_bytes(slice(disk, 0x30), Bytes{1, 1, 0x00, 0x03});
    copy_bytes(slice(disk, 0x100), as_bytes("Track-Info\r\n"));
    // Size code 2 means 512 bytes, and there is one sector. The last four bytes are its address:
    // track 0, head 0, sector 1, size 2, which the read command must match.
    copy_bytes(slice(disk, 0x114), Bytes{2, 1, 0x4E, 0xE5, 0, 0, 1, 2});
    write_file("a.dsk", disk + Bytes(512, 0x6B));

    const auto page = [] {
        number_pages();
        port_out(0x7FFD, {0x10});
        // The ROM's number is split over two ports: bit 4 of 0x7FFD is its low bit and bit 2 of
        // 0x1FFD its high bit, here making 3.
        port_out(0x1FFD, {0x04});
        EXPECT_THAT(quarters(), ElementsAre(0xE3, 5, 2, 0));
        port_out(0x1FFD, {0x07});
        EXPECT_THAT(quarters(), ElementsAre(4, 7, 6, 3));
        // RAM lies at the bottom now, so this lands in page 4; the 0x44 read at 0xC100 below
        // proves it.
        poke(0x0100, 0x44);
        port_out(0x1FFD, {0x08}); // and the motor
        // The even address reaches the border port as well, so the one value selects page 4 and a
        // green border.
        port_out(0x7FFC, {0x04}); // also the border
        EXPECT_THAT(quarters(), ElementsAre(0xE0, 5, 2, 0x44));
        port_out(0x3FFD, {0x03, 0xAF, 0x03, 0x07, 0x00}); // no DMA; to track 0
    };
    const auto sense_interrupt = [] { port_out(0x3FFD, {0x08}); };
    const auto read_sector = [] {
        // The seek must be acknowledged by the sense command before its result can be read: first
        // the status, then the track.
        EXPECT_EQ(port_in(0x3FFD), 0x20); // the seek has ended
        EXPECT_EQ(port_in(0x3FFD), 0);
        port_out(0x3FFD, {0x46, 0, 0, 0, 1, 2, 1, 0x2A, 0xFF});
    };
    const auto check = [] {
        // The controller asks for service, has data to give and is still executing: the sector is
        // ready to be read byte by byte.
        EXPECT_EQ(port_in(0x2FFD) & 0xE0, 0xE0);
        EXPECT_EQ(port_in(0x3FFD), 0x6B);
        EXPECT_EQ(pixel(0, 0), GREEN);
    };
    idle({"specpls3", "-flop", "./a.dsk"}, {page, sense_interrupt, read_sector, check}, 10);
}

TEST_F(Spectrum, TheUnlistedClonesStart) {
    // These drivers are passed by pointer, to the installer as well as to `run_program`, instead
    // of being looked up by name.
    install_firmware(spectrum::driver_scorpion);
    const auto page = [](int) {
        const CpuScope scope(0);
        number_pages();
        port_out(0x7FFD, {0x00});
        // Bit 1 selects ROM 2 and bit 4 adds 8 to the page at the top, so the next poke marks page
        // 8.
        port_out(0x1FFD, {0x12});
        poke(0xC100, 8);
        EXPECT_THAT(quarters(), ElementsAre(0xE2, 5, 2, 8));
        // Bit 0 puts RAM in place of the ROM, and the mark shows it to be page 8. With bit 4 clear
        // the top is page 0 again.
        port_out(0x1FFD, {0x01});
        EXPECT_THAT(quarters(), ElementsAre(8, 5, 2, 0));
    };
    EXPECT_EQ(run_program({.system = &spectrum::driver_scorpion, .frames = 1, .on_frame = page}).frames, 1);
    EXPECT_EQ(run_program({.system = &spectrum::driver_pentagon}).frames, 10);
}

TEST_F(Spectrum, TheTs2068SwitchesChunksAndDisplayModes) {
    // After the bank's number comes one type for each of the eight 8 KB chunks. Chunk 2 is RAM
    // without data in the file, chunk 4 is ROM, and its 8 KB are all that follows.
    write_file("a.dck", Bytes{0, 0, 0, 1, 0, 2, 0, 0, 0} + Bytes(8_KiB, 0xD0));
    const auto switch_chunks = [] {
        poke(0x4100, 0x11);
        // One bit for each chunk: 0x54 takes chunks 2, 4 and 6, at 0x4000, 0x8000 and 0xC000, from
        // the cartridge. The RAM keeps 0x22, the ROM ignores 0x33, and the absent chunk reads
        // 0xFF.
        port_out(0xF4, {0x54});
        poke(0x4100, 0x22);
        poke(0x8100, 0x33);
        EXPECT_THAT(quarters(), ElementsAre(0xE0, 0x22, 0xD0, 0xFF));
        // Bit 7 takes the same chunks from the machine's extension ROM instead.
        port_out(0xFF, {0x80});
        EXPECT_THAT(quarters(), ElementsAre(0xE0, 0xE1, 0xE1, 0xE1));
        // Bit 7 is clear again, so the chunks come from the cartridge slot, which is then emptied.
        // The low bits choose the mode of 512 pixels, with ink 5 and its complement, 2, as paper.
        port_out(0xFF, {0x06 | 5 << 3});
        image_unload(cartridge_slot());
        EXPECT_THAT(quarters(), ElementsAre(0xE0, 0, 0, 0));
        // Back to the machine's own RAM, where the 0x11 written before any switching must have
        // survived.
        port_out(0xF4, {0x00});
        EXPECT_EQ(peek(0x4100), 0x11);
        poke(0x4000, 0x80);
        poke(0x6000, 0x4C); // as an attribute, bright green on blue
        poke(0x7800, 0x0A);
    };
    // The host shows each line twice.
    const auto expect_line = [](const std::vector<u32>& colors, u8 next_mode) {
        // Checks the picture of the mode set a step earlier, then sets the next mode, so the calls
        // below form a chain and their order matters.
        return [=] {
            const int y = 32 * headless_picture().height / 256;
            EXPECT_EQ((std::vector{pixel(96, y), pixel(97, y), pixel(98, y), pixel(105, y)}), colors);
            port_out(0xFF, {next_mode});
        };
    };
    // In the wide mode 0x80 and 0x4C stand side by side, so x = 105 is bit 6 of 0x4C. In mode 2
    // that byte colours the line, and in mode 1 it is the bitmap, coloured by 0x0A; both draw each
    // pixel twice.
    idle({"ts2068", "-cart", "./a.dck"},
         {switch_chunks, expect_line({CYAN, RED, RED, CYAN}, 2),
          expect_line({0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}, 1), expect_line({BLUE, BLUE, RED, RED}, 0)});
}

// ---- Snapshots. Each describes the same registers, and a HALT at 0x8000.

Bytes ram_48k() {
    Bytes ram(48_KiB, 0x48);
    // The RAM starts at 0x4000, so offset 0x4000 is address 0x8000.
    ram[0x4000] = 0x76;
    return ram;
}

// The low byte of SP varies because a 48K file keeps the PC on the stack: SP is 0x9000 there, and
// 0x9002 once the PC is popped. A 128K file stores the PC apart and gives 0x9002 directly.
Bytes sna_header(u8 stack_low) {
    return {0x3F, 9,  10, 7,  8,  5, 6, 3, 4, 0x66,      0x55, 0x44, 0x33, 0x22,
            0x11, 13, 14, 11, 12, 0, 0, 1, 2, stack_low, 0x90, 2,    4};
}

// A PC of zero says that a second header follows with the real one. Bits 1 to 3 of the flags are
// the border, 4, and 0x20 marks compressed memory.
Bytes z80_header(u8 pc_high, u8 flags) {
    return {2, 1, 0x22, 0x11, 0x66, 0x55, 0,  pc_high, 2,  0x90, 0x3F, 0, u8(flags | 4 << 1), 0x44, 0x33, 5, 6, 7,
            8, 9, 10,   4,    3,    13,   14, 11,      12, 0,    0,    2};
}

Bytes paged_z80(u8 hardware, u8 paging) {
    Bytes second_header = {23, 0, 0x00, 0x80, hardware, paging, 0, 0, 1, 0, 0x0C};
    // Two bytes of length and the 23 that they announce.
    second_header.resize(25);
    return z80_header(0, 0) + second_header;
}

/// A HALT and 16,383 times `value`.
Bytes compressed_page(u8 page, u8 value) {
    // The length 0x0105 is 261: the HALT and 65 runs of four bytes. 64 runs of 255 would leave the
    // page 63 bytes short, so the last run goes past its end.
    Bytes block = {0x05, 0x01, page, 0x76};
    for (int run = 0; run < 65; ++run) block = block + Bytes{0xED, 0xED, 0xFF, value};
    return block;
}

const Bytes sp_header = {'S', 'P',  0x00, 0xC0, 0x00, 0x40, 0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 1,
                         2,   11,   12,   13,   14,   5,    6,    7,    8,    9,    10,   3,    4,
                         0,   0x3F, 2,    0x90, 0,    0x80, 0,    0,    4,    0,    2,    0};

TEST_F(Spectrum, SnapshotsRestoreRegistersMemoryAndPaging) {
    Bytes sna_48 = sna_header(0) + ram_48k();
    // 27 bytes of header, then the RAM from 0x4000 on, so this is address 0x9000.
    copy_bytes(slice(sna_48, 27 + 0x5000), Bytes{0x00, 0x80}); // the PC, on the stack
    // The 48 KB are pages 5, 2 and the one paged in, here 3. The other five follow in ascending
    // order.
    Bytes sna_128 = sna_header(2) + ram_48k() + Bytes{0x00, 0x80, 0x03, 0};
    for (const u8 page : {0, 1, 4, 6, 7}) sna_128 = sna_128 + Bytes(16_KiB, page);
    Bytes packed;
    for (const u8 page : {1, 2, 3}) {
        const Bytes block = compressed_page(0, page);
        // The older format is one stream without page limits, where a run too long would shift
        // what follows. The header and last run are dropped and a run of 63 fills the page
        // exactly: 1 + 64 * 255 + 63 = 16,384.
        packed = packed + Bytes(block.begin() + 3, block.end() - 4) + Bytes{0xED, 0xED, 63, page};
    }
    // Either letter of the signature will do.
    Bytes sp_misspelt = sp_header + ram_48k(), sp_misspelt_first = sp_misspelt;
    sp_misspelt[1] = 'X';
    sp_misspelt_first[0] = 'X';
    const Bytes timex_z80 = paged_z80(128, 0x01) + compressed_page(4, 4);
    const Bytes paged_48k = paged_z80(0, 0) + compressed_page(4, 4);
    // Blocks after the 256th are not read: here one that would write over the first.
    Bytes many_blocks = paged_48k;
    for (int block = 1; block < 256; ++block) many_blocks = many_blocks + Bytes{0, 0, 0};
    many_blocks = many_blocks + compressed_page(4, 9);
    // The longest file that is read: a second header of version 3 and 256 blocks of the most stored bytes, of which
    // the first fills page 4 and the last page 8.
    Bytes longest = z80_header(0, 0) + Bytes{54, 0, 0x00, 0x80};
    longest.resize(30 + 2 + 54);
    for (int block = 0; block < 256; ++block) {
        const u8 page = block == 0 ? 4 : block == 255 ? 8 : 0;
        const std::size_t start = longest.size();
        // 0xFFFE is the greatest length for a compressed block, as 0xFFFF stands for 16 KB stored
        // plainly.
        longest.insert(longest.end(), {0xFE, 0xFF, page});
        if (page) {
            const Bytes packed = compressed_page(page, page);
            longest.insert(longest.end(), packed.begin() + 3, packed.end());
        }
        longest.resize(start + 3 + 0xFFFE);
    }

    const struct {
        const char *system, *name;
        Bytes file, quarters;
        int page_6 = 0;
        u64 length = 0; ///< with zeros after the file, up to this length
    } cases[] = {
        {"spectrum", "./a.sna", sna_48, {0xE0, 0x48, 0x48, 0x48}},
        {"specpls3", "./a.SNA", sna_48, {0xE3, 0x48, 0x48, 0x48}},
        {"spec128", "./a.sna", sna_128, {0xE0, 0x48, 0x48, 0x48}, 6},
        {"spec128", "./a.sp", sp_header + ram_48k(), {0xE1, 0x48, 0x48, 0x48}},
        {"spectrum", "./a.sp", sp_misspelt, {0xE0, 0x48, 0x48, 0x48}},
        {"spec128", "./a.sp", sp_misspelt_first, {0xE1, 0x48, 0x48, 0x48}},
        {"tc2048", "./a.z80", z80_header(0x80, 0) + ram_48k(), {0xE0, 0x48, 0x48, 0x48}},
        {"spectrum", "./a.z80", z80_header(0x80, 0x20) + packed, {0xE0, 1, 2, 3}},
        {"spectrum",
         "./a.z80",
         paged_z80(0, 0) + Bytes{0xFF, 0xFF, 8} + Bytes(16_KiB, 8) + compressed_page(4, 4),
         {0xE0, 8, 4, 0}},
        {"spec128",
         "./a.z80",
         paged_z80(3, 0x11) + compressed_page(5, 2) + compressed_page(4, 1) + compressed_page(9, 6),
         {0xE1, 0, 2, 1},
         6},
        {"ts2068", "./a.z80", timex_z80, {0, 0, 4, 0}},
        // Elsewhere a Timex file loads as a 48K one, without its ports: a 128 takes the 48K ROM for it.
        {"spectrum", "./a.z80", timex_z80, {0xE0, 0, 4, 0}},
        {"spec128", "./a.z80", timex_z80, {0xE1, 0, 4, 0}},
        {"spectrum", "./a.z80", many_blocks, {0xE0, 0, 4, 0}},
        // A tail of zeros, longer than any snapshot: its first bytes read as blocks of no page, and the rest is not
        // read, whether or not it would end in a whole block.
        {"spectrum", "./a.z80", paged_48k, {0xE0, 0, 4, 0}, 0, 32_MiB - 1},
        {"spectrum", "./a.z80", paged_48k, {0xE0, 0, 4, 0}, 0, 32_MiB},
        {"spectrum", "./a.z80", longest, {0xE0, 8, 4, 0}, 0, 32_MiB},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        write_file(test.name, test.file);
        // The file grows by zeros, which spares building 32 MB in memory.
        if (test.length) std::filesystem::resize_file(test.name, test.length);
        const auto check = [&] {
            std::vector<u32> registers;
            // Relies on the register codes being consecutive, in the order of the values below.
            // The snapshots leave interrupts off and the HALT holds the PC, so nothing has changed
            // since loading.
            for (int code = Z80_PC; code <= Z80_HL2; ++code) registers.push_back(activecpu_get_reg(code));
            EXPECT_THAT(registers, ElementsAre(0x8000, 0x9002, 0x0201, 0x1122, 0x3344, 0x5566, 0x0C0B, 0x0E0D, 0x0403,
                                               0x0605, 0x0807, 0x0A09));
            EXPECT_EQ(activecpu_get_reg(Z80_I), 0x3F);
            EXPECT_EQ(activecpu_get_reg(Z80_IM), 2);
            EXPECT_EQ(pixel(0, 0), GREEN);
            EXPECT_EQ(quarters(), test.quarters);
            if (!test.page_6) return;
            // This changes the paging, so it has to come after the comparison of the quarters.
            port_out(0x7FFD, {6});
            EXPECT_EQ(peek(0xC100), test.page_6);
        };
        idle({test.system, "-dump", test.name}, {check});
    }
}

TEST_F(Spectrum, ABlockThatRunsPastTheTopGoesOnAtTheBottomWhereTheRomKeepsItsBytes) {
    Bytes sp = sp_header + Bytes(0x100, 1) + Bytes(16_KiB, 2) + Bytes(0x100, 3);
    // 0x100 bytes of 1 reach the top, 16 KB of 2 fall on the ROM and are lost, and 0x100 bytes of
    // 3 land at 0x4000. Address 0x4100 is the first one untouched.
    copy_bytes(slice(sp, 2), Bytes{0x00, 0x42, 0x00, 0xFF}); // 0x4200 bytes from 0xFF00 on
    write_file("a.sp", sp);
    idle({"spec128", "-dump", "./a.sp"}, {[] {
             EXPECT_EQ((Bytes{u8(peek(0xFF00)), u8(peek(0xFFFF)), u8(peek(0x0100)), u8(peek(0x3FFF)), u8(peek(0x4000)),
                              u8(peek(0x40FF)), u8(peek(0x4100))}),
                       (Bytes{1, 1, 0xE1, 0xE1, 3, 3, 0}));
         }});
}

TEST_F(Spectrum, BadFilesAreExplainedAndChangeNothing) {
    Bytes wrong_signature = sp_header + ram_48k();
    copy_bytes(wrong_signature, Bytes{'P', 'S'});
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"./a.sna", Bytes(49'180, 1), "Invalid .SNA file size"},
        {"./a.sna", Bytes(131'103 + 16_KiB, 1), "Invalid .SNA file size"}, // longer than any, as with a bank twice
        {"./a.sna", Bytes(131'103, 1), "Can't load 128K"},
        {"./a.sp", wrong_signature, "Invalid .SP signature"},
        {"./a.sp", sp_header + Bytes(20'000, 1), "cut short"},
        {"./a.z80", Bytes(29, 1), "Invalid .Z80 file"},
        {"./a.z80", paged_z80(2, 0), "Hardware not supported"},
        {"./a.z80", paged_z80(3, 0), "Not a 48K"},
        {"./a.z80", paged_z80(0, 0) + compressed_page(8, 1) + Bytes{0xFF, 0xFF, 4, 1}, "cut short"},
        // A compressed block whose one byte does not fill its page, though the next block's bytes would.
        {"./a.z80", paged_z80(0, 0) + Bytes{1, 0, 8, 0x76} + compressed_page(5, 1), "cut short"},
    };
    install_firmware("spectrum");
    for (const auto& test : cases) {
        write_file(test.name, test.file);
        const RunResult run = run_program({.arguments = {"spectrum", "-dump", test.name},
                                           .frames = 2,
                                           .peeks = {{0, 0x4100}},
                                           .on_frame = [](int) { EXPECT_EQ(cpunum_get_reg(0, Z80_PC), 1); },
                                           .capture_output = true});
        EXPECT_EQ(run.exit_code, 0) << test.message; // the run goes on without the snapshot
        EXPECT_THAT(run.errors, HasSubstr(test.message));
        // Some files begin with a good block for this very address. The zero shows that a file is
        // checked to its end before memory is written.
        EXPECT_THAT(run.memory, ElementsAre(Bytes{0})) << test.message;
        EXPECT_EQ(read_file(test.name), test.file) << test.message;
    }

    install_firmware("ts2068");
    // Two chunks with data are announced, but only one is there.
    const Bytes dock = Bytes{0, 2, 2, 0, 0, 0, 0, 0, 0} + Bytes(8_KiB);
    write_file("a.dck", dock);
    EXPECT_THAT(run_program({.arguments = {"ts2068", "./a.dck"}, .capture_output = true}).errors,
                HasSubstr("File corrupted"));
    EXPECT_EQ(read_file("a.dck"), dock);
}

TEST_F(Spectrum, TakesAScreenAndACartridge) {
    // Each byte of the bitmap has its left four pixels in red ink and the rest on blue paper. In
    // the last cell, 299 - 48 = 251 is pixel 3 and the next is pixel 4.
    write_file("a.scr", Bytes(6144, 0xF0) + Bytes(768, 1 << 3 | 2));
    // The cartridge replaces the ROM, so it starts with the idle code to keep the processor from
    // running into the filler.
    write_file("a.rom", Z80_IDLE + Bytes(16_KiB - 2, 0xCA));
    idle({"spectrum", "./a.scr", "./a.rom"}, {[] {
             EXPECT_EQ(peek(0x3FFF), 0xCA);
             EXPECT_EQ(pixel(299, 239), RED);
             EXPECT_EQ(pixel(300, 239), BLUE);
         }});
}

// ---- Debian's opense-basic.

/// Recognises the first characters on the screen by the ROM's own font.
std::string screen_text(const Bytes& screen, const Bytes& rom, int length) {
    // A cell that matches no character stays a question mark.
    std::string text(length, '?');
    for (int column = 0; column < length; ++column) {
        Bytes cell;
        // The eight lines of a cell are 256 bytes apart, so `screen` needs the first 2 KB of the
        // display; `at` throws if there is less.
        for (int line = 0; line < 8; ++line) cell.push_back(screen.at(line * 256 + column));
        for (int code = ' '; code <= 'z'; ++code)
            if (std::ranges::equal(cell, slice(rom, 0x3C00 + 8 * code, 8))) text[column] = char(code);
    }
    return text;
}

TEST_F(Spectrum, BasicSavesAProgramThatANewRunLoadsAndPlays) {
    const Bytes rom = read_file("/usr/share/spectrum-roms/opense.rom");
    if (rom.empty()) GTEST_SKIP() << "opense-basic is not installed";
    install_firmware("spectrum", rom);

    // The tape records from the start, and so begins with time enough to type LOAD.
    const auto record = [](int frame) {
        if (frame == 1) cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
    };
    // The second Enter is the key that SAVE waits for before it writes to the tape. The run must
    // end before the next one opens the same file.
    run_program({.arguments = {"spectrum", "-cass", "./a.wav"},
                 .frames = 1100,
                 .typing = {{100, "10 print 1122*3\n20 beep 2,9\nsave \"a\"\n"}, {500, "\n"}},
                 .on_frame = record});

    // At 50 frames a second, RUN is typed at about 22 seconds, after loading. The note lasts two
    // seconds, and the second measured from 23.3 on falls within it.
    const RunResult run = run_program({.arguments = {"spectrum", "-cass", "./a.wav"},
                                       .frames = 1250,
                                       .typing = {{100, "load \"\"\n"}, {1100, "run\n"}},
                                       .peeks = {{0, 0x4000, 2_KiB}}});
    EXPECT_EQ(screen_text(run.memory.at(0), rom, 5), "3366 ");
    EXPECT_NEAR(track_of(run).part(23.3, 1).pitch(), 440, 2); // nine semitones above middle C
}

} // namespace
