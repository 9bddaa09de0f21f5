// The datassette's program tapes, taken apart again by a decoder of the Commodore tape format.
#include "media/cbm_tape.h"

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

} // namespace
