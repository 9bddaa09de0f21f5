// The Sord M5's "cas" tapes: a signature, then the blocks as the machine recorded them, turned back into sound.
#include "base/byte_reader.h"
#include "media/cassette_synthesis.h"
#include "systems/sord/sord.h"

#include <string_view>

namespace sord {
namespace {

constexpr int SAMPLE_RATE = 22'050;
constexpr std::string_view SIGNATURE = "SORDM5";
constexpr std::size_t FIRST_BLOCK = 16;
constexpr s16 LOW = -16'384, HIGH = 16'384;
constexpr int HEADER_LEADER = 7'559, DATA_LEADER = 472;
/// Half-periods in half samples: a 1 lasts 3.5 samples, a 0 seven.
constexpr int ONE = 7, ZERO = 14;

/// A block's length from its kind byte on: a length byte of 0 stands for 256.
constexpr std::size_t block_size(u8 length) { return length ? length + 3 : 259; }

/// Writes half-periods whose length in samples may end in a half, carrying the half over to the next.
struct BitWriter {
    WaveWriter& wave;
    int carry = 0; ///< in half samples

    void half(s16 level, int half_samples) {
        carry += half_samples;
        wave.level(level, carry / 2);
        carry %= 2;
    }
    void cycle(bool one) {
        const int length = one ? ONE : ZERO;
        half(LOW, length);
        half(HIGH, length);
    }
    /// A 1, a 0, then the byte from its lowest bit up.
    void byte(u8 value) {
        cycle(true);
        cycle(false);
        for (int position = 0; position < 8; ++position) cycle(value >> position & 1);
    }
};

/// Every block must be whole and of a known kind before anything is written. The machine's converter turned down a
/// block of an unknown kind too, but recorded a last block that runs past the end of the file by reading on beyond
/// it; such a tape is refused here.
bool blocks_are_sound(std::span<const u8> file) {
    for (std::size_t at = FIRST_BLOCK; at < file.size();) {
        if (file[at] != 'H' && file[at] != 'D') return false;
        if (at + 1 >= file.size()) return false;
        const std::size_t size = block_size(file[at + 1]);
        if (size > file.size() - at) return false;
        at += size;
    }
    return true;
}

bool sord_cas_to_wave(WaveWriter& wave, std::span<const u8> file) {
    if (file.size() < FIRST_BLOCK || !as_text(file).starts_with(SIGNATURE) || !blocks_are_sound(file)) return false;
    for (std::size_t at = FIRST_BLOCK; at < file.size() && wave.ok();) {
        const bool header = file[at] == 'H';
        if (header) wave.silence(SAMPLE_RATE);
        BitWriter bits{wave};
        for (int count = 0; count < (header ? HEADER_LEADER : DATA_LEADER); ++count) bits.cycle(true);
        const std::size_t size = block_size(file[at + 1]);
        for (const u8 value : file.subspan(at, size)) bits.byte(value);
        bits.cycle(true);
        at += size;
    }
    wave.level(-1, SAMPLE_RATE);
    return true;
}

/// Every byte of a block is written, as a 1, a 0 and its own bits, each 1 at its shortest; every block of at most 259
/// bytes has at least the leader of a data block and a 1 after it, and the tape ends with a second of the low level.
constexpr s64 fewest_samples(u64 length) {
    if (length <= FIRST_BLOCK) return 0;
    // A cycle is two half-periods of ONE or ZERO half samples: ONE or ZERO samples.
    constexpr s64 LONGEST_BLOCK = block_size(0);
    const s64 bytes = s64(length - FIRST_BLOCK), blocks = (bytes + LONGEST_BLOCK - 1) / LONGEST_BLOCK;
    return bytes * (9 * ONE + ZERO) + blocks * (DATA_LEADER + 1) * ONE + SAMPLE_RATE;
}

} // namespace

/// A file of more than some 750 KB makes too long a tape.
constinit const CassetteFormat sordm5_cas_format =
    cassette_legacy_format<SAMPLE_RATE, sord_cas_to_wave>("cas", longest_synthesised_file<fewest_samples>());

} // namespace sord
