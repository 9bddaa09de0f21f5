// The listing and verification commands. A few of them print on standard output even when the listing stream is
// redirected.
#include "frontend/listings/listings.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/rom_files.h"
#include "frontend/listings/audit.h"
#include "frontend/listings/machine_list.h"
#include "frontend/listings/walk.h"
#include "frontend/streams.h"
#include "media/device.h"
#include "sound/sound.h"

#include <cstring>

using namespace listings;

namespace {

// Carries out the listing chosen in listing_options.mode and returns its exit code. frontend_list
// first orders a copy of the system list, then looks the mode up in WALKS. For a walk, run_walk
// expands the machine of each matching system into a Visit, hands it to the row's function and
// counts the Outcome that comes back; the counts give the summary and the exit code. Modes outside
// the table print in a shape of their own and go through the switch instead. strwildcmp decides in
// both cases whether a name fits a pattern, wherever a pattern is used.
constexpr std::size_t NAME_LENGTH = 8;

/// Eight characters: the text with a '*' spread out as '?', or else followed by its end mark and blanks.
std::string wildcard_form(std::string_view text) {
    // "pac*" becomes "pac" and five '?', an empty text becomes eight '?', and "pacman" gets its
    // end mark and one blank. The text is cut to eight characters before the star is looked for,
    // and whatever follows the star is dropped, so "p*n" is the same as "p*".
    std::string form = text.empty() ? "*" : to_lower(text.substr(0, NAME_LENGTH));
    const std::size_t star = form.find('*');
    if (star == form.npos)
        form += '\0';
    else
        form.resize(star);
    // Also cuts: a text of eight characters without a star is nine long with its end mark, and
    // loses that mark here.
    form.resize(NAME_LENGTH, star == form.npos ? ' ' : '?');
    return form;
}

// The lines of one system

template <typename... Values> Outcome show(std::FILE* stream, const char* format, Values... values) {
    std::fprintf(stream, format, values...);
    return Outcome::SHOWN;
}

Outcome list_name(const Visit& visit) {
    // visit.number counts matches from 1, so every eighth name ends its line.
    return show(stdout_file, "%-8s%s", visit.system.name, visit.number % 8 == 0 ? "\n" : "  ");
}

Outcome list_description(const Visit& visit) {
    return show(stdout_file, "%-10s\"%s\"\n", visit.system.name, get_description(visit.system).c_str());
}

Outcome list_origin(const Visit& visit) {
    const SystemDriver& system = visit.system;
    return show(stdout_file, "%-5s%-36s %s\n", system.year, system.maker, get_description(system).c_str());
}

Outcome list_details(const Visit& visit) {
    // Works on a copy because the visit is const. Resizing pads the copy with empty slots, so that
    // each system fills the same number of columns and the title lines up at the end.
    MachineDescription machine = visit.machine;
    machine.cpus.resize(MAX_CPU);
    machine.sounds.resize(MAX_SOUND);
    std::string line = strprintf("%-8s %-10s ", visit.system.name, osd_basename(visit.system.source_file).c_str());
    // Both formats take nine characters, the brackets of a sound CPU replacing two characters of
    // the name's width.
    for (const CpuSlot& cpu : machine.cpus)
        line += strprintf(cpu.flags & CPU_AUDIO_CPU ? "[%-6s] " : "%-8s ", cputype_name(cpu.cpu_type));
    line += ' ';
    for (const SoundSlot& sound : machine.sounds) {
        // A one-digit count with its 'x' and a 9-character name is as wide as the 11-character
        // name printed when there is no count.
        const int count = sound_num(sound);
        line += count ? strprintf("%dx%-9s ", count, sound_name(sound)) : strprintf("%-11s ", sound_name(sound));
    }
    return show(stdout_file, "%s %s\n", line.c_str(), get_description(visit.system).c_str());
}

Outcome list_source_file(const Visit& visit) {
    return show(stdout_file, "%-8s %s\n", visit.system.name, visit.system.source_file);
}

Outcome list_colors(const Visit& visit) {
    return show(stdout_file, "%-8s  %d\n", visit.system.name, visit.machine.palette_size);
}

Outcome list_devices(const Visit& visit) {
    const DeviceConfigBlock config = device_config(visit.system);
    // Only the first device's line carries the system name; it is blanked afterwards, so that
    // further devices read as belonging to the same system.
    const char* first_column = visit.system.name;
    for (const DeviceDescriptor& device : config.devices) {
        std::string extensions;
        for (const std::string_view extension : extension_names(device.extensions))
            extensions += strprintf(".%-3s  ", std::string(extension).c_str());
        show(stdout_file, "%-8s  %-10s  %s\n", first_column, device_typename(device.type), extensions.c_str());
        first_column = "";
    }
    return config.devices.empty() ? Outcome::NOTHING_TO_SHOW : Outcome::SHOWN;
}

Outcome list_rom_size(const Visit& visit) {
    u32 total = 0;
    for (const RomFile& rom : rom_files(visit.system.rom_list)) total += rom.length;
    return show(stdout, "%-8s\t%-5s\t%u\n", visit.system.name, visit.system.year, total);
}

Outcome list_palette_size(const Visit& visit) {
    return show(stdout, "%-8s\t%-5s\t%u\n", visit.system.name, visit.system.year, visit.machine.palette_size);
}

Outcome list_roms(const Visit& visit) {
    // Returns before anything is printed, so that a system without ROMs leaves no empty block and
    // is counted as skipped.
    if (rom_files(visit.system.rom_list).empty()) return Outcome::NOTHING_TO_SHOW;
    printromlist(visit.system.rom_list, visit.system.name);
    std::fputc('\n', stdout_file);
    return Outcome::SHOWN;
}

Outcome list_samples(const Visit& visit) {
    // Turns into SHOWN with the first entry printed, so lists that are all empty count the system
    // as skipped.
    Outcome outcome = Outcome::NOTHING_TO_SHOW;
    for (const SampleList& list : sample_lists(visit.machine))
        for (const char* entry : list.entries) outcome = show(stdout, "%s\n", entry);
    return outcome;
}

Outcome list_sample_folders(const Visit& visit) {
    Outcome outcome = Outcome::NOTHING_TO_SHOW;
    const char* name = visit.system.name;
    for (const SampleList& list : sample_lists(visit.machine))
        if (!list.entries.empty())
            outcome = show(stdout, "%-10s%s\n", name, list.is_shared() ? list.shared_set() : name);
    return outcome;
}

Outcome show_verification(const Visit& visit, const char* kind, bool verbose, const Verification& set) {
    // Prints the result in the chosen style and passes the outcome through for the tally. The
    // report on single files appears only in the verbose style.
    const auto conclude = [&](const char* result, Outcome outcome) {
        if (verbose)
            show(stdout_file, "%s%s %s %s\n", set.report.c_str(), kind, visit.system.name, result);
        else
            show(stdout_file, "%-8s  %s\n", visit.system.name, result);
        return outcome;
    };
    // For ROMs the verdict is the worst one found among the files, so a single required ROM that
    // is missing makes the whole set "not found", even if the others are correct.
    switch (set.verdict) {
    case Verdict::CORRECT: return conclude("correct", Outcome::CORRECT);
    case Verdict::INCORRECT: return conclude("incorrect", Outcome::INCORRECT);
    case Verdict::NOT_FOUND: return conclude("not found", Outcome::NOT_FOUND);
    // A set that lacks only optional files is told as the best available, rather than with no word after its name.
    default: return conclude("best available", Outcome::CORRECT);
    }
}

// The verbosity is a template argument because Walk::visit is a plain function pointer that takes
// just a Visit; each of the two instantiations fits it.
template <bool verbose> Outcome verify_roms(const Visit& visit) {
    // Without this test a system with no ROMs would have an empty audit, whose verdict is CORRECT,
    // and would be counted among the sets found.
    if (rom_files(visit.system.rom_list).empty()) return Outcome::NOTHING_TO_SHOW;
    return show_verification(visit, "romset", verbose, VerifyRomSet(visit.system));
}

template <bool verbose> Outcome verify_samples(const Visit& visit) {
    const std::vector<SampleList> lists = sample_lists(visit.machine);
    if (lists.empty() || lists.front().entries.empty()) return Outcome::NOTHING_TO_SHOW;
    return show_verification(visit, "sampleset", verbose, VerifySampleSet(visit.system));
}

// The walk

struct Walk {
    // The key that frontend_list compares with the chosen mode; the first row that has it is the
    // one that runs.
    ListingMode mode;
    Outcome (*visit)(const Visit&);
    const char* header = "";
    // Runs ahead of `header`; `before` and `after` may be null, but `header` may not, as it is
    // always printed.
    void (*before)() = nullptr;
    // Runs even if no system matched, before the error message is printed.
    void (*after)() = nullptr;
    // Makes a set that is not found fail the run, as an incorrect one does.
    bool verifies_roms = false;
};

constexpr char RESULT_HEADER[] = "name      result\n"
                                 "--------  ------\n";

// Fields left out of a row take the defaults of Walk: an empty header, no calls before or after,
// and no failure for sets not found.
constexpr Walk WALKS[] = {
    {LIST_NAMES, list_name, "hoxel currently supports:\n"},
    {LIST_FULL, list_description,
     "name      description\n"
     "--------  -----------\n"},
    {LIST_GAMES, list_origin,
     "year manufacturer                         name\n"
     "---- ------------------------------------ --------------------------------\n"},
    {LIST_DETAILS, list_details,
     " romname driver     cpu 1    cpu 2    cpu 3    cpu 4    cpu 5    cpu 6    cpu 7    cpu 8    "
     "sound 1     sound 2     sound 3     sound 4     sound 5     name\n"
     "-------- ---------- -------- -------- -------- -------- -------- -------- -------- -------- "
     "----------- ----------- ----------- ----------- ----------- --------------------------\n"},
    {LIST_GAME_TABLE, print_game_table_row, "", print_game_table_head, print_game_table_foot},
    {LIST_SOURCE_FILES, list_source_file,
     "name     sourcefile\n"
     "-------- ----------\n"},
    {LIST_COLORS, list_colors,
     "name      colors\n"
     "--------  ------\n"},
    {LIST_DEVICES, list_devices,
     "name      device      image file extensions supported\n"
     "--------  ----------  -------------------------------\n"},
    {LIST_ROM_SIZES, list_rom_size,
     "name    \tyear \tsize\n"
     "--------\t-----\t----\n"},
    {LIST_PALETTE_SIZES, list_palette_size},
    {LIST_ROMS, list_roms},
    {LIST_SAMPLES, list_samples},
    {LIST_SAMPLE_FOLDERS, list_sample_folders,
     "name      samples dir\n"
     "--------  -----------\n"},
    {VERIFY_ROMS, verify_roms<true>, "", nullptr, nullptr, true},
    {VERIFY_ROM_SETS, verify_roms<false>, RESULT_HEADER, nullptr, nullptr, true},
    {VERIFY_SAMPLES, verify_samples<true>},
    {VERIFY_SAMPLE_SETS, verify_samples<false>, RESULT_HEADER},
    {LIST_DUPLICATE_CRC, check_duplicate_checksums,
     "CRC      filename1    name1        filename2    name2\n"
     "-------- ------------ --------     ------------ --------\n"},
    {LIST_WRONG_ORIENTATION, check_orientation},
    {LIST_WRONG_MERGE, check_clone_roms},
    {LIST_WRONG_FPS, check_frame_rate,
     "name      resolution  fps\n"
     "--------  ----------  -----------\n"},
};

struct Tally {
    int matched = 0;
    // Indexed by the value of an Outcome, so every outcome that a visit returns has to be below
    // COUNT.
    std::array<int, static_cast<int>(Outcome::COUNT)> counts{};

    int& operator[](Outcome outcome) { return counts[static_cast<int>(outcome)]; }
};

// Takes the tally by value, since its operator[] is not const. For 10 matches, of which 3 had
// nothing to show, 4 were correct, 2 incorrect and 1 not found, it prints 7 displayed and 3
// skipped, 6 found with 4 correct and 2 incorrect, and 1 not found.
void print_summary(Tally tally, int total, const std::string& pattern) {
    const int skipped = tally[Outcome::NOTHING_TO_SHOW];
    const int correct = tally[Outcome::CORRECT];
    const int incorrect = tally[Outcome::INCORRECT];
    std::fprintf(stdout_file, "\n\nTotal Supported: %d", total);
    // `total` includes clones, so with clones hidden the two numbers can differ even for an empty
    // pattern.
    if (tally.matched != total)
        std::fprintf(stdout_file, ", Matching \"%s\": %d", printable(pattern).c_str(), tally.matched);
    std::fputc('\n', stdout_file);
    if (skipped > 0)
        std::fprintf(stdout_file, "Displayed: %d, Skipped: %d, because they don't use any roms/samples/devices\n",
                     tally.matched - skipped, skipped);
    if (correct + incorrect > 0)
        std::fprintf(stdout_file, "Found: %d, of which %d correct and %d incorrect\n", correct + incorrect, correct,
                     incorrect);
    if (tally[Outcome::NOT_FOUND] > 0) std::fprintf(stdout_file, "Not found: %d\n", tally[Outcome::NOT_FOUND]);
}

int run_walk(const Walk& walk, DriverList systems, const std::string& pattern) {
    if (walk.before) walk.before();
    std::fputs(walk.header, stdout_file);
    Tally tally;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const SystemDriver& system = *systems[i];
        // Hidden clones are passed over before the pattern is looked at, so they are not counted
        // as matches even when named in full.
        if ((is_clone(system) && !listing_options.show_clones) || strwildcmp(pattern, system.name) != 0) continue;
        // The machine is expanded only for systems that match. For the last system subspan(i + 1)
        // is an empty span, which is allowed as the offset may equal the size. The count is raised
        // here, so numbers start at 1.
        const Visit visit{system, expand_machine_driver(system.machine_constructor), systems, systems.subspan(i + 1),
                          ++tally.matched};
        ++tally[walk.visit(visit)];
        // Sends out each system's lines as soon as it is done, rather than when the buffer fills.
        std::fflush(stdout_file);
    }
    if (walk.after) walk.after();

    // No summary follows a pattern without a match, and 1 tells this case apart from the 2 of a
    // failed check.
    if (tally.matched == 0) {
        std::fprintf(stderr_file, "Error: \"%s\" is not supported!\n", printable(pattern).c_str());
        return 1;
    }
    print_summary(tally, static_cast<int>(systems.size()), pattern);
    // A ROM set that is not found fails its verification too, as the system cannot run without it; a system runs
    // without its samples.
    const bool failed = tally[Outcome::INCORRECT] > 0 || (walk.verifies_roms && tally[Outcome::NOT_FOUND] > 0);
    return failed ? 2 : 0;
}

// Listings of their own shape

void list_checksums(DriverList systems, HashFunction function) {
    // Goes through the whole list, clones included, whatever the pattern; a ROM without a checksum
    // of the wanted kind gets no line.
    for (const SystemDriver* system : systems)
        for (const RomFile& rom : rom_files(system->rom_list))
            if (const auto checksum = hash_data_extract_printable_checksum(rom.hash, function))
                std::fprintf(stdout_file, "%s %-12s %s\n", checksum->c_str(), rom.name, system->description);
}

/// The list of clones would end with 0 whatever the pattern; here a pattern that matches no system ends it with 1 and
/// the walks' message, as it does every other listing, so that a mistyped name is not taken for a family without
/// clones.
int list_clones(DriverList systems, std::string_view pattern) {
    std::fputs("Name:    Clone of:\n", stdout_file);
    // An empty pattern stands for all systems and so cannot fail to match, even with an empty
    // list.
    bool matched = pattern.empty();
    for (const SystemDriver* system : systems) {
        // Set by systems that are not clones too, so the name of a system without clones prints
        // just the heading and still ends with 0.
        matched = matched || strwildcmp(pattern, system->name) == 0;
        // A clone is listed if its own name or its parent's fits, so a parent's name brings up all
        // its clones.
        if (is_clone(*system) &&
            (strwildcmp(pattern, system->name) == 0 || strwildcmp(pattern, system->parent->name) == 0))
            std::fprintf(stdout_file, "%-8s %-8s\n", system->name, system->parent->name);
    }
    if (matched) return 0;
    std::fprintf(stderr_file, "Error: \"%s\" is not supported!\n", printable(pattern).c_str());
    return 1;
}

int first_cpu_width(const SystemDriver& system) {
    const MachineDescription machine = expand_machine_driver(system.machine_constructor);
    // A system without a CPU gives 0, which falls in none of the counted widths.
    return machine.cpus.empty() ? 0 : get_cpu_interface(machine.cpus[0].cpu_type).bus.databus_width;
}

void list_cpu_statistics(DriverList systems) {
    constexpr int WIDTHS[] = {8, 16, 32};
    for (const int width : WIDTHS) std::printf("\t%d", width);
    std::fputc('\n', stdout_file);
    for (int year = 1980; year <= 2000; ++year) {
        std::vector<int> widths;
        // atoi stops at the first character that is not a digit, so a year such as "198?" gives
        // 198 and is counted in no row.
        for (const SystemDriver* system : systems)
            if (!is_clone(*system) && std::atoi(system->year) == year) widths.push_back(first_cpu_width(*system));
        std::fprintf(stdout_file, "%d", year);
        for (const int width : WIDTHS) std::printf("\t%d", static_cast<int>(std::ranges::count(widths, width)));
        std::fputc('\n', stdout_file);
    }
}

// The list of systems is a constant, so the sort options order a copy for the listings, where they are to sort the
// list itself; the lookup of a system by its name then keeps the list's own order, which only the choice among equally
// close systems for a mistyped name could show.
std::vector<const SystemDriver*> in_listing_order(DriverList systems) {
    // Copies only the pointers; the systems themselves stay where they are.
    std::vector<const SystemDriver*> sorted(systems.begin(), systems.end());
    if (listing_options.order != SORT_NONE) {
        const auto key = listing_options.order == SORT_BY_NAME ? &SystemDriver::name : &SystemDriver::description;
        // Compares the text through string_view, as comparing the bare pointers would order them
        // by address. The sort is stable, so systems with equal keys keep the order of the list.
        std::ranges::stable_sort(sorted, {},
                                 [&](const SystemDriver* system) { return std::string_view(system->*key); });
    }
    return sorted;
}

} // namespace

// Returns 0 for a match, as strcmp does. Both sides are lowered and cut to eight characters, so
// case and anything beyond the eighth character make no difference.
int strwildcmp(std::string_view pattern, std::string_view name) {
    std::string a = wildcard_form(pattern);
    std::string b = wildcard_form(name);
    for (std::size_t i = 0; i < NAME_LENGTH; ++i) {
        // A '?' on either side takes over the other side's character, end mark included. "pac*"
        // against "pacman" thus turns into "pacman" with its end mark and matches, while "pac"
        // without a star ends at its fourth place, where the name has an 'm', and does not.
        if (a[i] == '?') a[i] = b[i];
        if (b[i] == '?') b[i] = a[i];
    }
    // strcmp stops at the first end mark, so the filling behind it does not count.
    return std::strcmp(a.c_str(), b.c_str());
}

std::string get_description(const SystemDriver& system) {
    const std::string_view description = system.description;
    // Without a remark, find gives npos, and min turns that into the length; the substr calls
    // below then yield the whole text and an empty rest.
    const std::size_t remark = std::min(description.find(" ("), description.size());
    std::string title(description.substr(0, remark));
    // The article is moved while the remark is cut off, so "The Game (set 2)" becomes "Game, The"
    // and, when clones are shown, "Game, The (set 2)".
    if (title.starts_with("The "))
        title = title.substr(4) + ", The";
    else if (title.starts_with("Le "))
        title = title.substr(3) + ", Le";
    if (listing_options.show_clones) title += description.substr(remark);
    return title;
}

std::optional<int> frontend_list(std::string_view pattern, DriverList unsorted) {
    // Has to outlive the listing, since the walk and its visits only hold views of this vector.
    const std::vector<const SystemDriver*> systems = in_listing_order(unsorted);
    for (const Walk& walk : WALKS)
        if (walk.mode == listing_options.mode) return run_walk(walk, systems, std::string(pattern));
    // Reached only by modes without a row in WALKS. A mode that is not named here either returns
    // nothing, which tells the caller that no listing was run.
    switch (listing_options.mode) {
    case LIST_CRC: list_checksums(systems, HASH_CRC); break;
    case LIST_SHA1: list_checksums(systems, HASH_SHA1); break;
    case LIST_MD5: list_checksums(systems, HASH_MD5); break;
    case LIST_CLONES: return list_clones(systems, pattern);
    case LIST_INFO: print_kalp_info(stdout_file, systems); break;
    case LIST_XML: print_kalp_xml(stdout_file, systems); break;
    case LIST_CPU: list_cpu_statistics(systems); break;
    default: return std::nullopt;
    }
    return 0;
}
