// The Sord M5 with firmware of our own, and its tapes.
#include "base/byte_writer.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"
#include "systems/sord/sord.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

class SordM5 : public testing::Test {
protected:
    void SetUp() override {
        if (read_guest("sord_firmware").empty()) GTEST_SKIP() << skip_reason();
        install_rom_image("sordm5", read_guest("sord_firmware"));
    }

    static RunResult run(const std::string& cartridge, std::vector<KeyPress> presses = {}) {
        return run_program({.arguments = {"sordm5", "-cart", cartridge, "-noautoframeskip", "-nothrottle"},
                            .frames = 100,
                            .presses = std::move(presses),
                            .peeks = {{0, 0x7000, 3}},
                            .capture_output = true});
    }

    ScratchFolder folder;
};

TEST_F(SordM5, CountsFramesThroughTheCtcShowsItsCharacterPlaysATuneAndReadsAKey) {
    write_file("game.rom", Bytes{0xA7, 0x01});
    const RunResult result = run("./game.rom", {{30, KEYCODE_S, 80}});
    ASSERT_EQ(result.memory.size(), 1u);
    // One interrupt a frame, at 50 a second, from a counter that the frame interrupt triggers.
    EXPECT_NEAR(result.memory[0][0], 100, 2);
    EXPECT_EQ(result.memory[0][1], 0x02); // row 3, bit 1
    EXPECT_EQ(result.memory[0][2], 0xA7); // the cartridge, unchanged by a write

    // The 256 x 192 picture shows at x 15 and y 9: each cell's top left dot is white, the rest dark blue.
    const Picture& screen = result.picture;
    constexpr u32 WHITE = 0xFFFFFF;
    const u32 blue = screen.at(0, 0);
    EXPECT_NE(blue, WHITE);
    EXPECT_THAT((std::array{screen.at(15, 9), screen.at(16, 9), screen.at(15, 10), screen.at(23, 9),
                            screen.at(15 + 255, 9 + 191), screen.at(15 + 248, 9 + 184)}),
                ElementsAre(WHITE, blue, blue, WHITE, blue, WHITE));
    EXPECT_EQ(std::ranges::count(screen.pixels, WHITE), 32 * 24);

    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 3'579'545.0 / (32 * 254), 2);
}

TEST_F(SordM5, RefusesAnEmptyCartridgeAndCutsALongOne) {
    write_file("empty.rom", Bytes{});
    const RunResult empty = run("./empty.rom");
    EXPECT_NE(empty.exit_code, 0);
    EXPECT_THAT(empty.output + empty.errors, testing::HasSubstr("the cartridge is empty"));

    // One that fills the window, and one longer, of which only the window's bytes are read.
    for (const std::size_t length : {std::size_t{0x5000}, std::size_t{0x5000 + 16}}) {
        SCOPED_TRACE(length);
        Bytes big(length, 0x11);
        big[0] = 0x3C;
        write_file("big.rom", big);
        const RunResult loaded = run("./big.rom");
        EXPECT_EQ(loaded.exit_code, 0);
        EXPECT_EQ(loaded.memory.at(0)[2], 0x3C);
    }
}

TEST(SordM5WithFloppyUnit, TheM5AsksAndTheFd5ReadsASectorAndSendsItBackOverTheLink) {
    if (read_guest("sord_pi5_firmware").empty() || read_guest("sord_fd5_firmware").empty())
        GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    write_file("bios/srdm5fd5/sordint.rom", read_guest("sord_pi5_firmware"));
    write_file("bios/srdm5fd5/sordfd5.rom", read_guest("sord_fd5_firmware"));
    write_file("game.rom", Bytes{0xA7});
    Bytes disk(40 * 18 * 256, 0xE5);
    std::ranges::copy(Bytes{0xDE, 0xAD, 0xBE, 0xEF}, disk.begin()); // track 0, sector 1
    disk[256] = 0x11;                                               // sector 2
    write_file("disk.dsk", disk);

    const RunResult result = run_program(
        {.arguments = {"srdm5fd5", "-cart", "./game.rom", "-flop", "./disk.dsk", "-noautoframeskip", "-nothrottle"},
         .frames = 50,
         .peeks = {{0, 0x7000, 9}, {1, 0x4000, 1}}});
    ASSERT_EQ(result.memory.size(), 2u);
    // The sector's first four bytes and a status 0 of a read that ended well; the FD5's status 5 shows as 6 on port C.
    EXPECT_THAT(result.memory[0], ElementsAre(0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0, 0, 0, 6));
    EXPECT_THAT(result.memory[1], ElementsAre(0x42)); // the M5's byte, as the FD5 took it
}

/// The bytes that a tape's square wave carries: each cycle is a low run and a high one, 7 samples for a 1 and 14 for
/// a 0; a block's leader is all 1s, and each byte a 1, a 0 and its bits from the lowest.
std::vector<Bytes> decode(const CassetteImage& tape, std::initializer_list<std::size_t> sizes) {
    std::string bits;
    constexpr s32 LEVEL = 1 << 28; // the levels of the cycles are 2^30 and -2^30, the closing silence is -2^16
    int run = 0;
    s32 previous = 0;
    for (int at = 0; at < tape.info().sample_count; ++at) {
        const s32 sample = tape.sample(0, at);
        if (previous > LEVEL && sample < -LEVEL) {
            bits += run < 10 ? '1' : '0';
            run = 0;
        }
        if (sample < -LEVEL || sample > LEVEL) ++run;
        previous = sample < -LEVEL || sample > LEVEL ? sample : previous;
    }
    std::vector<Bytes> blocks;
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        at = bits.find('0', at) - 1;
        Bytes block;
        for (std::size_t byte = 0; byte < size; ++byte, at += 10) {
            EXPECT_EQ(bits.substr(at, 2), "10");
            u8 value = 0;
            for (int bit = 0; bit < 8; ++bit) value |= u8((bits[at + 2 + bit] == '1') << bit);
            block.push_back(value);
        }
        blocks.push_back(block);
    }
    return blocks;
}

TEST(SordM5Tape, BlocksBecomeCyclesThatDecodeBackAndBadFilesAreRefused) {
    const Bytes header = {'H', 2, 0x12, 0x34, 0xFE};
    Bytes data = {'D', 0};
    for (int i = 0; i < 257; ++i) data.push_back(u8(i * 7));
    const Bytes file = ByteWriter().text("SORDM5").fill(10).bytes(header).bytes(data).data;

    const std::optional<CassetteImage> tape = cassette_open(file, sord::sordm5_cas_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 22'050);
    EXPECT_THAT(decode(*tape, {header.size(), data.size()}), ElementsAre(header, data));
    // A second of silence before the header; a 1 lasts 3 samples low and 4 high, or 4 and 3.
    EXPECT_EQ(tape->sample(0, 22'049), 0);
    const int count = tape->info().sample_count;
    EXPECT_EQ(tape->sample(0, count - 22'050), -(1 << 16));
    EXPECT_EQ(tape->sample(0, count - 1), -(1 << 16));
    EXPECT_EQ(tape->sample(0, count - 22'051), 1 << 30);

    const std::optional<CassetteImage> empty =
        cassette_open(Bytes(file.begin(), file.begin() + 16), sord::sordm5_cas_format);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->info().sample_count, 22'050);

    Bytes cut = file;
    cut.pop_back();
    Bytes bad_kind = file;
    bad_kind[16 + header.size()] = 'X';
    Bytes unsigned_file = file;
    unsigned_file[0] = 'T';
    for (const Bytes& refused : {cut, bad_kind, unsigned_file, Bytes(file.begin(), file.begin() + 15)})
        EXPECT_FALSE(cassette_open(refused, sord::sordm5_cas_format));
}

} // namespace
