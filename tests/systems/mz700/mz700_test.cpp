// The MZ-700 and MZ-800 with firmware of our own: the character screen, the bank ports, the I/O page, the beeper,
// the counter's interrupt, a keyboard row and the MZ-800's RAM disk; and the "m12" tapes.
#include "base/byte_writer.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "systems/mz700/mz700.h"

#include <gmock/gmock.h>

#include <bit>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

constexpr u32 BLUE = 0x0000FF, WHITE = 0xFFFFFF;

class Mz700 : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (read_guest("mz700_firmware").empty()) GTEST_SKIP() << skip_reason();
        const std::string system = GetParam(), folder = "bios/" + system + "/";
        Bytes firmware = read_guest("mz700_firmware");
        if (system == "mz800") firmware.resize(8_KiB);
        write_file(folder + (system == "mz800" ? "mz800h.rom" : "1z-013a.rom"), firmware);
        // "A" lights its leftmost dot in the first half of the generator, its two leftmost in the second.
        Bytes characters(0x1000);
        characters[0x41 * 8] = 0x01;
        characters[0x141 * 8] = 0x03;
        write_file(folder + (system == "mz700j" ? "mz700fon.jap" : "mz700fon.int"), characters);
    }

    static RunResult run(std::vector<KeyPress> presses = {}) {
        return run_program({.arguments = {GetParam(), "-noautoframeskip", "-nothrottle"},
                            .frames = 100,
                            .presses = std::move(presses),
                            .peeks = {{0, 0x1001, 6}}});
    }

    ScratchFolder folder;
};

TEST_P(Mz700, ShowsCharactersInColourSwitchesBanksBeepsInterruptsAndReadsARow) {
    const RunResult idle = run();
    ASSERT_EQ(idle.memory.size(), 1u);
    const Bytes& memory = idle.memory[0];
    EXPECT_EQ(memory[0], 0xFF);                        // no key in row 4
    EXPECT_NEAR(memory[1], 2 * 15'611 / 312.0 / 2, 2); // two seconds of interrupts
    EXPECT_EQ(memory[2], 0x00);                        // the banks off read nothing
    EXPECT_EQ(memory[3], 0x7E);                        // the I/O page's unused registers
    if (std::string(GetParam()) == "mz800") {
        EXPECT_THAT(Bytes(memory.begin() + 4, memory.end()), ElementsAre(0x5A, 0xA5));
    }

    const Picture& screen = idle.picture;
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    // Colour 0x71, white on blue; 0xF1 takes the glyph from the second half; the third A came after the banks did.
    EXPECT_THAT((std::array{screen.at(0, 0), screen.at(1, 0), screen.at(8, 0), screen.at(9, 0), screen.at(10, 0),
                            screen.at(16, 0), screen.at(17, 0), screen.at(0, 1)}),
                ElementsAre(WHITE, BLUE, WHITE, WHITE, BLUE, WHITE, BLUE, BLUE));

    const Track sound = Track::from_interleaved(idle.sound.samples, idle.sound.rate, idle.sound.channels);
    EXPECT_NEAR(sound.part(1.0).pitch(), 1'108'800.0 / 2'520, 2);

    EXPECT_EQ(run({{20, KEYCODE_A, 100}}).memory.at(0)[0], 0x7F); // "a  A" is row 4's bit 7
}

TEST_P(Mz700, EachPulseOfPortCBit3SwitchesTheTapeMotorWhichBit4Reports) {
    // The MZ-800 patches its first jump to 0x004A: both idle there.
    Bytes idle(std::string(GetParam()) == "mz800" ? 8_KiB : 4_KiB);
    idle[0x4A] = 0x18;
    idle[0x4B] = 0xFE;
    write_file(std::string("bios/") + GetParam() +
                   (std::string(GetParam()) == "mz800" ? "/mz800h.rom" : "/1z-013a.rom"),
               idle);
    write_file("a.m12", Bytes(128, 0x00));
    std::string motor, levels;
    const auto sample = [&] {
        const int c = peek(0xE002);
        motor += c & 0x10 ? '1' : '0';
        levels += c & 0x20 ? '1' : '0';
    };
    const auto pulse = [] {
        poke(0xE003, 0x07); // bit 3 set, then clear
        poke(0xE003, 0x06);
    };
    std::vector<std::function<void()>> steps(45, sample);
    steps[0] = [&] {
        poke(0xE003, 0x8A); // port C's upper half in, its lower half out
        pulse();
        pulse(); // on and off again: the tape stays where it is
        sample();
    };
    steps[15] = [&] {
        pulse();
        sample();
    };
    steps[30] = [&] {
        pulse();
        sample();
    };
    probe({GetParam(), "-cass", "./a.m12"}, steps, 1);
    EXPECT_EQ(motor, std::string(15, '0') + std::string(15, '1') + std::string(15, '0'));
    EXPECT_EQ(levels.substr(1, 14), std::string(14, levels[1]));
    EXPECT_NE(levels.substr(16, 14).find('0'), std::string::npos);
    EXPECT_NE(levels.substr(16, 14).find('1'), std::string::npos);
    EXPECT_EQ(levels.substr(31), std::string(14, levels[31]));
}

INSTANTIATE_TEST_SUITE_P(Models, Mz700, testing::Values("mz700", "mz700j", "mz800"));

/// Reads the pulses back: a long one (a 1) is four samples, a short one (a 0) two, and silence is 0.
std::string pulses(const CassetteImage& tape, int from, int count) {
    std::string bits;
    int at = from;
    for (int i = 0; i < count && at < tape.info().sample_count; ++i) {
        int length = 0;
        while (at + length < tape.info().sample_count && tape.sample(0, at + length) > 0) ++length;
        const int high = length;
        while (at + length < tape.info().sample_count && tape.sample(0, at + length) < 0) ++length;
        bits += high == 2 && length == 4 ? '1' : high == 1 && length == 2 ? '0' : '?';
        at += length;
    }
    return bits;
}

std::string byte_pulses(u8 value) {
    std::string bits = "1";
    for (int bit = 7; bit >= 0; --bit) bits += value >> bit & 1 ? '1' : '0';
    return bits;
}

TEST(Mz700Tape, BlocksGoWithTheirChecksumsAndCopiesBetweenGapsAndTapeMarks) {
    Bytes file(128, 0xFF);
    file[0] = 0x01;
    file.insert(file.end(), {0x00, 0x0F});
    const std::optional<CassetteImage> tape = cassette_open(file, mz700::mz700_cas_format);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->info().sample_frequency, 5'120);

    // The long gap and tape mark: 22,000 short, 40 long, 40 short and one long pulse, 44,244 samples.
    const std::string mark = std::string(22'000, '0') + std::string(40, '1') + std::string(40, '0') + "1";
    EXPECT_EQ(pulses(*tape, 0, int(mark.size())), mark);

    // The header block, its checksum of 1 + 127 x 8 = 1017 one bits (0x03F9, high byte first) and a long pulse.
    std::string header;
    for (int i = 0; i < 128; ++i) header += byte_pulses(file[std::size_t(i)]);
    const std::string sum = byte_pulses(0x03) + byte_pulses(0xF9) + "1";
    const std::string block = header + sum + std::string(256, '0') + header + sum;
    EXPECT_EQ(pulses(*tape, 44'244, int(block.size())), block);

    // Then 8,000 samples of silence, the short gap and tape mark, and the body with its checksum of 4.
    int at = 44'244;
    for (const char pulse : block) at += pulse == '1' ? 4 : 2;
    EXPECT_EQ(tape->sample(0, at), 0);
    EXPECT_EQ(tape->sample(0, at + 7'999), 0);
    const std::string body = byte_pulses(0x00) + byte_pulses(0x0F);
    const std::string rest = std::string(11'000, '0') + std::string(20, '1') + std::string(20, '0') + "1" + body +
                             byte_pulses(0x00) + byte_pulses(0x04) + "1" + std::string(256, '0') + body;
    EXPECT_EQ(pulses(*tape, at + 8'000, int(rest.size())), rest);

    EXPECT_FALSE(cassette_open(Bytes{}, mz700::mz700_cas_format));
    // The longest file that the deck takes: of a byte more, even the bytes that make the shortest tape make too long a
    // one.
    EXPECT_FALSE(cassette_open(Bytes(mz700::mz700_cas_format.longest_file + 1), mz700::mz700_cas_format));
}

} // namespace
