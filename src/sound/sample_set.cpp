// Finds and reads the WAV files of a sample set.
//
// The reader is meant to go by the RIFF length, refusing a file whose chunks it has to look for past that length, to
// step from chunk to chunk by their lengths alone, and to take any sample rate. Here the chunks are looked for up to
// the end of the file, whatever its RIFF length says, as writers that stream their output leave that length 0 or
// wrong; the zero that RIFF asks to follow a chunk of odd length is stepped over where it is there, as stepping by
// the length alone would read the next tag one byte early and miss it; and a rate above 10 MHz, which no recording has,
// is refused, as it could come from a damaged header and one beyond 2^31 would not even fit the sample's rate.
#include "sound/sample_set.h"

#include "base/byte_reader.h"
#include "files/file.h"
#include "host/options.h"
#include "sound/mixer.h"

namespace {

constexpr u16 FORMAT_PCM = 1;
constexpr u32 HIGHEST_FREQUENCY = 10'000'000;

/// The next chunk with that tag, or as much of it as the file has.
std::optional<std::span<const u8>> find_chunk(ByteReader& riff, std::string_view tag) {
    while (true) {
        const bool found = riff.text(4) == tag;
        const u64 length = riff.le32();
        if (!riff.ok()) return std::nullopt;
        const auto contents = riff.bytes(std::min<u64>(length, riff.remaining()));
        if (length % 2 != 0) riff.match({"\0", 1}); // chunks should be padded to an even length
        if (found) return contents;
    }
}

/// The most of a file that is read as a sample: the general limit on any file, as a sample's own lengths reach 4 GiB
/// and no set of samples names a length of its own.
constexpr u64 LONGEST_FILE = 1024_MiB;

/// A file in an archive that is longer than a sample is read is not inflated, and so is none, where it would be
/// inflated and then taken as far as that: an archive of a few megabytes may say that it holds gigabytes, and no
/// sample is so long.
FilePtr open_sample(std::string_view set, std::string_view name) {
    FilePtr file = kalp_fopen(set, name, FT_SAMPLE, FileMode::READ, LONGEST_FILE);
    return file && (file->kind != FILE_ZIPPED || kalp_fsize(*file) <= LONGEST_FILE) ? std::move(file) : nullptr;
}

std::optional<Sample> load_sample(std::string_view name, std::string_view system, std::string_view shared_set) {
    if (name.empty()) return std::nullopt;
    FilePtr file = open_sample(system, name);
    if (!file && !shared_set.empty()) file = open_sample(shared_set, name);
    return file ? read_wav_sample(kalp_fread_all(*file, LONGEST_FILE)) : std::nullopt;
}

} // namespace

bool sample_file_found(std::string_view set, std::string_view name) { return open_sample(set, name) != nullptr; }

std::optional<Sample> read_wav_sample(std::span<const u8> file) {
    ByteReader riff(file);
    if (!riff.match("RIFF") || !riff.skip(4).match("WAVE")) return std::nullopt;
    const auto format_chunk = find_chunk(riff, "fmt ");
    const auto data = find_chunk(riff, "data");
    if (!format_chunk || !data) return std::nullopt;

    ByteReader format(*format_chunk);
    const u16 encoding = format.le16(), channels = format.le16();
    const u32 frequency = format.le32();
    const u16 resolution = format.skip(6).le16();
    if (encoding != FORMAT_PCM || channels != 1 || frequency > HIGHEST_FREQUENCY) return std::nullopt;

    Sample sample = {.frequency = static_cast<int>(frequency)};
    if (resolution == 8) {
        auto& levels = sample.data.emplace<std::vector<s8>>(data->size());
        std::ranges::transform(*data, levels.begin(), [](u8 byte) { return static_cast<s8>(byte ^ 0x80); });
    } else if (resolution == 16) {
        copy_bytes(bytes_of(sample.data.emplace<std::vector<s16>>(data->size() / 2)), *data);
    } else {
        return std::nullopt;
    }
    return sample;
}

SampleSet readsamples(SampleNames names, std::string_view system) {
    if (!options.use_samples) return {};
    std::string_view shared_set;
    if (!names.empty() && names[0][0] == '*') {
        shared_set = names[0] + 1;
        names = names.subspan(1);
    }
    SampleSet set;
    for (const char* name : names) set.push_back(load_sample(name, system, shared_set));
    return set;
}

void play_sample(int channel, const Sample& sample, int frequency, bool loop) {
    if (sample.resolution() == 8)
        mixer_play_sample(channel, std::get<std::vector<s8>>(sample.data), frequency, loop);
    else
        mixer_play_sample_16(channel, std::get<std::vector<s16>>(sample.data), frequency, loop);
}
