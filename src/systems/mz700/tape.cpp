// The MZ-700's "m12" tapes: the bytes of one recorded file, a 128-byte header block and the body, turned back into
// the pulses that the monitor reads, each block with its checksum and a second copy, between gaps and tape marks.
#include "media/cassette_synthesis.h"
#include "systems/mz700/mz700.h"

#include <algorithm>
#include <bit>

namespace mz700 {
namespace {

constexpr int SAMPLE_RATE = 5'120;
constexpr s16 HIGH = 32'767, LOW = -32'768;
constexpr std::size_t HEADER_SIZE = 128;
constexpr int SILENCE = 8'000;
/// The short pulses of a gap and the long and short pulses of the tape mark after it, before the header and the body.
constexpr int LONG_GAP = 22'000, LONG_MARK = 40, SHORT_GAP = 11'000, SHORT_MARK = 20;
/// The short pulses between a block and its copy.
constexpr int COPY_GAP = 256;
/// The samples of a pulse, and of a byte at its shortest: a long pulse and eight short ones.
constexpr s64 SHORT = 2, LONG = 4, SHORTEST_BYTE = LONG + 8 * SHORT;

struct Tape {
    WaveWriter& wave;

    /// A 1: two samples high and two low.
    void long_pulse() { wave.level(HIGH, LONG / 2).level(LOW, LONG / 2); }
    /// A 0: one high, one low.
    void short_pulse() { wave.level(HIGH, SHORT / 2).level(LOW, SHORT / 2); }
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
        short_pulses(COPY_GAP);
        for (const u8 value : bytes) byte(value);
        checksum(sum);
    }
};

/// An empty file is turned down: it has not even the header that the monitor looks for first. (The format's own code
/// made of it a tape of one empty header block, which the monitor cannot take for a file.)
bool mz700_fill_wave(WaveWriter& wave, std::span<const u8> file) {
    if (file.empty()) return false;
    Tape tape{wave};
    tape.short_pulses(LONG_GAP); // the long gap and the long tape mark
    tape.long_pulses(LONG_MARK);
    tape.short_pulses(LONG_MARK);
    tape.long_pulse();
    tape.block(file.first(std::min(file.size(), HEADER_SIZE)));
    if (file.size() > HEADER_SIZE) {
        wave.silence(SILENCE);
        tape.short_pulses(SHORT_GAP); // the short gap and the short tape mark
        tape.long_pulses(SHORT_MARK);
        tape.short_pulses(SHORT_MARK);
        tape.long_pulse();
        tape.block(file.subspan(HEADER_SIZE));
    }
    wave.silence(SILENCE);
    return true;
}

/// A block of `bytes`, written twice, each time with its checksum and a long pulse, with the gap between.
constexpr s64 fewest_block_samples(u64 bytes) {
    return 2 * (s64(bytes) * SHORTEST_BYTE + 2 * SHORTEST_BYTE + LONG) + COPY_GAP * SHORT;
}

/// A file of `length` bytes at its shortest, each byte of 0: the gaps, tape marks and silences as mz700_fill_wave
/// writes them, and the header block and the body.
constexpr s64 fewest_samples(u64 length) {
    const s64 long_gap = LONG_GAP * SHORT + LONG_MARK * (LONG + SHORT) + LONG;
    const s64 short_gap = SHORT_GAP * SHORT + SHORT_MARK * (LONG + SHORT) + LONG;
    const s64 header = fewest_block_samples(std::min<u64>(length, HEADER_SIZE));
    const s64 body = length > HEADER_SIZE ? SILENCE + short_gap + fewest_block_samples(length - HEADER_SIZE) : 0;
    return long_gap + header + body + SILENCE;
}

} // namespace

/// Each byte is written twice, at 20 samples at least each time: a file of more than 1.6 MB makes too long a tape.
constinit const CassetteFormat mz700_cas_format =
    cassette_legacy_format<SAMPLE_RATE, mz700_fill_wave>("m12", longest_synthesised_file<fewest_samples>());

} // namespace mz700
