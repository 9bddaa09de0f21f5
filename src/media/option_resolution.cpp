// Checks the options of a new image against what its format accepts.
#include "media/option_resolution.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

using enum OptionResolutionError;

/// The values that follow one letter.
struct ValueList {
    // Starts with one unset range, so that the parser can call back() at once; a negative min
    // marks a range that has no number yet.
    std::vector<OptionRange> ranges{1};
    std::vector<OptionRange> gaps; // the values that are refused
    std::optional<int> default_value;
};

// The text runs from after the first match of the letter to the next letter of any kind: in
// "H1-2;T[40]/80", H gives "1-2;" and T gives "[40]/80". It is empty both when the letter is
// absent and when no values follow it.
std::string_view value_list_text(std::string_view option_spec, char letter) {
    const std::size_t position = option_spec.find(letter);
    if (position == option_spec.npos) return {};
    const std::string_view rest = option_spec.substr(position + 1);
    return {rest.begin(), std::ranges::find_if(rest, [](u8 character) { return std::isalpha(character); })};
}

// Reads the list in one pass. For "2-4/[7]" the ranges become 2-4 and 7-7, the gaps 1-1 and 5-6,
// and the default 7. An empty list counts as a failure, as does a character outside the notation,
// a second default, or a '-' or '/' straight after a '-' or inside brackets.
std::optional<ValueList> parse_value_list(std::string_view option_spec, char letter) {
    const std::string_view text = value_list_text(option_spec, letter);
    if (text.empty()) return std::nullopt;

    ValueList list;
    int last_number = 0;
    bool in_range = false, in_brackets = false;
    for (const char *next = text.data(), *end = next + text.size(); next < end;) {
        // Fetched anew on each turn, as emplace_back below may move the ranges.
        OptionRange& range = list.ranges.back();
        if (std::isdigit(static_cast<u8>(*next))) {
            int number = 0;
            next = std::from_chars(next, end, number).ptr;
            // A number that does not end a range closes the gap since the last one. Neighbours
            // such as 3 and 4 give the gap 4 to 3, which no value matches.
            if (!in_range) list.gaps.push_back({last_number + 1, number - 1});
            if (!in_range && range.min < 0) range.min = number;
            range.max = last_number = number;
            in_range = false;
            continue;
        }
        switch (*next++) {
        case '-':
            if (in_range || in_brackets) return std::nullopt;
            in_range = true;
            // Stays -1 if the list ends here, which leaves the range without an upper number.
            range.max = -1;
            break;
        case '/':
            if (in_range || in_brackets) return std::nullopt;
            // A range that is still unset is used again, so a doubled '/' adds no empty one.
            if (range != OptionRange{}) list.ranges.emplace_back();
            break;
        case '[':
            if (in_brackets || list.default_value) return std::nullopt;
            in_brackets = true;
            break;
        case ']':
            if (!in_brackets) return std::nullopt;
            in_brackets = false;
            // The number just read also belongs to its range; the brackets only mark it.
            list.default_value = last_number;
            break;
        case ';': break;
        default: return std::nullopt;
        }
    }
    // Left over after a trailing '/', or where the list held no number at all; the ranges may then
    // be empty.
    if (list.ranges.back() == OptionRange{}) list.ranges.pop_back();
    return list;
}

/// The number that the text starts with, or 0.
int leading_number(std::string_view text) {
    text = trim(text);
    // from_chars takes a minus sign but no plus. What follows the number is ignored, so "80
    // tracks" gives 80.
    if (text.starts_with('+')) text.remove_prefix(1);
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The rows begin with the option itself, and its values follow directly; the first row of another
// kind ends them.
std::optional<int> enumeration_value(OptionGuide rows, std::string_view name) {
    for (const OptionGuideEntry& row : rows.subspan(1)) {
        if (row.kind != OptionKind::ENUMERATION_VALUE) break;
        if (equal_ignoring_case(row.identifier, name)) return row.parameter;
    }
    return std::nullopt;
}

OptionResolutionError set_number(ResolvedOptions::Entry& entry, std::string_view option_spec, std::string_view text) {
    const OptionGuideEntry& row = entry.rows.front();
    std::optional<int> value =
        row.kind == OptionKind::INTEGER ? leading_number(text) : enumeration_value(entry.rows, text);
    if (!value) return INVALID_PARAMETER;

    const auto list = parse_value_list(option_spec, static_cast<char>(row.parameter));
    if (!list) return SYNTAX;
    // A value of -1 asks for the default. With no default it stays -1, and is reported as not
    // specified before the gaps are looked at.
    if (value == -1) value = list->default_value.value_or(-1);
    if (*value < 0) return NOT_SPECIFIED;
    // With "2-4/[7]", 5 and 6 fall in the gap between the ranges and are refused.
    for (const OptionRange& gap : list->gaps)
        if (*value >= gap.min && *value <= gap.max) return OUT_OF_RANGE;
    entry.value = *value;
    return SUCCESS;
}

// The pointer leads into the entries, so it holds only as long as they are not changed.
const ResolvedOptions::Entry* find_entry(const ResolvedOptions& options, char letter) {
    for (const auto& entry : options.entries)
        if (entry.rows.front().parameter == letter) return &entry;
    return nullptr;
}

} // namespace

// Keeps the options of the guide whose letter occurs in the specification, in guide order.
ResolvedOptions option_resolution_create(OptionGuide guide, std::string_view option_spec) {
    ResolvedOptions options{.option_spec = option_spec};
    for (; !guide.empty(); guide = guide.subspan(1)) {
        const OptionGuideEntry& row = guide.front();
        if (row.kind == OptionKind::ENUMERATION_VALUE) continue;
        if (option_resolution_contains(option_spec, static_cast<char>(row.parameter)))
            options.entries.push_back({.rows = guide});
    }
    return options;
}

// Identifiers must match in case, unlike enumeration names. A refused value leaves the option
// unspecified, so it may be given again.
OptionResolutionError option_resolution_add_param(ResolvedOptions& options, std::string_view identifier,
                                                  std::string_view text) {
    for (auto& entry : options.entries) {
        if (entry.rows.front().identifier != identifier) continue;
        if (entry.specified) return SPECIFIED_TWICE;
        if (entry.rows.front().kind == OptionKind::STRING)
            entry.text = text;
        else if (const auto error = set_number(entry, options.option_spec, text); error != SUCCESS)
            return error;
        entry.specified = true;
        return SUCCESS;
    }
    return UNKNOWN_PARAMETER;
}

// Gives numeric options that were not set their default, or -1 where there is none. Afterwards
// each entry counts as specified, and add_param refuses a further value.
OptionResolutionError option_resolution_finish(ResolvedOptions& options) {
    for (auto& entry : options.entries) {
        const OptionGuideEntry& row = entry.rows.front();
        if (!entry.specified && row.kind != OptionKind::STRING) {
            const auto list = parse_value_list(options.option_spec, static_cast<char>(row.parameter));
            if (!list) return SYNTAX;
            entry.value = list->default_value.value_or(-1);
        }
        entry.specified = true;
    }
    return SUCCESS;
}

int option_resolution_lookup_int(const ResolvedOptions& options, char letter) {
    const auto* entry = find_entry(options, letter);
    return entry ? entry->value : -1;
}

std::string option_resolution_lookup_string(const ResolvedOptions& options, char letter) {
    const auto* entry = find_entry(options, letter);
    return entry ? entry->text : "";
}

const OptionGuideEntry* option_resolution_find_option(const ResolvedOptions& options, char letter) {
    const auto* entry = find_entry(options, letter);
    return entry ? entry->rows.data() : nullptr;
}

// Null past the end, so a caller can count up from 0 until it gets null.
const OptionGuideEntry* option_resolution_index_option(const ResolvedOptions& options, int index) {
    return index >= 0 && index < std::ssize(options.entries) ? options.entries[index].rows.data() : nullptr;
}

bool option_resolution_contains(std::string_view option_spec, char letter) {
    return option_spec.find(letter) != option_spec.npos;
}

// Counts by resolving, so the result matches the indexes that index_option accepts.
int option_resolution_countoptions(OptionGuide guide, std::string_view option_spec) {
    return static_cast<int>(option_resolution_create(guide, option_spec).entries.size());
}

std::optional<std::vector<OptionRange>> option_resolution_listranges(std::string_view option_spec, char letter) {
    const auto list = parse_value_list(option_spec, letter);
    if (!list) return std::nullopt;
    return list->ranges;
}

// Nothing is returned both for a list that cannot be parsed and for one without a default.
std::optional<int> option_resolution_getdefault(std::string_view option_spec, char letter) {
    const auto list = parse_value_list(option_spec, letter);
    return list ? list->default_value : std::nullopt;
}

const char* option_resolution_error_string(OptionResolutionError error) {
    // Indexed by the error's numeric value, so the order must follow the enumeration.
    constexpr const char* TEXTS[] = {
        "The operation completed successfully",
        "Out of memory",
        "Parameter out of range",
        "Parameter not specified",
        "Unknown parameter",
        "Paramter specified multiple times",
        "Invalid parameter",
        "Syntax error",
        "Internal error",
    };
    const auto index = static_cast<std::size_t>(error);
    return index < std::size(TEXTS) ? TEXTS[index] : nullptr;
}
