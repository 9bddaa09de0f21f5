// Setting options: from text, from the command line and from files.
#include "frontend/registry.h"

#include "base/spans.h"
#include "base/text.h"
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
    if (!option) std::fprintf(stderr, "error: unknown option %s\n", std::string(name).c_str());
    return option;
}

/// Stores a text into whatever an option sets.
struct Store {
    const OptionRecord& option;
    const std::string& text;

    bool operator()(bool* variable) const { return integer(*variable); }
    bool operator()(int* variable) const { return integer(*variable); }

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
            std::fprintf(stderr, "error: couldn't open file: %s\n", text.c_str());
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

    template <typename T> bool integer(T& variable) const {
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 0);
        if (!is_whole_text(end) || !std::in_range<int>(value) || !in_range(value)) return invalid();
        variable = static_cast<T>(value);
        return true;
    }

    bool is_whole_text(const char* end) const { return !text.empty() && *end == '\0'; }

    bool in_range(double value) const {
        const auto [min, max] = option.range;
        return min == max || (value >= min && value <= max);
    }

    bool invalid() const {
        std::fprintf(stderr, "error: invalid value for %s: %s\n", option.name, text.c_str());
        return false;
    }
};

bool set_option(OptionRegistry& registry, RegisteredOption& option, const std::string& text, Priority priority) {
    if (priority < option.priority && !option.cumulative) return true;
    if (!std::visit(Store{option, text}, option.target)) return false;
    if (option.handler && !option.handler({registry, option.name, text, priority})) return false;
    option.priority = priority;
    return true;
}

/// Cuts the next line off a file's text. An overlong line counts as several.
std::string_view take_line(std::string_view& text) {
    constexpr std::size_t LONGEST_LINE = 511;
    std::string_view line = text.substr(0, LONGEST_LINE);
    if (const std::size_t end = line.find('\n'); end != line.npos) line = line.substr(0, end + 1);
    text.remove_prefix(line.size());
    return line.substr(0, line.find('\0'));
}

enum class Quotes { PLAIN, ENCLOSE_WORDS };

/// Cuts the next word off a line.
std::optional<std::string> take_word(std::string_view& line, Quotes quotes = Quotes::PLAIN) {
    constexpr std::string_view BLANKS = " \t\r\n";
    line.remove_prefix(std::min(line.find_first_not_of(BLANKS), line.size()));
    if (line.empty()) return std::nullopt;

    std::string ends(BLANKS);
    if (quotes == Quotes::ENCLOSE_WORDS && (line[0] == '"' || line[0] == '\'')) {
        ends = {line[0], '\r', '\n'};
        line.remove_prefix(1);
    }
    const std::string word(line.substr(0, line.find_first_of(ends)));
    line.remove_prefix(std::min(word.size() + 1, line.size()));
    return word;
}

enum class LineFault { NONE, UNKNOWN_OPTION, MISSING_ARGUMENT, TRAILING_GARBAGE, REFUSED };

struct LineResult {
    LineFault fault = LineFault::NONE;
    std::string word; ///< the one at fault
};

LineResult apply_line(OptionRegistry& registry, std::string_view line, Quotes quotes) {
    const auto name = take_word(line);
    if (!name || name->starts_with('#')) return {};

    RegisteredOption* option = rc_get_option(registry, *name);
    if (!option) return {LineFault::UNKNOWN_OPTION, *name};

    const auto value = rc_option_requires_arg(*option) ? take_word(line, quotes) : "";
    if (!value) return {LineFault::MISSING_ARGUMENT, *name};

    if (const auto more = take_word(line); more && !more->starts_with('#')) return {LineFault::TRAILING_GARBAGE, *more};
    return {set_option(registry, *option, *value, Priority::CONFIG_FILE) ? LineFault::NONE : LineFault::REFUSED};
}

} // namespace

bool rc_register(OptionRegistry& registry, std::span<const OptionRecord> table) {
    for (const OptionRecord& record : table) {
        RegisteredOption option{record, Priority::DEFAULT, table.data()};
        if (record.default_text && !set_option(registry, option, record.default_text, Priority::DEFAULT)) return false;
        registry.options.push_back(option);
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

bool rc_set_option(OptionRegistry& registry, std::string_view name, const std::string& text, Priority priority) {
    RegisteredOption* option = find_or_complain(registry, name);
    return option && set_option(registry, *option, text, priority);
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
    std::fprintf(stderr, "error invalid value for %s: %s\n", change.name, change.argument.c_str());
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
                std::fprintf(stderr, "error: unknown option %s\n", argument.c_str());
                return false;
            }
            value = '0';
        } else if (is_switch(*option)) {
            value = '1';
        } else if (rc_option_requires_arg(*option)) {
            if (next == arguments.size()) {
                std::fprintf(stderr, "error: %s requires an argument\n", argument.c_str());
                return false;
            }
            value = arguments[next++];
        }
        if (!set_option(registry, *option, value, Priority::COMMAND_LINE)) return false;
    }
    return true;
}

void rc_load(OptionRegistry& registry, const std::string& path) {
    std::fprintf(stderr, "info: trying to parse: %s\n", path.c_str());
    // Opened as every other file is, so that a pipe or a folder of that name is refused rather than waited for.
    const HostFilePtr file = osd_fopen(FT_NONE, 0, path, "rb");
    if (!file) return;
    std::string text(osd_fsize(*file), '\0');
    text.resize(osd_fread(*file, bytes_of(text)));
    rc_read(registry, text, path);
}

bool rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name, OnBadLine on_bad_line) {
    const bool skip = on_bad_line == OnBadLine::SKIP;
    for (int number = 1; !text.empty(); ++number) {
        const LineResult result = apply_line(registry, take_line(text), Quotes::PLAIN);
        const auto report = [&](const std::string& complaint) {
            std::fprintf(stderr, "error: %s(%d): %s%s\n", file_name.c_str(), number, complaint.c_str(),
                         skip ? ", ignoring line" : "");
        };
        switch (result.fault) {
        case LineFault::NONE: continue;
        case LineFault::UNKNOWN_OPTION: report("unknown option " + result.word); break;
        case LineFault::MISSING_ARGUMENT: report(result.word + " requires an argument"); break;
        case LineFault::TRAILING_GARBAGE: report("trailing garbage: \"" + result.word + '"'); break;
        case LineFault::REFUSED: std::fputs(skip ? "   ignoring line\n" : "\n", stderr); break;
        }
        if (!skip) return false;
    }
    return true;
}

bool osd_rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name, OnBadLine on_bad_line) {
    for (int number = 1; !text.empty(); ++number) {
        const LineResult result = apply_line(registry, take_line(text), Quotes::ENCLOSE_WORDS);
        const char* word = result.word.c_str();
        const char* file = file_name.c_str();
        switch (result.fault) {
        case LineFault::NONE: continue;
        case LineFault::UNKNOWN_OPTION:
            std::fprintf(stderr, "error: unknown option %s, on line %d of file: %s\n", word, number, file);
            break;
        case LineFault::MISSING_ARGUMENT:
            std::fprintf(stderr, "error: %s requires an argument, on line %d of file: %s\n", word, number, file);
            break;
        case LineFault::TRAILING_GARBAGE:
            std::fprintf(stderr, "error: trailing garbage: \"%s\" on line: %d of file: %s\n", word, number, file);
            break;
        case LineFault::REFUSED: break;
        }
        if (on_bad_line == OnBadLine::FAIL) return false;
        std::fputs("   ignoring line\n", stderr);
    }
    return true;
}

} // namespace frontend
