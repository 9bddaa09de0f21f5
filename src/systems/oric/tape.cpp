// Oric tapes ("tap"): the bytes that the firmware's tape routines write, turned into the waveform they make. Each byte
// is a 0 start bit, eight data bits from the lowest, an odd parity bit and four 1 stop bits; a 1 is one cycle of
// 2,400 Hz and a 0 one of 1,600 Hz, at 4,800 samples a second.
#include "base/log.h"
#include "media/cassette_synthesis.h"
#include "systems/oric/oric.h"

#include <array>
#include <bit>

namespace oric {
namespace {

constexpr int SAMPLE_RATE = 4800;
constexpr s64 HEADER_SAMPLES = 3000, TRAILER_SAMPLES = 1000, PAUSE_SAMPLES = 1200;
constexpr int LEADER_BYTES = 512, HEADER_LENGTH = 9, NAME_END_ONES = 100;
constexpr u8 SYNC = 0x16, MARKER = 0x24;
constexpr s16 HIGH = 32767;

enum State { WAIT_FOR_LEADER, IN_LEADER, HEADER, NAME, DATA };

struct Converter {
    WaveWriter& wave;
    s16 level = HIGH;
    State state = WAIT_FOR_LEADER;
    std::array<u8, HEADER_LENGTH> header{};
    int header_count = 0;
    int data_left = 0;

    /// One cycle: a sample at the level and one (for a 1) or two (for a 0) at the other.
    void bit(bool one) {
        wave.level(level);
        level = s16(level ^ 0xFFFF);
        wave.level(level, one ? 1 : 2);
        level = s16(level ^ 0xFFFF);
    }

    void byte(u8 value) {
        bit(false);
        for (int i = 0; i < 8; ++i) bit(value >> i & 1);
        bit((1 + std::popcount(value)) & 1);
        for (int i = 0; i < 4; ++i) bit(true);
    }

    void take(u8 b) {
        switch (state) {
        case WAIT_FOR_LEADER:
            level = HIGH;
            if (b == SYNC) {
                logerror("found sync byte!\n");
                state = IN_LEADER;
            }
            break;
        case IN_LEADER:
            if (b == SYNC) break;
            logerror("found end of sync bytes!\n");
            wave.silence(PAUSE_SAMPLES);
            for (int i = 0; i < LEADER_BYTES && wave.ok(); ++i) byte(SYNC);
            if (b == MARKER) {
                byte(MARKER);
                state = HEADER;
                header_count = 0;
            }
            break;
        case HEADER:
            header[header_count++] = b;
            byte(b);
            if (header_count == HEADER_LENGTH) state = NAME;
            break;
        case NAME:
            byte(b);
            if (b == 0) name_ended();
            break;
        case DATA:
            byte(b);
            // A header whose start lies above its end leaves the rest of the file as data.
            if (--data_left == 0) {
                logerror("finished writing data!\n");
                state = WAIT_FOR_LEADER;
            }
            break;
        }
    }

    void name_ended() {
        logerror("got end of filename\n");
        for (int i = 0; i < NAME_END_ONES; ++i) bit(true);
        const int end = header[4] << 8 | header[5], start = header[6] << 8 | header[7];
        logerror("start (from header): %02x\n", start);
        logerror("end (from header): %02x\n", end);
        data_left = end - start + 1;
        state = DATA;
    }
};

bool fill_wave(WaveWriter& wave, std::span<const u8> file) {
    wave.silence(HEADER_SAMPLES);
    Converter converter{.wave = wave};
    for (const u8 b : file) {
        if (!wave.ok()) return false;
        converter.take(b);
    }
    wave.silence(TRAILER_SAMPLES);
    return wave.ok();
}

} // namespace

/// An empty file holds no tape at all, so it is not taken for one of silence. The file's length sets no limit of the
/// format's own: what lies before a leader is passed over, so that a file of any length may make a short tape.
const CassetteFormat oric_tap_format = [] {
    CassetteFormat format = cassette_legacy_format<SAMPLE_RATE, fill_wave>("tap");
    format.identify = [](std::span<const u8> file) -> std::optional<CassetteOptions> {
        if (file.empty()) return std::nullopt;
        return cassette_legacy_identify(SAMPLE_RATE);
    };
    return format;
}();

} // namespace oric
