// Tapes as WAV files: uncompressed, with 8, 16 or 32 bits to a sample.
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "media/cassette_image.h"

#include <limits>

namespace {

constexpr u16 FORMAT_PCM = 1;
constexpr u32 FORMAT_CHUNK_SIZE = 16;
constexpr u32 CHUNK_HEADER_SIZE = 8;
constexpr u64 MAX_FRAME_SIZE = 8192;

struct WavFile {
    CassetteOptions shape;
    std::span<const u8> data;
};

/// Besides what the format refuses, a format chunk of no channels, of a sample rate of 0 or beyond an int, or of
/// frames above 8 KiB is refused: the tape's times would divide by nothing, and the format, which reads its samples in
/// chunks of 8 KiB, would take no frame at a time of a larger one and never end.
std::optional<CassetteOptions> parse_format(std::span<const u8> chunk) {
    ByteReader reader(chunk);
    const u16 tag = reader.le16();
    const u16 channels = reader.le16();
    const u32 rate = reader.le32();
    const u32 bytes_per_second = reader.le32();
    const u16 sample_bits = reader.skip(2).le16();
    const u64 frame_size = u64{channels} * sample_bits / 8;

    if (chunk.size() != FORMAT_CHUNK_SIZE || tag != FORMAT_PCM) return std::nullopt;
    if (sample_bits != 8 && sample_bits != 16 && sample_bits != 32) return std::nullopt;
    if (frame_size == 0 || frame_size > MAX_FRAME_SIZE) return std::nullopt;
    if (rate == 0 || rate > std::numeric_limits<int>::max() || bytes_per_second != rate * frame_size)
        return std::nullopt;
    return CassetteOptions{channels, sample_bits, static_cast<int>(rate)};
}

std::optional<WavFile> parse(std::span<const u8> file) {
    ByteReader riff(file);
    if (!riff.match("RIFF")) return std::nullopt;
    const u32 length = riff.le32();
    ByteReader reader(riff.bytes(length));
    if (!reader.match("WAVE")) return std::nullopt;

    std::optional<CassetteOptions> shape;
    std::span<const u8> data;
    while (reader.remaining() >= CHUNK_HEADER_SIZE) {
        const std::string_view id = reader.text(4);
        const std::span<const u8> chunk = reader.bytes(reader.le32());
        if (!reader.ok()) return std::nullopt;
        // Most writers pad a chunk to an even length. The format would take the next chunk right after the body, and
        // read the pad byte as the start of its id; here a pad byte of 0 is stepped over.
        if (chunk.size() % 2) reader.match({"\0", 1});

        if (id == "fmt ") {
            if (shape || !(shape = parse_format(chunk))) return std::nullopt;
        } else if (id == "data") {
            if (!shape) return std::nullopt;
            data = chunk;
        }
    }
    if (!shape) return std::nullopt;
    return WavFile{*shape, data};
}

std::optional<CassetteOptions> identify(std::span<const u8> file) {
    const auto wav = parse(file);
    return wav ? std::optional(wav->shape) : std::nullopt;
}

s32 read_sample(ByteReader& reader, int sample_bits) {
    if (sample_bits == 8) return (reader.byte() - 128) << 24;
    return sample_bits == 16 ? reader.little<s16>() << 16 : reader.little<s32>();
}

bool load(CassetteImage& tape, std::span<const u8> file) {
    const auto wav = parse(file);
    if (!wav) return false;
    const s64 frames = std::ssize(wav->data) / (wav->shape.bits_per_sample / 8) / wav->shape.channels;
    if (frames > tape.capacity()) return false;

    ByteReader reader(wav->data);
    for (s64 frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < wav->shape.channels; ++channel)
            tape.fill(channel, frame, frame + 1, read_sample(reader, wav->shape.bits_per_sample));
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
