// The options with which a new image is made.
//
// A guide lists every option there is, each with a letter. A format's option text says which it accepts, with their
// values and [defaults]: "H[1]-2T40/[80]" is 1 to 2 heads, 1 by default, and 40 or 80 tracks, 80 by default.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OptionKind { INTEGER, STRING, ENUMERATION, ENUMERATION_VALUE };

struct OptionGuideEntry {
    OptionKind kind = OptionKind::INTEGER;
    int parameter = 0; ///< the option's letter; for a value of the enumeration above, that value
    std::string_view identifier;
    std::string_view display_name;
};

using OptionGuide = std::span<const OptionGuideEntry>;

enum class OptionResolutionError {
    SUCCESS,
    OUT_OF_MEMORY,
    OUT_OF_RANGE,
    NOT_SPECIFIED,
    UNKNOWN_PARAMETER,
    SPECIFIED_TWICE,
    INVALID_PARAMETER,
    SYNTAX,
    INTERNAL,
};

/// Both ends belong to it; -1 is an open end.
struct OptionRange {
    int min = -1, max = -1;
    bool operator==(const OptionRange&) const = default;
};

struct ResolvedOptions {
    struct Entry {
        OptionGuide rows; ///< the guide from the option's own row on
        bool specified = false;
        int value = -1;
        std::string text;
    };

    std::string_view option_spec;
    std::vector<Entry> entries; ///< the options that the format accepts, in the guide's order
};

// Create, add what the user chose, finish, and then look values up.

ResolvedOptions option_resolution_create(OptionGuide guide, std::string_view option_spec);
/// A failure changes nothing, and the options stay in use, where any failure but an unknown or a repeated name would
/// release them: a caller that went on to report or finish would then hold options that are gone.
OptionResolutionError option_resolution_add_param(ResolvedOptions& options, std::string_view identifier,
                                                  std::string_view text);
/// Gives the defaults to the options not yet set.
OptionResolutionError option_resolution_finish(ResolvedOptions& options);

/// -1 for an option that is absent or has no value.
int option_resolution_lookup_int(const ResolvedOptions& options, char letter);
std::string option_resolution_lookup_string(const ResolvedOptions& options, char letter);
const OptionGuideEntry* option_resolution_find_option(const ResolvedOptions& options, char letter);
const OptionGuideEntry* option_resolution_index_option(const ResolvedOptions& options, int index);

// Questions to an option text. They give nothing when the letter is absent or its list is malformed, where a code would
// tell the two apart and a default would be -1: no caller acts on the difference.

bool option_resolution_contains(std::string_view option_spec, char letter);
int option_resolution_countoptions(OptionGuide guide, std::string_view option_spec);
std::optional<std::vector<OptionRange>> option_resolution_listranges(std::string_view option_spec, char letter);
/// Also nothing for a list without a default.
std::optional<int> option_resolution_getdefault(std::string_view option_spec, char letter);

/// Null for a code that is none of the above.
const char* option_resolution_error_string(OptionResolutionError error);
