// The commands that print something about the systems, or identify ROM files, instead of running a system.
#pragma once

#include "core/driver.h"
#include "frontend/registry.h"

#include <optional>
#include <string>

enum ListingMode : int {
    LIST_NONE,
    LIST_NAMES,
    LIST_FULL,
    LIST_GAMES,
    LIST_DETAILS,
    LIST_GAME_TABLE,
    LIST_SOURCE_FILES,
    LIST_COLORS,
    LIST_DEVICES,
    LIST_ROM_SIZES,
    LIST_PALETTE_SIZES,
    LIST_ROMS,
    LIST_CRC,
    LIST_SHA1,
    LIST_MD5,
    LIST_SAMPLES,
    LIST_SAMPLE_FOLDERS,
    VERIFY_ROMS,
    VERIFY_ROM_SETS,
    VERIFY_SAMPLES,
    VERIFY_SAMPLE_SETS,
    LIST_DUPLICATE_CRC = 22,
    LIST_WRONG_ORIENTATION,
    LIST_WRONG_MERGE,
    LIST_WRONG_FPS,
    LIST_CLONES,
    LIST_INFO,
    LIST_XML,
    LIST_CPU,
};

enum ListingOrder : int { SORT_NONE, SORT_BY_DESCRIPTION, SORT_BY_NAME };
enum IdentMode : int { IDENT_NONE, IDENT_FILES, IDENT_IS_KNOWN };

struct ListingOptions {
    int mode = LIST_NONE;
    int order = SORT_NONE;
    bool show_clones = true;
    int ident_mode = IDENT_NONE;
};

inline ListingOptions listing_options;

/// The options that set it.
extern const std::span<const frontend::OptionRecord> listing_option_table;

// Both return the program's exit code, or nothing when the options ask for no such command.

/// The pattern may hold '*' and '?'; an empty one matches every system.
std::optional<int> frontend_list(std::string_view pattern, DriverList systems = drivers);

/// The name is that of a file, a zip archive or a directory.
std::optional<int> frontend_ident(std::string_view name, DriverList systems = drivers,
                                  DriverList more_systems = test_drivers);

/// 0 when the two match in their first eight characters, ignoring case. A '?' also matches the end of the other text.
int strwildcmp(std::string_view pattern, std::string_view name);

/// The description with its article moved to the back, for sorted lists.
std::string get_description(const SystemDriver& system);
