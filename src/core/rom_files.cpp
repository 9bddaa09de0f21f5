// Walking and printing ROM lists.
#include "core/rom_files.h"

#include "base/text.h"

#include <cstdio>

std::vector<RomFile> rom_files(std::span<const RomModule> rom_list) {
    std::vector<RomFile> files;
    const RomModule* region = nullptr;
    bool file_is_open = false;
    for (const RomModule& entry : rom_list) {
        if (entry.type == ROM_CONTINUE && file_is_open) {
            files.back().length += entry.length;
            continue;
        }
        if (entry.type == ROM_REGION) region = &entry;
        file_is_open = entry.type == ROM_LOAD && region;
        if (file_is_open) files.push_back({region, &entry, entry.name, entry.length, rom_hash_string(entry.hash)});
    }
    return files;
}

HashString rom_hash_string(const RomHash& hash) {
    HashString text;
    if (hash.has_crc) hash_data_insert_crc(text, hash.crc);
    if (!hash.sha1.empty()) text += "s:" + std::string(hash.sha1) + '#';
    if (!hash.md5.empty()) text += "m:" + std::string(hash.md5) + '#';
    if (hash.no_dump) text += "$ND$";
    if (hash.bad_dump) text += "$BD$";
    return text;
}

/// A disk in a folder is read a hunk at a time, at any length; one in an archive is read whole as it is opened, before
/// its header could say how long it is, and so is held to the general limit on any file. A longer member is told of
/// and not taken.
FilePtr open_disk_image(const SystemDriver& system, std::string_view name) {
    for (const SystemDriver* owner = &system; owner; owner = owner->parent) {
        FilePtr file = kalp_fopen(owner->name, name, FT_SOFTWARE, FileMode::READ, LONGEST_WHOLE_FILE);
        if (!file) continue;
        return kalp_fmember_within(*file, LONGEST_WHOLE_FILE, "disk " + std::string(name)) ? std::move(file) : nullptr;
    }
    return nullptr;
}

void printromlist(std::span<const RomModule> rom_list, std::string_view system_name) {
    if (rom_list.empty() || system_name == "nes") return;
    std::printf("This is the list of the ROMs required for driver \"%s\".\nName              Size       Checksum\n",
                std::string(system_name).c_str());
    for (const RomFile& file : rom_files(rom_list)) {
        const std::string length = file.is_disk() ? "" : std::to_string(file.length);
        std::printf("%-12s %7s", file.name, length.c_str());
        if (file.no_dump())
            std::printf(" NO GOOD DUMP KNOWN\n");
        else
            std::printf("%s %s\n", file.bad_dump() ? " BAD" : "", hash_data_print(file.hash).c_str());
    }
}
