// The Laser 110/210/310's "cas" tapes: the bytes of a recording, played back as the square waves that the tape
// routine listens for. A bit lasts 1/600 s: a 1 is three short cycles, a 0 one short cycle and one twice as long.
#include "media/cassette_synthesis.h"
#include "systems/vtech1/vtech1.h"

#include <array>

namespace vtech1 {
namespace {

constexpr int SAMPLE_RATE = 3'600;
constexpr int SAMPLES_PER_BIT = 6, SAMPLES_PER_BYTE = 8 * SAMPLES_PER_BIT;
constexpr s64 HEADER_SAMPLES = 8'000, TRAILER_SAMPLES = 3'600;
constexpr s16 HIGH = 32'767, LOW = -32'768;

constexpr std::array<s16, SAMPLES_PER_BIT> ONE = {HIGH, LOW, HIGH, LOW, HIGH, LOW};
constexpr std::array<s16, SAMPLES_PER_BIT> ZERO = {HIGH, LOW, HIGH, HIGH, LOW, LOW};

/// The length of the tape of a file of `length` bytes, whatever they are.
constexpr s64 vtech1_samples(u64 length) { return SAMPLES_PER_BYTE * s64(length) + HEADER_SAMPLES + TRAILER_SAMPLES; }

/// Silence, the bytes from their top bit down, and silence to fill the tape. The first zero byte after the silence
/// is followed by two bits' worth of the low level; the trailer is that much shorter, so the tape's length depends on
/// the file's only.
bool vtech1_fill_wave(WaveWriter& wave, std::span<const u8> file) {
    const s64 length = vtech1_samples(file.size());
    if (length > MAX_SYNTHESISED_SAMPLES) return false;
    wave.silence(HEADER_SAMPLES);
    bool null_byte = false;
    for (const u8 value : file) {
        for (int position = 7; position >= 0; --position) wave.samples(value >> position & 1 ? ONE : ZERO);
        if (!null_byte && value == 0) {
            wave.level(LOW, 2 * SAMPLES_PER_BIT);
            null_byte = true;
        }
    }
    wave.silence(length - wave.position());
    return true;
}

constexpr int LASER2_RATE = 10'800, LASER2_SAMPLES_PER_BIT = 18;
constexpr s64 LASER2_HEADER = 10'800, LASER2_TRAILER = 10'800;
constexpr s16 LASER2_HIGH = 20'000, LASER2_LOW = -20'000;

constexpr s64 vtech2_samples(u64 length) {
    return 8 * LASER2_SAMPLES_PER_BIT * s64(length) + LASER2_HEADER + LASER2_TRAILER;
}

/// The same at three times the rate and lower levels; the silence at the start is 8000 samples all the same.
bool vtech2_fill_wave(WaveWriter& wave, std::span<const u8> file) {
    const s64 length = vtech2_samples(file.size());
    if (length > MAX_SYNTHESISED_SAMPLES) return false;
    wave.silence(8'000);
    bool null_byte = false;
    for (const u8 value : file) {
        for (int position = 7; position >= 0; --position) {
            wave.level(LASER2_HIGH, 3).level(LASER2_LOW, 3);
            if (value >> position & 1)
                wave.level(LASER2_HIGH, 3).level(LASER2_LOW, 3).level(LASER2_HIGH, 3).level(LASER2_LOW, 3);
            else
                wave.level(LASER2_HIGH, 6).level(LASER2_LOW, 6);
        }
        if (!null_byte && value == 0) {
            wave.level(LASER2_LOW, 2 * LASER2_SAMPLES_PER_BIT);
            null_byte = true;
        }
    }
    wave.silence(length - wave.position());
    return true;
}

} // namespace

// A tape's length follows from its file's: a file of more than some 450 KB, or 1.3 MB on the Laser 110 to 310, makes
// too long a tape.
constinit const CassetteFormat vtech2_cas_format =
    cassette_legacy_format<LASER2_RATE, vtech2_fill_wave>("cas", longest_synthesised_file<vtech2_samples>());

constinit const CassetteFormat vtech1_cas_format =
    cassette_legacy_format<SAMPLE_RATE, vtech1_fill_wave>("cas", longest_synthesised_file<vtech1_samples>());

} // namespace vtech1
