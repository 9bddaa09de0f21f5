// The TM 990/189 through the whole program: a monitor of our own multiplexes digits, scans a key and toggles the
// speaker from a TMS9901's timer; and the second TMS9901's pins and the serial chip worked from outside.
#include "base/spans.h"
#include "chips/io/tms9902.h"
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;

constexpr int DIGIT_X = 580, DIGIT_Y = 150;

struct Panel {
    int x = DIGIT_X, y = DIGIT_Y;
};

/// Whether segment `segment` of digit `digit` is lit, at a pixel inside its box: red is well lit.
bool lit(const Picture& picture, int digit, int segment, Panel panel) {
    constexpr std::array<std::pair<int, int>, 8> inside = {
        {{3, 1}, {6, 4}, {6, 10}, {3, 13}, {0, 10}, {0, 4}, {3, 7}, {9, 13}}};
    const auto [x, y] = inside[segment];
    return (picture.at(panel.x + 16 * digit + x, panel.y + y) & 0x800000) != 0;
}

std::vector<int> lit_segments(const Picture& picture, int digit, Panel panel = {}) {
    std::vector<int> segments;
    for (int segment = 0; segment < 8; ++segment)
        if (lit(picture, digit, segment, panel)) segments.push_back(segment);
    return segments;
}

class Tm990189 : public testing::Test {
protected:
    Tm990189() {
        write_file("bios/990189/990-469.u32", Bytes(2_KiB));
        write_file("bios/990189/990-469.u33", read_guest("tm990189_monitor"));
    }
    ScratchFolder folder;
};

TEST_F(Tm990189, MultiplexesDigitsScansAKeyAndSoundsItsTimer) {
    if (read_guest("tm990189_monitor").empty()) GTEST_SKIP() << skip_reason();
    const RunResult held = run_program({.arguments = {"990189"}, .frames = 75, .presses = {{40, KEYCODE_1, 40}}});
    EXPECT_THAT(lit_segments(held.picture, 2), testing::ElementsAre(0, 1, 2));
    EXPECT_THAT(lit_segments(held.picture, 5), testing::ElementsAre(1, 2));
    for (const int digit : {0, 1, 3, 4, 6, 7, 8, 9}) EXPECT_THAT(lit_segments(held.picture, digit), testing::IsEmpty());

    // 2 MHz / 64 / 50 is 625 expiries a second, and each toggles the speaker.
    const Track sound = Track::from_interleaved(held.sound.samples, held.sound.rate, held.sound.channels);
    EXPECT_NEAR(sound.part(0.3).pitch(), 2'000'000.0 / 64 / 50 / 2, 2);

    const RunResult released = run_program({.arguments = {"990189"}, .frames = 75});
    EXPECT_THAT(lit_segments(released.picture, 2), testing::ElementsAre(0, 1, 2));
    EXPECT_THAT(lit_segments(released.picture, 5), testing::IsEmpty());
}

// The video board's model draws the panel in a strip below the picture: its left edge at the visible area's, 3, and
// its top on the visible area's last line, 209 of what the host shows.
TEST_F(Tm990189, DrawsThePanelBelowTheVideoBoardsPicture) {
    if (read_guest("tm990189_monitor").empty()) GTEST_SKIP() << skip_reason();
    write_file("bios/990189v/demo1000.u13", Bytes(2_KiB));
    write_file("bios/990189v/demo1800.u11", Bytes(2_KiB));
    const RunResult run = run_program({.arguments = {"990189v"}, .frames = 60, .presses = {{30, KEYCODE_1, 40}}});
    constexpr Panel strip = {.x = 3, .y = 209};
    EXPECT_THAT(lit_segments(run.picture, 2, strip), testing::ElementsAre(0, 1, 2));
    EXPECT_THAT(lit_segments(run.picture, 5, strip), testing::ElementsAre(1, 2));
    EXPECT_THAT(lit_segments(run.picture, 0, strip), testing::IsEmpty());
}

// No CRU window reaches the serial chip, so a program sends nothing: an image is read and left as it was, and one that
// is not there is made.
TEST_F(Tm990189, TakesASerialImageAndMakesOneThatIsMissing) {
    const std::string given = folder.path() + "/given.txt", made = folder.path() + "/made.txt";
    write_file(given, "HELLO");
    for (const std::string& image : {given, made}) {
        const RunResult run = run_program({.arguments = {"990189", "-serl", image}, .frames = 30});
        EXPECT_EQ(run.exit_code, 0) << image;
    }
    EXPECT_EQ(read_text_file(given), "HELLO");
    EXPECT_TRUE(file_exists(made));
    EXPECT_EQ(read_text_file(made), "");
}

// ---- Worked from outside, under a monitor that only loops.

class Tm990189Pins : public Tm990189 {
protected:
    Tm990189Pins() {
        Bytes monitor(4_KiB);
        copy_bytes(monitor, Bytes{0x10, 0xFF});                           // jmp $
        copy_bytes(slice(monitor, 0xFFC), Bytes{0x03, 0x00, 0x30, 0x00}); // LOAD: workspace 0x0300, start 0x3000
        write_file("bios/990189/990-469.u33", monitor);
    }
};

// CRU bits of the second TMS9901: its pins from 0x210, its first group of inputs at port 0x40.
constexpr Offset PINS = 0x210, KEYS = 0x40;

void select_digit(int digit) {
    for (int pin = 0; pin < 4; ++pin) port_out(PINS + pin, {u8(digit >> pin & 1)});
}

// What a step writes is cleared at the frame's end before the next is drawn, so the digits are left to the monitor.
TEST_F(Tm990189Pins, ReadsAColumnOfKeysOnlyForDigitSelectsUpToEight) {
    probe({"990189"}, {[] {
              for (const int digit : {0, 8}) {
                  select_digit(digit);
                  EXPECT_EQ(port_in(KEYS), 0x3E); // five keys up
              }
              for (const int digit : {9, 15}) {
                  select_digit(digit);
                  EXPECT_EQ(port_in(KEYS), 0);
              }
          }});
}

TEST_F(Tm990189Pins, LatchesTheTimerOnEnteringClockModeAndLeavesItAtAPinRead) {
    probe({"990189"}, {[] {
              port_out(0x000, {1}); // clock mode
              for (Offset bit = 1; bit <= 14; ++bit) port_out(bit, {1});
              port_out(0x000, {1}); // already there: nothing latched
              EXPECT_THAT((std::array{port_in(0), port_in(1)}), testing::ElementsAre(0x01, 0x80));
              port_out(0x000, {0});
              port_out(0x000, {1}); // a whole period of 0x3FFF is left
              EXPECT_THAT((std::array{port_in(0), port_in(1)}), testing::ElementsAre(0xFF, 0xFF));
              port_in(2); // the pins: back in interrupt mode, where six inputs are wired and none is active
              EXPECT_EQ(port_in(0), 0x7E);
          }});
}

// Pin P0 of the first TMS9901 lights the first of the four lamps that its pins drive; the board keeps it lit over a
// reset, which sets the chip's pins to inputs but drives nothing.
TEST_F(Tm990189Pins, KeepsItsLampsOverAReset) {
    const auto lamp_lit = [] { return (pixel(162 + 4, 512 + 4) & 0x800000) != 0; };
    probe({"990189"}, {[&] {
                           EXPECT_FALSE(lamp_lit());
                           port_out(0x010, {1});
                       },
                       [&] {
                           EXPECT_TRUE(lamp_lit());
                           machine_reset();
                       },
                       [] {}, [&] { EXPECT_TRUE(lamp_lit()); }});
}

// The serial chip, which no program reaches, worked directly: the image's bytes arrive one each 10 ms with its data set
// ready, and RTS comes back as CTS, so that a byte written goes out at once, onto the end of the image.
TEST_F(Tm990189Pins, ReceivesTheSerialImageAndSendsOntoIt) {
    const std::string image = folder.path() + "/line.txt";
    write_file(image, "HELLO");
    const auto write_bits = [](int first, int count, u32 value) {
        for (int i = 0; i < count; ++i) tms9902_CRU_write(0, Offset(first + i), u8(value >> i & 1));
    };
    probe({"990189", "-serl", image}, {[&] {
              EXPECT_EQ(tms9902_CRU_read(0, 0), 'O') << "the last of the five";
              EXPECT_EQ(tms9902_CRU_read(0, 1), 0x0A) << "overrun: nothing took the others";
              EXPECT_EQ(tms9902_CRU_read(0, 3) & 0x1C, 0x08) << "data set ready; RTS and CTS off";
              write_bits(0, 8, 0x03);   // eight data bits
              write_bits(0, 8, 0x00);   // no interval
              write_bits(0, 11, 0x000); // both rates
              tms9902_CRU_write(0, 16, 1);
              EXPECT_EQ(tms9902_CRU_read(0, 3) & 0x14, 0x14) << "RTS on, and with it CTS";
              write_bits(0, 8, '!');
          }},
          15);
    EXPECT_EQ(read_text_file(image), "HELLO!");
}

TEST_F(Tm990189Pins, RepeatsAnEvenVideoReadAtTheOddAddressAndTimesTheSticks) {
    write_file("bios/990189v/demo1000.u13", Bytes(2_KiB));
    write_file("bios/990189v/demo1800.u11", Bytes(2_KiB));
    probe({"990189v"}, {[] {
                            poke(0x2803, 0x00);
                            poke(0x2803, 0x40); // write from 0: odd addresses write, one at a time
                            poke(0x2801, 0xAB);
                            poke(0x2801, 0xCD);
                            poke(0x2800, 0xEE); // even ones do not: address 2 stays 0
                            poke(0x2803, 0x00);
                            poke(0x2803, 0x00); // read from 0
                            EXPECT_THAT((std::array{peek(0x2000), peek(0x2001), peek(0x2000)}),
                                        testing::ElementsAre(0xAB, 0xAB, 0x00)); // the odd read took 0xCD
                            EXPECT_EQ(peek(0x2800) & 0x1B, 0); // timers never started count as running
                            poke(0x1800, 0);
                            EXPECT_EQ(peek(0x2800) & 0x1B, 0);
                        },
                        [] { EXPECT_EQ(peek(0x2800) & 0x1B, 0x1B); }}); // 28 us x 427 at the sticks' middle
}

} // namespace
