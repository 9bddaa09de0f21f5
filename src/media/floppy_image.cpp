// Chooses a floppy image's format, and builds sector transfers and a track cache on the format's callbacks.
#include "media/floppy_image.h"

#include "base/spans.h"
#include "media/device.h"

// Memory that runs out ends the program here, as everywhere in it, so no call answers OUT_OF_MEMORY, and a finished set
// of options that fails is INTERNAL whatever its own error; the blocks that a format keeps with its image are records
// of the format's own type, made on first use, where the framework would hand out zeroed blocks by name and length.
//
// A read-only image refuses every write with READ_ONLY: a sector write, a format, a write to the file and a load of
// a track to be changed, as well as a track write. Only the last is to test the flag, and the others were to go on
// and have the host store nothing, which reports a write that was lost as done.

namespace {

using enum FloppyError;

FloppyError write_back_track(FloppyImage& floppy) {
    auto& cache = floppy.cache;
    if (!cache.dirty) return SUCCESS;
    if (!floppy.callbacks.write_track) return UNSUPPORTED;
    const FloppyError error = floppy.callbacks.write_track(floppy, cache.head, cache.track, 0, cache.data);
    cache.dirty = failed(error);
    return error;
}

FloppyError read_track_from(FloppyImage& floppy, int head, int track, u64 offset, std::span<u8> buffer) {
    if (!floppy.callbacks.read_track) return UNSUPPORTED;
    if (const FloppyError error = write_back_track(floppy); failed(error)) return error;
    return floppy.callbacks.read_track(floppy, head, track, offset, buffer);
}

/// Before a track changes behind the cache's back.
FloppyError prepare_track_write(FloppyImage& floppy) {
    if (floppy.read_only) return READ_ONLY;
    const FloppyError error = write_back_track(floppy);
    if (!failed(error)) floppy.cache.loaded = false;
    return error;
}

FloppyError write_track_from(FloppyImage& floppy, int head, int track, u64 offset, std::span<const u8> data) {
    if (!floppy.callbacks.write_track) return UNSUPPORTED;
    if (const FloppyError error = prepare_track_write(floppy); failed(error)) return error;
    return floppy.callbacks.write_track(floppy, head, track, offset, data);
}

FloppyError find_track_data(FloppyImage& floppy, int head, int track, u64& offset) {
    const auto find = floppy.callbacks.get_track_data_offset;
    return find ? find(floppy, head, track, offset) : SUCCESS;
}

/// Calls `transfer(sector, sector_length, offset_in_sector, part_of_buffer)` for each sector that the buffer touches.
template <typename Byte>
FloppyError for_each_sector(FloppyImage& floppy, int head, int track, int sector, u32 offset, std::span<Byte> buffer,
                            auto transfer) {
    if (!floppy.callbacks.read_sector) return UNSUPPORTED;
    for (; !buffer.empty(); ++sector) {
        u32 length = 0;
        if (const FloppyError error = floppy_get_sector_length(floppy, head, track, sector, length); failed(error))
            return error;
        // A sector of no length would have the transfer step on through the sector ids for ever; it makes the image
        // invalid instead.
        if (length == 0) return INVALID_IMAGE;
        if (offset >= length) {
            offset -= length;
            continue;
        }
        const std::span<Byte> part = slice(buffer, 0, length - offset);
        if (const FloppyError error = transfer(sector, length, offset, part); failed(error)) return error;
        buffer = buffer.subspan(part.size());
        offset = 0;
    }
    return SUCCESS;
}

/// The given options, or else the format's own, with their defaults filled in.
std::optional<ResolvedOptions> finished_options(const FloppyFormat& format, const ResolvedOptions* given) {
    ResolvedOptions options = given ? *given : option_resolution_create(floppy_option_guide, format.option_spec);
    if (option_resolution_finish(options) != OptionResolutionError::SUCCESS) return std::nullopt;
    return options;
}

FloppyError format_disk(FloppyImage& floppy, const ResolvedOptions& options) {
    if (!floppy.callbacks.format_track) return SUCCESS;
    for (int head = 0; head < floppy_get_heads_per_disk(floppy); ++head)
        for (int track = 0; track < floppy_get_tracks_per_disk(floppy); ++track)
            if (const FloppyError error = floppy.callbacks.format_track(floppy, head, track, options); failed(error))
                return error;
    return write_back_track(floppy);
}

/// Ends an open or a create.
FloppyError conclude(FloppyImage& floppy, const FloppyFormat* format, FloppyError error) {
    floppy.format = format;
    if (!failed(error))
        floppy.refusal.clear(); // what a format that was passed over found
    else
        floppy = {.refusal = std::move(floppy.refusal)};
    return error;
}

} // namespace

const char* floppy_error(FloppyError error) {
    constexpr const char* TEXTS[] = {
        "The operation completed successfully",
        "Fatal internal error",
        "This operation is unsupported",
        "Out of memory",
        "Seek error",
        "Invalid image",
        "Attempted to write to read only image",
        "No space left on image",
        "Parameter out of range",
        "Required parameter not specified",
    };
    return TEXTS[static_cast<int>(error)];
}

/// A format's identify would answer with a result code beside its vote, and an error from one would end the search with
/// that error; here it gives only its vote, and a format that cannot make out the file votes 0, so that one format's
/// trouble with a file passes it on to the others.
FloppyError floppy_open_choices(FloppyImage& floppy, FileHandle& file, std::string_view extension,
                                std::span<const FloppyFormat> formats, bool read_only) {
    floppy = {.io = {.file = &file}, .read_only = read_only};
    const FloppyFormat* best = nullptr;
    int best_vote = 0;
    for (const FloppyFormat& format : formats) {
        if (!extension.empty() && !format.extensions.empty() && !findextension(format.extensions, extension)) continue;
        const int vote = format.identify ? format.identify(floppy, format) : 1;
        if (vote > best_vote) {
            best = &format;
            best_vote = vote;
        }
    }
    return conclude(floppy, best, best ? best->construct(floppy, *best, nullptr) : INVALID_IMAGE);
}

FloppyError floppy_open(FloppyImage& floppy, FileHandle& file, std::string_view extension, const FloppyFormat& format,
                        bool read_only) {
    return floppy_open_choices(floppy, file, extension, {&format, 1}, read_only);
}

FloppyError floppy_create(FloppyImage& floppy, FileHandle& file, const FloppyFormat& format, ResolvedOptions* options) {
    floppy = {.io = {.file = &file}};
    const auto finished = finished_options(format, options);
    FloppyError error = finished ? format.construct(floppy, format, &*finished) : INTERNAL;
    if (!failed(error)) error = format_disk(floppy, *finished);
    return conclude(floppy, &format, error);
}

FloppyError floppy_close(FloppyImage& floppy) {
    const FloppyError error = write_back_track(floppy);
    floppy = {};
    return error;
}

FloppyError floppy_flush(FloppyImage& floppy) { return write_back_track(floppy); }

u64 floppy_image_size(const FloppyImage& floppy) { return io_generic_size(floppy.io); }

void floppy_image_read(const FloppyImage& floppy, std::span<u8> buffer, u64 offset) {
    io_generic_read(floppy.io, buffer, offset);
}

std::vector<u8> floppy_image_bytes(const FloppyImage& floppy, u64 offset, std::size_t length) {
    const u64 size = floppy_image_size(floppy);
    std::vector<u8> bytes(std::min<u64>(length, size - std::min(offset, size)));
    floppy_image_read(floppy, bytes, offset);
    return bytes;
}

FloppyError floppy_image_write(FloppyImage& floppy, std::span<const u8> data, u64 offset) {
    if (floppy.read_only) return READ_ONLY;
    return io_generic_write(floppy.io, data, offset) ? SUCCESS : NO_SPACE;
}

FloppyError floppy_image_write_filler(FloppyImage& floppy, u8 byte, u64 offset, u64 length) {
    if (floppy.read_only) return READ_ONLY;
    return io_generic_write_filler(floppy.io, byte, offset, length) ? SUCCESS : NO_SPACE;
}

FloppyError floppy_load_track(FloppyImage& floppy, int head, int track, bool dirtify, std::span<u8>& data) {
    auto& cache = floppy.cache;
    data = {};
    if (dirtify && floppy.read_only) return READ_ONLY;
    if (!cache.loaded || cache.head != head || cache.track != track) {
        if (const FloppyError error = write_back_track(floppy); failed(error)) return error;
        cache = {.head = head, .track = track, .data = std::vector<u8>(floppy_get_track_size(floppy, head, track))};
        if (const FloppyError error = floppy_read_track(floppy, head, track, cache.data); failed(error)) return error;
        cache.loaded = true;
    }
    cache.dirty |= dirtify;
    data = cache.data;
    return SUCCESS;
}

FloppyError floppy_read_sector(FloppyImage& floppy, int head, int track, int sector, u32 offset, std::span<u8> buffer) {
    const auto read_part = [&](int id, u32 length, u32 start, std::span<u8> part) {
        if (part.size() == length) return floppy.callbacks.read_sector(floppy, head, track, id, part);
        std::vector<u8> whole(length);
        const FloppyError error = floppy.callbacks.read_sector(floppy, head, track, id, whole);
        if (!failed(error)) copy_bytes(part, slice(whole, start));
        return error;
    };
    return for_each_sector(floppy, head, track, sector, offset, buffer, read_part);
}

FloppyError floppy_write_sector(FloppyImage& floppy, int head, int track, int sector, u32 offset,
                                std::span<const u8> data) {
    if (!floppy.callbacks.write_sector) return UNSUPPORTED;
    if (floppy.read_only) return READ_ONLY;
    const auto write_part = [&](int id, u32 length, u32 start, std::span<const u8> part) {
        if (part.size() == length) return floppy.callbacks.write_sector(floppy, head, track, id, part);
        std::vector<u8> whole(length);
        if (const FloppyError error = floppy.callbacks.read_sector(floppy, head, track, id, whole); failed(error))
            return error;
        copy_bytes(slice(whole, start), part);
        return floppy.callbacks.write_sector(floppy, head, track, id, whole);
    };
    return for_each_sector(floppy, head, track, sector, offset, data, write_part);
}

FloppyError floppy_get_sector_length(FloppyImage& floppy, int head, int track, int sector, u32& length) {
    const auto get = floppy.callbacks.get_sector_length;
    return get ? get(floppy, head, track, sector, length) : UNSUPPORTED;
}

FloppyError floppy_get_indexed_sector_info(FloppyImage& floppy, int head, int track, int index,
                                           FloppySectorInfo& info) {
    const auto get = floppy.callbacks.get_indexed_sector_info;
    return get ? get(floppy, head, track, index, info) : UNSUPPORTED;
}

/// The count would come with the error that ended it when that was not a seek error, or came at the first index; here
/// such a track has no sectors, which is all that a drive makes of it.
int floppy_get_sector_count(FloppyImage& floppy, int head, int track) {
    FloppySectorInfo info;
    for (int count = 0;; ++count)
        if (const FloppyError error = floppy_get_indexed_sector_info(floppy, head, track, count, info); failed(error))
            return error == SEEK ? count : 0;
}

FloppyError floppy_read_track(FloppyImage& floppy, int head, int track, std::span<u8> buffer) {
    return read_track_from(floppy, head, track, 0, buffer);
}

FloppyError floppy_write_track(FloppyImage& floppy, int head, int track, std::span<const u8> data) {
    return write_track_from(floppy, head, track, 0, data);
}

FloppyError floppy_read_track_data(FloppyImage& floppy, int head, int track, std::span<u8> buffer) {
    u64 offset = 0;
    const FloppyError error = find_track_data(floppy, head, track, offset);
    return failed(error) ? error : read_track_from(floppy, head, track, offset, buffer);
}

FloppyError floppy_write_track_data(FloppyImage& floppy, int head, int track, std::span<const u8> data) {
    u64 offset = 0;
    const FloppyError error = find_track_data(floppy, head, track, offset);
    return failed(error) ? error : write_track_from(floppy, head, track, offset, data);
}

FloppyError floppy_format_track(FloppyImage& floppy, int head, int track, ResolvedOptions* options) {
    if (!floppy.callbacks.format_track) return UNSUPPORTED;
    const auto finished = finished_options(*floppy.format, options);
    if (!finished) return INTERNAL;
    const FloppyError error = prepare_track_write(floppy);
    return failed(error) ? error : floppy.callbacks.format_track(floppy, head, track, *finished);
}

int floppy_get_heads_per_disk(FloppyImage& floppy) {
    return floppy.callbacks.get_heads_per_disk ? floppy.callbacks.get_heads_per_disk(floppy) : 0;
}

int floppy_get_tracks_per_disk(FloppyImage& floppy) {
    return floppy.callbacks.get_tracks_per_disk ? floppy.callbacks.get_tracks_per_disk(floppy) : 0;
}

u32 floppy_get_track_size(FloppyImage& floppy, int head, int track) {
    return floppy.callbacks.get_track_size ? floppy.callbacks.get_track_size(floppy, head, track) : 0;
}
