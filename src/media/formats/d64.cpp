// The disk operating system's view of a D64 image, for the drives that answer at the level of commands.
#include "media/formats/d64.h"

#include "base/tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {

constexpr int DIRECTORY_TRACK = 18;
constexpr int ENTRIES_PER_SECTOR = 8, ENTRY_SIZE = 32, NAME_LENGTH = 16;
constexpr u8 PADDING = 0xA0, CLOSED = 0x80;
constexpr int ALL_SECTORS = 683;

constexpr auto track_offsets = [] {
    std::array<u32, D64_TRACKS + 1> offsets{};
    for (int track = 1; track <= D64_TRACKS; ++track) {
        const int sectors = track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
        offsets[track] = offsets[track - 1] + sectors * D64_SECTOR;
    }
    return offsets;
}();

/// Follows a chain of sectors from (track, sector), at most once round the disk.
template <typename Visit> void walk_chain(std::span<const u8> image, int track, int sector, Visit visit) {
    for (int count = 0; count < ALL_SECTORS; ++count) {
        const auto block = d64_sector(image, track, sector);
        if (!block) return;
        if (!visit(*block)) return;
        track = (*block)[0];
        sector = (*block)[1];
        if (track == 0) return;
    }
}

/// Each closed entry of the directory, as 32 bytes from its type byte on (the last entry of a sector has 30).
template <typename Visit> void walk_directory(std::span<const u8> image, Visit visit) {
    const auto bam = d64_sector(image, DIRECTORY_TRACK, 0);
    if (!bam) return;
    bool going = true;
    walk_chain(image, (*bam)[0], (*bam)[1], [&](std::span<const u8> block) {
        for (int i = 0; i < ENTRIES_PER_SECTOR && going; ++i) {
            const auto entry = block.subspan(2 + i * ENTRY_SIZE, std::min(30, D64_SECTOR - 2 - i * ENTRY_SIZE));
            if (entry[0] & CLOSED) going = visit(entry);
        }
        return going;
    });
}

std::vector<u8> read_chain(std::span<const u8> image, int track, int sector) {
    std::vector<u8> data;
    walk_chain(image, track, sector, [&](std::span<const u8> block) {
        // The last sector's second byte is the index of its last byte in use. A file is meant to be 254 bytes a
        // sector before the last, and the index less one from the last, so that an index of 0 would take back the
        // byte before the sector, or make a file of one sector -1 bytes long; here such a sector holds nothing, as one
        // of index 1 does, and the bytes before it stay.
        const std::size_t used = block[0] == 0 ? std::clamp<std::size_t>(block[1], 1, 255) - 1 : 254;
        data.insert(data.end(), block.begin() + 2, block.begin() + 2 + used);
        return true;
    });
    return data;
}

void put_word(std::vector<u8>& out, unsigned value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

} // namespace

int d64_sectors_per_track(int track) {
    if (track < 1 || track > D64_TRACKS) return 0;
    return (track_offsets[track] - track_offsets[track - 1]) / D64_SECTOR;
}

std::optional<u32> d64_offset(int track, int sector) {
    if (sector < 0 || sector >= d64_sectors_per_track(track)) return std::nullopt;
    return track_offsets[track - 1] + sector * D64_SECTOR;
}

std::optional<std::span<const u8>> d64_sector(std::span<const u8> image, int track, int sector) {
    const std::optional<u32> offset = d64_offset(track, sector);
    if (!offset || *offset + D64_SECTOR > image.size()) return std::nullopt;
    return image.subspan(*offset, D64_SECTOR);
}

bool d64_name_match(std::string_view wanted, std::span<const u8> entry_name) {
    for (std::size_t i = 0; i < NAME_LENGTH; ++i) {
        const int want = i < wanted.size() ? u8(wanted[i]) : 0;
        const int have = i < entry_name.size() ? entry_name[i] : PADDING;
        if (want == '*' || have == '*') return true;
        if (want == have) continue;
        if ((want == 0 && have == PADDING) || (want == PADDING && have == 0)) return true;
        return false;
    }
    return true;
}

std::optional<D64File> d64_load_file(std::span<const u8> image, std::string_view wanted) {
    std::optional<D64File> file;
    walk_directory(image, [&](std::span<const u8> entry) {
        const auto name = entry.subspan(3, NAME_LENGTH);
        if (wanted != "*" && !d64_name_match(wanted, name)) return true;
        file = D64File{read_chain(image, entry[1], entry[2]), {}};
        for (const u8 c : name) file->name.push_back(std::toupper(c));
        return false;
    });
    return file;
}

std::vector<u8> d64_directory(std::span<const u8> image) {
    constexpr unsigned LOAD_ADDRESS = 0x0101;
    static constexpr const char* TYPES[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    std::vector<u8> out;
    put_word(out, LOAD_ADDRESS);
    const auto line = [&](unsigned number, auto fill) {
        const std::size_t start = out.size();
        put_word(out, 0); // the link, once the line's length is known
        put_word(out, number);
        fill();
        out.push_back(0);
        const unsigned next = LOAD_ADDRESS + unsigned(out.size()) - 2;
        out[start] = next & 0xFF;
        out[start + 1] = (next >> 8) & 0xFF;
    };
    const auto text = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };

    std::array<u8, D64_SECTOR> bam{};
    bam.fill(PADDING);
    if (const auto block = d64_sector(image, DIRECTORY_TRACK, 0)) std::ranges::copy(*block, bam.begin());
    line(0, [&] {
        out.push_back('"');
        out.insert(out.end(), bam.begin() + 0x90, bam.begin() + 0xA0);
        out.push_back('"');
        out.push_back(' ');
        out.insert(out.end(), bam.begin() + 0xA2, bam.begin() + 0xA4);
        out.push_back(' ');
        out.insert(out.end(), bam.begin() + 0xA5, bam.begin() + 0xA7);
    });
    walk_directory(image, [&](std::span<const u8> entry) {
        const unsigned blocks = entry.size() > 29 ? entry[28] | entry[29] << 8 : 0;
        line(blocks, [&] {
            const std::string digits = std::to_string(blocks);
            for (std::size_t i = digits.size(); i < 4; ++i) out.push_back(' ');
            out.push_back('"');
            out.insert(out.end(), entry.begin() + 3, entry.begin() + 3 + NAME_LENGTH);
            out.push_back('"');
            out.push_back(' ');
            if ((entry[0] & 0x3F) <= 4) text(TYPES[entry[0] & 0x3F]);
        });
        return true;
    });
    unsigned free_blocks = 0;
    for (int track = 1; track <= D64_TRACKS; ++track) free_blocks += bam[4 * track];
    line(free_blocks, [&] { text("BLOCKS FREE"); });
    return out;
}
