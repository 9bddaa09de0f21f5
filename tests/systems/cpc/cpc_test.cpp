// The Amstrad CPCs with firmware of our own, the Plus models from a snapshot, and their disks, tapes, printer,
// keyboard and Multiface.
#include "base/byte_writer.h"
#include "base/spans.h"
#include "chips/sound/ay8910.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "media/cassette.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "support/wav_file.h"
#include "systems/cpc/cpc.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

// Where the firmware keeps its counts.
constexpr Offset COUNT = 0x8000, EDGES = 0x8006, ROWS = 0x8010;

constexpr u32 BLACK = 0x000000, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00;

/// One interrupt every 52 lines of 64 microseconds.
constexpr double INTERRUPT_RATE = 1e6 / (52 * 64);

/// The PROM byte of a hardware colour for the KC Compact, so that it shows the colours of a CPC: blue in bits 0-1,
/// red in 2-3, green in 4-5.
Bytes kc_palette() {
    Bytes prom(0x800);
    prom[20] = 0x00; // black
    prom[11] = 0x3F; // white
    prom[12] = 0x0C; // red
    prom[18] = 0x30; // green
    prom[21] = 0x03; // blue
    prom[10] = 0x3C; // yellow
    return prom;
}

Bytes filled(u32 size, u8 value) { return Bytes(size, value); }

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

/// The system's ROMs with `code` as the lower ROM; the other ROMs are filled with a byte of their own.
void install(const std::string& system, const Bytes& code) {
    const Bytes lower = code + filled(0x4000 - u32(code.size()), 0);
    const std::map<std::string, std::vector<std::pair<std::string, Bytes>>> files = {
        {"cpc464", {{"cpc464.rom", lower + filled(0x4000, 0xB0)}, {"cpcados.rom", filled(0x4000, 0xD0)}}},
        {"cpc664", {{"cpc664.rom", lower + filled(0x4000, 0xB0)}, {"cpcados.rom", filled(0x4000, 0xD0)}}},
        {"cpc6128", {{"cpc6128.rom", lower + filled(0x4000, 0xB0)}, {"cpcados.rom", filled(0x4000, 0xD0)}}},
        {"kccomp", {{"kccos.rom", lower}, {"kccbas.rom", filled(0x4000, 0xB0)}, {"farben.rom", kc_palette()}}},
    };
    for (const auto& [name, rom] : files.at(system)) write_file("bios/" + system + "/" + name, rom);
}

/// A snapshot of `ram` (64 or 128 KB) with the Z80 at `pc`, both ROMs off and mode 1.
Bytes snapshot(const Bytes& ram, u16 pc, u16 size_field = 64) {
    ByteWriter file;
    file.text("MV - SNA").pad_to(0x11);
    file.bytes(Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}); // F A C B E D L H
    file.byte(0x09).byte(0x3F).byte(0).byte(1);                        // R, I, IFF1, IFF2
    file.le16(0x1234).le16(0x5678).le16(0xBFF0).le16(pc).byte(1);      // IX, IY, SP, PC, IM
    file.le16(0xA1A2).le16(0xB1B2).le16(0xC1C2).le16(0xD1D2);          // AF', BC', DE', HL'
    file.byte(0x03);                                                   // the selected pen
    for (int pen = 0; pen < 17; ++pen) file.byte(pen == 16 ? 10 : 20);
    file.byte(0x0D).byte(0x00); // mode 1, both ROMs off; RAM configuration 0
    file.byte(12);              // the selected 6845 register
    file.bytes(Bytes{63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0x00, 0, 0, 0, 0});
    file.byte(0);                              // upper ROM
    file.bytes(Bytes{0x00, 0x00, 0x00, 0x82}); // the PPI
    file.byte(7);                              // the selected sound register
    file.bytes(Bytes{0x10, 0x01, 0, 0, 0, 0, 0, 0x3E, 9, 0, 0, 0, 0, 0, 0, 0});
    file.le16(size_field).pad_to(0x100);
    return file.data + ram;
}

/// Runs the firmware's picture: for each line of the picture where the screen is shown, the width of the first white
/// pixel run, which a byte of 0x80 makes 4, 2 and 1 pixels wide in modes 0, 1 and 2.
std::vector<int> run_widths(const Picture& picture, u32 white) {
    std::vector<int> widths;
    for (int y = 0; y < picture.height; y += picture.height / 280) {
        int x = 0;
        while (x < picture.width && picture.at(x, y) != white) ++x;
        if (x == picture.width) continue;
        int width = 0;
        while (picture.at(x + width, y) == white) ++width;
        widths.push_back(width);
    }
    return widths;
}

/// Each interrupt moves the screen on to the next mode, so every band of lines that is shown whole is 52 lines
/// high, and the modes follow each other 0, 1, 2.
void expect_mode_bands(const Picture& picture, u32 white) {
    const std::vector<int> widths = run_widths(picture, white);
    ASSERT_EQ(widths.size(), 200U);         // 25 rows of 8 lines
    std::vector<std::pair<int, int>> bands; // width, lines
    for (const int width : widths) {
        if (bands.empty() || bands.back().first != width)
            bands.emplace_back(width, 1);
        else
            ++bands.back().second;
    }
    ASSERT_GE(bands.size(), 4U);
    const std::map<int, int> mode_of_width = {{4, 0}, {2, 1}, {1, 2}};
    for (std::size_t band = 0; band < bands.size(); ++band) {
        SCOPED_TRACE(band);
        ASSERT_TRUE(mode_of_width.contains(bands[band].first)) << bands[band].first;
        if (band == 0) continue;
        if (band + 1 < bands.size()) {
            EXPECT_EQ(bands[band].second, 52);
        }
        EXPECT_EQ(mode_of_width.at(bands[band].first), (mode_of_width.at(bands[band - 1].first) + 1) % 3);
    }
}

Track track_of(const RunResult& run) {
    return Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
}

class Cpc : public testing::Test {
protected:
    void SetUp() override {
        firmware = read_guest("cpc_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
    }

    /// The interrupts counted from frame 25 to frame 125: two seconds.
    static RunResult run_counting(std::vector<std::string> arguments, double& rate) {
        u16 first = 0;
        const auto count = [&](int frame) {
            const u16 now = u16(peek(COUNT) | peek(COUNT + 1) << 8);
            if (frame == 25) first = now;
            if (frame == 125) rate = (now - first) / 2.0;
        };
        arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
        return run_program({.arguments = arguments, .frames = 125, .on_frame = count});
    }

    Bytes firmware;
    ScratchFolder folder;
};

TEST_F(Cpc, OurFirmwareShowsEachModeCountsItsInterruptsAndPlaysATone) {
    for (const char* system : {"cpc464", "cpc664", "cpc6128", "kccomp"}) {
        SCOPED_TRACE(system);
        install(system, firmware);
        double rate = 0;
        const RunResult run = run_counting({system}, rate);
        ASSERT_EQ(run.frames, 125);
        EXPECT_EQ(run.picture.width, 800);
        EXPECT_EQ(run.picture.height, 560); // each line twice
        EXPECT_EQ(run.picture.at(0, 0), YELLOW);
        expect_mode_bands(run.picture, WHITE);
        EXPECT_NEAR(rate, INTERRUPT_RATE, 1);
        EXPECT_NEAR(track_of(run).part(1, 1).pitch(), 1e6 / (16 * 125), 2);
    }
}

TEST_F(Cpc, AResetStartsTheFirmwareAgainWithItsTimingIntact) {
    install("cpc6128", firmware);
    int before = 0, restarted = 0, second_later = 0;
    const auto count = [] { return peek(COUNT) | peek(COUNT + 1) << 8; };
    const auto reset = [&] {
        port_out(0x7F00, {0x10, 0x54}); // a black border, until the firmware sets its own again
        before = count();
        machine_reset();
    };
    const auto check = [&] {
        second_later = count();
        EXPECT_EQ(pixel(0, 0), YELLOW);
        expect_mode_bands(headless_picture(), WHITE);
    };
    probe({"cpc6128"}, {[] {}, reset, [&] { restarted = count(); }, [] {}, check}, 25);
    EXPECT_LT(restarted, before); // counted from 0 again
    EXPECT_NEAR(second_later - restarted, INTERRUPT_RATE, 1);
}

// With the 6845's HSYNC off, only the steps that the test takes move the interrupt counter. The first interrupt
// that they bring shows where it stands; then an acknowledge and a gate array write with bit 4 each clear its bit 5.
TEST_F(Cpc, TheInterruptCounterLosesItsBit5ToAnAcknowledgeAndToBit4) {
    install("cpc6128", firmware);
    const auto count = [] { return peek(COUNT) | peek(COUNT + 1) << 8; };
    const auto lines = [](int steps) {
        for (int step = 0; step < steps; ++step) cpc::amstrad_interrupt_timer_update();
    };
    int stage = 0, last = -1;
    std::vector<int> seen; ///< interrupts counted from the stage in which the counter's place became known
    int known_at = 0;
    const auto step = [&] {
        const int now = count();
        if (stage == 0) { // find the counter's place, a line at a time
            if (last >= 0 && now != last) {
                stage = 1;
                known_at = now;
            } else {
                last = now;
                lines(1);
                return;
            }
        }
        seen.push_back(now - known_at);
        switch (stage++) {
        case 1: // the counter is 0; an interrupt waits 40 lines to be taken
            activecpu_set_reg(Z80_IFF1, 0);
            lines(52 + 40);
            activecpu_set_reg(Z80_IFF1, 1);
            break;
        case 2: lines(43); break; // from 8 to 51
        case 3: lines(1); break;  // 52
        case 4:
            lines(40);
            port_out(0x7F00, {0x98}); // from 40 to 8
            lines(43);
            break;
        case 5: lines(1); break;
        default: break;
        }
    };
    // Once the firmware has filled the screen and taken its interrupts, no HSYNC.
    std::vector<std::function<void()>> steps(8, [] {});
    steps.emplace_back([] {
        port_out(0xBC00, {3});
        port_out(0xBD00, {0x80});
    });
    steps.insert(steps.end(), 60, step);
    probe({"cpc6128"}, steps, 2);
    ASSERT_GE(seen.size(), 6U);
    EXPECT_THAT(std::vector<int>(seen.begin(), seen.begin() + 6), ElementsAre(0, 1, 1, 2, 2, 3));
}

TEST_F(Cpc, ThePlusModelsRunTheFirmwareFromASnapshotWithAnyCartridge) {
    // Hardware colour n is palette entry n of the Plus's 4096: 11 is a blue of 11 parts of 15, 10 one of 10.
    constexpr u32 PLUS_WHITE = 11 * 17, PLUS_YELLOW = 10 * 17;
    write_file("a.cpr", Bytes(100, 0x5A));
    write_file("a.sna", snapshot(firmware + filled(64_KiB - u32(firmware.size()), 0), 0));
    for (const char* system : {"cpc464p", "cpc6128p"}) {
        SCOPED_TRACE(system);
        double rate = 0;
        const RunResult run = run_counting({system, "-cart", "./a.cpr", "-dump", "./a.sna"}, rate);
        ASSERT_EQ(run.frames, 125);
        EXPECT_EQ(run.picture.at(0, 0), PLUS_YELLOW);
        expect_mode_bands(run.picture, PLUS_WHITE);
        EXPECT_NEAR(rate, INTERRUPT_RATE, 1);
        EXPECT_NEAR(track_of(run).part(1, 1).pitch(), 500, 2);
    }
    // Without a cartridge they do not start.
    EXPECT_NE(run_program({.arguments = {"cpc464p"}, .capture_output = true}).exit_code, 0);
}

TEST_F(Cpc, ASnapshotLandsAtItsAddressesAndSetsEveryChip) {
    Bytes ram(128_KiB);
    for (u32 block = 0; block < 8; ++block) ram[block * 16_KiB + 0x100] = u8(0xA0 + block);
    copy_bytes(slice(ram, 0x4000), Bytes{0x18, 0xFE}); // jr $
    write_file("a.cpr", Bytes(1));
    write_file("big.sna", snapshot(ram, 0x4000, 128));
    write_file("small.sna", snapshot(ram, 0x4000, 0x40));
    // A chunk after the dump, as other programs write for the Plus models, is left unread.
    Bytes plus = snapshot(ram, 0x4000, 128);
    plus.insert(plus.end(), {'C', 'P', 'C', '+', 0xF8, 0x08, 0, 0});
    plus.resize(plus.size() + 0x8F8, 0x99);
    write_file("plus.sna", plus);
    for (const auto& [file, block_4] : {std::pair{"./big.sna", 0xA4}, {"./small.sna", 0xCD}, {"./plus.sna", 0xA4}}) {
        SCOPED_TRACE(file);
        probe({"cpc6128p", "-cart", "./a.cpr", "-dump", file}, {[block_4 = block_4] {
                  std::vector<u32> registers;
                  for (int code = Z80_PC; code <= Z80_HL2; ++code) registers.push_back(activecpu_get_reg(code));
                  EXPECT_THAT(registers, ElementsAre(0x4000, 0xBFF0, 0x2211, 0x4433, 0x6655, 0x8877, 0x1234, 0x5678,
                                                     0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2));
                  EXPECT_EQ(activecpu_get_reg(Z80_I), 0x3F);
                  EXPECT_EQ(activecpu_get_reg(Z80_IM), 1);
                  EXPECT_EQ(activecpu_get_reg(Z80_IFF2), 1);
                  EXPECT_EQ(peek(0x0100), 0xA0); // both ROMs off: RAM throughout
                  EXPECT_EQ(peek(0xC100), 0xA3);
                  port_out(0x7F00, {0xC4}); // block 4 at 0x4000
                  EXPECT_EQ(peek(0x4100), block_4);
                  // The 6845's selected register takes the next write.
                  EXPECT_EQ(crtc6845_get_state().registers[12], 0x30);
                  port_out(0xBD00, {0x20});
                  EXPECT_EQ(crtc6845_get_state().registers[12], 0x20);
                  EXPECT_EQ(AYReadReg(0, 0), 0x10);
                  EXPECT_EQ(AYReadReg(0, 8), 9);
                  EXPECT_EQ(pixel(0, 0), 10 * 17);
                  // The Plus has no ROMs: enabling them shows an empty region over the RAM, which writes still reach.
                  port_out(0x7F00, {0x81});
                  EXPECT_EQ(peek(0x0100), 0x00);
                  EXPECT_EQ(peek(0xC100), 0x00);
                  poke(0x0100, 0x5A);
                  port_out(0x7F00, {0x8D});
                  EXPECT_EQ(peek(0x0100), 0x5A);
              }});
    }
}

TEST_F(Cpc, BadSnapshotsAreExplainedAndChangeNothing) {
    Bytes wrong = snapshot(Bytes(64_KiB, 1), 0x4000);
    wrong[3] = 'X';
    const Bytes short_ram = snapshot(Bytes(64_KiB, 1), 0x4000, 128);
    const struct {
        Bytes file;
        const char* message;
    } cases[] = {
        {wrong, "not a CPC snapshot"},
        {Bytes{'M', 'V', ' ', '-', ' ', 'S', 'N', 'A'}, "cut short"},
        {Bytes{'M', 'V', ' '}, "not a CPC snapshot"},
        {short_ram, "cut short"},
    };
    write_file("a.cpr", Bytes(1));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        write_file("a.sna", test.file);
        const RunResult run = run_program({.arguments = {"cpc464p", "-cart", "./a.cpr", "-dump", "./a.sna"},
                                           .frames = 2,
                                           .peeks = {{0, 0x4000, 2}},
                                           .on_frame = [](int) { EXPECT_NE(cpunum_get_reg(0, Z80_PC), 0x4000); },
                                           .capture_output = true});
        EXPECT_THAT(run.errors, HasSubstr(test.message));
        EXPECT_THAT(run.memory, ElementsAre(Bytes{0xCD, 0xCD}));
        EXPECT_EQ(read_file("a.sna"), test.file);
    }
}

/// A byte from each quarter of memory.
Bytes quarters() { return {u8(peek(0x0100)), u8(peek(0x4100)), u8(peek(0x8100)), u8(peek(0xC100))}; }

TEST_F(Cpc, TheGateArrayPagesRamAndRoms) {
    install("cpc6128", firmware);
    install("cpc464", firmware);
    install("kccomp", firmware);
    const auto number_blocks = [] {
        activecpu_set_reg(Z80_IFF1, 0); // the firmware's interrupts set the ROMs too
        for (const u8 configuration : {0xC0, 0xC2}) {
            port_out(0x7F00, {configuration});
            for (u8 quarter = 0; quarter < 4; ++quarter)
                poke(quarter * 0x4000 + 0x100, u8(quarter + (configuration == 0xC2 ? 4 : 0))); // under the ROMs
        }
    };
    const auto check_configurations = [&] {
        port_out(0x7F00, {0x8C}); // both ROMs off
        const Bytes expected[8] = {{0, 1, 2, 3}, {0, 1, 2, 7}, {4, 5, 6, 7}, {0, 3, 2, 7},
                                   {0, 4, 2, 3}, {0, 5, 2, 3}, {0, 6, 2, 3}, {0, 7, 2, 3}};
        for (u8 configuration = 0; configuration < 8; ++configuration) {
            SCOPED_TRACE(int(configuration));
            port_out(0x7F00, {u8(0xC0 | configuration)});
            EXPECT_EQ(quarters(), expected[configuration]);
        }
        // Only the high bits that the memory controller decodes: from 0x3F00 it is taken, 0x80 is not its function.
        port_out(0x3F00, {0xC5});
        EXPECT_EQ(peek(0x4100), 5);
        port_out(0x3F00, {0x82});
        EXPECT_EQ(peek(0x4100), 5);
        // With configuration 2 the lower ROM still lies over block 4, and writes still reach RAM.
        port_out(0x7F00, {0xC2, 0x80});
        EXPECT_EQ(peek(0x0100), firmware[0x100]);
        poke(0x0100, 0x44);
        poke(0xC100, 0x77);
        EXPECT_EQ(peek(0xC100), 0xB0); // the upper ROM
        port_out(0xDF00, {7});
        EXPECT_EQ(peek(0xC100), 0xD0); // the disc ROM
        port_out(0xDF00, {8});
        EXPECT_EQ(peek(0xC100), 0xB0);
        port_out(0x7F00, {0x8C});
        EXPECT_THAT(quarters(), ElementsAre(0x44, 5, 6, 0x77));
        port_out(0x7F00, {0xC0});
    };
    for (const char* system : {"cpc6128", "cpc464"}) {
        SCOPED_TRACE(system);
        probe({system}, {number_blocks, check_configurations});
    }
    // The KC Compact has no disc ROM.
    probe({"kccomp"}, {[] {
              activecpu_set_reg(Z80_IFF1, 0);
              port_out(0x7F00, {0x80});
              port_out(0xDF00, {7});
              EXPECT_EQ(peek(0xC100), 0xB0);
          }});
}

/// The first 16 pixels of the screen: those of the bytes at 0xC000 and 0xC001.
std::vector<u32> first_cell() {
    const Picture& picture = headless_picture();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) == YELLOW) continue;
            std::vector<u32> cell;
            for (int i = 0; i < 16; ++i) cell.push_back(picture.at(x + i, y));
            return cell;
        }
    }
    return {};
}

TEST_F(Cpc, EachModeDrawsItsPixelsFromTheirBits) {
    constexpr u32 K = BLACK, W = WHITE, R = 0xFF0000, G = 0x00FF00;
    install("cpc6128", firmware);
    const auto show = [](u8 mode, u8 first, u8 second) {
        return [=] {
            activecpu_set_reg(Z80_IFF1, 0); // the firmware's interrupts would change the mode
            port_out(0x7F00, {u8(0x8C | mode)});
            poke(0xC000, {first, second});
        };
    };
    std::vector<std::vector<u32>> cells;
    const auto look = [&] { cells.push_back(first_cell()); };
    const auto recolour = [&] {
        show(0, 0x20, 0x02)();
        port_out(0x7F00, {0x04, 0x4B, 0x08, 0x52}); // pen 4 white, pen 8 green
    };
    probe({"cpc6128"}, {show(2, 0x80, 0x01), look, show(0, 0x80, 0x88), look, show(1, 0x88, 0x0F), look,
                        show(3, 0x88, 0xFF), look, recolour, look});
    ASSERT_EQ(cells.size(), 5U);
    EXPECT_EQ(cells[0], (std::vector<u32>{W, K, K, K, K, K, K, K, K, K, K, K, K, K, K, W}));
    EXPECT_EQ(cells[1], (std::vector<u32>{W, W, W, W, K, K, K, K, G, G, G, G, K, K, K, K}));
    EXPECT_EQ(cells[2], (std::vector<u32>{G, G, K, K, K, K, K, K, R, R, R, R, R, R, R, R}));
    // Mode 3 is mode 0 with pens 0 to 3: 0xFF is pen 15 there, pen 3 here.
    EXPECT_EQ(cells[3], (std::vector<u32>{G, G, G, G, K, K, K, K, G, G, G, G, G, G, G, G}));
    // Bits 5 and 1 are the higher bits of mode 0's left pixel.
    EXPECT_EQ(cells[4], (std::vector<u32>{W, W, W, W, K, K, K, K, G, G, G, G, K, K, K, K}));
}

TEST_F(Cpc, PortsDecodeTheirOwnAddressLines) {
    install("cpc6128", firmware);
    const auto check = [] {
        activecpu_set_reg(Z80_IFF1, 0);
        // "Amstrad" and 50 Hz, no printer, no tape; the VSYNC bit is the beam's.
        EXPECT_EQ(port_in(0xF500) & 0xFE, 0x5E);
        // Port 0x0000 reaches the memory controller, the 6845's select, the printer, the upper ROM select, PPI port
        // A and the disk motors at once.
        port_out(0x7F00, {0x80}); // both ROMs in
        port_out(0x0000, {0xC1});
        port_out(0xBD00, {0x11});
        EXPECT_EQ(crtc6845_get_state().registers[1], 0x11); // 0xC1 selected register 1
        port_out(0x7F00, {0x88});
        poke(0xC100, 0x3C);
        port_out(0x7F00, {0xC0});
        EXPECT_NE(peek(0xC100), 0x3C); // configuration 1 had block 7 there
        port_out(0x7F00, {0xC1});
        EXPECT_EQ(peek(0xC100), 0x3C);
        // Keyboard rows 10 to 15 are not there.
        for (const u8 row : {9, 10, 15}) {
            port_out(0xF600, {row});
            EXPECT_EQ(cpc::amstrad_psg_porta_r(0), 0xFF) << int(row);
        }
    };
    probe({"cpc6128"}, {check});
}

TEST_F(Cpc, ThePrinterTakesABytePerFallingStrobe) {
    install("cpc464", firmware);
    probe({"cpc464", "-prin", "./a.prn"}, {[] {
              EXPECT_EQ(port_in(0xF500) & 0x40, 0); // ready
              port_out(0xEF00, {0x80, 0x00});       // one byte
              port_out(0xEF00, {0x00, 0x00});       // none
              port_out(0xEF00, {0xC1, 0x41});       // the low seven bits
          }});
    EXPECT_EQ(read_file("a.prn"), (Bytes{0x00, 0x41}));
}

TEST_F(Cpc, TheFirmwareReadsTheKeysOfEachRow) {
    install("cpc6128", firmware);
    const RunResult run =
        run_program({.arguments = {"cpc6128", "-noautoframeskip", "-nothrottle"},
                     .frames = 20,
                     .presses = {{10, KEYCODE_Q, 20}, {10, KEYCODE_LEFT, 20}, {10, KEYCODE_RSHIFT, 20}},
                     .peeks = {{0, ROWS, 10}}});
    // The host's Left is also the joystick's, in the last row.
    EXPECT_THAT(run.memory.at(0), ElementsAre(0xFF, 0xFE, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xFB));
}

TEST_F(Cpc, TheTapeRecordsTheFirmwaresToneAndPlaysOneToIt) {
    install("cpc6128", firmware);
    // Each interrupt turns the output over: a tone of half their rate.
    run_program({.arguments = {"cpc6128", "-cass", "./out.wav", "-noautoframeskip", "-nothrottle"},
                 .frames = 160,
                 .on_frame = [](int frame) {
                     if (frame == 1) cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
                 }});
    const Bytes recorded = read_file("out.wav");
    ASSERT_GT(recorded.size(), 44U);
    std::vector<s16> samples((recorded.size() - 44) / 2);
    std::memcpy(samples.data(), recorded.data() + 44, samples.size() * 2);
    const int rate = recorded[24] | recorded[25] << 8;
    EXPECT_NEAR(Track::from_interleaved(samples, rate).part(1, 1.5).pitch(), INTERRUPT_RATE / 2, INTERRUPT_RATE / 200);

    // A tone of 1 kHz changes the input 2,000 times a second.
    write_file("in.wav", wav_file(sine_wave(44.1, 20000, 44100 * 4), 44100));
    int first = 0, edges = 0;
    run_program({.arguments = {"cpc6128", "-cass", "./in.wav", "-noautoframeskip", "-nothrottle"},
                 .frames = 150,
                 .on_frame = [&](int frame) {
                     const int now = peek(EDGES) | peek(EDGES + 1) << 8;
                     if (frame == 50) first = now;
                     if (frame == 150) edges = now - first;
                 }});
    EXPECT_NEAR(edges / 2.0, 2000, 20);
}

constexpr u32 SECTOR = 512, SECTORS = 9, TRACKS = 40;

/// What the disk firmware writes: sector 0xC3 of track 5, bytes that count down from 0xFF.
Bytes with_written_sector(Bytes data) {
    for (u32 i = 0; i < SECTOR; ++i) data[(5 * SECTORS + 2) * SECTOR + i] = u8(0xFF - i);
    return data;
}

/// A data disk made by Debian's tools from the raw bytes `data`, and the raw bytes of one converted back.
bool make_disk(const char* name, const Bytes& data) {
    write_file("in.raw", data);
    const std::string command = std::string("dskform -type edsk -format cpcdata ") + name +
                                " > /dev/null 2>&1 && dsktrans -itype raw -format cpcdata in.raw -otype edsk " + name +
                                " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

Bytes raw_of_disk(const char* name) {
    const std::string command =
        std::string("dsktrans -itype edsk ") + name + " -otype raw -format cpcdata out.raw > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? read_file("out.raw") : Bytes{};
}

Bytes sample_data(int seed) {
    Bytes data(TRACKS * SECTORS * SECTOR);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = u8(i * 7 + i / 509 + seed);
    return data;
}

class CpcDisk : public Cpc {
protected:
    void SetUp() override {
        Cpc::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v dskform dsktrans > /dev/null 2>&1") != 0) GTEST_SKIP() << "libdsk-utils is missing";
        program = read_guest("cpc_disk");
        if (program.empty()) GTEST_SKIP() << skip_reason();
        install("cpc6128", program);
    }
    Bytes program;
};

TEST_F(CpcDisk, ADiskOfDebiansToolsIsReadSectorForSectorAndASectorWritten) {
    const Bytes data = sample_data(0);
    ASSERT_TRUE(make_disk("disk.dsk", data));

    const RunResult run =
        run_program({.arguments = {"cpc6128", "-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                     .frames = 1500,
                     .peeks = {{0, 0x9000, 9}, {0, 0x4000, 3 * SECTORS * SECTOR}, {0, 0x8000, TRACKS * SECTORS * 2}}});
    ASSERT_THAT(run.memory.at(0), ElementsAre(1, 0, 0, 0, 0, 5, 0, 0xC4, 2)); // done, no error, the write's result
    EXPECT_EQ(run.memory.at(1), Bytes(data.begin(), data.begin() + 3 * SECTORS * SECTOR));
    for (u32 sector = 0; sector < TRACKS * SECTORS; ++sector) {
        u8 low = 0, high = 0;
        for (u32 i = 0; i < SECTOR; ++i) high += low += data[sector * SECTOR + i];
        ASSERT_EQ(run.memory.at(2)[2 * sector], low) << sector;
        ASSERT_EQ(run.memory.at(2)[2 * sector + 1], high) << sector;
    }

    // Converted back, the disk differs in the sector written, with bytes that count down from 0xFF.
    EXPECT_EQ(raw_of_disk("disk.dsk"), with_written_sector(data));
}

TEST_F(CpcDisk, TheWrittenSectorSurvivesEachWayOfEndingOrChanging) {
    const Bytes data = sample_data(0), other_data = sample_data(99);
    ASSERT_TRUE(make_disk("clean.dsk", data));
    ASSERT_TRUE(make_disk("other.dsk", other_data));
    const Bytes clean = read_file("clean.dsk"), other = read_file("other.dsk");
    struct Ending {
        const char* name;
        std::function<void()> event;
        bool written_at_once = true; ///< in the file two frames later, with the run going on
    };
    const Ending endings[] = {
        {"the run ends with the motor on", [] {}, false},
        {"the disk is taken out", [] { image_unload(floppy_slot(0)); }},
        {"another disk goes in", [] { EXPECT_TRUE(image_load(floppy_slot(0), "./other.dsk")); }},
        {"the machine is reset", [] { machine_reset(); }},
        {"the program is told to end", [] { std::raise(SIGTERM); }, false},
    };
    for (const auto& [name, event, written_at_once] : endings) {
        SCOPED_TRACE(name);
        write_file("disk.dsk", clean);
        write_file("other.dsk", other);
        int done_at = -1;
        Bytes seen;
        const RunResult run =
            run_program({.arguments = {"cpc6128", "-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
                         .frames = 1600,
                         .on_frame = [&, &event = event](int frame) {
                             if (done_at < 0 && peek(0x9000) == 1) {
                                 done_at = frame;
                                 event();
                             }
                             if (done_at >= 0 && frame == done_at + 2) {
                                 write_file("copy.dsk", read_file("disk.dsk"));
                                 seen = raw_of_disk("copy.dsk");
                             }
                         }});
        ASSERT_GE(done_at, 0);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(raw_of_disk("disk.dsk"), with_written_sector(data));
        if (written_at_once) {
            EXPECT_EQ(seen, with_written_sector(data));
        }
        EXPECT_EQ(read_file("other.dsk"), other);
    }
}

/// At 0x0066, where the stop sends the Z80: writes to the Multiface's RAM and to its ROM, then waits.
const Bytes MULTIFACE_ROM = [] {
    Bytes rom(8_KiB, 0x00);
    copy_bytes(slice(rom, 0x66), Bytes{
                                     0x3E, 0x42,       // ld a,0x42
                                     0x32, 0x00, 0x20, // ld (0x2000),a: its RAM
                                     0x32, 0x10, 0x00, // ld (0x0010),a: its ROM
                                     0x18, 0xFE,       // jr $
                                 });
    return rom;
}();

TEST_F(Cpc, TheMultifaceStopsTheMachineWithoutTakingWritesToItsRom) {
    install("cpc6128", firmware);
    write_file("bios/cpc6128/multface.rom", MULTIFACE_ROM);
    const auto stopped = [this] {
        EXPECT_EQ(activecpu_get_pc(), 0x6E);
        EXPECT_EQ(peek(0x0010), 0x00); // its ROM, unchanged
        EXPECT_EQ(peek(0x2000), 0x42);
        // It notes what cannot be read back: the selected pen and its colour, the 6845's register.
        port_out(0x7F00, {0x05, 0x4B});
        port_out(0xBC00, {0x0C});
        port_out(0xBD00, {0x30});
        EXPECT_EQ(peek(0x3FCF), 0x05);
        EXPECT_EQ(peek(0x3F95), 0x0B);
        EXPECT_EQ(peek(0x3DBC), 0x30);
        port_out(0xFEEA, {0}); // out again
        EXPECT_EQ(peek(0x0010), firmware[0x10]);
        port_out(0x7F00, {0x84}); // the lower ROM off: the RAM beneath was not written either
        EXPECT_EQ(peek(0x0010), 0xCD);
    };
    probe({"cpc6128", "-noautoframeskip"},
          {[] { set_switch("Multiface Hardware", 1); }, [] { headless_key(KEYCODE_F1); }, [] {}, stopped}, 2);
}

TEST_F(Cpc, AMultifaceSwitchedOffDoesNothing) {
    install("cpc6128", firmware);
    write_file("bios/cpc6128/multface.rom", MULTIFACE_ROM);
    probe({"cpc6128"}, {[] { headless_key(KEYCODE_F1); }, [] {},
                        [this] {
                            EXPECT_NE(activecpu_get_pc(), 0x6E);
                            port_out(0xFEE8, {0});
                            port_out(0x7F00, {0x80});
                            EXPECT_EQ(peek(0x0010), firmware[0x10]);
                            EXPECT_EQ(peek(0x2010), firmware[0x2010]);
                        }});
}

} // namespace
