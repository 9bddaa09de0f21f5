// The Lviv's "lvt" tapes: the bytes of one recorded file, turned back into the tones the tape routine listens for.
#include "media/cassette_synthesis.h"
#include "systems/lviv/lviv.h"

namespace lviv {
namespace {

constexpr int SAMPLE_RATE = 44'100;
constexpr s16 HIGH = 0x7FFF, LOW = -32'768;
/// The file's mark is not recorded; its type byte and name are, and its contents follow the second leader.
constexpr std::size_t TYPE_AT = 9, NAME_AT = 10, CONTENTS_AT = 16;
constexpr int TYPE_REPEATS = 10;
constexpr int LEADER_BITS = 5'190, SECOND_LEADER_BITS = 1'298, PAUSE_SAMPLES = 69'370;
constexpr s64 BIT_SAMPLES = 60, BYTE_SAMPLES = 11 * BIT_SAMPLES;

/// A 1 is two short cycles, a 0 one long one; each lasts 60 samples.
void bit(WaveWriter& wave, bool one) {
    const s64 half = one ? BIT_SAMPLES / 4 : BIT_SAMPLES / 2;
    for (int cycle = 0; cycle < (one ? 2 : 1); ++cycle) wave.level(HIGH, half).level(LOW, half);
}

/// A 0 to start, the bits from the lowest, and two 1s to stop: 660 samples.
void byte(WaveWriter& wave, u8 value) {
    bit(wave, false);
    for (int position = 0; position < 8; ++position) bit(wave, value >> position & 1);
    bit(wave, true);
    bit(wave, true);
}

void leader(WaveWriter& wave, int bits) {
    for (int count = 0; count < bits; ++count) bit(wave, true);
}

bool lviv_cassette_fill_wave(WaveWriter& wave, std::span<const u8> file) {
    if (file.size() < CONTENTS_AT) return false; // no room for the type and the name
    leader(wave, LEADER_BITS);
    for (int count = 0; count < TYPE_REPEATS; ++count) byte(wave, file[TYPE_AT]);
    for (const u8 value : file.subspan(NAME_AT, CONTENTS_AT - NAME_AT)) byte(wave, value);
    wave.level(HIGH, PAUSE_SAMPLES);
    leader(wave, SECOND_LEADER_BITS);
    for (const u8 value : file.subspan(CONTENTS_AT)) {
        if (!wave.ok()) break;
        byte(wave, value);
    }
    return true;
}

/// Every byte of a file of `length` bytes takes the same time, the type byte ten times and the mark none.
constexpr s64 tape_samples(u64 length) {
    const s64 sent_bytes = s64(length) - s64(CONTENTS_AT) + TYPE_REPEATS + s64(CONTENTS_AT - NAME_AT);
    return (LEADER_BITS + SECOND_LEADER_BITS) * BIT_SAMPLES + PAUSE_SAMPLES + sent_bytes * BYTE_SAMPLES;
}

} // namespace

/// A file of more than some 100 KB makes too long a tape.
constinit const CassetteFormat lviv_lvt_image_format =
    cassette_legacy_format<SAMPLE_RATE, lviv_cassette_fill_wave>("lvt", longest_synthesised_file<tape_samples>());

} // namespace lviv
