// The table that tells users what works in each system.
#include "frontend/listings/walk.h"

#include "base/version.h"
#include "frontend/listings/listings.h"
#include "frontend/streams.h"

#include <algorithm>

namespace listings {

namespace {

// Prints the state of each game as a text table: a head with its legend, one row per system, and a
// foot that closes the box and explains the marks (1) and (2). The walk calls the head once, then
// the row function for each matching system, then the foot. Cells are worked out from the system's
// flags, its sample lists and, for a system that does not work, the state of its whole family. The
// rule, the titles and the row format have to agree on the column widths.
constexpr char INTRODUCTION[] = R"(
This list is generated automatically and is not 100% accurate (particularly in
the Screen Flip column). Please let us know of any errors so we can correct
them.

Here are the meanings of the columns:

Working
=======
  NO: Emulation is still in progress; the game does not work correctly. This
  means anything from major problems to a black screen.

Correct Colors
==============
    YES: Colors should be identical to the original.
  CLOSE: Colors are nearly correct.
     NO: Colors are completely wrong.)"
                                " \n"
                                R"(
  Note: In some cases, the color PROMs for some games are not yet available.
  This causes a NO GOOD DUMP KNOWN message on startup (and, of course, the game
  has wrong colors). The game will still say YES in this column, however,
  because the code to handle the color PROMs has been added to the driver. When
  the PROMs are available, the colors will be correct.

Sound
=====
  PARTIAL: Sound support is incomplete or not entirely accurate.)"
                                " \n"
                                R"(
  Note: Some original games contain analog sound circuitry, which is difficult
  to emulate. Thereforce, these emulated sounds may be significantly different.

Screen Flip
===========
  Many games were offered in cocktail-table models, allowing two players to sit
  across from each other; the game's image flips 180 degrees for each player's
  turn. Some games also have a "Flip Screen" DIP switch setting to turn the
  picture (particularly useful with vertical games).
  In many cases, this feature has not yet been emulated.

Internal Name
=============
  This is the unique name that must be used when running the game from a
  command line.

  Note: Each game's ROM set must be placed in the ROM path, either in a .zip
  file or in a subdirectory with the game's Internal Name. The former is
  suggested, because the files will be identified by their CRC instead of
  requiring specific names.

)";

// The spans between the plus signs are 34, 7, 7, 7, 7 and 10 characters wide, and the row format
// has to fill them exactly: a blank and 33 characters of title make the 34.
constexpr char RULE[] = "+----------------------------------+-------+-------+-------+-------+----------+\n";
constexpr char TITLES[] = "|                                  |       |Correct|       |Screen | Internal |\n"
                          "| Game Name                        |Working|Colors | Sound | Flip  |   Name   |\n";
// The cells are printed with a bare %s, so each cell text has to be seven characters long, padding
// included.
constexpr char YES[] = "  Yes  ";
constexpr char NO[] = "   No  ";

bool works(const SystemDriver& system) { return !(system.flags & (GAME_NOT_WORKING | GAME_UNEMULATED_PROTECTION)); }

const char* working_cell(const Visit& visit) {
    if (works(visit.system)) return YES;
    // A clone is judged with its parent's family: if the parent works and the clone does not, the
    // clone gets No(1). Clones that the table leaves out count as well, since visit.all is the
    // full list.
    const SystemDriver* head = is_clone(visit.system) ? visit.system.parent : &visit.system;
    const bool variant_works = std::ranges::any_of(visit.all, [&](const SystemDriver* other) {
        return (other == head || other->parent == head) && works(*other);
    });
    return variant_works ? " No(1) " : NO;
}

const char* color_cell(u32 flags) {
    // Tested first, so a system with both color flags reads No rather than Close.
    if (flags & GAME_WRONG_COLORS) return NO;
    return flags & GAME_IMPERFECT_COLORS ? " Close " : YES;
}

const char* sound_cell(const Visit& visit) {
    const bool uses_samples =
        std::ranges::any_of(sample_lists(visit.machine), [](const SampleList& list) { return !list.entries.empty(); });
    // Missing sound wins over samples: such a system reads No, without the mark (2), even if it
    // has sample lists.
    if (visit.system.flags & GAME_NO_SOUND) return NO;
    if (visit.system.flags & GAME_IMPERFECT_SOUND) return uses_samples ? "Part(2)" : "Partial";
    return uses_samples ? " Yes(2)" : YES;
}

} // namespace

void print_game_table_head() {
    std::fprintf(stdout_file, "This is the complete list of games supported by %s %s.\n", program_name, build_version);
    if (!listing_options.show_clones)
        std::fputs("Variants of the same game are not included; use the -listclones command\n"
                   "to get a list of the alternate versions of a given game.\n",
                   stdout_file);
    // The introduction goes through %s because it contains a percent sign, in "100% accurate",
    // which would be read as a conversion if the text were the format itself.
    std::fprintf(stdout_file, "%s%s%s%s", INTRODUCTION, RULE, TITLES, RULE);
}

Outcome print_game_table_row(const Visit& visit) {
    const SystemDriver& system = visit.system;
    // %-33.33s both pads and cuts the title, so a long one cannot push the columns to the right;
    // the internal name is padded to eight characters but not cut.
    std::fprintf(stdout_file, "| %-33.33s|%s|%s|%s|%s| %-8s |\n", get_description(system).c_str(), working_cell(visit),
                 color_cell(system.flags), sound_cell(visit), system.flags & GAME_NO_COCKTAIL ? NO : YES, system.name);
    return Outcome::SHOWN;
}

void print_game_table_foot() {
    // RULE ends with a newline of its own, so the one after %s leaves a blank line between the box
    // and the notes.
    std::fprintf(stdout_file,
                 "%s\n(1) There are variants of the game (usually bootlegs) that work correctly\n"
                 "(2) Needs samples provided separately\n",
                 RULE);
}

} // namespace listings
