// The Spectravideo's "cas" tapes: blocks of bytes, each after a marker of sixteen 0x55 and a 0x7F, turned back into
// the lead, pilot, sync and bit cycles that the firmware's tape routine listens for.
#include "base/text.h"
#include "media/cassette_synthesis.h"
#include "systems/svi318/svi318.h"

#include <algorithm>
#include <array>

namespace svi318 {
namespace {

constexpr int SAMPLE_RATE = 22'050;
constexpr s16 HIGH = 32'767, LOW = -32'767;
constexpr std::array<u8, 17> MARKER = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                       0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x7F};
constexpr int LEAD = 11'025, PILOT_PAIRS = 1'600, SYNC_SHORT_CYCLES = 7;
/// The samples of a short cycle's halves, and of a long cycle's low half after its high one of 18 or, for a start bit
/// and every fourth of the pilot, 21.
constexpr int SHORT_HALF = 9, LONG_LOW = 19, LONG_HIGH = 18, START_HIGH = 21;

struct Wave {
    WaveWriter& wave;

    void short_cycle() { wave.level(HIGH, SHORT_HALF).level(LOW, SHORT_HALF); }
    void long_cycle(int high) { wave.level(HIGH, high).level(LOW, LONG_LOW); }
    void bit(bool one) { one ? short_cycle() : long_cycle(LONG_HIGH); }
    void start_bit() { long_cycle(START_HIGH); }

    void byte(u8 value) {
        start_bit();
        for (int position = 7; position >= 0; --position) bit(value >> position & 1);
    }

    void block_start() {
        wave.level(HIGH, LEAD);
        for (int pair = 0; pair < PILOT_PAIRS; ++pair) {
            long_cycle(pair % 4 == 0 ? START_HIGH : LONG_HIGH);
            short_cycle();
        }
        start_bit();
        for (int cycle = 0; cycle < SYNC_SHORT_CYCLES; ++cycle) short_cycle();
    }
};

bool marker_at(std::span<const u8> file, std::size_t at) {
    return file.size() - at >= MARKER.size() && std::ranges::equal(file.subspan(at, MARKER.size()), MARKER);
}

/// A marker starts a block only when a byte follows it; one at the very end is data.
bool svi_cas_to_wave(WaveWriter& wave, std::span<const u8> file) {
    if (file.size() <= 16 || !marker_at(file, 0)) return false;
    Wave out{wave};
    std::size_t at = MARKER.size();
    while (at < file.size() && wave.ok()) {
        out.block_start();
        while (at < file.size() && wave.ok()) {
            if (file.size() - at >= MARKER.size() + 1 && marker_at(file, at)) {
                at += MARKER.size();
                break;
            }
            out.byte(file[at++]);
        }
    }
    return true;
}

/// The first block's start, and every byte after the first marker at its shortest, a start bit and eight 1s: a marker
/// further on takes the place of its bytes with a block's start, which is far longer.
constexpr s64 fewest_samples(u64 length) {
    if (length <= MARKER.size()) return 0;
    constexpr s64 SHORT = 2 * SHORT_HALF, START = START_HIGH + LONG_LOW;
    constexpr int SLOW_PAIRS = (PILOT_PAIRS + 3) / 4; // every fourth, from the first
    constexpr s64 PILOT = SLOW_PAIRS * (START + SHORT) + (PILOT_PAIRS - SLOW_PAIRS) * (LONG_HIGH + LONG_LOW + SHORT);
    constexpr s64 BLOCK_START = LEAD + PILOT + START + SYNC_SHORT_CYCLES * SHORT;
    return BLOCK_START + s64(length - MARKER.size()) * (START + 8 * SHORT);
}

} // namespace

/// A file of more than some 360 KB makes too long a tape.
constinit const CassetteFormat svi_cas_format =
    cassette_legacy_format<SAMPLE_RATE, svi_cas_to_wave>("cas", longest_synthesised_file<fewest_samples>());

} // namespace svi318
