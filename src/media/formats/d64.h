// D64 disk images of the Commodore drives: 35 tracks of 256-byte sectors, read at the level of whole files, the
// directory and single sectors. Every track, sector and link is checked against the geometry and the image's size.
#pragma once

#include "base/types.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

constexpr int D64_TRACKS = 35;
constexpr int D64_SECTOR = 256;

/// Sectors on track 1-35; 0 for any other.
int d64_sectors_per_track(int track);
/// The offset of a sector in the image, or nothing for a place outside the geometry.
std::optional<u32> d64_offset(int track, int sector);

/// A sector of the image, or nothing where it lies outside the geometry or beyond the image's end.
std::optional<std::span<const u8>> d64_sector(std::span<const u8> image, int track, int sector);

/// The wanted name against an entry's name padded with 0xA0: '*' accepts the rest.
bool d64_name_match(std::string_view wanted, std::span<const u8> entry_name);

struct D64File {
    std::vector<u8> data;
    std::vector<u8> name; ///< its 16 bytes in upper case, padding included
};

/// The first closed file whose name matches; a chain that leaves the image or loops ends the file where it does.
std::optional<D64File> d64_load_file(std::span<const u8> image, std::string_view wanted);
/// The directory as the program that LOAD"$" gives: loaded at 0x0101, a line for the title, each file and the free
/// blocks.
std::vector<u8> d64_directory(std::span<const u8> image);
