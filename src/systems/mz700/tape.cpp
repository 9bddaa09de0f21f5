// The MZ-700's "m12" tapes: the bytes of one recorded file, a 128-byte header block and the body, turned back into
// the pulses that the monitor reads, each block with its checksum and a second copy, between gaps and tape marks.
#include "media/cassette_synthesis.h"
#include "systems/mz700/mz700.h"

#include <bit>

namespace mz700 {
namespace {

constexpr int SAMPLE_RATE = 5'120;
constexpr s16 HIGH = 32'767, LOW = -32'768;
constexpr std::size_t HEADER_SIZE = 128;
constexpr int SILENCE = 8'000;

struct Tape {
    WaveWriter& wave;

    /// A 1: two samples high and two low.
    void long_pulse() { wave.level(HIGH, 2).level(LOW, 2); }
    /// A 0: one high, one low.
    void short_pulse() { wave.level(HIGH).level(LOW); }
    void long_pulses(int count) {
        for (int i = 0; i < count; ++i) long_pulse();
    }
    void short_pulses(int count) {
        for (int i = 0; i < count; ++i) short_pulse();
    }

    /// A long pulse to start, then the bits from the highest.
    void byte(u8 value) {
        long_pulse();
        for (int bit = 7; bit >= 0; --bit) value >> bit & 1 ? long_pulse() : short_pulse();
    }

    void checksum(u16 sum) {
        byte(u8(sum >> 8));
        byte(u8(sum));
        long_pulse();
    }

    /// A block's bytes, its checksum (the number of 1 bits) and a second copy of both.
    void block(std::span<const u8> bytes) {
        u16 sum = 0;
        for (const u8 value : bytes) {
            sum = u16(sum + std::popcount(value));
            byte(value);
        }
        checksum(sum);
        short_pulses(256);
        for (const u8 value : bytes) byte(value);
        checksum(sum);
    }
};

/// An empty file is turned down: it has not even the header that the monitor looks for first. (The format's own code
/// made of it a tape of one empty header block, which the monitor cannot take for a file.)
bool mz700_fill_wave(WaveWriter& wave, std::span<const u8> file) {
    if (file.empty()) return false;
    Tape tape{wave};
    tape.short_pulses(22'000); // the long gap and the long tape mark
    tape.long_pulses(40);
    tape.short_pulses(40);
    tape.long_pulse();
    tape.block(file.first(std::min(file.size(), HEADER_SIZE)));
    if (file.size() > HEADER_SIZE) {
        wave.silence(SILENCE);
        tape.short_pulses(11'000); // the short gap and the short tape mark
        tape.long_pulses(20);
        tape.short_pulses(20);
        tape.long_pulse();
        tape.block(file.subspan(HEADER_SIZE));
    }
    wave.silence(SILENCE);
    return true;
}

} // namespace

constinit const CassetteFormat mz700_cas_format = cassette_legacy_format<SAMPLE_RATE, mz700_fill_wave>("m12");

} // namespace mz700
