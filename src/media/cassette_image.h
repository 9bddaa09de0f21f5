// A tape as a waveform, and the file formats that it is made from.
#pragma once

#include "base/types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CassetteOptions {
    int channels = 1;
    int bits_per_sample = 16;
    int sample_frequency = 44100;
};

struct CassetteInfo {
    int channels = 0;
    int bits_per_sample = 0;
    int sample_frequency = 0;
    int sample_count = 0;
};

/// Stands for every channel: writes go to all of them and reads give their mean.
constexpr int CASSETTE_ALL_CHANNELS = -1;

/// Samples of full 32-bit scale. What was never written is silence and takes no memory.
class CassetteImage {
public:
    /// The samples of all channels together that a tape can hold: over an hour and a half at 44,100 Hz.
    static constexpr s64 MAX_SAMPLES = s64{1} << 28;

    explicit CassetteImage(const CassetteOptions& format = {});

    const CassetteInfo& info() const { return shape; }
    /// The number of samples in a channel at which the tape runs out.
    s64 capacity() const { return MAX_SAMPLES / shape.channels; }

    s32 sample(int channel, s64 index) const;
    /// Sets the samples from `first` up to but not including `end`. False when the tape runs out.
    bool fill(int channel, s64 first, s64 end, s32 value);
    /// Sets the samples from `first` on to `values`. False when the tape runs out.
    bool write(int channel, s64 first, std::span<const s32> values);

    bool modified = false; ///< since it was loaded or saved

private:
    template <typename Store> void in_blocks(int channel, s64 first, s64 end, bool grows, Store store);

    CassetteInfo shape;
    std::vector<std::vector<s32>> blocks;
};

/// A new format is one of these, usually made by a helper of cassette_synthesis.h.
struct CassetteFormat {
    std::string_view extensions; ///< separated by spaces
    /// The shape of the waveform, or nothing when the file is not of this format.
    std::optional<CassetteOptions> (*identify)(std::span<const u8> file) = nullptr;
    bool (*load)(CassetteImage& tape, std::span<const u8> file) = nullptr;
    /// The whole file; null for a format that cannot be written.
    std::vector<u8> (*save)(const CassetteImage& tape) = nullptr;
    /// The longest file of which the format can make a tape; 0 for no limit but the general one.
    u64 longest_file = 0;
};

/// Every list starts with `&wavfile_format`.
using CassetteFormatList = std::span<const CassetteFormat* const>;

extern const CassetteFormat wavfile_format;
inline constexpr const CassetteFormat* cassette_default_formats[] = {&wavfile_format};

/// Why a file that begins as a WAV file is not one that `wavfile_format` reads, as words that follow "the WAV file
/// cannot be played:"; empty when it reads the file, and when the file is no WAV file at all.
std::string wav_refusal(std::span<const u8> file);

/// The first format of the list that has the extension (an empty one suits all) and accepts the file, or null.
const CassetteFormat* cassette_identify(std::span<const u8> file, std::string_view extension,
                                        CassetteFormatList formats);

/// The tape in a file, or nothing when the format finds fault with it.
std::optional<CassetteImage> cassette_open(std::span<const u8> file, const CassetteFormat& format);

/// The framework would give 16 bits to a sample for a tape that is saved when closed and 8 for any other, whatever its
/// file held. A tape here keeps no such flag, as its deck knows whether its file may be written, and gives the bits to
/// a sample that its format found in the file: a reader that plays only recordings of 8 or 16 bits refuses the others
/// by them.
inline CassetteInfo cassette_get_info(const CassetteImage& tape) { return tape.info(); }

// Transfers by time, in seconds. The buffer is stretched or squeezed to cover the period. `Sample` is s8, s16 or s32.

template <typename Sample>
void cassette_get_samples(const CassetteImage& tape, int channel, double time, double period,
                          std::span<Sample> samples);
template <typename Sample>
bool cassette_put_samples(CassetteImage& tape, int channel, double time, double period,
                          std::span<const Sample> samples);

s32 cassette_get_sample(const CassetteImage& tape, int channel, double time);
bool cassette_put_sample(CassetteImage& tape, int channel, double time, double period, s32 value);

/// Writes the waveform as a WAV file at a host path.
bool cassette_dump(const CassetteImage& tape, const std::string& path);
