// Auditing ROM and sample sets.
//
// An audit is meant to fill one table of 100 records and one of 200 sample names, kept for the rest of the run, with
// numbered statuses and verdicts; here each audit returns a list of its own, so that a ROM list or a sample list of any
// length fits, and they are named. A disk is meant to be opened through file callbacks that the audit installs for the
// disk layer; here it is looked for as the ROM loader looks for it, through the typed files of the system and its
// parents, which is the search that those callbacks would make.
#include "frontend/listings/audit.h"

#include "base/text.h"
#include "core/rom_files.h"
#include "files/chd.h"
#include "frontend/listings/system_facts.h"
#include "sound/sample_set.h"

using namespace listings;

namespace {

AuditRecord audit_disk(const SystemDriver& system, const RomFile& rom) {
    AuditRecord record{.name = rom.name, .expected_hash = rom.hash, .status = AuditStatus::DISK_NOT_FOUND};
    const FilePtr file = open_disk_image(system, rom.name);
    if (const ChdPtr disk = file ? chd_open(*file, false) : nullptr) {
        record.found_hash = chd_get_hash(*disk);
        const bool correct = hash_data_is_equal(rom.hash, record.found_hash);
        record.status = correct ? AuditStatus::DISK_CORRECT : AuditStatus::DISK_WRONG_CHECKSUM;
    } else if (file && chd_get_last_error() == ChdError::OUT_OF_MEMORY) {
        record.status = AuditStatus::DISK_OUT_OF_MEMORY;
    }
    return record;
}

AuditStatus judge(const RomFile& rom, const std::optional<FileChecksum>& found) {
    if (!found && rom.no_dump()) return AuditStatus::NOT_FOUND_NO_DUMP;
    if (!found) return rom.entry->flags.optional ? AuditStatus::NOT_FOUND_OPTIONAL : AuditStatus::NOT_FOUND;
    if (found->length != rom.length) return AuditStatus::WRONG_LENGTH;
    if (rom.no_dump()) return AuditStatus::FOUND_NO_DUMP;
    if (!hash_data_is_equal(rom.hash, found->hash)) return AuditStatus::WRONG_CHECKSUM;
    return rom.bad_dump() ? AuditStatus::NEEDS_REDUMP : AuditStatus::CORRECT;
}

AuditRecord audit_rom(const SystemDriver& system, const RomFile& rom) {
    std::optional<FileChecksum> found;
    for (const SystemDriver* owner = &system; owner && !found; owner = owner->parent)
        found = kalp_fchecksum(owner->name, rom.name, rom.hash, rom.length);
    const FileChecksum file = found.value_or(FileChecksum{});
    return {rom.name, rom.length, file.length, rom.hash, file.hash, judge(rom, found)};
}

std::string checksum_line(const char* label, const HashString& hash) {
    return strprintf("\t%s%s\n", label, hash_data_print(hash).c_str());
}

Verification verify_record(const SystemDriver& system, const AuditRecord& record) {
    const std::string disk = strprintf("%-8s: %-12s ", system.name, record.name);
    // Lengths are unsigned: an archive's directory may say that a member holds more than 2 GB.
    const std::string rom = disk + strprintf("%7u bytes ", record.expected_length);
    const std::string expected = checksum_line("", record.expected_hash);
    const std::string both =
        checksum_line("EXPECTED: ", record.expected_hash) + checksum_line("   FOUND: ", record.found_hash);

    using enum AuditStatus;
    switch (record.status) {
    case NEEDS_REDUMP: return {Verdict::BEST_AVAILABLE, rom + "ROM NEEDS REDUMP\n"};
    // A required file or disk that is missing makes the set one that is not found, rather than incorrect: the system
    // cannot start without it, while it starts, with a warning, on a file of the wrong length or checksum. So the
    // summary's count of sets found is of those that would run.
    case NOT_FOUND: return {Verdict::NOT_FOUND, rom + "NOT FOUND\n" + expected};
    case NOT_FOUND_NO_DUMP: return {Verdict::BEST_AVAILABLE, rom + "NOT FOUND - NO GOOD DUMP KNOWN\n"};
    case NOT_FOUND_OPTIONAL: return {Verdict::MISSING_OPTIONAL, rom + "NOT FOUND BUT OPTIONAL\n" + expected};
    case FOUND_NO_DUMP: return {Verdict::BEST_AVAILABLE, rom + "FOUND BUT NO GOOD DUMP KNOWN\n"};
    case WRONG_CHECKSUM: return {Verdict::INCORRECT, rom + "INCORRECT CHECKSUM:\n" + both};
    case WRONG_LENGTH:
        return {Verdict::INCORRECT, rom + strprintf("INCORRECT LENGTH: %8u\n", record.found_length) + expected};
    case DISK_OUT_OF_MEMORY: return {Verdict::INCORRECT, strprintf("Out of memory reading ROM %s\n", record.name)};
    case DISK_NOT_FOUND: return {Verdict::NOT_FOUND, disk + "NOT FOUND\n" + expected};
    case DISK_WRONG_CHECKSUM: return {Verdict::INCORRECT, disk + "INCORRECT CHECKSUM:\n" + both};
    default: return {};
    }
}

} // namespace

std::optional<std::vector<AuditRecord>> AuditRomSet(const SystemDriver& system) {
    const bool has_set =
        kalp_faccess(system.name, FT_ROM) || (is_clone(system) && kalp_faccess(system.parent->name, FT_ROM));
    if (!has_set && !system.rom_list.empty()) return std::nullopt;
    std::vector<AuditRecord> records;
    for (const RomFile& rom : rom_files(system.rom_list))
        records.push_back(rom.is_disk() ? audit_disk(system, rom) : audit_rom(system, rom));
    return records;
}

Verification VerifyRomSet(const SystemDriver& system) {
    const auto records = AuditRomSet(system);
    if (!records) return {Verdict::NOT_FOUND};
    Verification set;
    for (const AuditRecord& record : *records) {
        const Verification file = verify_record(system, record);
        set.verdict = std::max(set.verdict, file.verdict);
        set.report += file.report;
    }
    return set;
}

bool RomsetMissing(const SystemDriver& system) {
    if (!system.parent) return !kalp_faccess(system.name, FT_ROM);
    const auto records = AuditRomSet(system);
    if (!records) return true;
    return !records->empty() && std::ranges::all_of(*records, [&](const AuditRecord& record) {
        return record.status == AuditStatus::NOT_FOUND || RomInSet(*system.parent, record.expected_hash);
    });
}

bool RomInSet(const SystemDriver& system, std::string_view hash) {
    return std::ranges::any_of(rom_files(system.rom_list),
                               [&](const RomFile& rom) { return hash_data_is_equal(rom.hash, hash); });
}

std::optional<std::vector<std::string>> AuditSampleSet(const SystemDriver& system) {
    std::vector<std::string> missing;
    const std::vector<SampleList> lists = sample_lists(expand_machine_driver(system.machine_constructor));
    if (lists.empty() || lists.back().entries.empty()) return missing;

    const SampleList& list = lists.back();
    if (!kalp_faccess(system.name, FT_SAMPLE) && !(list.is_shared() && kalp_faccess(list.shared_set(), FT_SAMPLE)))
        return std::nullopt;
    for (const std::string_view name : list.names()) {
        if (name.empty() || sample_file_found(system.name, name)) continue;
        if (!list.is_shared() || !sample_file_found(list.shared_set(), name)) missing.emplace_back(name);
    }
    return missing;
}

Verification VerifySampleSet(const SystemDriver& system) {
    const auto missing = AuditSampleSet(system);
    if (!missing) return {Verdict::NOT_FOUND};
    Verification set{missing->empty() ? Verdict::CORRECT : Verdict::INCORRECT};
    for (const std::string& name : *missing) set.report += strprintf("%-8s: %s NOT FOUND\n", system.name, name.c_str());
    return set;
}
