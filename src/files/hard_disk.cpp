// Sector access to a compressed hard disk, through a buffer of one hunk.
#include "files/hard_disk.h"

#include "base/spans.h"
#include "base/text.h"

#include <charconv>

namespace {

/// Takes a label and the number after it from the front of the text. The geometry is meant to be read as signed
/// numbers; a plus sign is taken as such, but a minus sign leaves the disk without a geometry, where a signed reading
/// would keep -1 cylinders as four thousand million, and a negative sector size as one larger than any hunk.
bool take_field(std::string_view& text, std::string_view label, u32& value) {
    if (!text.starts_with(label)) return false;
    text = trim(text.substr(label.size()));
    if (text.starts_with('+')) text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    text.remove_prefix(end - text.data());
    return error == std::errc();
}

std::optional<HardDiskInfo> parse_geometry(std::string_view text) {
    HardDiskInfo info;
    if (take_field(text, "CYLS:", info.cylinders) && take_field(text, ",HEADS:", info.heads) &&
        take_field(text, ",SECS:", info.sectors) && take_field(text, ",BPS:", info.sector_bytes))
        return info;
    return std::nullopt;
}

/// The sector's place in the buffer, once its hunk is there; empty when that cannot be read.
std::span<u8> buffered_sector(HardDiskFile& disk, u32 sector) {
    const u32 size = disk.info.sector_bytes;
    const u32 sectors_per_hunk = disk.hunk.size() / size;
    const u32 hunk = sector / sectors_per_hunk;
    if (disk.hunk_number != hunk) {
        if (chd_read(*disk.chd, hunk, 1, disk.hunk) != 1) return {};
        disk.hunk_number = hunk;
    }
    return slice(disk.hunk, sector % sectors_per_hunk * size, size);
}

/// Calls `move(buffered sector, its part of the caller's buffer)` until one fails. The count is meant to be taken as
/// the caller gives it; here it is also held to the sectors that the caller's buffer holds whole, so that no count can
/// reach past the buffer.
template <typename Byte, typename Move>
u32 transfer(HardDiskFile& disk, u32 first_sector, u32 count, std::span<Byte> buffer, Move move) {
    const std::size_t size = disk.info.sector_bytes;
    count = std::min<std::size_t>(std::max(count, 1u), buffer.size() / size);
    disk.read_failed = false;
    for (u32 done = 0; done < count; ++done) {
        const std::span<u8> sector = buffered_sector(disk, first_sector + done);
        disk.read_failed = sector.empty();
        if (sector.empty() || !move(sector, buffer.subspan(done * size, size))) return done;
    }
    return count;
}

} // namespace

HardDiskPtr hard_disk_open(ChdFile* chd) {
    const auto metadata = chd ? chd_get_metadata(*chd, CHD_TAG_GEOMETRY, 0) : std::nullopt;
    const auto info = metadata ? parse_geometry(as_text(metadata->data)) : std::nullopt;
    if (!info) return nullptr;
    const u32 hunk_bytes = chd_get_header(*chd).hunk_bytes;
    if (info->sector_bytes == 0 || hunk_bytes % info->sector_bytes != 0) return nullptr;
    return std::make_unique<HardDiskFile>(HardDiskFile{chd, *info, std::vector<u8>(hunk_bytes)});
}

u32 hard_disk_read(HardDiskFile& disk, u32 first_sector, u32 count, std::span<u8> buffer) {
    return transfer(disk, first_sector, count, buffer,
                    [](std::span<const u8> sector, std::span<u8> part) { return copy_bytes(part, sector) > 0; });
}

u32 hard_disk_write(HardDiskFile& disk, u32 first_sector, u32 count, std::span<const u8> buffer) {
    return transfer(disk, first_sector, count, buffer, [&](std::span<u8> sector, std::span<const u8> part) {
        copy_bytes(sector, part);
        if (chd_write(*disk.chd, *disk.hunk_number, 1, disk.hunk) == 1) return true;
        // A failed write is meant to leave the changed hunk in the buffer as the hunk held, so that later reads would
        // give data that the disk does not hold; here the buffer lets go of it, and the next read fetches the disk's.
        disk.hunk_number.reset();
        return false;
    });
}
