// The Imagination Machine's "apt" tapes: the bytes alone, from bit 7 down, each bit two half waves: 5 samples each
// for a 1 and 2 for a 0, at 11,050 Hz.
#include "media/cassette_synthesis.h"
#include "systems/apf/apf.h"

namespace apf {
namespace {

constexpr int SAMPLE_RATE = 11'050;
constexpr int ONE = 5, ZERO = 2;

/// The level flips after every half wave, so that each bit ends where it began: every tape starts high. The tape
/// ends with its last half wave. An empty file holds no tape, and is refused rather than mounted as one without a
/// sample.
bool apf_apt_fill_wave(WaveWriter& wave, std::span<const u8> bytes) {
    if (bytes.empty()) return false;
    s16 level = 0x7FFF;
    for (const u8 byte : bytes) {
        for (int position = 7; position >= 0 && wave.ok(); --position) {
            const int half = byte >> position & 1 ? ONE : ZERO;
            for (int n = 0; n < 2; ++n) {
                wave.level(level, half);
                level = s16(level ^ 0xFFFF);
            }
        }
    }
    return wave.ok();
}

/// Each byte at its shortest, of eight 0s.
constexpr s64 fewest_samples(u64 length) { return s64(length) * 8 * 2 * ZERO; }

} // namespace

/// A file of more than 2 MiB makes too long a tape.
constinit const CassetteFormat apf_apt_format =
    cassette_legacy_format<SAMPLE_RATE, apf_apt_fill_wave>("apt", longest_synthesised_file<fewest_samples>());

} // namespace apf
