// For tape formats that hold bytes rather than sound: two ways to make the waveform.
#pragma once

#include "media/cassette_image.h"

#include <array>

/// A file that would make a longer tape is refused: 25 minutes at 44,100 Hz. The framework would make a tape of any
/// length that memory holds, from any file below 2 GiB; this bound keeps a damaged file's counts from asking for more.
constexpr s64 MAX_SYNTHESISED_SAMPLES = s64{1} << 26;

/// The longest file of which a tape can be made within MAX_SYNTHESISED_SAMPLES, where a file of n bytes makes no fewer
/// than `fewest_samples(n)` samples (each byte at its shortest, with the leaders that every tape has), a count that
/// grows with n; 0 where a file of 1 GiB could still fit. A longer file is refused from its length, unread.
template <auto fewest_samples> constexpr u64 longest_synthesised_file() {
    u64 fits = 0, too_long = u64{1} << 30;
    if (fewest_samples(too_long) <= MAX_SYNTHESISED_SAMPLES) return 0;
    while (too_long - fits > 1) {
        const u64 middle = fits + (too_long - fits) / 2;
        (fewest_samples(middle) <= MAX_SYNTHESISED_SAMPLES ? fits : too_long) = middle;
    }
    return fits;
}

// The first way: the format writes the samples itself, one run of a level after another.

/// Appends 16-bit samples to a tape. It takes no more once the tape is too long, and the load then fails.
/// Short runs are gathered and written to the tape together, when the writer is done with at the latest.
class WaveWriter {
public:
    explicit WaveWriter(CassetteImage& image) : tape(image) {}
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;
    ~WaveWriter() { flush(); }

    WaveWriter& level(s16 value, s64 count = 1);
    WaveWriter& silence(s64 count) { return level(0, count); }
    WaveWriter& samples(std::span<const s16> values);

    s64 position() const { return written; }
    /// A loop whose count comes from the file should stop when this turns false.
    bool ok() const { return !too_long; }
    /// Puts what has been gathered on the tape.
    void flush();

private:
    CassetteImage& tape;
    s64 written = 0;
    bool too_long = false;
    std::array<s32, 4096> gathered{};
    std::size_t gathered_count = 0;
};

/// Writes a whole tape, leader and trailer included. False when the file is not valid. The older formats' routines
/// were to fill a buffer a chunk of the file at a time, called by the framework with a record of the chunk's size, its
/// samples, a count of the file's samples and the lengths of leader and trailer; here each routine walks its file
/// itself, as each knows its own leader, blocks and trailer, and the record would only say again what it does.
using CassetteLegacyWave = bool (*)(WaveWriter& wave, std::span<const u8> file);

constexpr CassetteOptions cassette_legacy_identify(int sample_frequency) { return {1, 16, sample_frequency}; }
bool cassette_legacy_construct(CassetteImage& tape, std::span<const u8> file, CassetteLegacyWave fill_wave);

/// `constexpr CassetteFormat example_format = cassette_legacy_format<4800, fill_wave>("tap");`, with the longest file
/// that the format can make a tape of where it is known.
template <int sample_frequency, CassetteLegacyWave fill_wave>
constexpr CassetteFormat cassette_legacy_format(std::string_view extensions, u64 longest_file = 0) {
    return {
        .extensions = extensions,
        .identify = [](std::span<const u8>) { return std::optional(cassette_legacy_identify(sample_frequency)); },
        .load = [](CassetteImage& tape,
                   std::span<const u8> file) { return cassette_legacy_construct(tape, file, fill_wave); },
        .longest_file = longest_file,
    };
}

// The second way: each bit is one cycle of one of two tones, least significant bit first.

struct CassetteModulation {
    enum Shape { SQUARE, SINE };
    struct Tone {
        double low, canonical, high; ///< in Hz
    };

    Shape shape = SQUARE;
    Tone zero{};
    Tone one{};
};

CassetteOptions cassette_modulation_identify(const CassetteModulation& modulation);

// Each writes at `time` on channel 0 and moves `time` on. False when the tape has become too long.

bool cassette_put_modulated_data(CassetteImage& tape, double& time, std::span<const u8> data,
                                 const CassetteModulation& modulation);
bool cassette_put_modulated_filler(CassetteImage& tape, double& time, u8 byte, std::size_t count,
                                   const CassetteModulation& modulation);
