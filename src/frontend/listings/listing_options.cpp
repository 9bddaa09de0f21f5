// The options that choose a listing or an identification.
#include "frontend/listings/listings.h"

namespace {

using frontend::OptionRecord;
using frontend::Section;
using frontend::SetInt;

// Ties the command-line options to the fields of listing_options that steer the listings and the
// identification. This helper builds the rows that differ only in their ListingMode: each pairs
// the shared `mode` field with the value for its listing. frontend_list later reads that field to
// find the walk or the special listing to run, while `order` decides how the systems are sorted
// and `ident_mode` is what frontend_ident looks at. As all listings share one field, only one of
// them can be in force in a run. The helper is constexpr so that the whole table can be a
// compile-time constant.
constexpr OptionRecord listing(const char* name, const char* short_name, ListingMode mode, const char* help) {
    return {name, short_name, SetInt{&listing_options.mode, mode}, nullptr, help};
}

// A row with a Section target holds only a heading, and the options that belong to it follow, so a
// new option has to be placed under the right heading. A new listing needs its row here and also,
// in listings.cpp, either an entry in WALKS or a case in frontend_list; a mode with neither makes
// frontend_list return no result. The `clones` row differs from its neighbors: it points at
// show_clones directly, and so can be combined with a listing.
constexpr OptionRecord table[] = {
    {.name = "Frontend Related", .target = Section{}},
    listing("list", "l", LIST_NAMES,
            "List supported games matching gamename, or all, gamename may contain * and ? wildcards"),
    listing("listfull", "lf", LIST_FULL, "Like -list, with full description"),
    listing("listgames", "lg", LIST_GAMES, "Like -list, with manufacturer and year"),
    listing("listdetails", "ld", LIST_DETAILS, "Like -list, with detailed info"),
    listing("listgamelist", "lgl", LIST_GAME_TABLE,
            "Like -list, with specialy formatted extra info for generating gamelist.kalp"),
    listing("listsourcefile", "lsf", LIST_SOURCE_FILES, "Like -list, with driver sourcefile"),
    listing("listcolors", "lcol", LIST_COLORS, "Like -list, with the number of colors used"),
    listing("listdevices", "ldev", LIST_DEVICES, "Like -list, with devices and image file extensions supported"),
    listing("listromsize", "lrs", LIST_ROM_SIZES, "Like -list, with the year and size of the roms used"),
    listing("listpalettesize", "lps", LIST_PALETTE_SIZES,
            "Like -list, with the year and palette size of the roms used"),
    listing("listroms", "lr", LIST_ROMS, "Like -list, but lists used ROMs"),
    listing("listcrc", "lcrc", LIST_CRC, "Like -list, but lists used ROMs with CRC-32s"),
    listing("listsha1", "lsha1", LIST_SHA1, "Like -list, but lists used ROMs with SHA-1s"),
    listing("listmd5", "lmd5", LIST_MD5, "Like -list, but lists used ROMs with MD5s"),
    listing("listsamples", "ls", LIST_SAMPLES, "Like -list, but lists used audio samples"),
    listing("listsamdir", "lsd", LIST_SAMPLE_FOLDERS, "Like -list, but lists dir where samples are taken from"),
    listing("verifyroms", "vr", VERIFY_ROMS,
            "Verify ROMs for games matching gamename, or all, gamename may contain * and ? wildcards"),
    listing("verifyromsets", "vrs", VERIFY_ROM_SETS, "Like -verifyroms, but less verbose"),
    listing("verifysamples", "vs", VERIFY_SAMPLES, "Like -verifyroms but verify audio samples instead"),
    listing("verifysamplesets", "vss", VERIFY_SAMPLE_SETS, "Like -verifysamples, but less verbose"),
    {"clones", "cl", &listing_options.show_clones, "1", "Show / don't show bootlegs/clones in the above list commands"},
    listing("listclones", "lcl", LIST_CLONES, "Like -list, but lists the clones of the specified game"),
    listing("listinfo", "li", LIST_INFO, "List all available info on drivers"),
    listing("listxml", "lx", LIST_XML, "List all available info on drivers in XML format"),
    listing("listcpu", "lc", LIST_CPU, "List cpu usage statics per year"),
    {.name = "Internal verification list commands (only for developers)", .target = Section{}},
    listing("listdupcrc", "ldc", LIST_DUPLICATE_CRC, "Like -list, but lists ROMs with identical crc"),
    listing("listwrongorientation", "lwo", LIST_WRONG_ORIENTATION,
            "Like -list, but lists any games which use the orientation flags wrongly"),
    listing("listwrongmerge", "lwm", LIST_WRONG_MERGE,
            "Like -list, but lists any games which use the clone_of field wrongly"),
    listing("listwrongfps", "lwf", LIST_WRONG_FPS, "Like -list, but lists any games which use the FPS field wrongly"),
    {"sortname", "srtn", SetInt{&listing_options.order, SORT_BY_DESCRIPTION}, nullptr, "Sort roms by name"},
    {"sortdriver", "srtd", SetInt{&listing_options.order, SORT_BY_NAME}, nullptr, "Sort roms by driver name"},
    {.name = "Rom Identification Related", .target = Section{}},
    {"ident", "id", SetInt{&listing_options.ident_mode, IDENT_FILES}, nullptr,
     "Identify unknown romdump, or unknown romdumps in dir/zip"},
    {"isknown", "ik", SetInt{&listing_options.ident_mode, IDENT_IS_KNOWN}, nullptr,
     "Check if romdump or romdumps in dir/zip are known"},
};

} // namespace

// The span holds just a pointer and a length, so `table` has to keep static storage. Both are
// constants, which makes the span usable even while other files' globals are being initialized.
const std::span<const OptionRecord> listing_option_table = table;
