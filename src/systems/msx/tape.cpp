// Tapes kept as their bytes, with a marker in the place of each block's leader.
#include "base/byte_reader.h"
#include "media/cassette_synthesis.h"
#include "systems/msx/machine.h"

#include <algorithm>

namespace msx {
namespace {

constexpr std::string_view BLOCK_MARKER = "\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74";

constexpr int SAMPLE_RATE = 22'050;
constexpr int PAUSE_SAMPLES = 16'000;
constexpr int LEADER_BITS = 4000;
/// Each bit, a 0 or a 1, lasts 16 samples; a byte is 12 bits.
constexpr int BIT_SAMPLES = 16, BYTE_BITS = 12;

/// A 0 is one slow cycle, and a 1 two fast ones.
void write_bit(WaveWriter& wave, bool one) {
    const int cycles = one ? 2 : 1, half_cycle = BIT_SAMPLES / 2 / cycles;
    for (int cycle = 0; cycle < cycles; ++cycle) wave.level(32767, half_cycle).level(-32767, half_cycle);
}

void write_leader(WaveWriter& wave) {
    wave.silence(PAUSE_SAMPLES);
    for (int count = 0; count < LEADER_BITS; ++count) write_bit(wave, true);
}

/// A start bit, the byte from its lowest bit up, and three stop bits.
void write_byte(WaveWriter& wave, u8 byte) {
    const int frame = 0b111 << 9 | byte << 1;
    for (int position = 0; position < BYTE_BITS; ++position) write_bit(wave, bit(frame, position));
}

bool fmsx_tap_convert(WaveWriter& wave, std::span<const u8> file) {
    if (!as_text(file).starts_with(BLOCK_MARKER)) return false;
    ByteReader tape(file);
    while (!tape.at_end() && wave.ok()) {
        if (!tape.match(BLOCK_MARKER))
            write_byte(wave, tape.byte());
        else if (!tape.at_end())
            write_leader(wave);
    }
    return true;
}

/// The leader of the first block, and every byte after its marker but a last marker, which ends the tape without a
/// leader as no byte follows it: a marker further on takes the place of its bytes with a leader, which is far longer.
constexpr s64 fewest_samples(u64 length) {
    if (length <= BLOCK_MARKER.size()) return 0;
    const s64 bytes = std::max(s64(length) - 2 * s64(BLOCK_MARKER.size()), s64{0});
    return PAUSE_SAMPLES + LEADER_BITS * BIT_SAMPLES + bytes * BYTE_BITS * BIT_SAMPLES;
}

} // namespace

/// A file of more than some 340 KB makes too long a tape.
constinit const CassetteFormat fmsx_cas_format =
    cassette_legacy_format<SAMPLE_RATE, fmsx_tap_convert>("tap", longest_synthesised_file<fewest_samples>());

} // namespace msx
