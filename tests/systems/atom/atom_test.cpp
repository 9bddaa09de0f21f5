// The Atom, in the real program with a kernel of our own: its screen in text and in graphics, its keyboard, the
// 2,400 Hz tone and the tape input, the speaker under the 6522's timer, quickload files and the Eprom Box.
#include "core/scheduler.h"
#include "cpu/m6502/m6502.h"
#include "media/cassette.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/tandy_firmware.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr u32 BLACK = 0x000000, GREEN = 0x00FF00, YELLOW = 0xFFFF00, DARK_GREEN = 0x004000;
/// Where the 256 x 192 display starts in the picture, whose top is scanline 11.
constexpr int LEFT = 32, TOP = 38 - 11;

/// The kernel's page-zero variables.
struct Variables {
    int frames, tones, tapes, ticks, row6, graphic, parked;
};

Variables variables(const Bytes& zero_page) {
    const auto word = [&](int at) { return zero_page[at] | zero_page[at + 1] << 8; };
    return {word(0x10), word(0x12), word(0x14), zero_page[0x16], zero_page[0x20], zero_page[0x21], zero_page[0x41]};
}

Bytes zero_page() {
    Bytes bytes;
    for (Offset at = 0; at < 0x100; ++at) bytes.push_back(u8(peek(at)));
    return bytes;
}

class Atom : public testing::Test {
protected:
    void SetUp() override {
        kernel = read_guest("atom_kernel");
        if (kernel.empty()) GTEST_SKIP() << skip_reason();
        Bytes memory(64_KiB);
        std::ranges::copy(kernel, memory.begin() + 0xF000);
        install_rom_image("atom", memory);
    }

    static RunResult run(RunScript script, std::vector<std::string> extra = {}) {
        script.arguments = {script.arguments.empty() ? "atom" : script.arguments[0]};
        script.arguments.insert(script.arguments.end(), extra.begin(), extra.end());
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    Bytes kernel;
    ScratchFolder folder;
};

TEST_F(Atom, ShowsTextAndBlocksThenTheFinestGraphicsMode) {
    Picture text;
    Bytes seed;
    const RunResult result = run({.frames = 60, .on_frame = [&](int frame) {
                                      if (frame != 30) return;
                                      text = headless_picture();
                                      const CpuScope scope(0);
                                      for (Offset at = 8; at < 12; ++at) seed.push_back(u8(peek(at)));
                                  }});
    ASSERT_EQ(text.width * 1000 + text.height, 320'240);
    // Cell 0 'A' has dots of both colours; cell 1 is an inverse space; cell 2 six yellow blocks, cell 3 the middle two
    // of them; cell 4 a space.
    std::set<u32> letter;
    for (int y = TOP; y < TOP + 12; ++y)
        for (int x = LEFT; x < LEFT + 8; ++x) letter.insert(text.at(x, y));
    EXPECT_EQ(letter, (std::set<u32>{GREEN, DARK_GREEN}));
    EXPECT_THAT((std::array{text.at(LEFT + 8, TOP), text.at(LEFT + 15, TOP + 11), text.at(LEFT + 16, TOP),
                            text.at(LEFT + 23, TOP + 11), text.at(LEFT + 24, TOP + 3), text.at(LEFT + 24, TOP + 4),
                            text.at(LEFT + 31, TOP + 7), text.at(LEFT + 24, TOP + 8), text.at(LEFT + 32, TOP),
                            text.at(LEFT + 8, TOP + 12), text.at(0, 0)}),
                ElementsAre(GREEN, GREEN, YELLOW, YELLOW, BLACK, YELLOW, YELLOW, BLACK, DARK_GREEN, DARK_GREEN, BLACK));
    EXPECT_NE(seed, Bytes(4, 0)); // the random bytes

    // From frame 40: 0xF0 in each byte of the top line, a dot a pixel, green on black with a green border.
    const Picture& graphics = result.picture;
    EXPECT_THAT((std::array{graphics.at(LEFT, TOP), graphics.at(LEFT + 3, TOP), graphics.at(LEFT + 4, TOP),
                            graphics.at(LEFT + 8, TOP), graphics.at(LEFT + 252, TOP), graphics.at(LEFT, TOP + 1),
                            graphics.at(LEFT + 100, TOP + 191), graphics.at(0, 0)}),
                ElementsAre(GREEN, GREEN, BLACK, GREEN, BLACK, BLACK, BLACK, GREEN));
}

// The strobe is CA2 of the 6522, set high by hand. A reset lets go of the 6522's output, which the guest then sets
// high again: the printer, whose strobe line stayed high, sees no new edge and prints nothing more.
TEST_F(Atom, AResetLeavesThePrintersStrobeAndDataAsTheyWere) {
    run({.frames = 40,
         .on_frame =
             [](int frame) {
                 const CpuScope scope(0);
                 if (frame == 10) {
                     poke(0xB803, 0x7F); // port A's printer lines are outputs
                     poke(0xB801, 0x41);
                     poke(0xB80C, 0x0E); // CA2 high: "A" is printed
                     machine_reset();
                 }
                 if (frame == 20) {
                     EXPECT_EQ(peek(0xB801), 0x41); // the printer's data as last written, and a printer that is ready
                     poke(0xB80C, 0x0E);
                 }
             }},
        {"-printer", "./paper.prn"});
    EXPECT_EQ(read_text_file("paper.prn"), "A");
}

// The kernel's reset puts text back (0x06 on port A) while the pins still show the graphics mode of before.
TEST_F(Atom, AResetInTheGraphicsModeShowsTextAgain) {
    std::set<u32> letter;
    run({.frames = 70, .on_frame = [&](int frame) {
             if (frame == 50) machine_reset();
             if (frame != 70) return;
             const Picture picture = headless_picture();
             for (int y = TOP; y < TOP + 12; ++y)
                 for (int x = LEFT; x < LEFT + 8; ++x) letter.insert(picture.at(x, y));
         }});
    EXPECT_EQ(letter, (std::set<u32>{GREEN, DARK_GREEN}));
}

TEST_F(Atom, TheToneFlipsAt4800HzAndTheTimerPlaysItsPitch) {
    // From frame 55, when the kernel has long filled the graphics screen, which keeps it from looking for a while.
    Variables at_55{}, at_105{};
    const RunResult result = run({.frames = 106, .on_frame = [&](int frame) {
                                      const CpuScope scope(0);
                                      if (frame == 55) at_55 = variables(zero_page());
                                      if (frame == 105) at_105 = variables(zero_page());
                                  }});
    // 50 frames of a 50 Hz machine: one second, counted by the kernel in vertical blanks too.
    EXPECT_EQ(at_105.frames - at_55.frames, 50);
    EXPECT_NEAR(at_105.tones - at_55.tones, 4800, 4);
    EXPECT_EQ(at_105.tapes, 0); // no tape
    // A timeout every 1,000 cycles toggles the speaker: 500 Hz.
    EXPECT_NEAR(u8(at_105.ticks - at_55.ticks), 1000 % 256, 1);
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 500, 2);
}

TEST_F(Atom, TheTapeInputFollowsAToneOnTheTape) {
    // Three seconds of a 2,400 Hz square wave: 4,800 edges a second.
    std::vector<s16> samples;
    for (int i = 0; i < 144'000; ++i) samples.push_back(i % 20 < 10 ? 20'000 : -20'000);
    write_file("tone.wav", wav_file(samples, 48'000));
    Variables at_55{}, at_105{};
    run({.frames = 106,
         .on_frame =
             [&](int frame) {
                 const CpuScope scope(0);
                 if (frame == 55) at_55 = variables(zero_page());
                 if (frame == 105) at_105 = variables(zero_page());
             }},
        {"-cass", "./tone.wav"});
    EXPECT_NEAR(at_105.tapes - at_55.tapes, 4800, 10);
}

TEST_F(Atom, TheTapeRecordsTheToneOrALevelAsPortCBits0And1Say) {
    // Port C bits 1-0, set and reset through the 8255's control port: 00 to 0.4 s, 11 to 1.4 s, 01 to 1.9 s, then
    // 00.
    run({.frames = 125,
         .on_frame =
             [](int frame) {
                 const CpuScope scope(0);
                 if (frame == 1) cassette_change_state(cassette_slot(), CASSETTE_RECORD, CASSETTE_MODE_MASK);
                 if (frame == 20) {
                     poke(0xB003, 0x01);
                     poke(0xB003, 0x03);
                 }
                 if (frame == 70) poke(0xB003, 0x02);
                 if (frame == 95) poke(0xB003, 0x00);
             }},
        {"-cass", "./out.wav"});
    const Bytes recorded = read_file("out.wav");
    ASSERT_GT(recorded.size(), 44U);
    std::vector<s16> samples((recorded.size() - 44) / 2);
    std::memcpy(samples.data(), recorded.data() + 44, samples.size() * 2);
    const Track tape = Track::from_interleaved(samples, recorded[24] | recorded[25] << 8);
    EXPECT_LT(tape.part(0.1, 0.2).highest(), 0);
    EXPECT_NEAR(tape.part(0.6, 0.6).pitch(), 2400, 10);
    EXPECT_GT(tape.part(1.5, 0.3).lowest(), 0);
    EXPECT_LT(tape.part(2.0, 0.3).highest(), 0);
}

TEST_F(Atom, PortBReadsTheSelectedRowWithCtrlAndShift) {
    struct Case {
        std::vector<KeyPress> presses;
        int row6;
    };
    const Case cases[] = {
        {{}, 0xFF},
        {{{20, KEYCODE_A, 20}}, 0xF7},
        {{{20, KEYCODE_K, 20}, {20, KEYCODE_ENTER, 20}}, 0xED},
        {{{20, KEYCODE_Q, 20}}, 0xFF}, // row 0
        {{{20, KEYCODE_A, 20}, {20, KEYCODE_LSHIFT, 20}}, 0x77},
        {{{20, KEYCODE_RSHIFT, 20}}, 0x7F},
        {{{20, KEYCODE_RCONTROL, 20}}, 0xBF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row6);
        int row6 = -1;
        run({.frames = 31, .presses = c.presses, .on_frame = [&](int frame) {
                 const CpuScope scope(0);
                 if (frame == 30) row6 = peek(0x20);
             }});
        EXPECT_EQ(row6, c.row6);
    }
}

// ---- Quickloads.

Bytes atm(u16 load, u16 start, u16 length, const Bytes& data) {
    Bytes file(16, 'N');
    for (const u16 word : {load, start, length}) file.insert(file.end(), {u8(word >> 8), u8(word)});
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

TEST_F(Atom, QuickloadsWriteThroughTheMemoryMapAndStartTheProcessor) {
    struct Case {
        const char* name;
        Bytes file;
        Offset at;
        Bytes expected; ///< memory from `at`
        int parked;     ///< 0xA5 when the loop at 0xF000 ran
    };
    // LDA #$5A; STA $41; JMP $2904, and nine NOPs.
    const Bytes program = {0xA9, 0x5A, 0x85, 0x41, 0x4C, 0x04, 0x29, 0xEA,
                           0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA};
    const Case cases[] = {
        {"program", atm(0x2900, 0x2900, 0x0010, program), 0x2900, program, 0x5A},
        {"nothing", atm(0x2900, 0xF000, 0x0000, {}), 0x2900, Bytes(16, 0), 0xA5},
        // Bytes after the data are left alone.
        {"more", atm(0x3000, 0xF000, 0x0002, {0xAA, 0xBB, 0xCC, 0xDD}), 0x3000, {0xAA, 0xBB, 0, 0}, 0xA5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("a.atm", c.file);
        Bytes seen;
        int parked = 0;
        u32 pc = 0;
        run({.frames = 21,
             .on_frame =
                 [&](int frame) {
                     if (frame != 20) return;
                     const CpuScope scope(0);
                     for (Offset at = c.at; at < c.at + c.expected.size(); ++at) seen.push_back(u8(peek(at)));
                     parked = peek(0x41);
                     pc = cpunum_get_reg(0, M6502_PC);
                 }},
            {"-quik", "./a.atm"});
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(parked, c.parked);
        EXPECT_EQ(pc & 0xFF00, c.parked == 0x5A ? 0x2900u : 0xF000u);
    }
}

TEST_F(Atom, AQuickloadByteForThe8255ChangesTheScreenMode) {
    write_file("mode.atm", atm(0xB000, 0xF000, 1, {0xF0}));
    const RunResult result = run({.frames = 20}, {"-quik", "./mode.atm"});
    EXPECT_EQ(result.picture.at(0, 0), GREEN); // the border of the graphics modes
    EXPECT_EQ(result.picture.at(LEFT, TOP), BLACK);
}

TEST_F(Atom, AQuickloadCutShortIsTurnedDown) {
    for (const auto& [file, why] : {std::pair{Bytes(21, 0), "22-byte header"},
                                    {atm(0x3000, 0xF000, 0x0100, {0xAA, 0xBB, 0xCC, 0xDD}), "fewer bytes"}}) {
        SCOPED_TRACE(why);
        write_file("cut.atm", file);
        int loaded = -1, parked = -1;
        const RunResult result = run({.frames = 21,
                                      .on_frame =
                                          [&](int frame) {
                                              if (frame != 20) return;
                                              const CpuScope scope(0);
                                              loaded = peek(0x3000);
                                              parked = peek(0x41);
                                          }},
                                     {"-quik", "./cut.atm"});
        EXPECT_THAT(result.output + result.errors, HasSubstr(why));
        // Nothing was written, and the processor was not sent to the loop at the file's start address.
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(parked, 0);
        EXPECT_EQ(read_file("cut.atm"), file);
    }
}

// ---- The Eprom Box.

TEST_F(Atom, TheEpromBoxShowsTheSelectedEpromAt0xA000) {
    const char* const eproms[] = {"axr1.rom",   "pcharme.rom", "gags.rom",     "werom.rom",  "unknown.rom",
                                  "combox.rom", "salfaa.rom",  "mousebox.rom", "atomicw.rom"};
    for (int n = 0; n < 9; ++n) write_file(std::string("bios/atomeb/") + eproms[n], Bytes(4096, u8(0xE0 + n)));
    std::vector<std::array<int, 2>> seen; // what 0xBFFF reads, and the window
    probe({"atomeb"}, {[&] {
                           seen.push_back({peek(0xBFFF), peek(0xA000)});
                       },
                       [&] {
                           poke(0xBFFF, 0x13);
                           seen.push_back({peek(0xBFFF), peek(0xAFFF)});
                       },
                       [&] {
                           poke(0xBFFF, 0x08);
                           seen.push_back({peek(0xBFFF), peek(0xA123)});
                       },
                       [&] {
                           poke(0xBFFF, 0x0C); // no EPROM: the ninth is shown
                           seen.push_back({peek(0xBFFF), peek(0xA000)});
                       },
                       [&] {
                           poke(0xA000, 0x00); // not RAM
                           seen.push_back({peek(0xBFFF), peek(0xA000)});
                       }});
    using Seen = std::array<int, 2>;
    EXPECT_THAT(seen, ElementsAre(Seen{0, 0xE0}, Seen{3, 0xE3}, Seen{8, 0xE8}, Seen{12, 0xE8}, Seen{12, 0xE8}));
}

TEST_F(Atom, Its8271ReadsASectorOfTheDiscThroughItsDataRegister) {
    // Each sector's bytes count up from its number on the disc: track 2 sector 5 is the 26th.
    Bytes disc;
    for (int sector = 0; sector < 800; ++sector)
        for (int i = 0; i < 256; ++i) disc.push_back(u8(sector + i));
    write_file("disc.ssd", disc);
    Bytes sector;
    probe({"atom", "-flop", "./disc.ssd"},
          {[] {
               poke(0x0A00, 0x7A); // write special register 0x23, the drive's output: its motor on
               for (const u8 parameter : {0x23, 0x48}) poke(0x0A01, parameter);
               poke(0x0A00, 0x69); // seek to track 0
               poke(0x0A01, 0x00);
           },
           [] {
               EXPECT_EQ(peek(0x0A00) & 0x90, 0x10); // not busy, a result
               EXPECT_EQ(peek(0x0A01), 0x00);
               poke(0x0A00, 0x53); // read track 2 from sector 5: one sector of 256 bytes
               for (const u8 parameter : {0x02, 0x05, 0x21}) poke(0x0A01, parameter);
           },
           [&] {
               for (int i = 0; i < 256; ++i) sector.push_back(u8(peek(0x0A04)));
           },
           [] {
               EXPECT_EQ(peek(0x0A00) & 0x90, 0x10);
               EXPECT_EQ(peek(0x0A01), 0x00);
           }});
    EXPECT_EQ(sector, Bytes(disc.begin() + 25 * 256, disc.begin() + 26 * 256));
}

} // namespace
