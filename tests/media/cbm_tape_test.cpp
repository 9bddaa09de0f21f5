// The datassette: its program tapes, taken apart again by a decoder of the Commodore tape format; its keys, motor
// and sense; and its WAV tapes and its sound, as a machine's port would see and hear them.
#include "media/cbm_tape.h"

#include "base/byte_writer.h"
#include "core/timer.h"
#include "support/media_bench.h"
#include "support/wav_file.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

using Bytes = std::vector<u8>;

/// Sorts pulses by their halves' durations into short, medium and long, and reads the bytes back: each begins with
/// a long and a medium pulse, then nine bits (eight of data, low first, and odd parity) of two pulses each, short
/// then medium for a 0.
struct Decoder {
    std::vector<float> halves;
    std::size_t at = 0;

    char kind(float half) const {
        const double us = half * 1e6;
        if (us > 160 && us < 200) return 'S';
        if (us > 230 && us < 280) return 'M';
        if (us > 310 && us < 360) return 'L';
        return '?';
    }

    /// The next byte, past any run of other pulses; nothing at the end.
    std::optional<u8> next_byte() {
        while (at + 1 < halves.size() && !(kind(halves[at]) == 'L' && kind(halves[at + 1]) == 'M')) ++at;
        if (at + 2 + 18 > halves.size()) return std::nullopt;
        at += 2;
        int value = 0, ones = 0;
        for (int bit = 0; bit < 9; ++bit, at += 2) {
            const char first = kind(halves[at]), second = kind(halves[at + 1]);
            EXPECT_TRUE((first == 'S' && second == 'M') || (first == 'M' && second == 'S')) << "at " << at;
            const bool one = first == 'M';
            ones += one;
            if (bit < 8) value |= one << bit;
        }
        EXPECT_EQ(ones % 2, 1) << "parity at " << at;
        return u8(value);
    }

    Bytes bytes(std::size_t count) {
        Bytes out;
        for (std::size_t i = 0; i < count; ++i) out.push_back(next_byte().value_or(0));
        return out;
    }
};

u8 xor_of(std::span<const u8> bytes) {
    u8 sum = 0;
    for (const u8 b : bytes) sum ^= b;
    return sum;
}

TEST(CbmTape, AProgramGoesTwiceAsHeaderAndTwiceAsDataBehindItsCountdowns) {
    const Bytes program = {0x01, 0x08, 0x11, 0x22, 0x33}; // three bytes for 0x0801
    const std::string name = "GAME.PRG        ";
    Decoder tape{cbm_tape_pulses(program, name)};
    int leader = 0;
    while (tape.kind(tape.halves[leader]) == 'S') ++leader;
    EXPECT_EQ(leader, 12000);

    Bytes header;
    header.push_back(1);
    for (const u8 b : {0x01, 0x08, 0x04, 0x08}) header.push_back(b); // from 0x0801 up to 0x0804
    header.insert(header.end(), name.begin(), name.end());
    header.insert(header.end(), 171, ' ');
    header.push_back(xor_of(header));
    Bytes data(program.begin() + 2, program.end());
    data.push_back(xor_of(data));

    for (const u8 first : {0x89, 0x09}) {
        Bytes countdown;
        for (int b = first; b > (first & 0x80); --b) countdown.push_back(b);
        EXPECT_EQ(tape.bytes(9), countdown);
        EXPECT_EQ(tape.bytes(header.size()), header);
    }
    for (const u8 first : {0x89, 0x09}) {
        Bytes countdown;
        for (int b = first; b > (first & 0x80); --b) countdown.push_back(b);
        EXPECT_EQ(tape.bytes(9), countdown);
        EXPECT_EQ(tape.bytes(data.size()), data);
    }
    EXPECT_FALSE(tape.next_byte());
}

TEST(CbmTape, OneDataByteIsItsOwnChecksum) {
    Decoder tape{cbm_tape_pulses(Bytes{0x00, 0xC0, 0x5A}, std::string(16, ' '))};
    tape.bytes(9 + 193 + 9 + 193 + 9);
    EXPECT_EQ(tape.bytes(2), (Bytes{0x5A, 0x5A}));
}

TEST(CbmTape, TheC16PulsesAreLonger) {
    const auto c64 = cbm_tape_pulses(Bytes{0, 0, 1}, std::string(16, ' '));
    const auto c16 = cbm_tape_pulses(Bytes{0, 0, 1}, std::string(16, ' '), true);
    ASSERT_EQ(c64.size(), c16.size());
    EXPECT_NEAR(c16[0], 246e-6, 1e-9);
    EXPECT_NEAR(c64[0], 176e-6, 1e-9);
    EXPECT_TRUE(cbm_tape_pulses(Bytes{0x01}, std::string(16, ' ')).empty());
}

// ---- The deck as a machine drives it.

void deck_devices(DeviceConfigBlock& config) { config.add(cbm_tape_specify()); }

std::vector<int> heard;                    // what reached the DAC
std::vector<std::pair<double, bool>> read; // each change of the read line, with its time

/// A deck with its own sound on; the motor is off until a test turns it on.
struct Deck {
    MediaBench bench{deck_devices};
    ImageSlot& slot = image_from_devtype_and_index(DEVICE_CASSETTE, 0);
    bool sound = true;

    Deck() {
        heard.clear();
        read.clear();
        cbm_tape_open({.read = [](bool level) { read.emplace_back(timer_get_time(), level); },
                       .sound = [](u8 level) { heard.push_back(level); }});
        cbm_tape_motor(true);
    }
    /// A frame's report of the settings and the keys held.
    void frame(bool play = false, bool record = false, bool stop = false) {
        cbm_tape_config(true, sound);
        cbm_tape_buttons(play, record, stop);
    }
    void motor(bool on) { cbm_tape_motor(!on); }
    bool sensed() { return !cbm_tape_switch(); }
};

const Bytes PROGRAM = {0x01, 0x08, 0x60};

TEST(CbmTape, PlayAndRecordRunOnlyWithTheMotorAndStopReleasesThem) {
    Deck deck;
    ASSERT_TRUE(deck.bench.mount(deck.slot, "game.prg", PROGRAM));
    deck.frame();
    EXPECT_FALSE(deck.sensed());

    deck.frame(true); // play, without the motor: the button is sensed but the tape stands
    deck.frame();
    EXPECT_TRUE(deck.sensed());
    EXPECT_EQ(cbm_tape_status(), "");
    deck.bench.machine.run_for(0.01);
    EXPECT_THAT(read, testing::IsEmpty());

    deck.motor(true);
    deck.bench.machine.run_for(0.01);
    EXPECT_THAT(cbm_tape_status(), testing::Eq("Tape (./game.prg) loading 426"));
    EXPECT_GT(read.size(), 50u);
    deck.frame(false, true); // record, while play is down, does nothing
    EXPECT_THAT(cbm_tape_status(), testing::StartsWith("Tape (./game.prg) loading"));

    deck.motor(false);
    const std::size_t changes = read.size();
    deck.bench.machine.run_for(0.01);
    EXPECT_EQ(read.size(), changes);
    EXPECT_EQ(heard.back(), 0);
    EXPECT_FALSE(cbm_tape_read());
    EXPECT_EQ(cbm_tape_status(), "");

    deck.frame(false, false, true);
    EXPECT_FALSE(deck.sensed());

    // Recording is only heard, at full scale over a WAV tape as over a program, and only while the motor runs and the
    // sound is on.
    const s16 silence[] = {0};
    ASSERT_TRUE(deck.bench.mount(deck.slot, "blank.wav", wav_file(silence, 1000)));
    deck.motor(false);
    deck.frame(false, true);
    EXPECT_TRUE(deck.sensed());
    heard.clear();
    cbm_tape_write(true);
    deck.motor(true);
    EXPECT_EQ(cbm_tape_status(), "Tape saving");
    cbm_tape_write(true);
    cbm_tape_write(false);
    deck.sound = false;
    deck.frame();
    cbm_tape_write(true);
    EXPECT_THAT(heard, testing::ElementsAre(255, 0));

    // Turning the deck off resets it: the keys come up.
    cbm_tape_config(false, false);
    EXPECT_FALSE(deck.sensed());
    EXPECT_EQ(cbm_tape_status(), "");
}

TEST(CbmTape, AWavTapePlaysItsSamplesSignsThenRewindsAndStops) {
    for (const bool sound : {true, false}) {
        for (const int resolution : {8, 16}) {
            Deck deck;
            deck.sound = sound;
            const s16 samples[] = {1000, -1000, 300, 0, -5, 20000};
            ASSERT_TRUE(deck.bench.mount(deck.slot, "t.wav", wav_file(samples, 1000, resolution)));
            deck.frame(true);
            deck.motor(true);
            deck.bench.machine.run_for(0.0105);
            std::vector<bool> levels;
            for (const auto& [time, level] : read) levels.push_back(level);
            // An 8-bit sample keeps only the top byte: 300 and -5 fall to 1 and -1.
            EXPECT_THAT(levels, testing::ElementsAre(true, false, true, false, false, true));
            if (sound)
                EXPECT_THAT(heard, testing::ElementsAre(255, 0, 255, 0, 0, 255, 0));
            else
                EXPECT_THAT(heard, testing::IsEmpty());
            ASSERT_EQ(read.size(), 6u);
            EXPECT_NEAR(read[5].first - read[0].first, 0.005, 1e-9);
            EXPECT_FALSE(deck.sensed()) << "at its end the tape releases play";
            EXPECT_EQ(cbm_tape_status(), "");

            // Played again, it starts from its first sample.
            read.clear();
            deck.frame(true);
            deck.bench.machine.run_for(0.0015);
            ASSERT_FALSE(read.empty());
            EXPECT_TRUE(read[0].second);
        }
    }
}

TEST(CbmTape, AWavTapeShowsItsLengthInSeconds) {
    Deck deck;
    const std::vector<s16> samples(441000, 100);
    ASSERT_TRUE(deck.bench.mount(deck.slot, "long.wav", wav_file(samples, 44100)));
    deck.frame(true);
    deck.motor(true);
    deck.bench.machine.run_for(2.01);
    EXPECT_EQ(cbm_tape_status(), "Tape (./long.wav) loading 2/10sec");
}

TEST(CbmTape, AProgramTapeCarriesItsFileNameInCapitals) {
    Deck deck;
    ASSERT_TRUE(deck.bench.mount(deck.slot, "game.prg", PROGRAM));
    deck.frame(true);
    deck.motor(true);
    deck.bench.machine.run_for(5);
    // The line falls at each pulse's start and rises at its middle: the time from a fall to the rise is the pulse's
    // half.
    ASSERT_FALSE(read.front().second);
    Decoder tape;
    for (std::size_t i = 1; i < read.size(); i += 2) {
        EXPECT_TRUE(read[i].second);
        tape.halves.push_back(float(read[i].first - read[i - 1].first));
    }
    tape.bytes(9 + 5);
    const Bytes name = tape.bytes(16);
    EXPECT_EQ(std::string(name.begin(), name.end()), "GAME.PRG        ");
}

TEST(CbmTape, ANewTapeWaitsForPlayToBePressedAgain) {
    Deck deck;
    ASSERT_TRUE(deck.bench.mount(deck.slot, "one.prg", PROGRAM));
    deck.frame(true);
    deck.motor(true);
    EXPECT_THAT(cbm_tape_status(), testing::StartsWith("Tape (./one.prg)"));
    ASSERT_TRUE(deck.bench.mount(deck.slot, "two.prg", PROGRAM));
    deck.frame();
    deck.bench.machine.run_for(0.01);
    EXPECT_EQ(cbm_tape_status(), "");
    EXPECT_FALSE(deck.sensed());
    deck.frame(true);
    EXPECT_THAT(cbm_tape_status(), testing::StartsWith("Tape (./two.prg)"));
}

// A tape holds some 170 bytes for each byte of its program: a file longer than any program is refused by its length,
// before it is read.
TEST(CbmTape, AProgramOfAWhole64KBIsTakenAndALongerFileRefusedWithBothLengths) {
    Deck deck;
    const std::size_t longest = 2 + 64 * 1024;
    EXPECT_TRUE(deck.bench.mount(deck.slot, "whole.prg", Bytes(longest, 0x01)));
    deck.frame(true);
    EXPECT_TRUE(deck.sensed());

    EXPECT_FALSE(deck.bench.mount(deck.slot, "long.prg", Bytes(longest + 1, 0x01)));
    EXPECT_THAT(deck.bench.messages(), testing::HasSubstr("(65539 bytes, where this device takes at most 65538)"));
    deck.frame(true);
    EXPECT_FALSE(deck.sensed()) << "no tape is in";
}

std::vector<u8> wav_32_bit() {
    ByteWriter file;
    file.text("RIFF").le32(36 + 8).text("WAVE");
    file.text("fmt ").le32(16).le16(1).le16(1).le32(1000).le32(4000).le16(4).le16(32);
    file.text("data").le32(8).le32(1 << 30).le32(u32(-(1 << 30)));
    return file.data;
}

TEST(CbmTape, ATapeThatCannotBePlayedIsRefusedWithItsReason) {
    const s16 stereo[] = {1, 2, 3, 4};
    ByteWriter deep;
    deep.text("RIFF").le32(36 + 6).text("WAVE");
    deep.text("fmt ").le32(16).le16(1).le16(1).le32(1000).le32(3000).le16(3).le16(24);
    deep.text("data").le32(6).bytes(Bytes(6, 0x40));
    const struct {
        const char* name;
        std::vector<u8> file;
        const char* why;
    } cases[] = {
        {"stereo.wav", wav_file(stereo, 1000, 16, 2), "one channel"},
        {"wide.wav", wav_32_bit(), "8 or 16 bits"},
        {"noise.wav", Bytes(100, 0x55), "not a WAV file"},
        {"deep.wav", deep.data,
         "not a WAV file that can be played: it has 24 bits to a sample, where 8, 16 or 32 are read"},
        {"short.prg", Bytes{0x01}, "too short"},
    };
    for (const auto& c : cases) {
        Deck deck;
        EXPECT_FALSE(deck.bench.mount(deck.slot, c.name, c.file)) << c.name;
        EXPECT_THAT(deck.bench.messages(), testing::HasSubstr(c.why)) << c.name;
        deck.frame(true);
        EXPECT_FALSE(deck.sensed()) << c.name << ": no tape is in";
    }
}

} // namespace
