// A floppy image file as a disk of heads, tracks and sectors, and the formats that make it one.
#pragma once

#include "media/io_generic.h"
#include "media/option_resolution.h"
#include "media/tag_pool.h"

struct FloppyImage;

enum class FloppyError {
    SUCCESS,
    INTERNAL,
    UNSUPPORTED,
    OUT_OF_MEMORY,
    SEEK,
    INVALID_IMAGE,
    READ_ONLY,
    NO_SPACE,
    OUT_OF_RANGE,
    NOT_SPECIFIED,
};

constexpr bool failed(FloppyError error) { return error != FloppyError::SUCCESS; }
const char* floppy_error(FloppyError error);

struct FloppySectorInfo {
    int id = 0;
    u32 length = 0;
};

/// How a format reaches the disk in one file; all are optional. A sector that is not there is a SEEK error.
struct FloppyCallbacks {
    FloppyError (*read_sector)(FloppyImage&, int head, int track, int sector, std::span<u8>) = nullptr;
    FloppyError (*write_sector)(FloppyImage&, int head, int track, int sector, std::span<const u8>) = nullptr;
    FloppyError (*read_track)(FloppyImage&, int head, int track, u64 offset, std::span<u8>) = nullptr;
    FloppyError (*write_track)(FloppyImage&, int head, int track, u64 offset, std::span<const u8>) = nullptr;
    FloppyError (*format_track)(FloppyImage&, int head, int track, const ResolvedOptions&) = nullptr;
    int (*get_heads_per_disk)(FloppyImage&) = nullptr;
    int (*get_tracks_per_disk)(FloppyImage&) = nullptr;
    u32 (*get_track_size)(FloppyImage&, int head, int track) = nullptr;
    FloppyError (*get_sector_length)(FloppyImage&, int head, int track, int sector, u32& length) = nullptr;
    FloppyError (*get_indexed_sector_info)(FloppyImage&, int head, int track, int index, FloppySectorInfo&) = nullptr;
    FloppyError (*get_track_data_offset)(FloppyImage&, int head, int track, u64& offset) = nullptr;
};

struct FloppyFormat {
    std::string_view name;
    std::string_view extensions; ///< separated by spaces; none means any
    std::string_view description;
    /// The format's vote: 100 for a sure match, 0 for none. Without this routine it votes 1.
    int (*identify)(FloppyImage&, const FloppyFormat&) = nullptr;
    /// Fills the image's callbacks, or calls basicdsk_construct. There are options only when the image is being made.
    FloppyError (*construct)(FloppyImage&, const FloppyFormat&, const ResolvedOptions*) = nullptr;
    std::string_view option_spec{}; ///< empty for a format that cannot make images
};

inline constexpr OptionGuideEntry floppy_option_guide[] = {
    {OptionKind::INTEGER, 'H', "heads", "Heads"},           {OptionKind::INTEGER, 'T', "tracks", "Tracks"},
    {OptionKind::INTEGER, 'S', "sectors", "Sectors"},       {OptionKind::INTEGER, 'L', "sectorlength", "Sector Bytes"},
    {OptionKind::INTEGER, 'I', "interleave", "Interleave"}, {OptionKind::INTEGER, 'F', "firstsectorid", "First Sector"},
};

struct FloppyImage {
    IoGeneric io;
    bool read_only = false;
    const FloppyFormat* format = nullptr; ///< null unless the image is open
    FloppyCallbacks callbacks;
    TagPool tags;

    struct {
        int head = 0, track = 0;
        std::vector<u8> data;
        bool loaded = false, dirty = false;
    } cache;
    /// Why a format that knew the file for its own turned it down, for the user; an open that fails keeps it.
    std::string refusal;
};

// Opening and closing. The file stays its opener's, and must outlive the image.

/// The format with the highest vote among those with the extension; an empty extension suits all.
FloppyError floppy_open_choices(FloppyImage& floppy, FileHandle& file, std::string_view extension,
                                std::span<const FloppyFormat> formats, bool read_only);
FloppyError floppy_open(FloppyImage& floppy, FileHandle& file, std::string_view extension, const FloppyFormat& format,
                        bool read_only);
/// Makes a blank, formatted disk. Null options mean the format's defaults.
FloppyError floppy_create(FloppyImage& floppy, FileHandle& file, const FloppyFormat& format, ResolvedOptions* options);
/// Writes a changed cached track back.
FloppyError floppy_close(FloppyImage& floppy);
/// Writes a changed cached track back, and keeps it cached.
FloppyError floppy_flush(FloppyImage& floppy);

// For formats.

inline FloppyCallbacks& floppy_callbacks(FloppyImage& floppy) { return floppy.callbacks; }
/// The format's own record, made on first use.
template <typename Record> Record& floppy_tag(FloppyImage& floppy) { return floppy.tags.get<Record>(); }
inline u8 floppy_get_filler(const FloppyImage& floppy) { return floppy.io.filler; }
inline void floppy_set_filler(FloppyImage& floppy, u8 filler) { floppy.io.filler = filler; }
inline bool floppy_is_read_only(const FloppyImage& floppy) { return floppy.read_only; }
inline std::string_view floppy_format_description(const FloppyImage& floppy) { return floppy.format->description; }

u64 floppy_image_size(const FloppyImage& floppy);
/// Gives filler beyond the end of the file.
void floppy_image_read(const FloppyImage& floppy, std::span<u8> buffer, u64 offset);
/// As much of the range as the file holds, for a ByteReader.
std::vector<u8> floppy_image_bytes(const FloppyImage& floppy, u64 offset, std::size_t length);
FloppyError floppy_image_write(FloppyImage& floppy, std::span<const u8> data, u64 offset);
FloppyError floppy_image_write_filler(FloppyImage& floppy, u8 byte, u64 offset, u64 length);

/// Makes a track the cached one and points `data` at it. With `dirtify` it is written back when it leaves the cache.
FloppyError floppy_load_track(FloppyImage& floppy, int head, int track, bool dirtify, std::span<u8>& data);

// Sectors. A transfer may start `offset` bytes into its sector, and runs on into the sectors with the next ids.

FloppyError floppy_read_sector(FloppyImage& floppy, int head, int track, int sector, u32 offset, std::span<u8> buffer);
FloppyError floppy_write_sector(FloppyImage& floppy, int head, int track, int sector, u32 offset,
                                std::span<const u8> data);
FloppyError floppy_get_sector_length(FloppyImage& floppy, int head, int track, int sector, u32& length);
FloppyError floppy_get_indexed_sector_info(FloppyImage& floppy, int head, int track, int index, FloppySectorInfo& info);
/// 0 for a track that is absent or cannot be read.
int floppy_get_sector_count(FloppyImage& floppy, int head, int track);

// Whole tracks. The _data calls leave out what the format keeps in front of a track's own bytes.

FloppyError floppy_read_track(FloppyImage& floppy, int head, int track, std::span<u8> buffer);
FloppyError floppy_write_track(FloppyImage& floppy, int head, int track, std::span<const u8> data);
FloppyError floppy_read_track_data(FloppyImage& floppy, int head, int track, std::span<u8> buffer);
FloppyError floppy_write_track_data(FloppyImage& floppy, int head, int track, std::span<const u8> data);
FloppyError floppy_format_track(FloppyImage& floppy, int head, int track, ResolvedOptions* options);

// These give 0 for a format that does not tell.
int floppy_get_heads_per_disk(FloppyImage& floppy);
int floppy_get_tracks_per_disk(FloppyImage& floppy);
u32 floppy_get_track_size(FloppyImage& floppy, int head, int track);
