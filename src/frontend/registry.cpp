// Setting options: from text, from the command line and from files.
#include "frontend/registry.h"

#include "base/spans.h"
#include "base/text.h"
#include "files/file.h"
#include "host/files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace frontend {
namespace {

bool is_switch(const OptionRecord& option) { return std::holds_alternative<bool*>(option.target); }

RegisteredOption* find_or_complain(OptionRegistry& registry, std::string_view name) {
    RegisteredOption* option = rc_get_option(registry, name);
    if (!option) std::fprintf(stderr, "error: unknown option %s\n", printable(name).c_str());
    return option;
}

/// Stores a text into whatever an option sets.
struct Store {
    const OptionRecord& option;
    const std::string& text;
    const char* told_as; ///< the option that the user gave, which may have set this one

    bool operator()(bool* variable) const { return integer(*variable); }
    bool operator()(int* variable) const { return integer(*variable); }

    /// Not a number would pass any range, and an infinity any option that takes every number, to be stored as given;
    /// here both are refused, as no brightness, gamma or buffer size is made of them.
    bool operator()(float* variable) const {
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (!is_whole_text(end) || !std::isfinite(value) || !in_range(value)) return invalid();
        *variable = value;
        return true;
    }

    bool operator()(std::string* variable) const {
        *variable = text;
        return true;
    }

    bool operator()(OutputFile* variable) const {
        OutputFile file(std::fopen(text.c_str(), "w"));
        if (!file) {
            std::fprintf(stderr, "error: couldn't open file: %s\n", printable(text).c_str());
            return false;
        }
        *variable = std::move(file);
        return true;
    }

    bool operator()(SetInt target) const {
        *target.variable = target.value;
        return true;
    }

    bool operator()(Section) const { return true; }
    bool operator()(Function) const { return true; }
    bool operator()(FunctionWithArgument) const { return true; }

    /// A number beyond an int would be stored cut to the bits that fit where an option takes every number, so that
    /// 4294967297 frames to run would be 1; here it is refused.
    template <typename T> bool integer(T& variable) const {
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 0);
        if (!is_whole_text(end) || !std::in_range<int>(value) || !in_range(value)) return invalid();
        variable = static_cast<T>(value);
        return true;
    }

    /// An empty text is the number 0.
    bool is_whole_text(const char* end) const { return *end == '\0'; }

    bool in_range(double value) const {
        const auto [min, max] = option.range;
        return min == max || (value >= min && value <= max);
    }

    bool invalid() const {
        std::fprintf(stderr, "error: invalid value for %s: %s\n", told_as, printable(text).c_str());
        return false;
    }
};

bool set_option(OptionRegistry& registry, RegisteredOption& option, const std::string& text, Priority priority,
                const char* told_as = nullptr) {
    if (priority < option.priority && !option.cumulative) return true;
    if (!std::visit(Store{option, text, told_as ? told_as : option.name}, option.target)) return false;
    if (option.handler && !option.handler({registry, option.name, text, priority})) return false;
    option.priority = priority;
    return true;
}

constexpr std::string_view BLANKS = " \t\r\n";

bool is_blank(char character) { return character != '\0' && BLANKS.find(character) != BLANKS.npos; }

/// How much of a line its words are read from. A file would be read in pieces of this length, each counted as a line
/// of its own; here a line is one line, however long, because the tail of a long comment would otherwise be read as an
/// option and the messages would count pieces. A comment runs on to the end of its line; a line whose option or value
/// reaches past this is refused with its number, so that a value is never longer than files could ever give it.
constexpr std::size_t LONGEST_LINE = 511;

/// A line of a configuration file, as far as its words are read.
struct Line {
    std::string head;               ///< its first LONGEST_LINE characters, up to a NUL, after which no word is read
    bool ended = false;             ///< a NUL came
    u64 past_nul = 0;               ///< the characters from the NUL on
    bool cut = false;               ///< something other than the line feed followed the head
    bool word_cut = false;          ///< a word runs on across the cut
    std::optional<char> first_past; ///< the first character past the head that is no blank
};

/// Adds the characters of the line before any NUL to its head, as far as it holds them.
void gather_words(Line& line, std::string_view part) {
    const std::size_t room = LONGEST_LINE - line.head.size();
    line.head += part.substr(0, room);
    if (part.size() <= room) return;

    part.remove_prefix(room);
    if (!line.cut) {
        line.cut = true;
        line.word_cut = !is_blank(line.head.back()) && !is_blank(part.front());
    }
    if (const std::size_t word = part.find_first_not_of(BLANKS); !line.first_past && word != part.npos)
        line.first_past = part[word];
}

/// Adds to the line what `text` holds of it, up to its line feed, and takes that off `text`. True when the line ended
/// there; otherwise it goes on in the next text. Nothing of a line is kept beyond its head, so any file is read in
/// little memory.
bool gather(Line& line, std::string_view& text) {
    const std::size_t end = text.find('\n');
    const bool ends = end != text.npos;
    std::string_view part = text.substr(0, end);
    text.remove_prefix(ends ? end + 1 : text.size());

    if (!line.ended) {
        const std::size_t nul = part.find('\0');
        line.ended = nul != part.npos;
        gather_words(line, part.substr(0, nul));
        part.remove_prefix(line.ended ? nul : part.size());
    }
    // From a NUL on no word is read, but the line runs on to its line feed: one that reaches past the head in NULs, or
    // in anything after one, is cut there as by a character that is no blank, and refused, rather than taken for an
    // empty line however long it is.
    line.past_nul += part.size();
    if (!part.empty() && !line.first_past && line.head.size() + line.past_nul > LONGEST_LINE) {
        line.cut = true;
        line.first_past = '\0';
    }
    return ends;
}

enum class Quotes { PLAIN, ENCLOSE_WORDS };

/// The words of a line's head, taken one at a time.
struct Words {
    std::string_view rest;
    bool open = false; ///< the last word began with a quote that the head does not close

    std::optional<std::string> take(Quotes quotes = Quotes::PLAIN) {
        rest.remove_prefix(std::min(rest.find_first_not_of(BLANKS), rest.size()));
        if (rest.empty()) return std::nullopt;

        std::string ends(BLANKS);
        const bool quoted = quotes == Quotes::ENCLOSE_WORDS && (rest[0] == '"' || rest[0] == '\'');
        if (quoted) {
            ends = {rest[0], '\r', '\n'};
            rest.remove_prefix(1);
        }
        const std::size_t end = rest.find_first_of(ends);
        open = quoted && end == rest.npos;
        std::string word(rest.substr(0, end));
        rest.remove_prefix(std::min(word.size() + 1, rest.size()));
        return word;
    }
};

enum class LineFault { NONE, UNKNOWN_OPTION, MISSING_ARGUMENT, TRAILING_GARBAGE, TOO_LONG, REFUSED };

struct LineResult {
    LineFault fault = LineFault::NONE;
    std::string word; ///< the one at fault
};

LineResult apply_line(OptionRegistry& registry, const Line& line, Quotes quotes) {
    Words words{line.head};
    // Past the head there may stand only blanks, or a comment where the line has all the words it needs.
    const auto head_holds_all = [&](bool comment_may_follow) {
        return !line.cut ||
               (!line.word_cut && !words.open && (!line.first_past || (comment_may_follow && *line.first_past == '#')));
    };

    const auto name = words.take();
    if (!name) return {head_holds_all(true) ? LineFault::NONE : LineFault::TOO_LONG};
    if (name->starts_with('#')) return {};

    RegisteredOption* option = rc_get_option(registry, *name);
    const auto value = option && rc_option_requires_arg(*option) ? words.take(quotes) : "";
    const auto more = value ? words.take() : std::nullopt;
    if (!more && !head_holds_all(value.has_value())) return {LineFault::TOO_LONG};
    if (!option) return {LineFault::UNKNOWN_OPTION, *name};
    if (!value) return {LineFault::MISSING_ARGUMENT, *name};
    if (more && !more->starts_with('#')) return {LineFault::TRAILING_GARBAGE, *more};
    return {set_option(registry, *option, *value, Priority::CONFIG_FILE) ? LineFault::NONE : LineFault::REFUSED};
}

/// A configuration file being read, which may come in several pieces.
struct Reading {
    OptionRegistry& registry;
    const std::string& file_name;
    OnBadLine on_bad_line;
    Quotes quotes;
    /// Says what is wrong with a line, in the wording of its kind of file.
    void (*report)(const Reading& reading, const LineResult& result);
    Line line;
    bool in_line = false;
    int number = 0;
};

/// False when the reading ends here.
bool take_line(Reading& reading) {
    ++reading.number;
    const LineResult result = apply_line(reading.registry, std::exchange(reading.line, {}), reading.quotes);
    reading.in_line = false;
    if (result.fault == LineFault::NONE) return true;
    reading.report(reading, result);
    return reading.on_bad_line == OnBadLine::SKIP;
}

bool read_piece(Reading& reading, std::string_view text) {
    while (!text.empty()) {
        reading.in_line = true;
        if (gather(reading.line, text) && !take_line(reading)) return false;
    }
    return true;
}

/// The last line, which no line feed ends.
bool read_end(Reading& reading) { return !reading.in_line || take_line(reading); }

bool read_text(Reading&& reading, std::string_view text) { return read_piece(reading, text) && read_end(reading); }

std::string too_long() { return strprintf("line longer than %zu characters", LONGEST_LINE); }

void report_in_options_file(const Reading& reading, const LineResult& result) {
    const bool skip = reading.on_bad_line == OnBadLine::SKIP;
    const auto report = [&](const std::string& complaint) {
        std::fprintf(stderr, "error: %s(%d): %s%s\n", printable(reading.file_name).c_str(), reading.number,
                     printable(complaint).c_str(), skip ? ", ignoring line" : "");
    };
    switch (result.fault) {
    case LineFault::NONE: break;
    case LineFault::UNKNOWN_OPTION: report("unknown option " + result.word); break;
    case LineFault::MISSING_ARGUMENT: report(result.word + " requires an argument"); break;
    case LineFault::TRAILING_GARBAGE: report("trailing garbage: \"" + result.word + '"'); break;
    case LineFault::TOO_LONG: report(too_long()); break;
    case LineFault::REFUSED: std::fputs(skip ? "   ignoring line\n" : "\n", stderr); break;
    }
}

void report_in_controller_file(const Reading& reading, const LineResult& result) {
    const std::string shown_word = printable(result.word), shown_file = printable(reading.file_name);
    const char* word = shown_word.c_str();
    const char* file = shown_file.c_str();
    const int number = reading.number;
    switch (result.fault) {
    case LineFault::NONE: break;
    case LineFault::UNKNOWN_OPTION:
        std::fprintf(stderr, "error: unknown option %s, on line %d of file: %s\n", word, number, file);
        break;
    case LineFault::MISSING_ARGUMENT:
        std::fprintf(stderr, "error: %s requires an argument, on line %d of file: %s\n", word, number, file);
        break;
    case LineFault::TRAILING_GARBAGE:
        std::fprintf(stderr, "error: trailing garbage: \"%s\" on line: %d of file: %s\n", word, number, file);
        break;
    case LineFault::TOO_LONG:
        std::fprintf(stderr, "error: %s, on line %d of file: %s\n", too_long().c_str(), number, file);
        break;
    case LineFault::REFUSED: break;
    }
    if (reading.on_bad_line == OnBadLine::SKIP) std::fputs("   ignoring line\n", stderr);
}

} // namespace

bool rc_register(OptionRegistry& registry, std::span<const OptionRecord> table) {
    const std::size_t before = registry.options.size();
    for (const OptionRecord& record : table) {
        RegisteredOption& option =
            registry.options.emplace_back(RegisteredOption{record, Priority::DEFAULT, table.data()});
        if (record.default_text && !set_option(registry, option, record.default_text, Priority::DEFAULT)) {
            registry.options.resize(before); // the variables keep the defaults that were set
            return false;
        }
    }
    return true;
}

bool rc_unregister(OptionRegistry& registry, std::span<const OptionRecord> table) {
    const auto is_of_table = [&](const RegisteredOption& option) { return option.table == table.data(); };
    return table.empty() || std::erase_if(registry.options, is_of_table) > 0;
}

RegisteredOption* rc_get_option(OptionRegistry& registry, std::string_view name) {
    for (RegisteredOption& option : registry.options) {
        if (std::holds_alternative<Section>(option.target)) continue;
        if (name == option.name || (option.short_name && name == option.short_name)) return &option;
    }
    return nullptr;
}

bool rc_set_option(OptionRegistry& registry, std::string_view name, const std::string& text, Priority priority,
                   const char* told_as) {
    RegisteredOption* option = find_or_complain(registry, name);
    return option && set_option(registry, *option, text, priority, told_as);
}

std::optional<Priority> rc_get_priority(OptionRegistry& registry, std::string_view name) {
    const RegisteredOption* option = find_or_complain(registry, name);
    return option ? std::optional(option->priority) : std::nullopt;
}

bool rc_option_requires_arg(const OptionRecord& option) {
    return !std::holds_alternative<SetInt>(option.target) && !std::holds_alternative<Function>(option.target);
}

bool rc_verify_power_of_2(const OptionChange& change) {
    if (std::has_single_bit(static_cast<u32>(std::strtoll(change.argument.c_str(), nullptr, 0)))) return true;
    std::fprintf(stderr, "error invalid value for %s: %s\n", change.name, printable(change.argument).c_str());
    return false;
}

bool rc_parse_commandline(OptionRegistry& registry, std::span<const std::string> arguments,
                          bool (*take_plain_argument)(const std::string&)) {
    for (std::size_t next = 0; next < arguments.size();) {
        const std::string& argument = arguments[next++];
        if (!argument.starts_with('-')) {
            registry.plain_arguments.push_back(argument);
            if (!take_plain_argument(argument)) return false;
            continue;
        }

        const std::string name = argument.substr(argument.starts_with("--") ? 2 : 1);
        RegisteredOption* option = rc_get_option(registry, name);
        std::string value;
        if (!option) {
            option = name.starts_with("no") ? rc_get_option(registry, name.substr(2)) : nullptr;
            if (!option || !is_switch(*option)) {
                std::fprintf(stderr, "error: unknown option %s\n", printable(argument).c_str());
                return false;
            }
            value = '0';
        } else if (is_switch(*option)) {
            value = '1';
        } else if (rc_option_requires_arg(*option)) {
            if (next == arguments.size()) {
                std::fprintf(stderr, "error: %s requires an argument\n", printable(argument).c_str());
                return false;
            }
            value = arguments[next++];
        }
        if (!set_option(registry, *option, value, Priority::COMMAND_LINE)) return false;
    }
    return true;
}

/// A file is read to its end at every start, in little memory but for as long as it takes; one far longer than any
/// that sets options, which would hold the start for seconds, is refused with a word. Every option with a comment of
/// its own comes to some tens of kilobytes.
constexpr u64 LONGEST_OPTIONS_FILE = 16_MiB;

void rc_load(OptionRegistry& registry, const std::string& path) {
    std::fprintf(stderr, "info: trying to parse: %s\n", printable(path).c_str());
    // The file would be opened as the host opens any; here it is opened as every other file is, so that a pipe or a
    // folder of that name is refused with a word rather than waited for.
    const HostFilePtr file = osd_fopen(FT_NONE, 0, path, "rb");
    if (!file || !kalp_size_within(osd_fsize(*file), LONGEST_OPTIONS_FILE, "options file " + path)) return;
    Reading reading{registry, path, OnBadLine::SKIP, Quotes::PLAIN, report_in_options_file};
    std::vector<u8> piece(0x10000);
    for (std::size_t count; (count = osd_fread(*file, piece)) > 0;)
        read_piece(reading, as_text(slice(piece, 0, count)));
    read_end(reading);
}

bool rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name, OnBadLine on_bad_line) {
    return read_text({registry, file_name, on_bad_line, Quotes::PLAIN, report_in_options_file}, text);
}

bool osd_rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name, OnBadLine on_bad_line) {
    return read_text({registry, file_name, on_bad_line, Quotes::ENCLOSE_WORDS, report_in_controller_file}, text);
}

} // namespace frontend
