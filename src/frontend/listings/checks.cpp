// Listings that point developers at records which look wrong.
#include "frontend/listings/walk.h"

#include "core/rom_files.h"
#include "frontend/streams.h"

namespace listings {

namespace {

// Runs four checks on the system that the walk is visiting: ROM contents known under several
// names, the shape of the picture, ROMs that differ between a parent and its clones, and the frame
// rate. Each check takes a Visit, prints what looks wrong and returns an Outcome for the walk to
// count. The two ROM checks rely on visit.later holding just the systems after this one, so that a
// pair is not reported twice. No state is kept between visits.
constexpr std::string_view UPRIGHT_BY_DESIGN[] = {"astrocde", "vic20", "vc20", "p2000t", "kim1"};

Outcome outcome(bool correct) { return correct ? Outcome::CORRECT : Outcome::INCORRECT; }

bool same_name(const RomFile& a, const RomFile& b) { return std::string_view(a.name) == b.name; }

/// The checksums of `rom` that `other` has too.
std::string common_checksums(const RomFile& rom, const RomFile& other) {
    // Masks one ROM's hash functions with the other's, so that the two printed lines can be
    // compared: a ROM with CRC and SHA-1 beside one with CRC alone prints just its CRC.
    return hash_data_print(rom.hash, hash_data_used_functions(rom.hash) & hash_data_used_functions(other.hash));
}

/// False when the relative gives the ROM's name to other contents. The same contents under another name are only shown.
bool compare_with_relative(const SystemDriver& system, const RomFile& rom, const SystemDriver& relative) {
    const std::vector<RomFile> files = rom_files(relative.rom_list);
    bool consistent = true;
    bool has_it = false;
    for (const RomFile& other : files) {
        if (!same_name(rom, other)) continue;
        // A relative's entry without a dump is accepted on its name alone, whatever checksums it
        // has.
        if (other.no_dump() || hash_data_is_equal(rom.hash, other.hash)) {
            has_it = true;
            continue;
        }
        std::fprintf(stdout_file, "%s:\n  %-8s: %s\n  %-8s: %s\n", rom.name, system.name,
                     common_checksums(rom, other).c_str(), relative.name, common_checksums(other, rom).c_str());
        consistent = false;
    }
    for (const RomFile& other : files) {
        // Looks for the contents under another name only if no entry of the same name matched, and
        // leaves `consistent` as it is.
        if (!has_it && !same_name(rom, other) && hash_data_is_equal(rom.hash, other.hash))
            std::fprintf(stdout_file, "%s\n    %-12s %-8s\n", hash_data_print(rom.hash).c_str(), rom.name, system.name);
    }
    return consistent;
}

} // namespace

Outcome check_duplicate_checksums(const Visit& visit) {
    const std::vector<RomFile> files = rom_files(visit.system.rom_list);
    if (files.empty()) return Outcome::NOTHING_TO_SHOW;
    bool unique = true;
    for (const RomFile& rom : files) {
        if (rom.no_dump()) continue;
        for (const SystemDriver* system : visit.later) {
            for (const RomFile& other : rom_files(system->rom_list)) {
                // The same name in two systems is taken for a shared file; equal contents count as
                // duplicates only under differing names.
                if (same_name(rom, other) || !hash_data_is_equal(rom.hash, other.hash)) continue;
                std::printf("%s\n  %-12s %-8s\n  %-12s %-8s\n", common_checksums(rom, other).c_str(), rom.name,
                            visit.system.name, other.name, system->name);
                unique = false;
            }
        }
    }
    return outcome(unique);
}

Outcome check_orientation(const Visit& visit) {
    const Rect& area = visit.machine.initial_visible_area;
    // The width must exceed the height, so a square picture of 256x256 is reported too.
    const bool correct = is_vector(visit.machine) || area.width() > area.height() ||
                         std::ranges::count(UPRIGHT_BY_DESIGN, visit.system.name) > 0;
    if (!correct) std::fprintf(stdout_file, "%s %dx%d\n", visit.system.name, area.width(), area.height());
    return outcome(correct);
}

Outcome check_clone_roms(const Visit& visit) {
    const SystemDriver& system = visit.system;
    const std::vector<RomFile> files = rom_files(system.rom_list);
    if (files.empty()) return Outcome::NOTHING_TO_SHOW;

    std::vector<const SystemDriver*> relatives;
    for (const SystemDriver* other : visit.all) {
        const bool is_later_sibling = other->parent == system.parent && std::ranges::count(visit.later, other) > 0;
        // Two systems without a parent also have equal `parent` fields, so is_clone has to hold
        // before a later system counts as a sibling. A clone is compared with its parent when the
        // parent is visited, not here.
        if (is_clone(*other) && (other->parent == &system || is_later_sibling)) relatives.push_back(other);
    }
    bool consistent = true;
    for (const RomFile& rom : files) {
        if (rom.no_dump()) continue;
        // `&=` does not short-circuit, so the remaining relatives are still compared and printed
        // after a mismatch.
        for (const SystemDriver* relative : relatives) consistent &= compare_with_relative(system, rom, *relative);
    }
    return outcome(consistent);
}

/// A screen of so many lines cannot be refreshed 60 times a second.
Outcome check_frame_rate(const Visit& visit) {
    // SHOWN keeps systems that are not judged out of the correct and incorrect totals.
    if (is_vector(visit.machine) || is_clone(visit.system)) return Outcome::SHOWN;
    const Rect& area = visit.machine.initial_visible_area;
    // At 60 Hz a height of 256 lines is suspect, while 240 lines at 60 Hz or 256 lines at 57 Hz
    // pass.
    const bool suspect = visit.machine.frame_rate > 57 && area.height() >= 245 && area.height() <= 256;
    if (suspect)
        std::fprintf(stdout_file, "%-8s  %-4dx%4d   %fHz\n", visit.system.name, area.width(), area.height(),
                     visit.machine.frame_rate);
    return outcome(!suspect);
}

} // namespace listings
