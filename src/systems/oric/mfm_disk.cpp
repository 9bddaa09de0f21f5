// Oric disk images that keep each track as its MFM bytes, address marks and all, so that the controller finds the
// sectors as on a real track; and the Oric's floppy loader, which takes plain sector dumps when a file is not one.
//
// The header: "MFM_DISK", the number of sides, the number of tracks and the layout, each a 32-bit little-endian word;
// the tracks follow from offset 256, 6,400 bytes each, track t of side s at 256 + 6400 x (s + t x layout). A side is
// there when it is below both the number of sides and the layout.
//
// The loader could take any file that is not empty and never look at the signature, but then a plain sector dump,
// which the same extension names, would load as an image of no sectors and never reach the dump's loader: so only a
// file that begins with the signature, and whose header and length agree, is taken for one. Its header must give one
// or two sides and a layout of one or two, as the format has no more, and 1 to 100 tracks, more than any drive
// steps to, so that no more than 1.28 MB of a file is read to find that it is none. And a written sector could stay
// in memory only, to be lost when the disk comes out: it goes into the file as well.
#include "base/byte_reader.h"
#include "base/log.h"
#include "files/file.h"
#include "media/basicdsk_device.h"
#include "media/image.h"
#include "media/utilities.h"
#include "systems/oric/oric.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace oric {
namespace {

constexpr std::string_view SIGNATURE = "MFM_DISK";
constexpr std::size_t HEADER_SIZE = 256, TRACK_SIZE = 6400;
constexpr u32 MAX_TRACKS = 100, MAX_SIDES = 2;
constexpr int MAX_SECTORS = 32;
constexpr u8 ID_MARK = 0xFE, DATA_MARK = 0xFB, DELETED_DATA_MARK = 0xF8;
constexpr std::size_t ID_FIELD = 7; ///< the mark, C, H, R, N and the CRC
constexpr u8 MAX_SIZE_CODE = 7;     ///< 16 KB, more than a track holds

struct Sector {
    std::size_t id = 0, data = 0; ///< where the marks lie in the track
};

struct MfmDisk {
    std::vector<u8> bytes; ///< the whole file
    u32 tracks = 0, sides = 0, layout = 0;
    int cached_track = -1, cached_side = -1;
    int count = 0;
    std::array<Sector, MAX_SECTORS> sectors{};
};

MfmDisk& disk_of(ImageSlot& drive) { return image_state<MfmDisk>(drive); }

std::size_t sector_length(u8 size_code) { return std::size_t{128} << std::min(size_code, MAX_SIZE_CODE); }

/// The track's bytes; empty for a side or track that the disk does not have.
std::span<u8> track_bytes(MfmDisk& disk, FloppyTrack place) {
    if (place.side < 0 || u32(place.side) >= std::min(disk.sides, disk.layout)) return {};
    if (place.track < 0 || u32(place.track) >= disk.tracks) return {};
    const std::size_t start = HEADER_SIZE + TRACK_SIZE * (u32(place.side) + u32(place.track) * disk.layout);
    if (start + TRACK_SIZE > disk.bytes.size()) return {};
    return std::span(disk.bytes).subspan(start, TRACK_SIZE);
}

/// Finds the sectors by their marks: an ID field, then the data field that follows it. A sector whose data field
/// does not fit in the track, or that another ID field comes before, is not there.
void scan(MfmDisk& disk, FloppyTrack place) {
    if (place.track == disk.cached_track && place.side == disk.cached_side) return;
    disk.cached_track = place.track;
    disk.cached_side = place.side;
    disk.count = 0;
    const std::span<const u8> track = track_bytes(disk, place);
    std::optional<std::size_t> id;
    for (std::size_t at = 0; at < track.size() && disk.count < MAX_SECTORS;) {
        if (!id) {
            // Until an ID field comes, nothing else counts; one too near the end for its field is the last.
            const void* mark = std::memchr(track.data() + at, ID_MARK, track.size() - at);
            if (!mark) break;
            at = std::size_t(static_cast<const u8*>(mark) - track.data());
            if (at + ID_FIELD > track.size()) break;
            id = at;
            at += ID_FIELD;
            continue;
        }
        const u8 byte = track[at];
        if (byte == ID_MARK && at + ID_FIELD <= track.size()) {
            id = at;
            at += ID_FIELD;
        } else if (byte == DATA_MARK || byte == DELETED_DATA_MARK) {
            const std::size_t field = 1 + sector_length(track[*id + 4]) + 2;
            if (at + field > track.size()) break;
            disk.sectors[disk.count++] = {*id, at};
            id.reset();
            at += field;
        } else {
            ++at;
        }
    }
    logerror("mfm disk: Num Sectors %02x\n,", disk.count);
}

int get_sectors_per_track(ImageSlot& drive, FloppyTrack place) {
    MfmDisk& disk = disk_of(drive);
    scan(disk, place);
    return disk.count;
}

SectorId get_id(ImageSlot& drive, FloppyTrack place, int index) {
    MfmDisk& disk = disk_of(drive);
    scan(disk, place);
    if (index < 0 || index >= disk.count) return {};
    const std::span<const u8> track = track_bytes(disk, place);
    const Sector& sector = disk.sectors[index];
    return {.C = track[sector.id + 1],
            .H = track[sector.id + 2],
            .R = track[sector.id + 3],
            .N = track[sector.id + 4],
            .data_id = index,
            .flags = track[sector.data] == DELETED_DATA_MARK ? u32{SECTOR_DELETED_DATA} : 0u};
}

/// The data of sector `index` on the track under the head, or nothing.
std::span<u8> sector_data(MfmDisk& disk, FloppyTrack place, int index) {
    scan(disk, place);
    if (index < 0 || index >= disk.count) return {};
    const std::span<u8> track = track_bytes(disk, place);
    const Sector& sector = disk.sectors[index];
    return track.subspan(sector.data + 1, sector_length(track[sector.id + 4]));
}

/// A read longer than its sector fails, where the rest of the buffer would be handed over as it was.
bool read_sector_data(ImageSlot& drive, FloppyTrack place, int index, std::span<u8> buffer) {
    const std::span<const u8> data = sector_data(disk_of(drive), place, index);
    if (data.size() < buffer.size()) return false;
    std::copy_n(data.begin(), buffer.size(), buffer.begin());
    return true;
}

/// The CRC of a data field, which begins after three sync bytes 0xA1 with its mark.
u16 field_crc(u8 mark, std::span<const u8> data) {
    return ccitt_crc16(ccitt_crc16(0xFFFF, std::array<u8, 4>{0xA1, 0xA1, 0xA1, mark}), data);
}

/// The sector, its mark and its CRC change in memory and in the file, or not at all on a disk that cannot be written.
/// The controller writes a new data mark with each sector, deleted or not as its command asks, so the mark is written
/// by that flag: the machine's own routine copies only the data and leaves the old mark, and a sector written as
/// deleted would read back as ordinary, one rewritten over a deleted one as still deleted.
bool write_sector_data(ImageSlot& drive, FloppyTrack place, int index, std::span<const u8> data, bool deleted) {
    MfmDisk& disk = disk_of(drive);
    const std::span<u8> sector = sector_data(disk, place, index);
    if (sector.empty() || !image_is_writable(drive)) return true;
    const std::span<u8> field(sector.data() - 1, sector.size() + 3);
    field[0] = deleted ? DELETED_DATA_MARK : DATA_MARK;
    std::copy_n(data.begin(), std::min(data.size(), sector.size()), sector.begin());
    const u16 crc = field_crc(field[0], sector);
    field[field.size() - 2] = u8(crc >> 8);
    field[field.size() - 1] = u8(crc);
    const u64 offset = u64(field.data() - disk.bytes.data());
    if (kalp_fwrite_at(*image_fp(drive), offset, field)) return true;
    image_write_failed(drive);
    return false;
}

const FloppyDriveInterface mfm_disk_floppy_interface = {
    .get_sectors_per_track = get_sectors_per_track,
    .get_id = get_id,
    .read_sector_data = read_sector_data,
    .write_sector_data = write_sector_data,
};

enum class Load { NOT_MFM, LOADED, REFUSED };

Load device_load_mfm_disk(ImageSlot& drive, FileHandle& file) {
    std::vector<u8> bytes = kalp_fread_all(file, HEADER_SIZE + TRACK_SIZE * MAX_TRACKS * MAX_SIDES + 1);
    ByteReader reader(bytes);
    const std::span<const u8> signature = reader.bytes(SIGNATURE.size());
    if (!std::ranges::equal(signature, SIGNATURE)) return Load::NOT_MFM;
    const u32 sides = reader.le32(), tracks = reader.le32(), layout = reader.le32();
    const auto refuse = [&](const char* why) {
        image_refuse(drive, "%s", why);
        return Load::REFUSED;
    };
    if (bytes.size() < HEADER_SIZE) return refuse("an MFM disk image is shorter than its header");
    if (sides < 1 || sides > MAX_SIDES || layout < 1 || layout > MAX_SIDES)
        return refuse("an MFM disk image has one or two sides");
    if (tracks < 1 || tracks > MAX_TRACKS) return refuse("an MFM disk image has 1 to 100 tracks");
    if (bytes.size() != HEADER_SIZE + TRACK_SIZE * tracks * layout)
        return refuse("the MFM disk image's length does not match its tracks");
    MfmDisk& disk = disk_of(drive);
    disk = {.bytes = std::move(bytes), .tracks = tracks, .sides = sides, .layout = layout};
    floppy_drive_set_geometry_absolute(drive, int(tracks), int(std::min(sides, layout)));
    floppy_drive_set_disk_image_interface(drive, mfm_disk_floppy_interface);
    logerror("mfm disk inserted!\n");
    return Load::LOADED;
}

} // namespace

/// An MFM image when the file says it is one, else a plain dump of 80 tracks of 9 sectors of 512 bytes on each
/// of two sides, which may stop short.
bool device_load_oric_floppy(ImageSlot& drive, FileHandle& file) {
    switch (device_load_mfm_disk(drive, file)) {
    case Load::LOADED: return true;
    case Load::REFUSED: return false;
    case Load::NOT_MFM: break;
    }
    return basicdsk_load_sectors(drive, file,
                                 {.tracks = 80, .heads = 2, .sectors = 9, .sector_length = 512, .first_sector_id = 1});
}

} // namespace oric
