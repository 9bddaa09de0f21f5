// The Spectravideos with firmware of our own: banks switched through the sound chip, a cartridge run, sectors of
// both densities read through the WD179x, the frame interrupt, a keyboard row and a tone; and the "cas" tapes.
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/sound_measure.h"
#include "systems/svi318/svi318.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

const char* rom_of(const std::string& system) {
    return system == "svi318" ? "svi100.rom" : system == "svi328" ? "svi110.rom" : "svi111.rom";
}

class Spectravideo : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (read_guest("svi318_firmware").empty()) GTEST_SKIP();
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

TEST_P(Spectravideo, RefusesCartridgesAndDisksThatAreNotTheirs) {
    write_file("long.rom", Bytes(32_KiB + 1, 0xF3));
    write_file("plain.rom", Bytes{0xC3, 0x00, 0x00});
    write_file("cut.dsk", Bytes(0x2A001));
    const struct {
        std::vector<std::string> images;
        const char* message;
    } cases[] = {
        {{"-cart", "./long.rom"}, "a cartridge holds at most 32 KiB"},
        {{"-cart", "./plain.rom"}, "a cartridge begins with the bytes F3 C3"},
        {{"-flop", "./cut.dsk"}, "a disk has 172032 or 346112 bytes"},
    };
    for (const auto& [images, message] : cases) {
        const RunResult result = run(images);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, Spectravideo, testing::Values("svi318", "svi328", "svi328a"));

std::optional<CassetteImage> tape(const Bytes& contents) { return cassette_open(contents, svi318::svi_cas_format); }

Bytes marker() {
    Bytes bytes(16, 0x55);
    bytes.push_back(0x7F);
    return bytes;
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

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
}

} // namespace
