// Filling memory regions from ROM files, opening a system's disks, and the report on both.
#include "core/rom_load.h"

#include "base/spans.h"
#include "base/text.h"
#include "core/cpu_interface.h"
#include "core/machine.h"
#include "core/rom_files.h"
#include "files/chd.h"
#include "host/options.h"

#include <algorithm>
#include <map>
#include <new>
#include <random>

namespace {

constexpr u32 MAX_DISKS = 4;

using Entries = std::span<const RomModule>;

struct Disk {
    ChdPtr image;
    ChdPtr difference; ///< closes before its parent
};

std::array<std::optional<Disk>, MAX_DISKS> disks;

struct Loading {
    int bios = 0;
    std::span<u8> region;
    RomFlags layout;        ///< what an inheriting entry takes
    std::minstd_rand noise; ///< stands in for missing files
    std::string report;
    int warnings = 0;
    int errors = 0;

    void warn(const std::string& text) {
        report += text;
        ++warnings;
    }

    void fail(const std::string& text) {
        report += text;
        ++errors;
    }
};

bool definition_error(const std::string& text) {
    std::printf("Error in RomModule definition: %s\n", text.c_str());
    return false;
}

bool fits(std::span<const u8> region, u32 offset, u64 length) { return offset + length <= region.size(); }

/// Takes the first entry, and those after it for which `belongs` holds.
Entries take_group(Entries& entries, bool (*belongs)(const RomModule&)) {
    const std::size_t count = std::find_if_not(entries.begin() + 1, entries.end(), belongs) - entries.begin();
    const Entries group = entries.first(count);
    entries = entries.subspan(count);
    return group;
}

bool is_within_region(const RomModule& entry) { return entry.type != ROM_REGION; }
bool is_within_file(const RomModule& entry) { return entry.type == ROM_CONTINUE || entry.type == ROM_RELOAD; }
bool is_continuation(const RomModule& entry) { return entry.type == ROM_CONTINUE; }

// Verifying

void report_wrong_checksums(Loading& loading, const char* name, const HashString& expected, const HashString& found) {
    const unsigned common = hash_data_used_functions(expected) & hash_data_used_functions(found);
    loading.warn(strprintf("%-12s WRONG CHECKSUMS:\n    EXPECTED: %s\n       FOUND: %s\n", name,
                           hash_data_print(expected, common).c_str(), hash_data_print(found, common).c_str()));
    for (const HashFunction function : HASH_FUNCTIONS) {
        if (hash_data_is_malformed(expected, function))
            loading.warn(
                strprintf("\tInvalid %s checksum treated as 0 (check leading zeros)\n", hash_function_name(function)));
    }
}

void verify_file(Loading& loading, const RomModule& entry, u32 length, const FileHandle& file) {
    if (const auto size = static_cast<u32>(kalp_fsize(file)); size != length)
        loading.warn(strprintf("%-12s WRONG LENGTH (expected: %08x found: %08x)\n", entry.name, length, size));
    const HashString expected = rom_hash_string(entry.hash);
    const HashString found = kalp_fhash(file);
    if (entry.hash.no_dump)
        loading.warn(strprintf("%-12s NO GOOD DUMP KNOWN\n", entry.name));
    else if (expected.empty())
        // A file that its list gives no checksums for takes any contents. The documented loader compares it all the
        // same, finds nothing in common and reports "WRONG CHECKSUMS:" with an empty expectation and "WARNING: the
        // game might not run correctly." at every start; here it is taken without a word, as nothing is known that
        // the file could be wrong against, and such lists are those of systems whose own firmware nobody has checked.
        return;
    else if (!hash_data_is_equal(expected, found))
        report_wrong_checksums(loading, entry.name, expected, found);
    else if (entry.hash.bad_dump)
        loading.warn(strprintf("%-12s ROM NEEDS REDUMP\n", entry.name));
}

void report_missing_file(Loading& loading, const RomModule& entry) {
    if (entry.flags.optional)
        loading.warn(strprintf("OPTIONAL %-12s NOT FOUND\n", entry.name));
    else if (entry.hash.no_dump)
        loading.warn(strprintf("%-12s NOT FOUND (NO GOOD DUMP KNOWN)\n", entry.name));
    else
        loading.fail(strprintf("%-12s NOT FOUND\n", entry.name));
}

// ROM files

/// A file that is longer than the most any pass reads of it is not read whole, and is said to be of the wrong length:
/// one in an archive opens empty at its whole length, and one in a folder with only as much of it as that pass reads.
FilePtr open_rom(const RomModule& entry, u64 longest_pass) {
    if (!osd_display_loading_rom_message(entry.name)) return nullptr;
    const HashString hash = rom_hash_string(entry.hash);
    for (const SystemDriver* system = Machine->driver; system; system = system->parent) {
        if (*system->name == '\0') continue;
        if (FilePtr file = kalp_fopen_rom(system->name, entry.name, hash, longest_pass)) return file;
    }
    return nullptr;
}

/// The most bytes that one pass over the file reads: the file entry or a reload, each with its continuations.
u64 longest_pass(Entries entries) {
    u64 longest = 0;
    while (!entries.empty()) {
        u64 length = 0;
        for (const RomModule& chunk : take_group(entries, is_continuation)) length += chunk.length;
        longest = std::max(longest, length);
    }
    return longest;
}

void lay_out(std::span<const u8> bytes, std::span<u8> target, const RomFlags& layout) {
    const auto mask = static_cast<u8>(low_mask(layout.bit_width) << layout.bit_shift);
    const std::size_t group = layout.group_size;
    if (mask == 0xFF && layout.skip == 0 && (group == 1 || !layout.reverse)) {
        copy_bytes(target, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t place_in_group = layout.reverse ? group - 1 - i % group : i % group;
        u8& byte = target[i / group * (group + layout.skip) + place_in_group];
        byte = (byte & ~mask) | (bytes[i] << layout.bit_shift & mask);
    }
}

bool read_chunk(Loading& loading, const RomModule& chunk, const std::string& name, FileHandle* file) {
    if (!chunk.flags.inherit) loading.layout = chunk.flags;
    const RomFlags& layout = loading.layout;
    if (chunk.length % layout.group_size != 0)
        return definition_error(name + " length not an even multiple of group size");
    const u64 gaps = std::max(chunk.length / layout.group_size, 1u) - 1;
    if (!fits(loading.region, chunk.offset, chunk.length + gaps * layout.skip))
        return definition_error(name + " out of memory region space");
    if (chunk.length == 0) return definition_error(name + " has an invalid length");

    std::vector<u8> bytes(chunk.length);
    if (file)
        bytes.resize(kalp_fread(*file, bytes));
    else
        std::ranges::generate(bytes, std::ref(loading.noise));
    lay_out(bytes, loading.region.subspan(chunk.offset), layout);
    return true;
}

/// The entries are a file with all its continuations and reloads.
bool load_file(Loading& loading, Entries entries) {
    const RomModule& entry = entries.front();
    // A file of another BIOS is passed over with its continuations and reloads, which taken on their own would each
    // be a definition error for want of a file before them.
    if (entry.flags.bios >= 0 && entry.flags.bios != loading.bios) return true;
    const FilePtr file = open_rom(entry, longest_pass(entries));
    if (!file) report_missing_file(loading, entry);
    while (!entries.empty()) {
        const Entries pass = take_group(entries, is_continuation);
        if (file) kalp_fseek(*file, 0);
        u32 length = 0;
        for (const RomModule& chunk : pass) {
            if (!read_chunk(loading, chunk, entry.name, file.get())) return false;
            length += chunk.length;
        }
        if (file && pass.front().type == ROM_LOAD) verify_file(loading, entry, length, *file);
    }
    return true;
}

bool fill_bytes(std::span<u8> region, const RomModule& entry) {
    if (!fits(region, entry.offset, entry.length)) return definition_error("FILL out of memory region space");
    if (entry.length == 0) return definition_error("FILL has an invalid length");
    const std::span<u8> filled = region.subspan(entry.offset, entry.length);
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(filled.begin(), filled.end(), entry.fill);
    return true;
}

bool copy_from_region(std::span<u8> region, const RomModule& entry) {
    const std::span<const u8> source = memory_region(entry.region);
    if (!fits(region, entry.offset, entry.length)) return definition_error("COPY out of target memory region space");
    if (entry.length == 0) return definition_error("COPY has an invalid length");
    if (source.empty()) return definition_error("COPY from an invalid region");
    if (!fits(source, entry.source_offset, entry.length))
        return definition_error("COPY out of source memory region space");
    std::memmove(&region[entry.offset], &source[entry.source_offset], entry.length);
    return true;
}

bool load_next(Loading& loading, Entries& entries) {
    const RomModule& entry = entries.front();
    if (entry.type == ROM_LOAD) return load_file(loading, take_group(entries, is_within_file));
    entries = entries.subspan(1);
    switch (entry.type) {
    case ROM_FILL: return fill_bytes(loading.region, entry);
    case ROM_COPY: return copy_from_region(loading.region, entry);
    case ROM_RELOAD: return definition_error("ROM_RELOAD not preceded by ROM_LOAD");
    default: return definition_error("ROM_CONTINUE not preceded by ROM_LOAD");
    }
}

// Disks

FilePtr open_disk_file(std::string_view name, FileMode mode) {
    if (mode == FileMode::READ) return open_disk_image(*Machine->driver, name);
    return kalp_fopen("", name, FT_DIFF, FileMode::WRITE);
}

std::string with_extension(std::string_view name, const char* extension) {
    return std::string(name.substr(0, name.rfind('.'))) + extension;
}

void report_disk_failure(Loading& loading, const std::string& name, const char* reason) {
    if (chd_get_last_error() == ChdError::UNSUPPORTED_VERSION) reason = " UNSUPPORTED CHD VERSION";
    loading.fail(strprintf("%-12s%s\n", name.c_str(), reason));
}

/// A difference file that does not open may still hold the user's work, so only an empty one is made anew.
ChdPtr open_difference(Loading& loading, const std::string& name, ChdFile& image) {
    const FilePtr existing = open_disk_file(name, FileMode::READ_WRITE);
    const bool is_new = !existing || kalp_fsize(*existing) == 0;
    if (is_new && chd_create(name, 0, 0, ChdCompression::NONE, &image) != ChdError::NONE) {
        report_disk_failure(loading, name, ": CAN'T CREATE DIFF FILE");
        return nullptr;
    }
    ChdPtr difference = chd_open(name, true, &image);
    if (!difference) report_disk_failure(loading, name, ": CAN'T OPEN DIFF FILE");
    return difference;
}

bool load_next_disk(Loading& loading, Entries& entries) {
    const RomModule& entry = entries.front();
    entries = entries.subspan(1);
    if (entry.type != ROM_LOAD) return true;
    if (entry.offset >= MAX_DISKS) return definition_error(std::string(entry.name) + " has an invalid disk index");

    chd_set_interface({open_disk_file});
    const std::string name = with_extension(entry.name, ".chd");
    Disk disk{chd_open(name, false)};
    if (!disk.image) {
        report_disk_failure(loading, name, " NOT FOUND");
        return true;
    }
    const HashString expected = rom_hash_string(entry.hash);
    if (const HashString found = chd_get_hash(*disk.image); !hash_data_is_equal(expected, found))
        report_wrong_checksums(loading, name.c_str(), expected, found);
    if (!entry.flags.read_only) {
        disk.difference = open_difference(loading, with_extension(entry.name, ".dif"), *disk.image);
        if (!disk.difference) return true;
    }
    disks[entry.offset].emplace(std::move(disk));
    return true;
}

// Regions

/// Every region starts cleared, however long: one of more than 4 MB left as it was allocated would start with whatever
/// that memory held, and no two runs would be alike.
bool load_region(Loading& loading, const RomModule& header, Entries entries) {
    try {
        loading.region = new_memory_region(header.region, header.length, header.region_flags);
    } catch (const std::bad_alloc&) {
        std::printf("Error: unable to allocate memory for region %d\n", header.region);
        return false;
    }
    loading.layout = {};
    if (header.fill != 0) std::fill(loading.region.begin(), loading.region.end(), header.fill);
    const auto next = header.region_flags & ROMREGION_DISK ? load_next_disk : load_next;
    while (!entries.empty())
        if (!next(loading, entries)) return false;
    return true;
}

/// Memory behind a wide bus holds its words in the host's order. A CPU's own region takes after the CPU.
void post_process(RegionCode code, u32 flags) {
    std::size_t word_bytes = std::size_t{1} << (flags & ROMREGION_WIDTH_MASK);
    bool big_endian = flags & ROMREGION_BIG_ENDIAN;
    const std::vector<CpuSlot>& cpus = Machine->description->cpus;
    if (const std::size_t cpu = code - REGION_CPU1; cpu < cpus.size() && cpus[cpu].cpu_type != CPU_DUMMY) {
        const CpuBus& bus = get_cpu_interface(cpus[cpu].cpu_type).bus;
        word_bytes = bus.databus_width / 8;
        big_endian = bus.endianess == std::endian::big;
    }

    const std::span<u8> region = memory_region(code);
    if (flags & ROMREGION_INVERT)
        for (u8& byte : region) byte = ~byte;
    if (big_endian && word_bytes > 1)
        for (u8* word = region.data(); word + word_bytes <= region.data() + region.size(); word += word_bytes)
            std::reverse(word, word + word_bytes);
}

/// The folders and archives in which the system's files were looked for, its parents' included; the root record that
/// stands for no system is left out, as no user keeps files for it.
std::string searched_places() {
    std::string places;
    for (const SystemDriver* system = Machine->driver; system; system = system->parent) {
        if (*system->name == '\0' || system->flags & NOT_A_DRIVER) continue;
        for (const std::string& place : kalp_search_places(system->name, "", FT_ROM))
            places += (places.empty() ? "" : ", ") + place;
    }
    return places;
}

/// The report of missing files is meant to end with its ERROR line alone; here it first says where they were looked
/// for, as a user could not otherwise tell a file in the wrong folder from one that is not there.
bool report_results(const Loading& loading, bool (*wait_for_key)()) {
    osd_display_loading_rom_message("");
    if (loading.errors > 0) {
        std::printf("%sThe files were looked for in %s.\nERROR: required files are missing, the game cannot be run.\n",
                    loading.report.c_str(), searched_places().c_str());
        bailing = true;
        free_memory_regions();
        chd_close_all();
        return false;
    }
    if (loading.warnings == 0) return true;
    std::printf("%sWARNING: the game might not run correctly.\n", loading.report.c_str());
    if (options.no_prompts || bailing || !wait_for_key) return true;
    std::printf("Press any key to continue\n");
    std::fflush(stdout);
    return wait_for_key();
}

} // namespace

int determine_bios_rom(std::span<const BiosEntry> bios_list) {
    int number = 0;
    for (const BiosEntry& bios : bios_list)
        if (options.bios == std::to_string(bios.number)) number = bios.number;
    for (const BiosEntry& bios : bios_list)
        if (options.bios == bios.name) number = bios.number;
    return number;
}

bool rom_load(std::span<const RomModule> rom_list, bool (*wait_for_key)()) {
    chd_close_all();
    Loading loading{.bios = determine_bios_rom(Machine->driver->bios_list)};
    std::map<RegionCode, u32> loaded_regions;
    while (!rom_list.empty()) {
        const Entries region = take_group(rom_list, is_within_region);
        const RomModule& header = region.front();
        if (header.type != ROM_REGION) {
            std::printf("Error: missing ROM_REGION header\n");
            return false;
        }
        if (Machine->sample_rate == 0 && (header.region_flags & ROMREGION_SOUND_ONLY)) continue;
        if (!load_region(loading, header, region.subspan(1))) return false;
        loaded_regions[header.region] = header.region_flags;
    }
    for (const auto& [code, flags] : loaded_regions) post_process(code, flags);
    return report_results(loading, wait_for_key);
}

ChdFile* get_disk_handle(int index) {
    if (static_cast<u32>(index) >= MAX_DISKS || !disks[index]) return nullptr;
    return disks[index]->difference ? disks[index]->difference.get() : disks[index]->image.get();
}

void chd_close_all() {
    for (std::optional<Disk>& disk : disks) disk.reset();
}
