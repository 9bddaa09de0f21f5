// Tapes as WAV files: uncompressed, with 8, 16 or 32 bits to a sample.
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/text.h"
#include "media/cassette_image.h"

#include <limits>
#include <vector>

namespace {

constexpr u16 FORMAT_PCM = 1;
constexpr u32 FORMAT_CHUNK_SIZE = 16;
constexpr u32 CHUNK_HEADER_SIZE = 8;
constexpr u64 MAX_FRAME_SIZE = 8192;

struct WavFile {
    CassetteOptions shape;
    std::vector<std::span<const u8>> data; ///< each "data" chunk, in the file's order
    bool read = false;                     ///< the whole file was read, and found good
};

/// Why a file that calls itself a WAV file is not taken, for the user; empty while nothing is wrong.
using Refusal = std::string;

constexpr u16 FORMAT_FLOAT = 3, FORMAT_EXTENSIBLE = 0xFFFE;

/// Besides what the format refuses, a format chunk of no channels, of a sample rate of 0 or beyond an int, or of
/// frames above 8 KiB is refused: the tape's times would divide by nothing, and the format, which reads its samples in
/// chunks of 8 KiB, would take no frame at a time of a larger one and never end. For the first reason a file with no
/// format chunk at all is refused too, where the format would take it as a tape of no channels at 0 Hz.
Refusal check_format(std::span<const u8> chunk, CassetteOptions& shape) {
    ByteReader reader(chunk);
    const u16 tag = reader.le16();
    const u16 channels = reader.le16();
    const u32 rate = reader.le32();
    const u32 bytes_per_second = reader.le32();
    const u16 sample_bits = reader.skip(2).le16();
    const u64 frame_size = u64{channels} * sample_bits / 8;

    if (tag == FORMAT_FLOAT) return "its samples are floating-point numbers, where whole numbers are read";
    if (tag == FORMAT_EXTENSIBLE) return "it has the extended format chunk, where the plain one of 16 bytes is read";
    if (tag != FORMAT_PCM) return strprintf("its samples are in format %u, where only plain ones (1) are read", tag);
    if (chunk.size() != FORMAT_CHUNK_SIZE)
        return strprintf("its format chunk is %zu bytes long, where it must be 16", chunk.size());
    if (sample_bits != 8 && sample_bits != 16 && sample_bits != 32)
        return strprintf("it has %u bits to a sample, where 8, 16 or 32 are read", sample_bits);
    if (channels == 0) return "it has no channels";
    if (frame_size > MAX_FRAME_SIZE) return strprintf("it has %u channels, too many to read", channels);
    if (rate == 0) return "its sample rate is 0";
    if (rate > std::numeric_limits<int>::max()) return strprintf("its sample rate of %u is too high", rate);
    if (bytes_per_second != rate * frame_size)
        return strprintf("its bytes per second (%u) do not agree with its rate, width and channels", bytes_per_second);
    shape = CassetteOptions{channels, sample_bits, static_cast<int>(rate)};
    return {};
}

/// A file that is no WAV file at all is refused with an empty reason, for the other formats to be tried.
Refusal parse(std::span<const u8> file, WavFile& wav) {
    ByteReader riff(file);
    if (!riff.match("RIFF")) return {};
    const u32 length = riff.le32();
    ByteReader reader(riff.bytes(length));
    if (!riff.ok()) {
        // A writer that streams a recording cannot go back to give its length, and leaves 0 or all ones there.
        if (length == 0 || length == 0xFFFFFFFF)
            return strprintf("its header gives no length (%#x), as a recording written as a stream does", length);
        return strprintf("it is %zu bytes long, shorter than its header says (%llu)", file.size(),
                         static_cast<unsigned long long>(length) + CHUNK_HEADER_SIZE);
    }
    if (!reader.match("WAVE")) return {};

    bool has_format = false;
    while (reader.remaining() >= CHUNK_HEADER_SIZE) {
        const std::string_view id = reader.text(4);
        const std::span<const u8> chunk = reader.bytes(reader.le32());
        // The format would read as many frames as a data chunk's length gives, from past the end of the file too,
        // where what it read would be no recording's; here a chunk that runs past the end that the header gives is
        // refused, as the file is when the header gives more than it holds.
        if (!reader.ok()) return strprintf("its chunk \"%.4s\" runs past the end of the file", id.data());
        // Most writers pad a chunk to an even length. The format would take the next chunk right after the body, and
        // read the pad byte as the start of its id; here a pad byte of 0 is stepped over.
        if (chunk.size() % 2) reader.match({"\0", 1});

        if (id == "fmt ") {
            if (has_format) return "it has two format chunks";
            if (Refusal why = check_format(chunk, wav.shape); !why.empty()) return why;
            has_format = true;
        } else if (id == "data") {
            if (!has_format) return "its data comes before its format chunk";
            wav.data.push_back(chunk);
        }
    }
    if (!has_format) return "it has no format chunk";
    wav.read = true;
    return {};
}

/// Whether the file is a WAV file that this format reads.
std::optional<WavFile> parsed(std::span<const u8> file) {
    WavFile wav;
    if (!parse(file, wav).empty() || !wav.read) return std::nullopt;
    return wav;
}

std::optional<CassetteOptions> identify(std::span<const u8> file) {
    const auto wav = parsed(file);
    return wav ? std::optional(wav->shape) : std::nullopt;
}

s32 read_sample(ByteReader& reader, int sample_bits) {
    if (sample_bits == 8) return (reader.byte() - 128) << 24;
    return sample_bits == 16 ? reader.little<s16>() << 16 : reader.little<s32>();
}

/// Each data chunk is a recording from the start of the tape: a later one plays over an earlier, which goes on where
/// it is the longer.
bool load(CassetteImage& tape, std::span<const u8> file) {
    const auto wav = parsed(file);
    if (!wav) return false;
    for (const std::span<const u8> data : wav->data) {
        const s64 frames = std::ssize(data) / (wav->shape.bits_per_sample / 8) / wav->shape.channels;
        if (frames > tape.capacity()) return false;
        ByteReader reader(data);
        for (s64 frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < wav->shape.channels; ++channel)
                tape.fill(channel, frame, frame + 1, read_sample(reader, wav->shape.bits_per_sample));
    }
    return true;
}

std::vector<u8> save(const CassetteImage& tape) {
    const CassetteInfo& info = tape.info();
    const u32 frame_size = 2 * info.channels;
    const u32 data_size = frame_size * info.sample_count;

    ByteWriter file;
    file.data.reserve(data_size + 44);
    file.text("RIFF").le32(data_size + 36).text("WAVE");
    file.text("fmt ").le32(FORMAT_CHUNK_SIZE).le16(FORMAT_PCM).le16(info.channels);
    file.le32(info.sample_frequency).le32(info.sample_frequency * frame_size).le16(frame_size).le16(16);
    file.text("data").le32(data_size);
    for (int frame = 0; frame < info.sample_count; ++frame)
        for (int channel = 0; channel < info.channels; ++channel) file.le16(tape.sample(channel, frame) >> 16);
    return std::move(file.data);
}

} // namespace

constexpr CassetteFormat wavfile_format = {.extensions = "wav", .identify = identify, .load = load, .save = save};

std::string wav_refusal(std::span<const u8> file) {
    WavFile wav;
    return parse(file, wav);
}
