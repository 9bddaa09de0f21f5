// The Lviv with firmware of our own, its snapshots and its tapes.
#include "base/byte_writer.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/lviv/lviv.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

/// The eight colours: 0xA4 in red, green and blue for bits 2, 1 and 0.
constexpr u32 colour(int c) { return (c & 4 ? 0xA40000 : 0) | (c & 2 ? 0x00A400 : 0) | (c & 1 ? 0x0000A4 : 0); }

RunResult run(std::vector<std::string> arguments, std::vector<KeyPress> presses = {}, int frames = 60) {
    arguments.insert(arguments.begin(), "lviv");
    arguments.insert(arguments.end(), {"-noautoframeskip", "-nothrottle"});
    return run_program({.arguments = arguments,
                        .frames = frames,
                        .presses = std::move(presses),
                        .peeks = {{0, 0x0000, 1}, {0, 0x8000, 1}},
                        .capture_output = true});
}

class Lviv : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(Lviv, FirmwareDrawsEachDotValueInItsPaletteColourReadsAKeyAndSoundsItsLoop) {
    if (read_guest("lviv_firmware").empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/lviv/lviv.bin", read_guest("lviv_firmware"));

    // Palette byte 0x00 maps the dot values to colours 5, 5, 2 and 6; 0x7F, while "6" is held, to 7, 6, 5 and 3.
    const auto bands = [](const Picture& screen) {
        return std::array{screen.at(100, 32), screen.at(100, 96), screen.at(100, 160), screen.at(100, 224)};
    };
    const RunResult plain = run({});
    ASSERT_EQ(plain.picture.width, 256);
    ASSERT_EQ(plain.picture.height, 256);
    EXPECT_THAT(bands(plain.picture), ElementsAre(colour(5), colour(5), colour(2), colour(6)));
    // Byte 0x88 makes the first dot value 3, byte 0x11 the fourth.
    EXPECT_THAT(
        (std::array{plain.picture.at(0, 0), plain.picture.at(1, 0), plain.picture.at(4, 0), plain.picture.at(7, 0)}),
        ElementsAre(colour(6), colour(5), colour(5), colour(6)));
    // With no key held the key group reads 0xFF, four dots of value 3.
    EXPECT_EQ(plain.picture.at(3, 254), colour(6));

    const RunResult held = run({}, {{20, KEYCODE_6, 60}});
    EXPECT_THAT(bands(held.picture), ElementsAre(colour(7), colour(6), colour(5), colour(3)));
    // 0xFE: the last dot of the line takes value 2.
    EXPECT_EQ(held.picture.at(2, 254), colour(3));
    EXPECT_EQ(held.picture.at(3, 254), colour(5));

    // After the first port write 0x0000-0x3FFF shows RAM from 0x8000, the stack's page; the ROM has moved away.
    ASSERT_EQ(plain.memory.size(), 2u);
    EXPECT_EQ(plain.memory[0], plain.memory[1]);

    // Each half period is one pass of the loop: 130 cycles and 150 of 15, at 2.5 MHz.
    const Track sound = Track::from_interleaved(plain.sound.samples, plain.sound.rate, plain.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 2'500'000.0 / (2 * (130 + 15 * 150)), 1.5);
}

/// A snapshot whose program, at 0x8000, fills the first 64 lines with dot value 2 and copies the first key group to
/// line 200 for ever; the rest of the screen holds dot value 1, and the palette byte is 0x7F.
Bytes snapshot() {
    const Bytes program = {
        0x21, 0x00, 0x40,       // LXI H,4000h
        0x36, 0xF0,             // MVI M,F0h
        0x23,                   // INX H
        0x7C,                   // MOV A,H
        0xFE, 0x50,             // CPI 50h
        0xC2, 0x03, 0x80,       // JNZ 8003h
        0x3E, 0x8A, 0xD3, 0x13, // MVI A,8Ah; OUT 13h: the second 8255's port B and port C's upper half in
        0x3E, 0xFE, 0xD3, 0x10, // MVI A,FEh; OUT 10h
        0xDB, 0x11,             // IN 11h
        0x32, 0x00, 0x72,       // STA 7200h: line 200
        0xC3, 0x10, 0x80,       // JMP 8010h
    };
    Bytes ram(48_KiB);
    std::ranges::copy(program, ram.begin() + 0x8000);
    return ByteWriter()
        .text("LVOV/DUMP/2.0/")
        .pad_to(17)
        .bytes(ram)
        .pad_to(65'553)
        .bytes(Bytes(16_KiB, 0x0F))
        .pad_to(82'129)
        .bytes(Bytes{0x00, 0x7F, 0x00}) // the first 8255's A, B and C
        .pad_to(82'193)
        .bytes(Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x00, 0x02}) // B, C, D, E, H, L, A, F
        .le16(0xC000)                                                 // SP
        .le16(0x8000)                                                 // PC
        .pad_to(82'219)
        .data;
}

TEST_F(Lviv, ASnapshotGivenAtStartRunsItsProgramInRamWithItsPalette) {
    write_file("bios/lviv/lviv.bin", Bytes(16_KiB)); // a ROM of nothing but NOPs
    const Bytes file = snapshot();
    ASSERT_EQ(file.size(), 82'219u);
    write_file("game.sav", file);

    const RunResult result = run({"-snapshot", "./game.sav"}, {{20, KEYCODE_6, 60}});
    const Picture& screen = result.picture;
    // Palette 0x7F: value 2 is colour 5, value 1 colour 6, value 3 colour 3.
    EXPECT_EQ(screen.at(10, 10), colour(5));
    EXPECT_EQ(screen.at(10, 100), colour(6));
    EXPECT_THAT((std::array{screen.at(0, 200), screen.at(3, 200), screen.at(4, 200)}),
                ElementsAre(colour(3), colour(5), colour(6)));
}

TEST_F(Lviv, RefusesASnapshotWithoutItsMarkOrOfTheWrongLength) {
    write_file("bios/lviv/lviv.bin", Bytes(16_KiB));
    Bytes unmarked = snapshot();
    unmarked[0] = 'X';
    Bytes cut = snapshot();
    cut.pop_back();
    const struct {
        Bytes file;
        const char* message;
    } cases[] = {
        {unmarked, "not a Lviv snapshot"},
        {cut, "a snapshot holds 82219 bytes, not 82218"},
        {Bytes{'L', 'V'}, "not a Lviv snapshot"},
    };
    for (const auto& [file, message] : cases) {
        write_file("bad.sav", file);
        const RunResult result = run({"-snapshot", "./bad.sav"}, {}, 10);
        EXPECT_THAT(result.output + result.errors, HasSubstr(message));
        // Nothing was loaded: the blank ROM still fills the whole address space.
        ASSERT_EQ(result.memory.size(), 2u);
        EXPECT_THAT(result.memory[1], ElementsAre(0x00));
    }
}

/// Decodes the bit cells of a tape: a 1 is two cycles of 30 samples, a 0 one of 60.
int bit_at(const CassetteImage& tape, int at) {
    int changes = 0;
    for (int i = at + 1; i < at + 60; ++i) changes += (tape.sample(0, i) > 0) != (tape.sample(0, i - 1) > 0);
    return changes == 3 ? 1 : changes == 1 ? 0 : -1;
}

int byte_at(const CassetteImage& tape, int at) {
    if (bit_at(tape, at) != 0 || bit_at(tape, at + 9 * 60) != 1 || bit_at(tape, at + 10 * 60) != 1) return -1;
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) value |= bit_at(tape, at + 60 * (1 + bit)) << bit;
    return value;
}

TEST(LvivTape, EveryByteTakes660SamplesAfterTheLeadersAndAShortFileIsRefused) {
    Bytes file = ByteWriter().text("MARKMARK!").byte(0xD0).text("GAME  ").data;
    for (int i = 0; i < 40; ++i) file.push_back(u8(i * 37 + 1));
    const std::optional<CassetteImage> tape = cassette_open(file, lviv::lviv_lvt_image_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 44'100);
    EXPECT_EQ(tape->info().sample_count, 660 * int(file.size()) + 458'650);

    EXPECT_EQ(bit_at(*tape, 0), 1);
    EXPECT_EQ(bit_at(*tape, 60 * 5'189), 1);
    constexpr int FIRST_BYTE = 60 * 5'190;
    for (int repeat = 0; repeat < 10; ++repeat) EXPECT_EQ(byte_at(*tape, FIRST_BYTE + 660 * repeat), 0xD0);
    EXPECT_EQ(byte_at(*tape, FIRST_BYTE + 660 * 10), 'G');
    EXPECT_EQ(byte_at(*tape, FIRST_BYTE + 660 * 15), ' ');
    EXPECT_GT(tape->sample(0, FIRST_BYTE + 660 * 16 + 1'000), 0); // the pause is held high
    for (std::size_t k = 0; k < file.size() - 16; ++k)
        EXPECT_EQ(byte_at(*tape, 469'210 + 660 * int(k)), file[16 + k]) << k;

    const std::optional<CassetteImage> bare =
        cassette_open(Bytes(file.begin(), file.begin() + 16), lviv::lviv_lvt_image_format);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->info().sample_count, 469'210);
    EXPECT_FALSE(cassette_open(Bytes(file.begin(), file.begin() + 15), lviv::lviv_lvt_image_format));
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    const u64 longest = lviv::lviv_lvt_image_format.longest_file;
    EXPECT_FALSE(cassette_open(Bytes(longest + 1), lviv::lviv_lvt_image_format));
}

} // namespace
