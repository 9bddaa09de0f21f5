// Tells which known ROMs a file, an archive or a directory holds.
#include "frontend/listings/listings.h"

#include "base/text.h"
#include "core/rom_files.h"
#include "files/zip.h"
#include "frontend/streams.h"
#include "host/options.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

struct KnownRom {
    RomFile file;
    const SystemDriver* system;
};

struct Identification {
    std::vector<KnownRom> known_roms;
    bool quiet = false;
    bool some_matched = false;
    bool some_unmatched = false;
    bool missing = false; ///< the name given is not there

    void print(const std::string& text) const {
        if (!quiet) std::fputs(text.c_str(), stdout_file);
    }

    const char* verdict() const {
        if (some_matched) return some_unmatched ? "PARTKNOWN" : "KNOWN";
        return some_unmatched ? "UNKNOWN" : "ERROR";
    }
};

void identify_rom(Identification& search, const std::string& name, const HashString& hash, u64 length) {
    search.print(printable(name) + ' ');
    int matches = 0;
    for (const auto& [rom, system] : search.known_roms) {
        if (!hash_data_is_equal(hash, rom.hash)) continue;
        if (matches++ > 0) search.print(std::string(13, ' '));
        search.print(strprintf("= %s%-12s  %s\n", rom.bad_dump() ? "(BAD) " : "", rom.name, system->description));
    }
    if (matches > 0) {
        search.some_matched = true;
    } else if (std::has_single_bit(length)) {
        search.print("NO MATCH\n");
        search.some_unmatched = true;
    } else {
        search.print("NOT A ROM\n");
    }
}

/// A file that cannot be opened or read whole, or that is empty, is passed over without a word, and so would be one
/// whose contents no buffer could be had for. Here a file over 1 GiB is passed over before any of it is read, as no
/// ROM comes near that size and reading it whole would only take memory; as that is a choice and not a failure, the
/// line of the file says so, where it would otherwise say nothing.
constexpr u64 LONGEST = 1024_MiB;

void skip_long(const Identification& search, std::string_view name) {
    search.print(printable(name) + ": skipped, as it is over 1 GiB and no ROM is so long\n");
}

void identify_file(Identification& search, const std::string& name) {
    const HostFilePtr file = osd_fopen(FT_NONE, 0, name, "rb");
    if (!file || osd_fsize(*file) == 0) return;
    if (osd_fsize(*file) > LONGEST) {
        skip_long(search, name);
        return;
    }
    std::vector<u8> data(osd_fsize(*file));
    if (osd_fread(*file, data) != data.size()) return;
    identify_rom(search, name, hash_compute(data, options.crc_only ? HASH_CRC : HASH_CRC | HASH_SHA1), data.size());
}

/// A member that cannot be unpacked has no checksums, and so matches nothing.
HashString hash_member(ZipFile& zip, const ZipEntry& entry) {
    HashString hash;
    if (!options.crc_only) {
        std::vector<u8> data;
        if (readuncompresszip(zip, entry, data) != ZipError::NONE) return hash;
        hash = hash_compute(data, HASH_SHA1);
    }
    hash_data_insert_crc(hash, entry.crc);
    return hash;
}

/// A member over 1 GiB is passed over as a file of that length is, by the length that the directory gives, before any
/// of it is inflated: an archive of a few megabytes may hold gigabytes.
void identify_zip(Identification& search, const std::string& name) {
    const auto zip = openzip(FT_NONE, 0, name);
    if (!zip) return;
    while (const auto entry = readzip(*zip)) {
        if (entry->uncompressed_size == 0) continue;
        if (entry->uncompressed_size > LONGEST) {
            skip_long(search, entry->name);
            continue;
        }
        identify_rom(search, strprintf("%-12s", entry->name.c_str()), hash_member(*zip, *entry),
                     entry->uncompressed_size);
    }
}

void romident(Identification& search, const std::string& name, bool enter_directory);

void identify_dir(Identification& search, const std::string& name) {
    auto directory = osd_dir_open(name, "*");
    if (!directory) return;
    // In the order of their names rather than the host's, so that the same folder always reads the same.
    std::ranges::sort(directory->entries, {}, &DirectoryEntry::name);
    for (const DirectoryEntry& entry : directory->entries)
        if (!entry.name.starts_with('.')) romident(search, name + '/' + entry.name, false);
}

void romident(Identification& search, const std::string& name, bool enter_directory) {
    struct stat status;
    if (stat(name.c_str(), &status) != 0) {
        std::fprintf(stdout_file, "%s: %s\n", printable(name).c_str(), std::strerror(errno));
        search.missing = search.missing || enter_directory; // the name given, not an entry of its folder
    } else if (S_ISDIR(status.st_mode)) {
        if (enter_directory) identify_dir(search, name);
    } else if (to_lower(name).ends_with(".zip")) {
        identify_zip(search, name);
    } else if (!S_ISFIFO(status.st_mode)) { // a pipe is passed over, as reading it whole would wait for its writer
        identify_file(search, name);
    }
}

} // namespace

std::optional<int> frontend_ident(std::string_view name, DriverList systems, DriverList more_systems) {
    if (listing_options.ident_mode == IDENT_NONE) return std::nullopt;
    if (name.empty()) {
        std::fputs("-ident / -isknown requires a game- or filename as second argument\n", stderr_file);
        return 1;
    }

    Identification search{.quiet = listing_options.ident_mode == IDENT_IS_KNOWN};
    for (const DriverList list : {systems, more_systems})
        for (const SystemDriver* system : list)
            for (RomFile& file : rom_files(system->rom_list)) search.known_roms.push_back({std::move(file), system});
    const std::string path(name);
    romident(search, path, true);
    if (search.quiet) std::fprintf(stdout_file, "%-9s %s\n", search.verdict(), printable(path).c_str());
    // A name that is not there would end with 0, its error line being the only sign; here it ends with 1, as a
    // failure told as a success would let a script take the missing name for one that was looked at.
    return search.missing ? 1 : 0;
}
