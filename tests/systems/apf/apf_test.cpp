// The APF M-1000 and the Imagination Machine with a BIOS of our own: its screen in text and graphics, the keypads
// and the keyboard, the field sync's interrupt and the speaker; the memory map from outside; and the "apt" tapes.
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/apf/apf.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;
using testing::HasSubstr;

/// The BIOS is the last 2 KB of the region, beyond what other firmware installers cover; BASIC stays empty.
void install_bios(const Bytes& bios) {
    for (const char* system : {"apfm1000", "apfimag"})
        write_file(std::string("bios/") + system + "/apf_4000.rom", bios);
    write_file("bios/apfimag/basic_68.rom", Bytes(4_KiB));
    write_file("bios/apfimag/basic_80.rom", Bytes(8_KiB));
}

/// The 256 x 192 display begins at x 32 and y 38 of the chip's screen; the host shows it from line 11.
constexpr int LEFT = 32, TOP = 38 - 11;

struct Model {
    const char* system;
    ControlCode q;   ///< the host key of keypad key "q"
    u8 keyboard_row; ///< with host X held
};

class ApfBios : public testing::TestWithParam<Model> {};

TEST_P(ApfBios, ShowsTextAndGraphicsCountsFieldSyncsReadsKeysAndSoundsItsSpeaker) {
    const ScratchFolder folder;
    const Bytes bios = read_guest("apf_bios");
    if (bios.empty()) GTEST_SKIP() << skip_reason();
    install_bios(bios);
    const Model& model = GetParam();
    const RunResult text = run_program({.arguments = {model.system, "-noautoframeskip", "-nothrottle"},
                                        .frames = 60,
                                        .presses = {{30, KEYCODE_X, 40}},
                                        .peeks = {{0, 0xA000, 3}}});
    EXPECT_EQ(text.exit_code, 0);
    ASSERT_EQ(text.memory.size(), 1u);
    EXPECT_THAT(text.memory[0], ElementsAre(0xFF, model.keyboard_row, 60));

    // Cell 0 holds A, cell 1 the inverse A, cell 2 an inverse space: all lit.
    const Picture& screen = text.picture;
    const auto cell = [&](int column) {
        std::vector<u32> pixels;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) pixels.push_back(screen.at(LEFT + 8 * column + x, TOP + y));
        return pixels;
    };
    const std::vector<u32> a = cell(0), inverse_a = cell(1), space = cell(2);
    const u32 lit = space[0], dark = screen.at(0, 0);
    EXPECT_THAT(space, testing::Each(lit));
    EXPECT_EQ(screen.at(LEFT + 255, TOP + 191), lit);
    EXPECT_NE(lit, dark);
    const auto lit_pixels = std::ranges::count(a, lit);
    EXPECT_GT(lit_pixels, 10);
    EXPECT_LT(lit_pixels, 48);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] == lit, inverse_a[i] != lit) << i;

    // 659 cycles a half wave at 3.75 MHz.
    const Track sound = Track::from_interleaved(text.sound.samples, text.sound.rate, text.sound.channels);
    EXPECT_NEAR(sound.part(0.1, 0.8).pitch(), 3'750'000.0 / 1'318, 3);

    // While "q" is held, the first 2 bits of byte 512 are shown as a 4 x 3 block of 64 x 64 graphics.
    const RunResult graphics = run_program({.arguments = {model.system, "-noautoframeskip", "-nothrottle"},
                                            .frames = 20,
                                            .presses = {{10, model.q, 20}},
                                            .peeks = {{0, 0xA000, 1}}});
    ASSERT_EQ(graphics.memory.size(), 1u);
    EXPECT_EQ(graphics.memory[0][0], 0xFE);
    const Picture& blocks = graphics.picture;
    // Byte 0x01 holds colours 0, 0, 0, 1; byte 0x60 colours 1, 2, 0, 0. The lower half shows zeros: colour 0.
    const u32 color0 = blocks.at(LEFT, TOP + 191);
    EXPECT_THAT((std::array{blocks.at(LEFT, TOP), blocks.at(LEFT + 11, TOP + 2), blocks.at(LEFT + 12, TOP)}),
                ElementsAre(color0, color0, blocks.at(LEFT + 16, TOP)));
    EXPECT_NE(blocks.at(LEFT + 12, TOP), color0);
    EXPECT_NE(blocks.at(LEFT + 36, TOP), blocks.at(LEFT + 32, TOP));
}

INSTANTIATE_TEST_SUITE_P(Models, ApfBios,
                         testing::Values(Model{"apfm1000", KEYCODE_Q, 0x00}, Model{"apfimag", KEYCODE_0_PAD, 0xFE}),
                         [](const auto& info) { return std::string(info.param.system); });

// Worked from outside on an idle 6800: bra *, from the reset vector.
class ApfMap : public testing::Test {
protected:
    void SetUp() override {
        Bytes bios(2_KiB);
        bios[0] = 0x20;
        bios[1] = 0xFE;
        bios[0x7FE] = 0xE0;
        install_bios(bios);
    }
    ScratchFolder folder;
};

TEST_F(ApfMap, MirrorsVideoRamAndTheBiosAndInvertsTheControllersRegistersButItsDataRead) {
    probe({"apfimag"}, {[] {
              poke(0x1400, 0x5A); // video RAM, 1 KB mirrored
              EXPECT_THAT((std::array{peek(0x0000), peek(0x0400), peek(0x1C00)}), testing::Each(0x5A));
              EXPECT_THAT((std::array{peek(0x4000), peek(0x5801), peek(0xE000), peek(0xF7FE)}),
                          ElementsAre(0x20, 0xFE, 0x20, 0xE0));
              poke(0xE000, 0x00); // ROM
              EXPECT_EQ(peek(0xE000), 0x20);
              poke(0xA000, 0x33); // RAM
              poke(0xDFFF, 0x44);
              EXPECT_THAT((std::array{peek(0xA000), peek(0xDFFF), peek(0x7800)}), ElementsAre(0x33, 0x44, 0x00));

              poke(0x6501, 0xFA); // the track register: 0x05, which reads inverted
              poke(0x6503, 0x5A); // the data register: 0xA5, which reads as it is
              EXPECT_THAT((std::array{peek(0x6501), peek(0x6503)}), ElementsAre(0xFA, 0xA5));

              poke(0x2003, 0x04); // PIA 0's control B, read at every mirror, written at 0x2000-0x2003 alone
              poke(0x2007, 0x00);
              EXPECT_THAT((std::array{peek(0x2003), peek(0x3FFF)}), ElementsAre(0x04, 0x04));
          }});
}

/// Each of the low four bits of PIA 0's port B ANDs one keypad port into what port A reads.
TEST_F(ApfMap, ThePiaReadsTheKeypadPortsThatPortBSelects) {
    std::vector<int> latches;
    const auto step = [&](int frame) {
        if (frame != 20) return;
        const CpuScope scope(0);
        poke(0x2003, 0x00); // port B's direction: all out
        poke(0x2002, 0xFF);
        poke(0x2003, 0x04);
        poke(0x2001, 0x04); // port A's data, all in
        for (const u8 columns : {0x0F, 0x01, 0x02, 0x04, 0x00}) {
            poke(0x2002, columns);
            latches.push_back(peek(0x2000));
        }
    };
    const RunResult run = run_program({.arguments = {"apfm1000", "-noautoframeskip", "-nothrottle"},
                                       .frames = 21,
                                       .presses = {{10, KEYCODE_Q, 20}, {10, KEYCODE_P, 20}, {10, KEYCODE_C, 20}},
                                       .on_frame = step});
    EXPECT_EQ(run.exit_code, 0);
    // "q" is bit 0 of port 0, "p" bit 1 of port 1 and "c" bit 5 of port 2.
    EXPECT_THAT(latches, ElementsAre(0xDC, 0xFE, 0xFD, 0xDF, 0xFF));
}

TEST_F(ApfMap, TheM1000WritesItsPiaAtEveryMirror) {
    probe({"apfm1000"}, {[] {
              poke(0x3FFF, 0x04);
              EXPECT_EQ(peek(0x2003), 0x04);
              poke(0x2007, 0x00);
              EXPECT_EQ(peek(0x2003), 0x00);
          }});
}

TEST_F(ApfMap, TakesDisksOf80KbAndAptTapesButNotEmptyOnes) {
    write_file("disk.apd", Bytes(80_KiB, 0xE5));
    write_file("tape.apt", Bytes{0x80, 0x55});
    const RunResult run = run_program(
        {.arguments = {"apfimag", "-flop", "./disk.apd", "-cass", "./tape.apt"}, .frames = 2, .capture_output = true});
    EXPECT_EQ(run.exit_code, 0) << run.errors;

    write_file("short.apd", Bytes(80_KiB - 256));
    write_file("empty.apt", Bytes{});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-flop", "./short.apd"}, std::vector<std::string>{"-cass", "./empty.apt"}}) {
        SCOPED_TRACE(arguments[1]);
        std::vector<std::string> command = {"apfimag"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const RunResult refused = run_program({.arguments = command, .frames = 2, .capture_output = true});
        EXPECT_NE(refused.exit_code, 0);
        EXPECT_THAT(refused.output + refused.errors, HasSubstr(arguments[1].substr(2)));
    }
}

/// Runs of one sign, in samples.
std::vector<int> half_waves(const CassetteImage& tape) {
    std::vector<int> runs;
    int previous = 0;
    for (int at = 0; at < tape.info().sample_count; ++at) {
        const s32 sample = tape.sample(0, at);
        const int sign = sample > 0 ? 1 : sample < 0 ? -1 : 0;
        if (sign != previous || runs.empty())
            runs.push_back(1);
        else
            ++runs.back();
        previous = sign;
    }
    return runs;
}

TEST(ApfTape, ABitIsTwoHalfWavesOf5SamplesForA1And2ForA0AndEveryTapeStartsHigh) {
    const std::optional<CassetteImage> tape = cassette_open(Bytes{0x80}, apf::apf_apt_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 11'050);
    // 10 + 7 x 4 = 38 samples, and not one more.
    EXPECT_EQ(tape->info().sample_count, 38);
    EXPECT_GT(tape->sample(0, 0), 0);
    EXPECT_LT(tape->sample(0, 5), 0);
    EXPECT_THAT(half_waves(*tape), ElementsAre(5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2));

    const std::optional<CassetteImage> next = cassette_open(Bytes{0x01, 0xFF}, apf::apf_apt_format);
    ASSERT_TRUE(next);
    EXPECT_GT(next->sample(0, 0), 0);
    EXPECT_EQ(next->info().sample_count, 7 * 4 + 9 * 10);

    EXPECT_FALSE(cassette_open(Bytes{}, apf::apf_apt_format));
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    EXPECT_FALSE(cassette_open(Bytes(apf::apf_apt_format.longest_file + 1), apf::apf_apt_format));
}

} // namespace
