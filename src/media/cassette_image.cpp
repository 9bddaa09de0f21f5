// The store of a tape's samples, and transfers to and from it by time.
//
// The framework would answer every call with a numbered result (internal error, unsupported, out of memory, invalid
// image), keep the tape's read-only, save-when-closed and modified flags in one word, and describe a caller's buffer by
// flags that give its sample size and byte order. Here an open gives a tape or nothing and a transfer says whether it
// fitted, the deck keeps what concerns its slot, memory that runs out ends the program as everywhere in it, and a
// buffer is of s8, s16 or s32 in the host's order, as every caller has its samples. Time that was never written reads
// as silence without a block being made for it. A format is handed its whole file and gives back a whole file, so the
// framework's calls that read and write the file, raw samples at an offset of it or a stretch of it to modulate, have
// nothing to do here. The framework's tape would grow as long as memory lasted; this one holds MAX_SAMPLES, and a
// recording beyond that stores nothing, so that a deck left recording cannot take the host's memory.
#include "media/cassette_image.h"

#include "host/files.h"
#include "media/device.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr s64 BLOCK_SAMPLES = 1 << 18;

/// Times before the tape give -1, and times beyond any tape a number just past it.
s64 sample_index(const CassetteImage& tape, double time) {
    const double index = time * tape.info().sample_frequency;
    return index > -1 ? static_cast<s64>(std::min(index, 4.0 * CassetteImage::MAX_SAMPLES)) : -1;
}

template <typename Sample> constexpr int SCALE_SHIFT = 32 - 8 * sizeof(Sample);

} // namespace

CassetteImage::CassetteImage(const CassetteOptions& format)
    : shape{.channels = std::max(format.channels, 1),
            .bits_per_sample = format.bits_per_sample,
            .sample_frequency = std::max(format.sample_frequency, 1)} {}

s32 CassetteImage::sample(int channel, s64 index) const {
    if (channel == CASSETTE_ALL_CHANNELS) {
        s64 sum = 0;
        for (int each = 0; each < shape.channels; ++each) sum += sample(each, index);
        return static_cast<s32>(sum / shape.channels);
    }
    if (channel < 0 || channel >= shape.channels || index < 0 || index >= shape.sample_count) return 0;
    const std::size_t block = index / BLOCK_SAMPLES * shape.channels + channel;
    const std::size_t place = index % BLOCK_SAMPLES;
    return block < blocks.size() && place < blocks[block].size() ? blocks[block][place] : 0;
}

/// Hands `store` each run of one channel's samples from `first` up to `end` that lies in one block and on the tape,
/// with the block, the run's place in it, its length and its first sample's index; `grows` makes the block hold the
/// run.
template <typename Store> void CassetteImage::in_blocks(int channel, s64 first, s64 end, bool grows, Store store) {
    const s64 last = std::min(end, capacity());
    for (s64 index = std::max<s64>(first, 0); index < last;) {
        const std::size_t number = index / BLOCK_SAMPLES * shape.channels + channel;
        const s64 place = index % BLOCK_SAMPLES;
        const s64 count = std::min(last - index, BLOCK_SAMPLES - place);
        if (number >= blocks.size()) blocks.resize(number + 1);
        std::vector<s32>& block = blocks[number];
        if (grows && std::ssize(block) < place + count) {
            // A tape is written from start to end, a few samples at a time: the block grows without being moved.
            if (block.capacity() == 0) block.reserve(BLOCK_SAMPLES);
            block.resize(place + count);
        }
        store(block, place, count, index);
        index += count;
        shape.sample_count = std::max(shape.sample_count, static_cast<int>(index));
        modified = true;
    }
}

bool CassetteImage::fill(int channel, s64 first, s64 end, s32 value) {
    if (channel == CASSETTE_ALL_CHANNELS) {
        bool fits = true;
        for (int each = 0; each < shape.channels; ++each) fits = fill(each, first, end, value);
        return fits;
    }
    if (channel < 0 || channel >= shape.channels) return false;

    in_blocks(channel, first, end, value != 0, [value](std::vector<s32>& block, s64 place, s64 count, s64) {
        if (place < std::ssize(block)) std::fill_n(&block[place], std::min(count, std::ssize(block) - place), value);
    });
    return end <= capacity();
}

bool CassetteImage::write(int channel, s64 first, std::span<const s32> values) {
    if (channel < 0 || channel >= shape.channels) return false;
    const s64 end = first + std::ssize(values);
    in_blocks(channel, first, end, true, [&](std::vector<s32>& block, s64 place, s64 count, s64 index) {
        std::copy_n(values.begin() + (index - first), count, block.begin() + place);
    });
    return end <= capacity();
}

const CassetteFormat* cassette_identify(std::span<const u8> file, std::string_view extension,
                                        CassetteFormatList formats) {
    for (const CassetteFormat* format : formats)
        if ((extension.empty() || findextension(format->extensions, extension)) && format->identify(file))
            return format;
    return nullptr;
}

std::optional<CassetteImage> cassette_open(std::span<const u8> file, const CassetteFormat& format) {
    const auto shape = format.identify(file);
    if (!shape) return std::nullopt;
    CassetteImage tape(*shape);
    if (!format.load(tape, file)) return std::nullopt;
    tape.modified = false;
    return tape;
}

template <typename Sample>
void cassette_get_samples(const CassetteImage& tape, int channel, double time, double period,
                          std::span<Sample> samples) {
    const s64 first = sample_index(tape, time);
    const s64 stored = sample_index(tape, time + period) - first;
    const s64 count = std::ssize(samples);
    for (s64 i = 0; i < count; ++i)
        samples[i] = static_cast<Sample>(tape.sample(channel, first + i * stored / count) >> SCALE_SHIFT<Sample>);
}

template <typename Sample>
bool cassette_put_samples(CassetteImage& tape, int channel, double time, double period,
                          std::span<const Sample> samples) {
    const s64 first = sample_index(tape, time);
    const s64 stored = sample_index(tape, time + period) - first;
    const s64 count = std::ssize(samples);
    const auto start_of = [&](s64 i) { return first + (i * stored + count - 1) / count; };
    for (s64 i = 0; i < count && stored > 0; ++i)
        if (!tape.fill(channel, start_of(i), start_of(i + 1), s32{samples[i]} << SCALE_SHIFT<Sample>)) return false;
    return true;
}

template void cassette_get_samples(const CassetteImage&, int, double, double, std::span<s8>);
template void cassette_get_samples(const CassetteImage&, int, double, double, std::span<s16>);
template void cassette_get_samples(const CassetteImage&, int, double, double, std::span<s32>);
template bool cassette_put_samples(CassetteImage&, int, double, double, std::span<const s8>);
template bool cassette_put_samples(CassetteImage&, int, double, double, std::span<const s16>);
template bool cassette_put_samples(CassetteImage&, int, double, double, std::span<const s32>);

s32 cassette_get_sample(const CassetteImage& tape, int channel, double time) {
    return tape.sample(channel, sample_index(tape, time));
}

bool cassette_put_sample(CassetteImage& tape, int channel, double time, double period, s32 value) {
    return tape.fill(channel, sample_index(tape, time), sample_index(tape, time + period), value);
}

bool cassette_dump(const CassetteImage& tape, const std::string& path) {
    HostFilePtr file = osd_fopen(FT_NONE, 0, path, "wb");
    if (file) osd_fwrite(*file, wavfile_format.save(tape));
    return osd_fcommit(std::move(file));
}
