// The Tomy Tutor through the whole program: a first ROM of our own hands over to a cartridge that draws, sounds,
// prints and reads the keyboard; and the ports worked from outside.
#include "base/spans.h"
#include "media/cassette.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

/// Whether each of red, green and blue is well lit.
enum Color : u32 { BLACK = 0, BLUE = 0x000080, RED = 0x800000, WHITE = 0x808080 };
Color color_of(u32 pixel) { return Color{pixel & WHITE}; }

/// A second ROM that only loops: what the cartridge does cannot come from it.
Bytes looping_rom() {
    Bytes rom(16_KiB);
    for (std::size_t i = 0; i < rom.size(); i += 2) copy_bytes(slice(rom, i), Bytes{0x10, 0xFF}); // jmp $
    return rom;
}

class Tutor : public testing::Test {
protected:
    Tutor() {
        const Bytes firmware = read_guest("tutor_firmware");
        Bytes rom(32_KiB);
        copy_bytes(rom, firmware);
        write_file("bios/tutor/tutor1.bin", rom);
        write_file("bios/tutor/tutor2.bin", looping_rom());
        write_file("game.bin", read_guest("tutor_cartridge"));
    }

    static bool have_guests() {
        return !read_guest("tutor_firmware").empty() && !read_guest("tutor_cartridge").empty();
    }

    ScratchFolder folder;
};

TEST_F(Tutor, RunsACartridgeThatDrawsSoundsPrintsAndReadsAKey) {
    if (!have_guests()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({.arguments = {"tutor", "-cart", "./game.bin", "-parallel", "./paper.prn"},
                                       .frames = 60,
                                       .presses = {{40, KEYCODE_SPACE, 30}}});
    ASSERT_EQ(run.exit_code, 0);

    // Each strobe rises once while held high twice, so each byte is printed once.
    EXPECT_EQ(read_text_file("paper.prn"), "TUTOR\r\n");

    // Pattern 0 lights the left four pixels of every cell, white on black; the border shows register 7, which the
    // cartridge turns dark red while the space key is down.
    // The picture lies at (15, 9) of what the host shows.
    const auto at = [&](int x, int y) { return color_of(run.picture.at(15 + x, 9 + y)); };
    EXPECT_THAT((std::array{at(0, 0), at(3, 0), at(248, 191), at(251, 191)}), testing::Each(WHITE));
    EXPECT_THAT((std::array{at(4, 0), at(7, 0), at(255, 191)}), testing::Each(BLACK));
    EXPECT_THAT((std::array{at(-1, 0), at(0, -1), at(256, 0), at(0, 192)}), testing::Each(RED));

    const Track sound = Track::from_interleaved(run.sound.samples, run.sound.rate, run.sound.channels);
    EXPECT_NEAR(sound.part(0.5).pitch(), 3'579'545.0 / 32 / 0xFE, 2);
}

TEST_F(Tutor, ShowsItsBorderDarkBlueWithoutTheKey) {
    if (!have_guests()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({.arguments = {"tutor", "-cart", "./game.bin"}, .frames = 20});
    EXPECT_EQ(color_of(run.picture.at(14, 9)), BLUE);
}

// ---- Worked from outside, under a first ROM that only loops.

class TutorPorts : public Tutor {
protected:
    TutorPorts() {
        Bytes rom(32_KiB);
        copy_bytes(rom, Bytes{0xF0, 0x00, 0x01, 0x00});   // reset: workspace 0xF000, start 0x0100
        copy_bytes(slice(rom, 0x100), Bytes{0x10, 0xFF}); // jmp $
        write_file("bios/tutor/tutor1.bin", rom);
        Bytes cartridge(0x6000, 0x33);
        copy_bytes(cartridge, Bytes{0xC1, 0xC2});
        cartridge.back() = 0xCE;
        write_file("card.bin", cartridge);
    }
};

TEST_F(TutorPorts, SwitchesTheSecondRomForTheCartridgeByAddressAlone) {
    probe({"tutor", "-cart", "./card.bin"}, {[] {
              EXPECT_THAT((std::array{peek(0x8000), peek(0x8001)}), ElementsAre(0x10, 0xFF));
              poke(0xE100, 0xFF); // offset 0 chooses nothing
              EXPECT_EQ(peek(0x8000), 0x10);
              poke(0xE10C, 0x00);
              EXPECT_THAT((std::array{peek(0x8000), peek(0x8001), peek(0xBFFF)}), ElementsAre(0xC1, 0xC2, 0x33));
              EXPECT_EQ(peek(0xE100 + 0x0C), 0);
              poke(0xE108, 0x5A);
              EXPECT_EQ(peek(0x8000), 0x10);
              poke(0x8000, 0x00); // still ROM
              EXPECT_EQ(peek(0x8000), 0x10);
          }});
}

TEST_F(TutorPorts, UnloadingTheCartridgeLeavesZeros) {
    probe({"tutor", "-cart", "./card.bin"}, {[] {
              image_unload(cartridge_slot());
              poke(0xE10C, 0);
              EXPECT_THAT((std::array{peek(0x8000), peek(0xBFFF)}), testing::Each(0));
          }});
}

TEST_F(TutorPorts, ReportsWhetherAPrinterIsAttached) {
    probe({"tutor"}, {[] { EXPECT_EQ(peek(0xE820), 0); }});
    probe({"tutor", "-parallel", "./paper.prn"}, {[] {
              EXPECT_EQ(peek(0xE820), 0xFF);
              EXPECT_EQ(peek(0xE821), 0);
              poke(0xE810, 'A');
              poke(0xE840, 1);
              poke(0xE840, 2); // no fall between: nothing more
              poke(0xE841, 0); // odd: ignored
              poke(0xE840, 1);
              poke(0xE840, 0);
              poke(0xE810, 'B');
              poke(0xE840, 1);
          }});
    EXPECT_EQ(read_text_file("paper.prn"), "AB");
}

TEST_F(TutorPorts, RecordsTheLevelOfBit5AndReadsThePlayedTapeAsItsSign) {
    // 0xEE20 writes the high level and 0xEE00 the low one; an offset with any of bits 0-4 set writes nothing.
    probe({"tutor", "-cass", "./out.wav"},
          {[] {
               cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
               poke(0xEE20, 0);
           },
           [] {}, [] {}, [] { poke(0xEE01, 0); }, [] { poke(0xEE02, 0); }, [] {}, [] { poke(0xEE00, 0); }, [] {}, [] {},
           [] {}},
          6);
    const Bytes recorded = read_file("out.wav");
    ASSERT_GT(recorded.size(), 44U);
    std::vector<s16> samples((recorded.size() - 44) / 2);
    std::memcpy(samples.data(), recorded.data() + 44, samples.size() * 2);
    const Track tape = Track::from_interleaved(samples, recorded[24] | recorded[25] << 8);
    EXPECT_GT(tape.part(0.2, 0.35).lowest(), 30000); // 0.1 s to 0.6 s: high, through the writes to odd offsets
    EXPECT_LT(tape.part(0.75, 0.15).highest(), -30000);

    // Played back, the CRU bit of the tape is 1 while the level is above 0.
    std::vector<s16> level(44100, 20000);
    std::fill(level.begin() + 22050, level.end(), -20000);
    write_file("in.wav", wav_file(level, 44100));
    std::vector<int> bits;
    probe({"tutor", "-cass", "./in.wav"},
          {[&] { bits.push_back(cpu_readport16(0xED0)); }, [] {}, [] {}, [] {}, [] {},
           [&] { bits.push_back(cpu_readport16(0xED0)); }},
          6);
    EXPECT_THAT(bits, ElementsAre(1, 0));
}

TEST_F(TutorPorts, RefusesAnEmptyOrOversizedCartridge) {
    write_file("empty.bin", Bytes{});
    write_file("large.bin", Bytes(0x6001, 0x55));
    for (const char* name : {"./empty.bin", "./large.bin"}) {
        SCOPED_TRACE(name);
        const RunResult run = run_program({.arguments = {"tutor", "-cart", name}, .capture_output = true});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output + run.errors, HasSubstr(std::string(name + 2)));
    }
    probe({"tutor", "-cart", "./card.bin"}, {[] {
              // The slot gives up the card it had, and none of the refused file arrives.
              EXPECT_FALSE(image_load(cartridge_slot(), "./large.bin"));
              poke(0xE10C, 0);
              EXPECT_THAT((std::array{peek(0x8000), peek(0x8001), peek(0xBFFF)}), testing::Each(0));
          }});
}

} // namespace
