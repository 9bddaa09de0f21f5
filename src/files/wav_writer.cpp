// The WAV writer.
#include "files/wav_writer.h"

#include "base/byte_writer.h"

#include <algorithm>

namespace {

constexpr u32 RIFF_SIZE_FIELD = 4;
constexpr u32 DATA_SIZE_FIELD = 40;
constexpr u16 FORMAT_PCM = 1;

void write(WavFile& wav, const ByteWriter& bytes) {
    if (osd_fwrite(*wav.file, bytes.data) != bytes.data.size()) wav.failed = true;
}

template <typename... Channels> void add_frames(WavFile& wav, int shift, Channels... channels) {
    const std::size_t frames = std::min({channels.size()...});
    ByteWriter bytes;
    for (std::size_t i = 0; i < frames; ++i) (bytes.le16(std::clamp<s32>(channels[i] >> shift, -32768, 32767)), ...);
    write(wav, bytes);
}

} // namespace

/// A recording is meant to be made under its own name from the start, so that a crash leaves the file with its samples
/// and only the two sizes missing. Here it is written under a name of its own beside it and takes the file's name at
/// its close, as every file written whole is: after a crash its samples still lie in that file, and an earlier
/// recording of the name is not lost to one that never ended.
std::optional<WavFile> wav_open(std::string_view name, int sample_rate, int channels) {
    WavFile wav{osd_fopen(FT_NONE, 0, name, "wb")};
    if (!wav.file) return std::nullopt;
    const u16 frame_bytes = channels * 2;
    ByteWriter header;
    header.text("RIFF").le32(0).text("WAVE");
    header.text("fmt ").le32(16).le16(FORMAT_PCM).le16(channels);
    header.le32(sample_rate).le32(sample_rate * frame_bytes).le16(frame_bytes).le16(16);
    header.text("data").le32(0);
    write(wav, header);
    return wav;
}

void wav_add_data_16(WavFile& wav, std::span<const s16> samples) { add_frames(wav, 0, samples); }

void wav_add_data_16lr(WavFile& wav, std::span<const s16> left, std::span<const s16> right) {
    add_frames(wav, 0, left, right);
}

void wav_add_data_32(WavFile& wav, std::span<const s32> samples, int shift) { add_frames(wav, shift, samples); }

void wav_add_data_32lr(WavFile& wav, std::span<const s32> left, std::span<const s32> right, int shift) {
    add_frames(wav, shift, left, right);
}

bool wav_close(WavFile wav) {
    const u64 end = osd_fsize(*wav.file);
    for (const u32 field : {RIFF_SIZE_FIELD, DATA_SIZE_FIELD}) {
        osd_fseek(*wav.file, field);
        write(wav, ByteWriter().le32(end - field - sizeof(u32)));
    }
    return osd_fcommit(std::move(wav.file)) && !wav.failed;
}
