// A ROM list seen as the files that it names.
#pragma once

#include "core/driver.h"
#include "files/file.h"

struct RomFile {
    const RomModule* region = nullptr;
    const RomModule* entry = nullptr;
    const char* name = "";
    u32 length = 0; ///< with its continuations
    HashString hash;

    bool is_disk() const { return region->region_flags & ROMREGION_DISK; }
    bool no_dump() const { return entry->hash.no_dump; }
    bool bad_dump() const { return entry->hash.bad_dump; }
};

/// Every file of every region, in the order of the list.
std::vector<RomFile> rom_files(std::span<const RomModule> rom_list);

HashString rom_hash_string(const RomHash& hash);

/// Looks for a disk image in the software folders of the system and of its ancestors.
FilePtr open_disk_image(const SystemDriver& system, std::string_view name);

/// Prints the table of a system's ROMs on standard output.
void printromlist(std::span<const RomModule> rom_list, std::string_view system_name);
