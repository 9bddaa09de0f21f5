// The Laser 350, 500 and 700 with firmware of our own: their screen modes, keyboard, speaker, banks, disks and tapes.
#include "core/cpu.h"
#include "core/machine.h"
#include "media/cassette_image.h"
#include "support/gfx_elements.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/vtech1/vtech1.h"
#include "video/gfx.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int LEFT = 32, TOP = 16;

class Laser2 : public testing::Test {
protected:
    void SetUp() override {
        const Bytes firmware = read_guest("vtech2_firmware");
        if (firmware.empty()) GTEST_SKIP() << skip_reason();
        write_file("bios/laser350/laserv3.rom", firmware);
        write_file("bios/laser350/laser.fnt", Bytes(0x800, 0xF0)); // every glyph: four dots set, four clear
    }

    /// `setup` runs at frame 10, once the firmware has chosen its banks.
    static RunResult run(const std::string& system, std::function<void()> setup = {},
                         std::vector<std::string> extra = {}, std::vector<KeyPress> presses = {}) {
        std::vector<std::string> arguments = {system, "-noautoframeskip", "-nothrottle"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run_program({.arguments = arguments,
                            .frames = 60,
                            .presses = std::move(presses),
                            .peeks = {{0, 0xB800, 1}, {0, 0xBFFE, 1}},
                            .on_frame =
                                [=](int frame) {
                                    if (frame != 10 || !setup) return;
                                    const CpuScope scope(0);
                                    setup();
                                },
                            .capture_output = true});
    }

    ScratchFolder folder;
};

/// A byte of the video RAM, written by the processor through the third window, where the firmware put it.
void put(std::size_t offset, u8 value) { cpunum_write_byte(0, Offset(0x8000 + offset), value); }

std::size_t t0(int y) { return std::size_t((y & 7) * 0x800 + ((y >> 3) & 7) * 0x100 + (y >> 6) * 0x50); }
std::size_t t1(int y) {
    return std::size_t(0x2000 + (y & 1) * 0x80 + ((y >> 1) & 3) * 0x800 + ((y >> 3) & 7) * 0x100 + (y >> 6) * 0x28);
}
std::size_t t2(int y) { return std::size_t(0x2000 + (y & 3) * 0x800 + ((y >> 2) & 7) * 0x100 + (y >> 5) * 0x50); }

/// The mode register, the two colours and graphics or text, which the firmware copies from 0x3FFF into the latch.
void mode(u8 bg_mode, u8 two_color, bool graphics) {
    port_out(0x44, {bg_mode});
    port_out(0x45, {two_color});
    put(0x3FFF, graphics ? 0x08 : 0x00);
}

struct Dots {
    int x, y;
    u32 colour;
};

TEST_F(Laser2, EachModeShowsItsByteAtItsLineTableAddress) {
    // Colours 1, 3, 9, 10, 12 and 14, and 5 for the border.
    constexpr u32 C1 = 0x00007F, C3 = 0x007F7F, C9 = 0x0000FF, C10 = 0x00FF00, C12 = 0xFF0000, C14 = 0xFFFF00;
    const struct {
        const char* name;
        std::function<void()> setup;
        std::vector<Dots> dots;
    } cases[] = {
        {"640 x 192",
         [] { mode(0x50, 0x1E, true), put(t0(100) + 10, 0x0F); },
         {{LEFT + 80, TOP + 100, C1}, {LEFT + 83, TOP + 100, C1}, {LEFT + 84, TOP + 100, C14}, {2, 2, 0x7F007F}}},
        {"320 x 192 with attributes",
         [] {
             mode(0x02, 0x00, true);
             put(t0(100) + 20, 0x0F);
             put(t0(100) + 21, 0xC3);
         },
         {{LEFT + 160, TOP + 100, C12}, {LEFT + 167, TOP + 100, C12}, {LEFT + 168, TOP + 100, C3}}},
        {"160 x 192 in 16 colours",
         [] { mode(0x03, 0x00, true), put(t0(100) + 10, 0x9A); },
         {{LEFT + 80, TOP + 100, C10}, {LEFT + 83, TOP + 100, C10}, {LEFT + 84, TOP + 100, C9}}},
        {"160 x 96 in 16 colours",
         [] { mode(0x04, 0x00, true), put(t2(50) + 10, 0x9A); },
         {{LEFT + 80, TOP + 100, C10}, {LEFT + 80, TOP + 101, C10}, {LEFT + 84, TOP + 101, C9}}},
        {"320 x 192",
         [] { mode(0x06, 0x1E, true), put(t1(100) + 10, 0x0F); },
         {{LEFT + 160, TOP + 100, C1}, {LEFT + 167, TOP + 100, C1}, {LEFT + 168, TOP + 100, C14}}},
        {"160 x 192 with attributes",
         [] {
             mode(0x07, 0x00, true);
             put(t1(100) + 10, 0x0F);
             put(t1(100) + 11, 0xC3);
         },
         {{LEFT + 160, TOP + 100, C12}, {LEFT + 175, TOP + 100, C12}, {LEFT + 176, TOP + 100, C3}}},
        {"80 columns",
         [] { mode(0x01, 0x1E, false), put(0x3800 + 2 * 0x100 + 80 + 5, 0x41); },
         {{LEFT + 40, TOP + 83, C1}, {LEFT + 43, TOP + 83, C1}, {LEFT + 44, TOP + 83, C14}}},
        {"40 columns",
         [] {
             mode(0x00, 0x00, false);
             put(0x3800 + 2 * 0x100 + 80 + 10, 0x41);
             put(0x3800 + 2 * 0x100 + 80 + 11, 0xC3);
         },
         {{LEFT + 80, TOP + 83, C12}, {LEFT + 87, TOP + 83, C12}, {LEFT + 88, TOP + 83, C3}}},
    };
    for (const auto& [name, setup, dots] : cases) {
        const RunResult result = run("laser700", setup);
        ASSERT_EQ(result.picture.width, 704) << name;
        ASSERT_EQ(result.picture.height, 224) << name;
        for (const Dots& dot : dots) EXPECT_EQ(result.picture.at(dot.x, dot.y), dot.colour) << name << " " << dot.x;
    }
}

TEST_F(Laser2, AKeyReadsInItsRowAndAnAbsentBankReadsAllOnes) {
    const RunResult plain350 = run("laser350", {}, {}, {{5, KEYCODE_Z, 60}});
    ASSERT_EQ(plain350.memory.size(), 2u);
    EXPECT_THAT(plain350.memory[0], ElementsAre(0xDF)); // row 0 bit 5
    EXPECT_THAT(plain350.memory[1], ElementsAre(0xFF)); // the Laser 350 has no bank 4
    const RunResult plain500 = run("laser500");
    EXPECT_THAT(plain500.memory[0], ElementsAre(0xFF));
    EXPECT_THAT(plain500.memory[1], ElementsAre(0x00));
}

TEST_F(Laser2, TheSpeakerSwapsOnceALoopOfTheFirmware) {
    const RunResult result = run("laser500");
    const Track sound = Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels);
    EXPECT_NEAR(sound.part(0.2).pitch(), 3'694'700.0 / (2 * 1'720), 2.0);
}

TEST_F(Laser2, TakesOnlyDisksThatBeginWithTheFormatsSignature) {
    Bytes disk(40 * 2'464, 0xE5);
    write_file("bad.dsk", disk);
    const RunResult bad = run("laser500", {}, {"-floppydisk", "./bad.dsk"});
    EXPECT_THAT(bad.output + bad.errors, HasSubstr("not a Laser 350/500/700 disk"));
    std::ranges::copy(
        Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xFE, 0xE7, 0x18, 0xC3, 0x00, 0x00, 0x00, 0x80, 0x80},
        disk.begin());
    write_file("good.dsk", disk);
    const RunResult good = run("laser500", {}, {"-floppydisk", "./good.dsk"});
    EXPECT_THAT(good.output + good.errors, testing::Not(HasSubstr("not a Laser")));
    EXPECT_EQ(good.frames, 60);
    // Only the signature is looked at, however short the file after it.
    write_file("short.dsk", std::span(disk).first(16));
    const RunResult short_disk = run("laser500", {}, {"-floppydisk", "./short.dsk"});
    EXPECT_THAT(short_disk.output + short_disk.errors, testing::Not(HasSubstr("not a Laser")));
    EXPECT_EQ(short_disk.frames, 60);
}

TEST_F(Laser2, ACartridgeFillsTheBanksFromTwelveOn) {
    Bytes cartridge(0x4000, 0x77);
    cartridge.push_back(0x78);
    write_file("game.rom", cartridge);
    // The firmware copies what the fourth window reads at its start; bank 13 starts with the file's last byte.
    const auto window = [](u8 bank) { return [=] { port_out(0x43, {bank}); }; };
    EXPECT_THAT(run("laser350", window(12), {"-cart", "./game.rom"}).memory[1], ElementsAre(0x77));
    EXPECT_THAT(run("laser350", window(13), {"-cart", "./game.rom"}).memory[1], ElementsAre(0x78));
    EXPECT_THAT(run("laser350", window(14), {"-cart", "./game.rom"}).memory[1], ElementsAre(0x00));
}

TEST_F(Laser2, DecodesItsCharactersAndGraphicsBytesForTheGraphicsViewer) {
    // The pixel values of an element's rows.
    const auto rows = [](const GfxSet& set, u32 element) {
        std::vector<std::vector<int>> values(std::size_t(set.height));
        for (int y = 0; y < set.height; ++y)
            for (int x = 0; x < set.width; ++x) values[std::size_t(y)].push_back(element_pixel(set, element, x, y));
        return values;
    };
    const auto repeated = [](const std::vector<int>& pixels, int times) {
        std::vector<int> wide;
        for (const int pixel : pixels) wide.insert(wide.end(), std::size_t(times), pixel);
        return wide;
    };
    bool checked = false;
    run("laser350", [&] {
        checked = true;
        // Every glyph row is 0xF0; graphics byte 0x03 has its two lowest bits set, and 0x5A is colours 10 then 5.
        const std::vector<int> glyph = {1, 1, 1, 1, 0, 0, 0, 0}, low_two = {1, 1, 0, 0, 0, 0, 0, 0};
        const std::vector<int> colours = {10, 10, 10, 10, 5, 5, 5, 5};
        const struct {
            u32 element;
            std::vector<std::vector<int>> rows;
            u32 codes;
        } sets[] = {
            {0x41, std::vector(8, glyph), 256},
            {0x41, std::vector(8, repeated(glyph, 2)), 256},
            {0x03, {low_two}, 256},
            {0x03, {repeated(low_two, 2)}, 256},
            {0x03, {repeated(low_two, 4)}, 256},
            {0x5A, {colours}, 1},
            {0x5A, {colours, colours}, 1},
        };
        for (std::size_t n = 0; n < std::size(sets); ++n) {
            SCOPED_TRACE(n);
            ASSERT_NE(Machine->gfx_sets[n], nullptr);
            const GfxSet& set = *Machine->gfx_sets[n];
            EXPECT_EQ(set.element_count, 256u);
            EXPECT_EQ(set.color_code_count, sets[n].codes);
            EXPECT_EQ(rows(set, sets[n].element), sets[n].rows);
        }
        // An attribute's low nibble is the background, its high nibble the foreground; the 16-colour bytes take the
        // colours as they are.
        const GfxSet& attributed = *Machine->gfx_sets[2];
        EXPECT_THAT((std::array{attributed.colortable[2 * 0x1E], attributed.colortable[2 * 0x1E + 1]}),
                    ElementsAre(Machine->pens[14], Machine->pens[1]));
        EXPECT_EQ(Machine->gfx_sets[5]->colortable[3], Machine->pens[3]);
    });
    EXPECT_TRUE(checked);
}

TEST(Laser2Tape, BitsAreEighteenSamplesAtThreeTimesTheRate) {
    const Bytes file = {0x80, 0x00, 0x00};
    const std::optional<CassetteImage> tape = cassette_open(file, vtech1::vtech2_cas_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 10'800);
    EXPECT_EQ(tape->info().sample_count, 144 * 3 + 21'600);
    // The first bit of 0x80 is a 1: three cycles of three samples up and three down.
    const auto positive = [&](int at) { return tape->sample(0, 8'000 + at) > 0; };
    EXPECT_THAT((std::array{positive(0), positive(3), positive(6), positive(9), positive(12), positive(15)}),
                ElementsAre(true, false, true, false, true, false));
    // Its second is a 0: one short cycle and one twice as long.
    EXPECT_THAT((std::array{positive(18), positive(21), positive(24), positive(29), positive(30), positive(35)}),
                ElementsAre(true, false, true, true, false, false));
    // After the first zero byte, 36 samples low.
    for (int i = 0; i < 36; ++i) EXPECT_LT(tape->sample(0, 8'000 + 288 + i), 0) << i;
    EXPECT_EQ(cassette_open(Bytes{}, vtech1::vtech2_cas_format)->info().sample_count, 21'600);
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    EXPECT_FALSE(cassette_open(Bytes(vtech1::vtech2_cas_format.longest_file + 1), vtech1::vtech2_cas_format));
}

} // namespace
