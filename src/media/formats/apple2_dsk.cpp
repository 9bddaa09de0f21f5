// The Apple II's disk images, and the 16-sector track format that the Disk II reads and writes.
#include "media/formats/apple2_dsk.h"

#include "base/spans.h"
#include "media/formats/basicdsk.h"
#include "media/formats/gcr_6and2.h"

namespace {

using enum FloppyError;

constexpr auto& WRITE_TABLE = GCR_6AND2_WRITE;
constexpr auto& READ_TABLE = GCR_6AND2_READ;

constexpr u8 ADDRESS_PROLOGUE[] = {0xD5, 0xAA, 0x96}, DATA_PROLOGUE[] = {0xD5, 0xAA, 0xAD},
             EPILOGUE[] = {0xDE, 0xAA, 0xEB};
constexpr int DATA_NIBBLES = 342, LOW_BITS = 86;
constexpr u32 RECORD_STEP = 374; // the records of a track made from sectors overlap in their closing gap
/// How far after its address field a sector's data field may begin.
constexpr u32 DATA_FIELD_WINDOW = 48;

/// Bits 1 and 0 exchanged.
constexpr u8 swap_low_bits(u8 value) { return u8((value & 1) << 1 | (value >> 1 & 1)); }

void put_4_and_4(u8* at, u8 value) {
    at[0] = u8(value >> 1 | 0xAA);
    at[1] = u8(value | 0xAA);
}

std::optional<u8> get_4_and_4(u8 first, u8 second) {
    if ((first & 0xAA) != 0xAA || (second & 0xAA) != 0xAA) return std::nullopt;
    return u8((first & 0x55) << 1 | (second & 0x55));
}

/// The six-bit values that the nibbles of a sector stand for, before each is chained to the one before.
std::array<u8, DATA_NIBBLES> split_sector(const Apple2Sector& data) {
    std::array<u8, DATA_NIBBLES> values{};
    const auto source = [&](int i) -> u8 { return i < 256 ? data[i] : 0; };
    for (int i = 0; i < LOW_BITS; ++i)
        values[i] = u8(swap_low_bits(source(i)) | swap_low_bits(source(i + LOW_BITS)) << 2 |
                       swap_low_bits(source(i + 2 * LOW_BITS)) << 4);
    for (int i = LOW_BITS; i < DATA_NIBBLES; ++i) values[i] = data[i - LOW_BITS] >> 2;
    return values;
}

/// The bytes of a data field, from its 342 nibbles and its checksum nibble; nothing when one is not a disk byte or
/// the checksum does not hold. The checksum is looked at, where a plain decoding would take the data as they come: a
/// track goes back to the image while a sector is still being written, every record's length, and a data field
/// that is only partly new would otherwise land in the image as a sector of mixed old and new bytes.
template <typename NibbleAt> std::optional<Apple2Sector> join_sector(NibbleAt nibble) {
    Apple2Sector out{};
    std::array<u8, DATA_NIBBLES> values{};
    u8 chain = 0;
    for (int i = 0; i < DATA_NIBBLES; ++i) {
        const u8 value = READ_TABLE[nibble(i)];
        if (value == 0xFF) return std::nullopt;
        chain ^= value;
        values[i] = chain;
    }
    if (READ_TABLE[nibble(DATA_NIBBLES)] != chain) return std::nullopt;
    for (int i = 0; i < LOW_BITS; ++i) {
        out[i] = swap_low_bits(values[i] & 3);
        out[i + LOW_BITS] = swap_low_bits(values[i] >> 2 & 3);
        if (i + 2 * LOW_BITS < 256) out[i + 2 * LOW_BITS] = swap_low_bits(values[i] >> 4 & 3);
    }
    for (int i = LOW_BITS; i < DATA_NIBBLES; ++i) out[i - LOW_BITS] |= u8(values[i] << 2);
    return out;
}

/// The track as a loop.
struct TrackLoop {
    std::span<const u8> bytes;
    u8 operator[](u32 index) const { return bytes[index % bytes.size()]; }
    bool matches(u32 at, std::span<const u8> pattern) const {
        for (std::size_t i = 0; i < pattern.size(); ++i)
            if ((*this)[at + u32(i)] != pattern[i]) return false;
        return true;
    }
};

// ---- Sector images.

constexpr int DOS_ORDER[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
constexpr int PRODOS_ORDER[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

int identify_sectors(FloppyImage& floppy, const FloppyFormat&) {
    return floppy_image_size(floppy) == APPLE2_SECTOR_IMAGE_BYTES ? 100 : 0;
}

int identify_nibbles(FloppyImage& floppy, const FloppyFormat&) {
    return floppy_image_size(floppy) == APPLE2_NIBBLE_IMAGE_BYTES ? 100 : 0;
}

u32 track_size(FloppyImage&, int, int) { return APPLE2_TRACK_BYTES; }

FloppyError read_sector_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<u8> buffer) {
    if (buffer.size() < APPLE2_TRACK_BYTES) return INTERNAL;
    if (offset != 0) return UNSUPPORTED;
    std::ranges::fill(buffer, u8{0});
    for (int p = 0; p < APPLE2_SECTORS; ++p) {
        Apple2Sector data{};
        if (const FloppyError error = floppy_callbacks(floppy).read_sector(floppy, head, track, p, data); failed(error))
            return error;
        copy_bytes(slice(buffer, RECORD_STEP * p), apple2_nibblize(data, u8(track), u8(p)));
    }
    return SUCCESS;
}

/// Only the sectors that decode are stored; one that does not keeps what the image held. Each sector is found by
/// its address field wherever it lies on the track, not taken from the place where the track made from the image put
/// it: a program that formats the disk lays its own gaps, and a record looked for in the old place would decode as
/// nothing or as the wrong sector, and the sector the program wrote would be lost.
FloppyError write_sector_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<const u8> data) {
    if (offset != 0) return UNSUPPORTED;
    for (const Apple2FoundSector& found : apple2_find_sectors(data)) {
        if (found.address.track != track || found.address.sector >= APPLE2_SECTORS) continue;
        if (const FloppyError error =
                floppy_callbacks(floppy).write_sector(floppy, head, track, found.address.sector, found.data);
            failed(error))
            return error;
    }
    return SUCCESS;
}

template <const int (&order)[16]>
FloppyError construct_sectors(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions*) {
    const FloppyError error =
        basicdsk_construct(floppy, {.heads = 1,
                                    .tracks = APPLE2_TRACKS,
                                    .sectors = APPLE2_SECTORS,
                                    .first_sector_id = 0,
                                    .sector_length = APPLE2_SECTOR_BYTES,
                                    .translate_sector = [](FloppyImage&, int sector) { return order[sector & 15]; }});
    if (failed(error)) return error;
    FloppyCallbacks& callbacks = floppy_callbacks(floppy);
    callbacks.read_track = read_sector_track;
    callbacks.write_track = write_sector_track;
    callbacks.get_track_size = track_size;
    return SUCCESS;
}

// ---- Nibble images.

std::optional<u64> nibble_track_offset(int head, int track) {
    if (head != 0 || track < 0 || track >= APPLE2_TRACKS) return std::nullopt;
    return u64{APPLE2_TRACK_BYTES} * track;
}

FloppyError read_nibble_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<u8> buffer) {
    const auto start = nibble_track_offset(head, track);
    if (!start) return SEEK;
    if (offset != 0) return UNSUPPORTED;
    floppy_image_read(floppy, buffer.first(std::min<std::size_t>(buffer.size(), APPLE2_TRACK_BYTES)), *start);
    return SUCCESS;
}

FloppyError write_nibble_track(FloppyImage& floppy, int head, int track, u64 offset, std::span<const u8> data) {
    const auto start = nibble_track_offset(head, track);
    if (!start) return SEEK;
    if (offset != 0) return UNSUPPORTED;
    return floppy_image_write(floppy, data.first(std::min<std::size_t>(data.size(), APPLE2_TRACK_BYTES)), *start);
}

/// The sector of that number on the track, found by its fields rather than at its number's place in a track laid
/// out as this format lays one: a nibble image of a real disk has the gaps that its formatting program chose, and
/// nothing of it would be found at those places.
std::optional<Apple2FoundSector> find_sector(std::span<const u8> track, int sector) {
    for (const Apple2FoundSector& found : apple2_find_sectors(track))
        if (found.address.sector == sector) return found;
    return std::nullopt;
}

/// The format would mark the track to be written back for a read as it does for a write; here a read leaves it
/// unmarked: it would only go back unchanged into the file, and a disk opened read-only, whose tracks cannot be loaded
/// to be written back, could not be read at all.
FloppyError read_nibble_sector(FloppyImage& floppy, int head, int track, int sector, std::span<u8> buffer) {
    if (sector < 0 || sector >= APPLE2_SECTORS) return SEEK;
    if (buffer.size() != APPLE2_SECTOR_BYTES) return INTERNAL;
    if (!nibble_track_offset(head, track)) return SEEK;
    std::span<u8> nibbles;
    if (const FloppyError error = floppy_load_track(floppy, head, track, false, nibbles); failed(error)) return error;
    const auto found = find_sector(nibbles, sector);
    if (!found) return INVALID_IMAGE;
    copy_bytes(buffer, found->data);
    return SUCCESS;
}

/// Replaces the data field of the sector where it is on the track.
FloppyError write_nibble_sector(FloppyImage& floppy, int head, int track, int sector, std::span<const u8> data) {
    if (sector < 0 || sector >= APPLE2_SECTORS) return SEEK;
    if (data.size() != APPLE2_SECTOR_BYTES) return INTERNAL;
    if (!nibble_track_offset(head, track)) return SEEK;
    std::span<u8> nibbles;
    if (const FloppyError error = floppy_load_track(floppy, head, track, true, nibbles); failed(error)) return error;
    const auto found = find_sector(nibbles, sector);
    if (!found) return INVALID_IMAGE;
    Apple2Sector bytes{};
    copy_bytes(bytes, data);
    const Apple2Record record = apple2_nibblize(bytes, u8(track), u8(sector), found->address.volume);
    constexpr u32 DATA_FIELD = 28;
    for (int i = 0; i <= DATA_NIBBLES; ++i) nibbles[(found->data_field + i) % nibbles.size()] = record[DATA_FIELD + i];
    return SUCCESS;
}

FloppyError construct_nibbles(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions*) {
    FloppyCallbacks& callbacks = floppy_callbacks(floppy);
    callbacks.read_track = read_nibble_track;
    callbacks.write_track = write_nibble_track;
    callbacks.read_sector = read_nibble_sector;
    callbacks.write_sector = write_nibble_sector;
    callbacks.get_track_size = track_size;
    callbacks.get_heads_per_disk = [](FloppyImage&) { return 1; };
    callbacks.get_tracks_per_disk = [](FloppyImage&) { return APPLE2_TRACKS; };
    return SUCCESS;
}

} // namespace

Apple2Record apple2_nibblize(const Apple2Sector& data, u8 track, u8 sector, u8 volume) {
    Apple2Record record{};
    std::ranges::fill(record, u8{0xFF});
    copy_bytes(slice(record, 7), ADDRESS_PROLOGUE);
    put_4_and_4(&record[10], volume);
    put_4_and_4(&record[12], track);
    put_4_and_4(&record[14], sector);
    put_4_and_4(&record[16], volume ^ track ^ sector);
    copy_bytes(slice(record, 18), EPILOGUE);
    copy_bytes(slice(record, 25), DATA_PROLOGUE);
    const std::array<u8, DATA_NIBBLES> values = split_sector(data);
    u8 previous = 0;
    for (int i = 0; i < DATA_NIBBLES; ++i) {
        record[28 + i] = WRITE_TABLE[(previous ^ values[i]) & 0x3F];
        previous = values[i];
    }
    record[28 + DATA_NIBBLES] = WRITE_TABLE[previous & 0x3F];
    copy_bytes(slice(record, 371), EPILOGUE);
    return record;
}

std::vector<Apple2FoundSector> apple2_find_sectors(std::span<const u8> track) {
    std::vector<Apple2FoundSector> sectors;
    const TrackLoop loop{track};
    const u32 size = u32(track.size());
    if (size < 16) return sectors;
    for (u32 at = 0; at < size; ++at) {
        if (!loop.matches(at, ADDRESS_PROLOGUE)) continue;
        std::array<u8, 4> fields{};
        bool good = true;
        for (u32 i = 0; i < 4 && good; ++i) {
            const auto value = get_4_and_4(loop[at + 3 + 2 * i], loop[at + 4 + 2 * i]);
            good = value.has_value();
            fields[i] = value.value_or(0);
        }
        if (!good || (fields[0] ^ fields[1] ^ fields[2]) != fields[3]) continue;
        const u32 after_address = at + 11;
        for (u32 gap = 0; gap < DATA_FIELD_WINDOW; ++gap) {
            const u32 prologue = after_address + gap;
            if (loop.matches(prologue, ADDRESS_PROLOGUE)) break; // the next sector, without a data field of its own
            if (!loop.matches(prologue, DATA_PROLOGUE)) continue;
            const u32 field = prologue + 3;
            const auto data = join_sector([&](int i) { return loop[field + u32(i)]; });
            if (data)
                sectors.push_back(
                    {.address = {fields[0], fields[1], fields[2]}, .data = *data, .data_field = field % size});
            break;
        }
    }
    return sectors;
}

const FloppyFormat floppyoptions_apple2[3] = {
    {.name = "apple2_do",
     .extensions = "do dsk bin",
     .description = "Apple ][ DOS order disk image",
     .identify = identify_sectors,
     .construct = construct_sectors<DOS_ORDER>},
    {.name = "apple2_po",
     .extensions = "po dsk bin",
     .description = "Apple ][ ProDOS order disk image",
     .identify = identify_sectors,
     .construct = construct_sectors<PRODOS_ORDER>},
    {.name = "apple2_nib",
     .extensions = "nib",
     .description = "Apple ][ Nibble order disk image",
     .identify = identify_nibbles,
     .construct = construct_nibbles},
};
