// Makes waveforms from the bytes of tape files.
#include "media/cassette_synthesis.h"

#include "base/bits.h"

#include <algorithm>

namespace {

// With 8-bit samples shifted up by 24, -128 lands on the lowest 32-bit value, so the square wave
// swings over nearly the full scale.
constexpr s8 SQUARE_WAVE[] = {-128, 127};
constexpr s8 SINE_WAVE[] = {0, 48, 89, 117, 127, 117, 89, 48, 0, -48, -89, -117, -127, -117, -89, -48};

std::span<const s8> cycle_of(const CassetteModulation& modulation) {
    if (modulation.shape == CassetteModulation::SINE) return SINE_WAVE;
    return SQUARE_WAVE;
}

} // namespace

WaveWriter& WaveWriter::level(s16 value, s64 count) {
    // A run that would pass the limit is dropped whole, and the flag stays set, so later calls add
    // nothing. A count of zero or less changes nothing.
    too_long |= count > MAX_SYNTHESISED_SAMPLES - written;
    if (too_long || count <= 0) return *this;
    const s32 sample = s32{value} << 16;
    if (count > s64(gathered.size() - gathered_count)) {
        flush();
        if (count > s64(gathered.size())) { // a long run, of silence most often, is filled at once
            // What was gathered must be on the tape first, as `flush` works out its place by
            // counting back from `written`. A fill with 0 lengthens the tape without storing
            // samples.
            tape.fill(0, written, written + count, sample);
            written += count;
            return *this;
        }
    }
    std::fill_n(gathered.begin() + std::ptrdiff_t(gathered_count), count, sample);
    gathered_count += std::size_t(count);
    written += count;
    return *this;
}

void WaveWriter::flush() {
    if (gathered_count == 0) return;
    tape.write(0, written - s64(gathered_count), std::span(gathered).first(gathered_count));
    gathered_count = 0;
}

WaveWriter& WaveWriter::samples(std::span<const s16> values) {
    for (const s16 value : values) level(value);
    return *this;
}

bool cassette_legacy_construct(CassetteImage& tape, std::span<const u8> file, CassetteLegacyWave fill_wave) {
    WaveWriter wave(tape);
    const bool made = fill_wave(wave, file);
    // The last short runs are still in the buffer here.
    wave.flush();
    return made && wave.ok();
}

CassetteOptions cassette_modulation_identify(const CassetteModulation& modulation) {
    const double highest = std::max(modulation.zero.high, modulation.one.high);
    // Gives each entry of the cycle two samples at the highest tone: a square wave up to 2400 Hz
    // gets 2400 * 2 * 2 = 9600 Hz.
    const double frequency = highest * static_cast<double>(cycle_of(modulation).size()) * 2;
    return {.channels = 1, .bits_per_sample = 8, .sample_frequency = static_cast<int>(frequency)};
}

bool cassette_put_modulated_data(CassetteImage& tape, double& time, std::span<const u8> data,
                                 const CassetteModulation& modulation) {
    for (const u8 byte : data) {
        if (time * tape.info().sample_frequency > MAX_SYNTHESISED_SAMPLES) return false;
        for (int position = 0; position < 8; ++position) {
            const double period = 1 / (bit(byte, position) ? modulation.one : modulation.zero).canonical;
            if (!cassette_put_samples(tape, 0, time, period, cycle_of(modulation))) return false;
            // `time` keeps the fraction of a sample, so rounding does not add up and each bit
            // starts where the last ended: at 9600 Hz, cycles of 1800 Hz cover samples 0 to 4,
            // then 5 to 9.
            time += period;
        }
    }
    return true;
}

bool cassette_put_modulated_filler(CassetteImage& tape, double& time, u8 byte, std::size_t count,
                                   const CassetteModulation& modulation) {
    // On failure the bytes already written stay on the tape, and `time` stays past them.
    for (std::size_t i = 0; i < count; ++i)
        if (!cassette_put_modulated_data(tape, time, {&byte, 1}, modulation)) return false;
    return true;
}
