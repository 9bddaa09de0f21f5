// The Spectravideos with firmware of our own: banks switched through the sound chip, a cartridge run, sectors of
// both densities read through the WD179x, the frame interrupt, a keyboard row and a tone; and the "cas" tapes.
#include "core/scheduler.h"
#include "media/cartslot.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "systems/svi318/svi318.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

Bytes marker() {
    Bytes bytes(16, 0x55);
    bytes.push_back(0x7F);
    return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const char* rom_of(const std::string& system) {
    return system == "svi318" ? "svi100.rom" : system == "svi328" ? "svi110.rom" : "svi111.rom";
}

class Spectravideo : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (read_guest("svi318_firmware").empty()) GTEST_SKIP() << skip_reason();
        write_file(std::string("bios/") + GetParam() + "/" + rom_of(GetParam()), read_guest("svi318_firmware"));
        // DI, JP 0x0004; then it marks 0xF003 and returns.
        write_file("game.rom", Bytes{0xF3, 0xC3, 0x04, 0x00, 0x3E, 0x42, 0x32, 0x03, 0xF0, 0xC9});
        Bytes disk(0x2A000, 0xE5);
        disk[0] = 0x11;    // track 0, sector 1, of 128 bytes
        disk[2304] = 0x22; // track 1, sector 1, of 256 bytes
        write_file("disk.dsk", disk);
    }

    static RunResult run(std::vector<std::string> images, std::vector<KeyPress> presses = {}) {
        std::vector<std::string> arguments = {GetParam()};
        arguments.insert(arguments.end(), images.begin(), images.end());
        arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
        return run_program({.arguments = arguments,
                            .frames = 100,
                            .presses = std::move(presses),
                            .peeks = {{0, 0xF000, 6}},
                            .capture_output = true});
    }

    ScratchFolder folder;
};

TEST_P(Spectravideo, SwitchesBanksRunsACartridgeReadsBothDensitiesInterruptsReadsARowAndPlays) {
    const RunResult result = run({"-cart", "./game.rom", "-flop", "./disk.dsk"}, {{30, KEYCODE_A, 100}});
    ASSERT_EQ(result.memory.size(), 1u);
    const Bytes& memory = result.memory[0];
    EXPECT_NEAR(memory[0], 100, 2); // one frame interrupt each frame
    EXPECT_THAT(Bytes(memory.begin() + 1, memory.end()), ElementsAre(0xFF, 0xFD, 0x42, 0x11, 0x22));

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(1.0).pitch(), 1'789'773.0 / (16 * 254), 2);
    EXPECT_EQ(result.picture.at(10, 10), result.picture.at(200, 150)); // the backdrop fills the screen
}

TEST_P(Spectravideo, ADoubleSidedDiskKeepsBothSidesOfATrackTogether) {
    Bytes disk(0x54800, 0xE5);
    disk[0] = 0x11;
    disk[2304] = 0x33; // track 0, side 1
    disk[6656] = 0x22; // track 1, side 0
    write_file("two.dsk", disk);
    const RunResult result = run({"-cart", "./game.rom", "-flop", "./two.dsk"});
    ASSERT_EQ(result.memory.size(), 1u);
    EXPECT_THAT(Bytes(result.memory[0].begin() + 4, result.memory[0].end()), ElementsAre(0x11, 0x22));
}

TEST_P(Spectravideo, RefusesCartridgesAndDisksThatAreNotTheirs) {
    write_file("long.rom", Bytes(32_KiB + 1, 0xF3));
    write_file("plain.rom", Bytes{0xC3, 0x00, 0x00});
    write_file("cut.dsk", Bytes(0x2A001));
    const struct {
        std::vector<std::string> images;
        const char* message;
    } cases[] = {
        {{"-cart", "./long.rom"}, "the file is too large (32769 bytes, where this device takes at most 32768)"},
        {{"-cart", "./plain.rom"}, "a cartridge begins with the bytes F3 C3"},
        {{"-flop", "./cut.dsk"}, "a disk has 172032 or 346112 bytes"},
    };
    for (const auto& [images, message] : cases) {
        const RunResult result = run(images);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
    }
}

/// Idles in RAM at 0xF000, clear of the low half's banks.
const Bytes idle_rom = {0xF3, 0x3E, 0x18, 0x32, 0x00, 0xF0, 0x3E, 0xFE, 0x32, 0x01, 0xF0, 0xC3, 0x00, 0xF0};

/// Through the sound chip's port B, made an output.
void port_b(u8 value) {
    port_out(0x88, {7});
    port_out(0x8C, {0xBF});
    port_out(0x88, {15});
    port_out(0x8C, {value});
}

TEST_P(Spectravideo, BanksFollowTheirAreasAsExpansionsComeAndGoACartridgeLeavesAndTheMachineResets) {
    write_file(std::string("bios/") + GetParam() + "/" + rom_of(GetParam()), idle_rom);
    probe({GetParam(), "-cart", "./game.rom"}, {
                                                   [] { set_switch("Bank 31 RAM", 0x04); },
                                                   [] {
                                                       port_b(0xF7); // bank 31 below, bank 02 above
                                                       poke(0x0000, 0x5A);
                                                       poke(0xC000, 0xA5);
                                                       EXPECT_EQ(peek(0x0000), 0x5A);
                                                       set_switch("Bank 31 RAM", 0x00);
                                                   },
                                                   [] {
                                                       // Switched off while shown: nothing there, and writes go
                                                       // nowhere.
                                                       EXPECT_EQ(peek(0x0000), 0xFF);
                                                       poke(0x0000, 0x12);
                                                       EXPECT_EQ(peek(0x0000), 0xFF);
                                                       set_switch("Bank 31 RAM", 0x04);
                                                   },
                                                   [] {
                                                       EXPECT_EQ(peek(0x0000), 0x00); // made again, empty
                                                       port_b(0xFE);
                                                       EXPECT_EQ(peek(0x0000), 0xF3);
                                                       image_unload(cartridge_slot());
                                                       EXPECT_EQ(peek(0x0000), 0xFF);
                                                       port_b(0xF7);
                                                       poke(0x0000, 0x66);
                                                   },
                                                   machine_reset,
                                                   [] {
                                                       // The reset shows the system ROM again and keeps every area with
                                                       // its bytes.
                                                       EXPECT_EQ(peek(0x0000), 0xF3);
                                                       EXPECT_EQ(peek(0xC000), 0xA5);
                                                       port_b(0xF7);
                                                       EXPECT_EQ(peek(0x0000), 0x66);
                                                       port_b(0xFF);
                                                   },
                                               });
}

TEST_P(Spectravideo, WritesReachTheRamThatACartridgeHidesFromReads) {
    write_file(std::string("bios/") + GetParam() + "/" + rom_of(GetParam()), idle_rom);
    probe({GetParam(), "-cart", "./game.rom"}, {
                                                   [] {
                                                       port_b(0x3E); // the cartridge, and nothing shown above it
                                                       poke(0xC000, 0x77);
                                                       EXPECT_EQ(peek(0xC000), 0xFF);
                                                       port_b(0xFF);
                                                       EXPECT_EQ(peek(0xC000), 0x77);
                                                   },
                                               });
}

TEST_P(Spectravideo, PrintsAtTheFallingStrobeAndReportsThePrinterReady) {
    write_file(std::string("bios/") + GetParam() + "/" + rom_of(GetParam()), idle_rom);
    probe({GetParam()}, {[] { EXPECT_EQ(port_in(0x12), 0xFF); }});
    probe({GetParam(), "-prin", "./paper.prn"}, {[] {
              EXPECT_EQ(port_in(0x12), 0xFE);
              port_out(0x11, {0x01});
              port_out(0x10, {'S'});
              port_out(0x11, {0x00}); // printed
              port_out(0x10, {'X'});
              port_out(0x11, {0x00}); // no fall, nothing printed
              port_out(0x11, {0x01});
              port_out(0x10, {'V'});
              port_out(0x11, {0x00});
          }});
    EXPECT_EQ(read_text_file("paper.prn"), "SV");
}

TEST_P(Spectravideo, TheTapeReachesPortAWhileItsMotorRuns) {
    write_file(std::string("bios/") + GetParam() + "/" + rom_of(GetParam()), idle_rom);
    write_file("a.cas", marker() + Bytes{0x00});
    probe({GetParam()}, {[] { EXPECT_EQ(port_in(0x98) & 0xC0, 0x40); }}); // no tape
    // The reset leaves port C at 0, which runs the motor: half a second of lead, then the pilot's cycles.
    std::string levels;
    const auto sample = [&] { levels += port_in(0x98) & 0x80 ? '1' : '0'; };
    std::vector<std::function<void()>> steps(60, sample);
    steps[40] = [&] {
        sample();
        port_out(0x96, {0x10}); // the motor stops, and the head stays where it is
    };
    probe({GetParam(), "-cass", "./a.cas"}, steps, 1);
    EXPECT_EQ(levels.substr(0, 20), std::string(20, '1'));
    EXPECT_NE(levels.substr(26, 15).find('0'), std::string::npos);
    EXPECT_NE(levels.substr(26, 15).find('1'), std::string::npos);
    EXPECT_EQ(levels.substr(42), std::string(18, levels[42]));
}

INSTANTIATE_TEST_SUITE_P(Models, Spectravideo, testing::Values("svi318", "svi328", "svi328a"));

std::optional<CassetteImage> tape(const Bytes& contents) { return cassette_open(contents, svi318::svi_cas_format); }

TEST(SpectravideoTape, BlocksTakeTheirLeadPilotSyncAndBitsAndOtherFilesAreRefused) {
    constexpr int BLOCK = 11'025 + 89'200 + 166;
    const std::optional<CassetteImage> zero = tape(marker() + Bytes{0x00});
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->info().sample_frequency, 22'050);
    EXPECT_EQ(zero->info().sample_count, BLOCK + 336);
    EXPECT_EQ(tape(marker() + Bytes{0xFF})->info().sample_count, BLOCK + 184);
    // Two markers in a row: a block with no data, then one with the byte; a marker at the very end is data.
    EXPECT_EQ(tape(marker() + marker() + Bytes{0xFF})->info().sample_count, 2 * BLOCK + 184);
    // 0x55 takes 40 + 4 x 18 + 4 x 37 samples, 0x7F 40 + 37 + 7 x 18.
    EXPECT_EQ(tape(marker() + Bytes{0xFF} + marker())->info().sample_count, BLOCK + 184 + 16 * 260 + 203);

    // A data bit 0 is 18 high and 19 low; the start bit 21 and 19.
    const int data = BLOCK;
    EXPECT_GT(zero->sample(0, data), 0);
    EXPECT_GT(zero->sample(0, data + 20), 0);
    EXPECT_LT(zero->sample(0, data + 21), 0);
    EXPECT_GT(zero->sample(0, data + 40), 0);
    EXPECT_LT(zero->sample(0, data + 40 + 18), 0);

    EXPECT_FALSE(tape(Bytes(16, 0x55)));
    EXPECT_FALSE(tape(Bytes{0x54} + marker()));
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    EXPECT_FALSE(tape(marker() + Bytes(svi318::svi_cas_format.longest_file + 1 - marker().size(), 0xFF)));
}

/// Reads a tape back as the firmware does: each cycle is named by its high part (9 samples a 1, 18 a 0, 21 a start
/// bit, more a lead); after a lead, the first start bit followed by seven 1s ends the pilot, and each byte is then a
/// start bit and eight bits, the highest first.
std::vector<Bytes> blocks_of(const CassetteImage& tape) {
    std::string cycles;
    for (s64 at = 0; at < tape.info().sample_count;) {
        int high = 0;
        while (at < tape.info().sample_count && tape.sample(0, at) > 0) ++high, ++at;
        while (at < tape.info().sample_count && tape.sample(0, at) < 0) ++at;
        cycles += high == 9 ? '1' : high == 18 ? '0' : high == 21 ? 'S' : high > 1000 ? 'L' : '?';
    }
    std::vector<Bytes> blocks;
    for (std::size_t lead = cycles.find('L'); lead != std::string::npos;) {
        const std::size_t next = cycles.find('L', lead + 1);
        const std::string block = cycles.substr(lead, next - lead);
        Bytes bytes;
        for (std::size_t at = block.find("S1111111") + 8; at + 9 <= block.size(); at += 9) {
            EXPECT_EQ(block[at], 'S');
            u8 value = 0;
            for (std::size_t bit = 1; bit <= 8; ++bit) value = u8(value << 1 | (block[at + bit] == '1'));
            bytes.push_back(value);
        }
        blocks.push_back(bytes);
        lead = next;
    }
    return blocks;
}

TEST(SpectravideoTape, DecodesBackToItsBlocks) {
    const Bytes first = {0xD3, 0xD3, 0x00, 0x55, 0x7F, 0xFF}, second = {0x12, 0x34};
    // The last marker, with nothing after it, is data.
    const std::optional<CassetteImage> image = tape(marker() + first + marker() + second + marker());
    ASSERT_TRUE(image);
    EXPECT_THAT(blocks_of(*image), ElementsAre(first, second + marker()));
}

} // namespace
