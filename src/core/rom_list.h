// The entries that a system's ROM list is written in: a region, then what fills it, then the next region.
#pragma once

#include "core/regions.h"

#include <string_view>

/// What a good copy of a file looks like.
struct RomHash {
    bool has_crc = false;
    u32 crc = 0;
    std::string_view sha1, md5; ///< in hexadecimal, when known
    bool no_dump = false;       ///< no good copy is known
    bool bad_dump = false;      ///< the checksums are those of a copy known to be bad
};

constexpr RomHash crc(u32 value) { return {.has_crc = true, .crc = value}; }
constexpr RomHash bad_dump(u32 crc) { return {.has_crc = true, .crc = crc, .bad_dump = true}; }
constexpr RomHash NO_DUMP = {.no_dump = true};

/// How a file's bytes are laid into the region, and when.
struct RomFlags {
    int group_size = 1; ///< bytes taken at a time
    int skip = 0;       ///< bytes of the region left out after each group
    bool reverse = false;
    int bit_width = 8;    ///< how many bits of each byte are taken,
    int bit_shift = 0;    ///< and how far they move left
    bool inherit = false; ///< take the layout of the file entry before
    bool optional = false;
    bool read_only = false; ///< a disk without a difference file
    int bios = -1;          ///< loaded only with the BIOS of this number; -1 with all
};

constexpr RomFlags ROM_OPTIONAL = {.optional = true};
constexpr RomFlags ROM_16_BYTE = {.skip = 1}; ///< one half of a 16-bit bus
constexpr RomFlags ROM_16_WORD_SWAP = {.group_size = 2, .reverse = true};
constexpr RomFlags ROM_32_BYTE = {.skip = 3}; ///< one quarter of a 32-bit bus
constexpr RomFlags ROM_32_WORD = {.group_size = 2, .skip = 2};

enum RomEntryType : u8 { ROM_REGION, ROM_LOAD, ROM_CONTINUE, ROM_RELOAD, ROM_FILL, ROM_COPY };

struct RomModule {
    RomEntryType type = ROM_REGION;
    const char* name = "";
    u32 offset = 0; ///< in the region; for a disk, its index
    u32 length = 0;
    RomHash hash;
    RomFlags flags;
    RegionCode region = REGION_NONE; ///< the one begun, or the one copied from
    u32 region_flags = 0;
    u32 source_offset = 0;
    u8 fill = 0; ///< what a fill sets, or a region starts with
};

constexpr RomModule rom_region(RegionCode code, u32 length, u32 flags = 0, u8 erase_value = 0) {
    return {.type = ROM_REGION, .length = length, .region = code, .region_flags = flags, .fill = erase_value};
}

constexpr RomModule rom_file(const char* name, u32 offset, u32 length, RomHash hash, RomFlags flags = {}) {
    return {.type = ROM_LOAD, .name = name, .offset = offset, .length = length, .hash = hash, .flags = flags};
}

/// The next bytes of the file before.
constexpr RomModule rom_continue(u32 offset, u32 length, RomFlags flags = {.inherit = true}) {
    return {.type = ROM_CONTINUE, .offset = offset, .length = length, .flags = flags};
}

/// The file before, again from its start.
constexpr RomModule rom_reload(u32 offset, u32 length, RomFlags flags = {.inherit = true}) {
    return {.type = ROM_RELOAD, .offset = offset, .length = length, .flags = flags};
}

constexpr RomModule rom_fill(u32 offset, u32 length, u8 value) {
    return {.type = ROM_FILL, .offset = offset, .length = length, .fill = value};
}

constexpr RomModule rom_copy(RegionCode source, u32 source_offset, u32 offset, u32 length) {
    return {.type = ROM_COPY, .offset = offset, .length = length, .region = source, .source_offset = source_offset};
}

constexpr RomModule rom_disk(const char* name, u32 index, RomHash hash, RomFlags flags = {}) {
    return rom_file(name, index, 0, hash, flags);
}

/// One choice of the `bios` option.
struct BiosEntry {
    int number;
    const char* name;
    const char* description;
};
