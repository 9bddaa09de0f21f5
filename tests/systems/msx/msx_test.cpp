// The MSX: its slots, mappers, ports, disks and tapes, and a free BIOS.
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "media/cassette.h"
#include "support/firmware.h"
#include "support/log_capture.h"
#include "support/msx_cartridge.h"
#include "support/probe.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "systems/msx/cartridge.h"
#include "systems/msx/machine.h"

#include <gmock/gmock.h>

namespace {

using namespace msx;
using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

// Fixture for every test here. The folder exists before the body starts, so tests name their ROMs,
// disks and saved files by relative paths.
class Msx : public testing::Test {
    ScratchFolder folder;
};

/// It sets the PPI up, with the first cartridge in pages 1 and 2 and RAM in page 3.
const Bytes idle_bios = {0x3E, 0x82, 0xD3, 0xAB, 0x3E, 0xD4, 0xD3, 0xA8, 0xF3, 0x76};

// The first argument must be the system's name, as the firmware is installed under it. That
// firmware ends by halting, so what happens afterwards comes from the steps.
RunResult idle(const std::vector<std::string>& arguments, const Steps& steps, int frames_per_step = 2) {
    install_firmware(arguments[0], idle_bios);
    return probe(arguments, steps, frames_per_step);
}

// The test must have written game.rom beforehand. It goes into the first slot, which the idle
// firmware shows from 0x4000 to 0xBFFF.
RunResult with_cartridge(const Steps& steps, int frames_per_step = 2) {
    return idle({"msx", "-cart", "./game.rom"}, steps, frames_per_step);
}

/// Each page of 8 KB is filled with its number.
Bytes numbered_rom(int pages) {
    Bytes rom;
    // resize() fills only the bytes it adds, so earlier pages keep their numbers.
    for (int page = 0; page < pages; ++page) rom.resize(rom.size() + 8_KiB, page);
    return rom;
}

// Reading 0x100 bytes into each block keeps clear of the header that some tests copy over a ROM's
// first bytes, so a ROM from numbered_rom() still yields its page number.
Bytes sample(Offset first, Offset step) {
    Bytes bytes;
    for (Offset i = 0; i < 4; ++i) bytes.push_back(peek(first + i * step + 0x100));
    return bytes;
}
Bytes pages() { return sample(0x0000, 16_KiB); }
Bytes banks() { return sample(0x4000, 8_KiB); }

struct Write {
    u16 address;
    u8 data;
};

// The order counts: some tests select a register or a bank with one write and fill it with the
// next.
void write_all(const std::vector<Write>& writes) {
    for (const Write& write : writes) poke(write.address, write.data);
}

double pitch_of(const RunResult& run) {
    return Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels).part(0.55, 0.4).pitch();
}

TEST_F(Msx, SlotsAndTheMapperSelectMemoryUntilAReset) {
    const auto select = [] {
        // Two bits for each 16 KB page, page 0 in the lowest: 0xFF puts slot 3, the RAM, in all
        // four.
        port_out(0xA8, {0xFF});
        for (u8 page = 0; page < 4; ++page) poke(page * 16_KiB + 0x100, 10 + page);
        port_out(0xFE, {0xFB}); // segment 3, which page 0 shows too
        EXPECT_EQ(port_in(0xFE), 3);
        EXPECT_THAT(pages(), ElementsAre(10, 11, 10, 13));
        // 0xD1 is 11 01 00 01 in binary: slot 1 in pages 0 and 2, slot 0 in page 1 and RAM in page
        // 3. The write to 0x4100 then meets ROM, so page 1 must still read 0xE0.
        port_out(0xA8, {0xD1});
        poke(0x4100, 0x77);
        EXPECT_THAT(pages(), ElementsAre(0xE1, 0xE0, 0xFF, 13)); // the sub-ROM first
        machine_reset();
    };
    // By now the firmware has run again and chosen its own slots. Page 2's mapper port is back at
    // 1, and page 3 no longer shows the 13 stored before the reset.
    const auto check_reset = [] {
        EXPECT_THAT(pages(), ElementsAre(0xE0, 0xFF, 0xFF, 0));
        EXPECT_EQ(port_in(0xFE), 1);
    };
    idle({"msx2"}, {select, check_reset});
    idle({"msxkr"}, {[] {
             port_out(0xA8, {0x00});
             EXPECT_THAT(pages(), ElementsAre(0xE0, 0xE0, 0xE1, 0xFF));
         }});
}

TEST_F(Msx, PlainCartridgesLieWhereTheirHeadersSay) {
    // The expected pages are 16 KB each and the ROM's numbers count 8 KB, so neighbours differ by
    // 2. The header's addresses have their low byte first: 0x10, 0x00 is 0x0010 and places the ROM
    // from page 0, while 0x10, 0x80 is 0x8010 and still has the 64 KB ROM begin in page 1. When
    // the first address is 0, the next one, 0x8000, puts the ROM in page 2.
    const struct {
        int size;
        Bytes header, pages;
    } cases[] = {
        {1, {}, {0xFF, 0, 0xFF, 0xFF}},
        {2, {'A', 'B', 0, 0, 0x00, 0x80}, {0xFF, 0xFF, 0, 0xFF}},
        {2, {'A', 'B', 0x10, 0x00}, {0, 0, 0, 0}},
        {4, {'A', 'B', 0x10, 0x00}, {0, 2, 0xFF, 0xFF}},
        {8, {'A', 'B', 0x10, 0x80}, {0xFF, 0, 2, 4}},
    };
    for (const auto& test : cases) {
        Bytes rom = numbered_rom(test.size);
        copy_bytes(rom, test.header);
        write_file("game.rom", rom);
        with_cartridge({[&] {
            // Slot 1 in all four pages, so the whole range of the cartridge is seen, not just the
            // two pages that the firmware selects.
            port_out(0xA8, {0x55});
            EXPECT_EQ(pages(), test.pages);
            image_unload(cartridge_slot());
            EXPECT_EQ(pages(), Bytes(4, 0xFF));
        }});
    }
}

TEST_F(Msx, OnlyACartridgeThatIsThereHearsWrites) {
    // The inner lambda runs after this one has returned, so it copies the pointer; the string
    // literals outlive both. The log is opened right before the write and holds nothing from the
    // start of the machine.
    const auto write_to_the_first_slot = [](const char* expected) {
        return [=] {
            const LogCapture log;
            poke(0x4000, 0x12);
            EXPECT_THAT(log.text(), testing::StrEq(expected));
        };
    };
    idle({"msx"}, {write_to_the_first_slot("")});
    const Bytes rom = numbered_rom(2);
    write_file("game.rom", rom);
    // The message gives the offset within the cartridge's page, 0000, rather than the CPU's
    // address 0x4000.
    with_cartridge({write_to_the_first_slot("Write 12 to 0000 in cartridge slot #1\n")});
}

TEST_F(Msx, MappersSwitchBanks) {
    // Both lists are what banks() reads, in pages of 8 KB. A 16 KB bank n shows as 2n and 2n + 1,
    // and numbers past the end of the ROM wrap: on ASCII_16 with 16 pages there are 8 banks, so 13
    // selects bank 5, pages 10 and 11. Many cases also write to an address that must switch
    // nothing, such as 0x6800 on ASCII_16 or 0x4044 on CROSS_BLAIM.
    const struct {
        MapperType type;
        int size;
        Bytes at_start;
        std::vector<Write> writes;
        Bytes afterwards;
    } cases[] = {
        {MSX_DOS_2, 8, {0, 1, 0xFF, 0xFF}, {{0x6000, 7}, {0x6001, 1}}, {6, 7, 0xFF, 0xFF}},
        {MSX_DOS_2, 1, {0, 0xFF, 0xFF, 0xFF}, {{0x6000, 3}}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {KONAMI_SCC, 16, {0, 1, 2, 3}, {{0x57FF, 9}, {0x7000, 8}, {0x9000, 0x3E}, {0xB000, 0x3F}}, {9, 8, 14, 15}},
        {KONAMI, 16, {0, 1, 2, 3}, {{0x4000, 9}, {0x6001, 9}, {0x8000, 0x15}, {0xA000, 6}}, {0, 1, 5, 6}},
        {ASCII_8, 16, {0, 1, 2, 3}, {{0x6001, 4}, {0x6800, 5}, {0x7000, 6}, {0x7FFF, 0x17}}, {4, 5, 6, 7}},
        {ASCII_16, 16, {0, 1, 0, 1}, {{0x6000, 3}, {0x6800, 1}, {0x77FF, 13}}, {6, 7, 10, 11}},
        {ASCII_16, 1, {0, 0xFF, 0, 0xFF}, {{0x6000, 3}}, {0, 0xFF, 0, 0xFF}},
        {GAME_MASTER_2, 16, {0, 1, 2, 3}, {{0x6000, 0x0C}, {0x9000, 9}, {0xA000, 0x30}}, {0, 12, 2, 0}},
        {R_TYPE, 48, {30, 31, 30, 31}, {{0x7000, 0x1A}}, {30, 31, 36, 37}},
        {R_TYPE, 2, {0xFF, 0xFF, 0xFF, 0xFF}, {{0x7000, 5}}, {0xFF, 0xFF, 0, 1}},
        {MAJUTSUSHI, 16, {0, 1, 2, 3}, {{0x5000, 9}, {0x6123, 8}, {0xBFFF, 7}}, {0, 8, 2, 7}},
        {FM_PAC, 8, {0, 1, 0xFF, 0xFF}, {{0x7FF7, 6}}, {4, 5, 0xFF, 0xFF}},
        {SUPER_LOAD_RUNNER, 16, {1, 1, 0, 1}, {{0x0000, 3}, {0x0001, 1}}, {1, 1, 6, 7}},
        {SYNTHESIZER, 4, {0, 1, 2, 3}, {{0x4000, 2}}, {0, 1, 2, 3}},
        {CROSS_BLAIM, 8, {0, 1, 2, 3}, {{0x4045, 2}, {0x4044, 3}}, {0, 1, 4, 5}},
        {DISK_ROM, 4, {0, 1, 0xFF, 0xFF}, {{0x6000, 2}}, {0, 1, 0xFF, 0xFF}},
        {KOREAN_80_IN_1, 16, {0, 1, 2, 3}, {{0x4000, 9}, {0x4003, 8}, {0x4005, 7}}, {9, 1, 2, 8}},
        {KOREAN_126_IN_1, 16, {0, 1, 2, 3}, {{0x4000, 2}, {0x4001, 7}, {0x4002, 1}}, {4, 5, 14, 15}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        write_msx_cartridge(numbered_rom(test.size), test.type);
        with_cartridge({[&] {
            EXPECT_EQ(banks(), test.at_start);
            write_all(test.writes);
            EXPECT_EQ(banks(), test.afterwards);
        }});
    }
}

TEST_F(Msx, ABankWaitsUntilItsPageShowsTheCartridge) {
    write_msx_cartridge(numbered_rom(16), ASCII_8);
    write_file("first.rom", Bytes(8_KiB, 0x11));
    idle({"msx", "-cart", "./first.rom", "-cart", "./game.rom"}, {[] {
             // 0xF8 shows the second cartridge in page 1 only, with RAM in pages 2 and 3. The
             // write to 0x7000 chooses the bank for 0x8000, where RAM is showing, so the last two
             // samples must stay 0.
             port_out(0xA8, {0xF8});
             poke(0x7000, 5);
             EXPECT_THAT(banks(), ElementsAre(0, 1, 0, 0));
             // 0xE4 puts the first cartridge in page 1 and the second in page 2. Bank 5 now
             // appears at 0x8000, and 0xA000 still has its starting bank 3.
             port_out(0xA8, {0xE4});
             EXPECT_THAT(banks(), ElementsAre(0x11, 0xFF, 5, 3));
         }});
}

TEST_F(Msx, TheProbeCountsStoresToBankRegisters) {
    const auto probed = [](const Bytes& high_bytes, u32 size = 128_KiB) {
        Bytes rom;
        // The Z80's LD (nn),A with its address low byte first, so 0x50 makes a store to 0x5000.
        // The zeros that fill the rest of the ROM hold no stores.
        for (const u8 high : high_bytes) rom.insert(rom.end(), {0x32, 0x00, high});
        rom.resize(size);
        return msx_probe_type(rom);
    };
    // At 64 KB the stores do not count. In the larger ROMs one address alone need not decide:
    // 0x6000 leads to ASCII_8 beside 0x6800, but to ASCII_16 when it comes twice beside 0x5000.
    EXPECT_EQ(probed({0x50, 0x90}, 64_KiB), PLAIN_ROM);
    EXPECT_EQ(probed({0x50, 0x70, 0x90}), KONAMI_SCC);
    EXPECT_EQ(probed({0x50, 0x80}), KONAMI);
    EXPECT_EQ(probed({0x60, 0x68}), ASCII_8);
    EXPECT_EQ(probed({0x60, 0x60, 0x50}), ASCII_16);
}

TEST_F(Msx, SramOutlastsTheRun) {
    // The byte is written at one address and read back at another that shows the same SRAM. On
    // ASCII_16_SRAM the 2 KB repeat, so 0x8923 and 0xB923 both come to 0x123 in the file.
    // GAME_MASTER_2 picks a 4 KB half by the value written, hence 0x1123 with 0x30 and 0x0123 with
    // 0x10. FM_PAC opens its SRAM by the two letters, and its file has 16 bytes ahead of the data.
    const struct {
        MapperType type;
        std::vector<Write> select;
        u16 address, mirror;
        std::size_t file_size, place_in_file;
    } cases[] = {
        {GAME_MASTER_2, {{0xA000, 0x30}}, 0xB123, 0xA123, 8192, 0x1123},
        {GAME_MASTER_2, {{0xA000, 0x10}}, 0xB123, 0xA123, 8192, 0x0123},
        {ASCII_8_SRAM, {{0x6000, 16}, {0x7800, 0x80}}, 0xA123, 0x4123, 8192, 0x123},
        {ASCII_16_SRAM, {{0x7000, 8}}, 0x8923, 0xB923, 2048, 0x123},
        {FM_PAC, {{0x5FFE, 'M'}, {0x5FFF, 'i'}}, 0x4123, 0x4123, 8206, 16 + 0x123},
    };
    Bytes rom = numbered_rom(16);
    copy_bytes(slice(rom, 0x18), as_bytes("PAC2"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        write_msx_cartridge(rom, test.type);
        // All cases share this file. The first starts without one; each later case starts from
        // seven bytes of the wrong size, which must be ignored and also replace the previous
        // case's 0x5A.
        if (&test != cases) write_file(".hoxel/memcard/game.mem", "damaged");
        // The first run must find 0; the second finds what the first one saved when it ended.
        for (const int expected : {0, 0x5A}) {
            with_cartridge({[&] {
                write_all(test.select);
                EXPECT_EQ(peek(test.mirror), expected);
                poke(test.address, 0x5A);
                EXPECT_EQ(peek(test.mirror), 0x5A);
            }});
        }
        const Bytes file = read_file(".hoxel/memcard/game.mem");
        ASSERT_EQ(file.size(), test.file_size);
        EXPECT_EQ(file[test.place_in_file], 0x5A);
    }
}

TEST_F(Msx, TheGameMasterTakesAFileWithBothCopiesOfItsSram) {
    write_msx_cartridge(numbered_rom(16), GAME_MASTER_2);
    Bytes file;
    // The quarters of the 16 KB file are filled with 1 to 4. The test expects 2 and 4, so each 4
    // KB half of the SRAM comes from the second of its two copies, and each shows twice in its 8
    // KB bank.
    for (const u8 quarter : {1, 2, 3, 4}) file.resize(file.size() + 4_KiB, quarter);
    write_file(".hoxel/memcard/game.mem", file);
    with_cartridge({[] {
        write_all({{0x8000, 0x10}, {0xA000, 0x30}});
        EXPECT_THAT(sample(0x8000, 4_KiB), ElementsAre(2, 2, 4, 4));
    }});
}

TEST_F(Msx, TheClockKeepsItsRamBetweenRuns) {
    for (const int expected : {0, 0x0A}) {
        idle({"msx2"}, {[=] {
                 port_out(0xB4, {13});
                 port_out(0xB5, {2}); // the first page of RAM
                 // The clock has 16 registers, so the upper four bits of 0x13 drop out and
                 // register 3 is meant. Its data has four bits too, hence the mask on the read.
                 port_out(0xB4, {0x13});
                 EXPECT_EQ(port_in(0xB5) & 0x0F, expected);
                 port_out(0xB5, {0x0A});
             }});
    }
}

/// A square wave of 25 Hz, from a level that changes with each frame.
Steps square_wave(const std::function<void(bool high)>& set_level) {
    Steps steps;
    // Each step copies set_level, as it runs after this function has returned. Callers must pass
    // one frame per step: at 50 frames a second, one frame high and one low make 25 Hz, and the
    // default of two frames would halve it.
    for (int frame = 0; frame < 50; ++frame) steps.emplace_back([=] { set_level(frame % 2); });
    return steps;
}

TEST_F(Msx, TwoCartridgesAndTheSimplPlaySamples) {
    for (const MapperType type : {MAJUTSUSHI, SYNTHESIZER}) {
        write_msx_cartridge(numbered_rom(4), type);
        EXPECT_NEAR(pitch_of(with_cartridge(square_wave([](bool high) { poke(0x5000, high * 0xFF); }), 1)), 25, 1);
    }
    const auto simpl = [](bool high) {
        // With this switch set, port 0x91 feeds the sample player; the printer test writes its
        // character to the same port.
        set_switch("SIMPL", 0x80);
        port_out(0x91, {u8(high * 0x7F)});
    };
    EXPECT_NEAR(pitch_of(idle({"msx"}, square_wave(simpl), 1)), 25, 1);
}

TEST_F(Msx, ARecordingPlaysInANewRun) {
    const auto record = [](bool high) {
        cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
        // Bit 5 is the level put on tape. Bit 4 stays clear because it stops the motor, without
        // which nothing would be recorded.
        port_out(0xAA, {u8(0x40 | high << 5)});
    };
    idle({"msx", "-cass", "./a.wav"}, square_wave(record), 1);
    EXPECT_NEAR(pitch_of(idle({"msx", "-cass", "./a.wav"}, {[] { port_out(0xAA, {0x40}); }, [] {}}, 25)), 25, 1);
}

TEST_F(Msx, ThePsgTheSccAndTheFmPacPlayInTune) {
    // Write serves here as a register number and its value. 0xBE lets only channel A's tone
    // through, at full volume 15, and a period of 254 gives 3,579,545 / 2 / 16 / 254 = 440.4 Hz.
    const auto psg = [] {
        for (const Write& write : {Write{7, 0xBE}, {8, 15}, {0, 254}}) {
            port_out(0xA0, {u8(write.address)});
            port_out(0xA1, {write.data});
        }
    };
    EXPECT_NEAR(pitch_of(idle({"msx"}, {psg, [] {}}, 25)), 440.4, 1);

    const auto scc = [] {
        // 0x3F in this bank register opens the SCC's own registers at 0x9800. Sixteen bytes of
        // 0x70 and sixteen of 0x90, which is -0x70, make one square wave, and period 253 gives
        // 3,579,545 / (32 x 254) = 440.4 Hz. The reads at 0x9F10 and the volume written at 0xB8AA
        // go through repeats of the registers.
        poke(0x9000, 0x3F);
        poke(0x9800, Bytes(16, 0x70));
        poke(0x9810, Bytes(16, 0x90));
        EXPECT_EQ(peek(0x9F10), 0x90);
        write_all({{0x9880, 253}, {0xB8AA, 15}, {0x988F, 1}});
    };
    write_msx_cartridge(numbered_rom(16), KONAMI_SCC);
    EXPECT_NEAR(pitch_of(with_cartridge({scc, [] {}}, 25)), 440.4, 2);

    // Bit 0 of 0x7FF6 decides whether the sound chip hears ports 0x7C and 0x7D. The note is keyed
    // on through those ports, so with 0 there must be silence, expected as a pitch of 0.
    for (const u8 enabled : {0, 1}) {
        const auto flute = [=] {
            write_all({{0x7FF6, enabled}, {0x7FF4, 0x30}, {0x7FF5, 0x40}, {0x7FF4, 0x10}, {0x7FF5, 0x22}});
            port_out(0x7C, {0x20});
            port_out(0x7D, {0x19}); // number 290 in octave 4
        };
        write_msx_cartridge(numbered_rom(8), FM_PAC);
        EXPECT_NEAR(pitch_of(with_cartridge({flute, [] {}}, 25)), enabled * 440, 4);
    }
}

TEST_F(Msx, ReadsKeysAndJoysticksAndPrints) {
    // The low four bits choose the keyboard row, and a held key reads as a 0 bit: the cursor key
    // up clears bit 5 of row 8, giving 0xDF.
    const auto row = [](u8 number) {
        port_out(0xAA, {u8(0x50 | number)});
        return port_in(0xA9);
    };
    // Register 7 makes the PSG's port A an input and port B an output. Bit 6 of register 15 then
    // picks the joystick port that register 14 reads; the up key also moves the first joystick, so
    // only that one reads 0x7E.
    const auto game_port = [](u8 select) {
        port_out(0xA0, {7});
        port_out(0xA1, {0xBF});
        port_out(0xA0, {15});
        port_out(0xA1, {select});
        port_out(0xA0, {14});
        return port_in(0xA2);
    };
    const auto press = [] {
        for (const ControlCode key : {KEYCODE_UP, KEYCODE_Z, KEYCODE_B, KEYCODE_9_PAD}) headless_key(key);
    };
    const auto check = [&] {
        EXPECT_THAT((std::array{row(2), row(5), row(8), row(10), row(11)}), ElementsAre(0x7F, 0x7F, 0xDF, 0xEF, 0xFF));
        EXPECT_EQ(game_port(0x00), 0x7E);
        EXPECT_EQ(game_port(0x40), 0x7F);
        EXPECT_EQ(port_in(0x90), 0xFD);
        port_out(0x91, {'M'});
        // Bit 1 is the strobe. The paper must hold a single M, so the second 0x00 in a row may not
        // print it again.
        port_out(0x90, {0x02, 0x00, 0x00});
    };
    idle({"msx2", "-prin", "./paper.prn"}, {press, check});
    EXPECT_EQ(read_text_file("paper.prn"), "M");
}

TEST_F(Msx, WaitStatesOutlastAReset) {
    // INC HL, INC IX and JP take 6, 10 and 10 cycles, and four opcode fetches.
    install_firmware("msxj", Bytes{0x23, 0xDD, 0x23, 0xC3, 0x00, 0x00});
    u32 before = 0;
    // idle() would install its halting firmware over this loop, so probe() is called directly. The
    // count starts two frames after the reset: 26 cycles and 4 wait states make 30 a round, about
    // 3,977 rounds in two frames, where 26 would give about 4,589.
    probe({"msxj"}, {machine_reset, [&] { before = activecpu_get_reg(Z80_HL); },
                     [&] { EXPECT_NEAR(activecpu_get_reg(Z80_HL) - before, 2 * 3'579'545 / 60.0 / 30, 2); }});
}

TEST_F(Msx, TheDiskCartridgeReadsAndWritesASector) {
    Bytes disk(720_KiB);
    disk[(9 + 2) * 512] = 0x6B; // track 0, side 1, sector 3
    write_file("a.dsk", disk);
    write_msx_cartridge(numbered_rom(2), DISK_ROM);
    const auto start = [] {
        // The controller's registers answer at both 0x7FF8 and 0xBFF8 onwards. This selects the
        // drive and side 1, then sends the command 0x00, which returns the head to track 0.
        write_all({{0x7FFD, 0x00}, {0xBFFC, 0x01}, {0x7FF8, 0x00}});
        EXPECT_EQ(peek(0x7FFC), 0xFF);
        EXPECT_EQ(peek(0xBFFD), 0x7C);
    };
    const auto read = [] {
        EXPECT_EQ(peek(0x7FFF) & 0x40, 0x00);
        // Reading the status is what withdraws the interrupt, so the result is dropped on purpose.
        // In 0x7FFF a request shows as a 0 bit: bit 6 for the interrupt, bit 7 for data.
        peek(0x7FF8);
        EXPECT_EQ(peek(0x7FFF) & 0x40, 0x40);
        write_all({{0x7FFA, 3}, {0x7FF8, 0x80}});
    };
    const auto check = [] {
        EXPECT_EQ(peek(0x7FFF) & 0x80, 0x00);
        EXPECT_EQ(peek(0x7FFB), 0x6B);
        // 0xD0 breaks off the read after its first byte, since a new command needs an idle
        // controller. 0xA0 then starts writing sector 4.
        write_all({{0x7FF8, 0xD0}, {0x7FFA, 4}, {0x7FF8, 0xA0}});
    };
    Steps steps = {start, read, check};
    // With one frame per step, each byte of the sector gets a frame of its own. The empty step
    // after them gives the controller time to finish before the run ends.
    steps.insert(steps.end(), 512, [] { poke(0xBFFB, 0x77); });
    steps.emplace_back([] {});
    idle({"msx", "./game.rom", "./a.dsk"}, steps, 1);
    std::ranges::fill(slice(disk, (9 + 3) * 512, 512), 0x77);
    EXPECT_TRUE(read_file("a.dsk") == disk);
}

TEST_F(Msx, ATapeBecomesItsWaveAndReachesThePsg) {
    const Bytes file = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 0x02};
    const std::optional<CassetteImage> tape = cassette_open(file, fmsx_cas_format);
    ASSERT_TRUE(tape);
    ASSERT_EQ(tape->info().sample_count, 80'192);
    std::string bits;
    // A byte takes 12 bits of 16 samples: a 0 to start, the data from its lowest bit, and three
    // 1s. A 0 is one wave of 16 samples and a 1 is two of 8, so four samples in, only a 1 has gone
    // negative. 0x02 thus reads 0, 01000000, 111.
    for (int start = 80'000; start < 80'192; start += 16) bits += tape->sample(0, start + 4) < 0 ? '1' : '0';
    EXPECT_EQ(bits, "001000000111");
    // The longest file that the deck takes ends in a marker, which makes nothing as no byte follows it: the leader's
    // 80,000 samples and (2^26 - 80,000) / 192 bytes fill the tape, and a byte more makes too long a one.
    const auto between_markers = [&](std::size_t bytes) {
        Bytes image(file.begin(), file.begin() + 8);
        image.resize(8 + bytes);
        image.insert(image.end(), file.begin(), file.begin() + 8);
        return image;
    };
    EXPECT_EQ(fmsx_cas_format.longest_file, between_markers(349'108).size());
    EXPECT_TRUE(cassette_open(between_markers(349'108), fmsx_cas_format));
    EXPECT_FALSE(cassette_open(between_markers(349'109), fmsx_cas_format));

    write_file("a.tap", file);
    const auto level_at = [](double sample) {
        // The position is in seconds, at 22,050 samples each. The tape's level arrives in bit 7 of
        // the PSG's register 14.
        cassette_seek(cassette_slot(), (sample + 1) / 22'050, SeekFrom::START);
        port_out(0xA0, {14});
        return port_in(0xA2) >> 7;
    };
    idle({"msx", "./a.tap"}, {[&] {
             EXPECT_THAT((std::array{level_at(100), level_at(16'000), level_at(16'004)}), ElementsAre(0, 1, 0));
             port_out(0xAA, {0x50});
             EXPECT_TRUE(cassette_get_state(cassette_slot()) & CASSETTE_MOTOR_DISABLED);
         }});
}

TEST_F(Msx, BadFilesAreExplainedAndLeftAlone) {
    install_firmware("msx");
    for (const auto& [name, message] :
         {std::pair{"./a.rom", "too short"}, {"./a.dsk", "737,280"}, {"./a.tap", "damaged"}}) {
        // One byte short of 8 KB: too little for a cartridge, the wrong size for a disk, and
        // without a tape's marker. The content is compared again afterwards because a refused file
        // must not be written back.
        write_file(name, Bytes(8191, 1));
        const RunResult run = run_program({.arguments = {"msx", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.errors, HasSubstr(message));
        EXPECT_EQ(read_file(name), Bytes(8191, 1));
    }
}

/// The first rows of text in video RAM.
std::string name_table() {
    const CpuScope scope(0);
    // Reading the status makes the video chip take the next byte as the low half of an address.
    // 0x00, 0x18 then sets it to read from 0x1800, and each read of port 0x98 moves on by one.
    port_in(0x99);
    port_out(0x99, {0x00, 0x18});
    std::string text;
    for (int cell = 0; cell < 32 * 24; ++cell) text += char(port_in(0x98));
    return text;
}

TEST_F(Msx, DebiansCbiosStartsAndRunsACartridge) {
    const std::string folder = "/usr/share/cbios/cbios_";
    if (!file_exists(folder + "sub.rom")) GTEST_SKIP() << "cbios is not installed";
    write_file("bios/msx/msx.rom", read_file(folder + "main_msx1.rom"));
    write_file("bios/msx2/msx20.rom", read_file(folder + "main_msx2.rom"));
    write_file("bios/msx2/msx20ext.rom", read_file(folder + "sub.rom"));

    // The start address 0x4010 lies right behind the 16 bytes to which the header is padded. The
    // closing jump goes back to the second call, so the screen is set up only once.
    Bytes cartridge = {'A', 'B', 0x10, 0x40};
    cartridge.resize(16);
    // INIT32; then CHGET and CHPUT for ever.
    cartridge.insert(cartridge.end(), {0xCD, 0x6F, 0x00, 0xCD, 0x9F, 0x00, 0xCD, 0xA2, 0x00, 0x18, 0xF8});
    cartridge.resize(16_KiB);
    write_file("echo.rom", cartridge);

    for (const std::string system : {"msx", "msx2"}) {
        std::string screen;
        const auto look = [&](int frame) {
            // Frame 500 is the last of both runs, which share this string; the typing starts at
            // 380 and so has 120 frames to reach the screen.
            if (frame == 500) screen = name_table();
        };
        const Picture picture = run_program({.arguments = {system}, .frames = 500, .on_frame = look}).picture;
        EXPECT_NE(picture.at(0, 0), 0u); // the backdrop reaches the edge
        EXPECT_THAT(screen, HasSubstr("No cartridge found."));
        std::vector<std::string> arguments = {system, "-cart", "./echo.rom"};
        // In the first slot, a plain cartridge would hide the sub-ROM.
        if (system == "msx2") arguments.insert(arguments.begin() + 1, {"-cart", ""});
        run_program({.arguments = arguments, .frames = 500, .typing = {{380, "Hello, 42!"}}, .on_frame = look});
        EXPECT_THAT(screen, HasSubstr("Hello, 42!"));
    }
}

} // namespace
