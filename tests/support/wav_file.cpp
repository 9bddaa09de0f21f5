// Puts a WAV file together.
#include "support/wav_file.h"

#include "base/byte_writer.h"

// Appends the RIFF, fmt and data chunks to one buffer, with lengths worked out beforehand from the
// sample count.
std::vector<u8> wav_file(std::span<const s16> samples, int sample_rate, int resolution, int channels) {
    const u16 width = resolution / 8;
    const u32 length = samples.size() * width;
    ByteWriter file;
    file.text("RIFF").le32(36 + length).text("WAVE");
    const u16 frame = width * channels;
    file.text("fmt ").le32(16).le16(1).le16(channels).le32(sample_rate).le32(sample_rate * frame).le16(frame);
    file.le16(resolution);
    file.text("data").le32(length);
    // Eight-bit WAV data is unsigned, so 0 is stored as 0x80 and -32768 as 0.
    for (const s16 sample : samples) width == 2 ? file.le16(sample) : file.byte(high_byte(sample) ^ 0x80);
    return file.data;
}
