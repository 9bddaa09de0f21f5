// The options in print: their values, the help and the manual page.
#include "base/text.h"
#include "files/file.h"
#include "frontend/columns.h"
#include "frontend/registry.h"

#include <cstring>

namespace frontend {
namespace {

// Turns the registry's list into three kinds of text: configuration lines, the help, and the
// option entries of a manual page. Each walk keeps the list's order, and the alternative held in
// an option's target decides what is printed for it. The configuration text is built whole in
// memory before any of it is written, so both writers put out the same text. The registry and the
// variables it points to are only read.
template <typename Target> bool is(const OptionRecord& option) { return std::holds_alternative<Target>(option.target); }

/// What the help calls an option's argument; null when the command line gives it none.
const char* argument_kind(const OptionRecord& option) {
    if (is<std::string*>(option)) return "string";
    if (is<int*>(option)) return "int";
    if (is<float*>(option)) return "float";
    if (is<OutputFile*>(option)) return "filename";
    if (is<FunctionWithArgument>(option)) return "arg";
    return nullptr;
}

// The separator carries the dash of the second name, while the caller puts down the first: a
// switch "scale" with short name "s" and separator " / -" gives "[no]scale / -[no]s".
std::string spellings(const OptionRecord& option, const char* separator) {
    const std::string negation = is<bool*>(option) ? "[no]" : "";
    std::string text = negation + option.name;
    if (option.short_name) text += separator + negation + option.short_name;
    return text;
}

/// The manual's list would give each name as it stands; a name that its macros would take for punctuation, such as
/// the "?" of -help, is marked as a word, since the page would otherwise lose it.
std::string man_word(const char* name) {
    // The size is tested first because strchr also finds the terminating zero, so an empty name
    // would otherwise count as punctuation.
    const bool punctuation = std::string_view(name).size() == 1 && std::strchr(".,:;()[]?!|", *name);
    return punctuation ? std::string("\\&") + name : name;
}

const char* help_text(const OptionRecord& option) { return option.help ? option.help : "no help available"; }

std::string value_line(const OptionRecord& option) {
    const char* name = option.name;
    if (is<Section>(option)) return strprintf("\n### %s ###\n", name);
    // The first star reaches the pointer stored in the variant, the second the variable itself, so
    // the line shows the value held now.
    if (const auto* flag = std::get_if<bool*>(&option.target)) return strprintf("%-21s   %d\n", name, **flag);
    if (const auto* integer = std::get_if<int*>(&option.target)) return strprintf("%-21s   %d\n", name, **integer);
    if (const auto* number = std::get_if<float*>(&option.target)) return strprintf("%-21s   %f\n", name, **number);
    const auto* text = std::get_if<std::string*>(&option.target);
    // Fixed-number options, functions and output files add no line.
    if (!text) return {};
    // The "# " and 19 columns together match the 21 of the other lines, which keeps the values
    // aligned.
    if ((*text)->empty()) return strprintf("# %-19s   <NULL> (not set)\n", name);
    return strprintf("%-21s   %s\n", name, (*text)->c_str());
}

std::string configuration_text(const OptionRegistry& registry, const char* title) {
    std::string values;
    for (const OptionRecord& option : registry.options) values += value_line(option);
    return title ? strprintf("### %s ###\n%s\n", title, values.c_str()) : values;
}

} // namespace

bool rc_write(const OptionRegistry& registry, std::FILE* file, const char* title) {
    // The flush brings out errors that buffering would hide, such as a full disk after fputs has
    // succeeded.
    return std::fputs(configuration_text(registry, title).c_str(), file) >= 0 && std::fflush(file) == 0;
}

bool osd_rc_write(const OptionRegistry& registry, FileHandle& file, const char* title) {
    const std::string text = configuration_text(registry, title);
    // A short write counts as failure.
    return kalp_fwrite(file, as_bytes(text)) == text.size();
}

bool rc_save(const OptionRegistry& registry, const std::string& path, bool append) {
    // Without `append`, opening already empties an existing file, before any value is written.
    const OutputFile file(std::fopen(path.c_str(), append ? "a" : "w"));
    return file && rc_write(registry, file.get(), path.c_str());
}

void rc_print_help(const OptionRegistry& registry, std::FILE* file) {
    for (const OptionRecord& option : registry.options) {
        if (is<Section>(option)) {
            std::fprintf(file, "\n*** %s ***\n", option.name);
            continue;
        }
        std::string usage = '-' + spellings(option, " / -");
        if (const char* kind = argument_kind(option)) usage += strprintf(" <%s>", kind);
        fprint_columns(file, usage, help_text(option));
    }
}

void rc_print_man_options(const OptionRegistry& registry, std::FILE* file) {
    for (const OptionRecord& option : registry.options) {
        if (is<Section>(option)) {
            std::fprintf(file, ".It \\fB*** %s ***\\fR\n", option.name);
            continue;
        }
        const std::string negation = is<bool*>(option) ? "[no]" : "";
        // Each name is marked before "[no]" goes on, which is why `spellings` is not used here.
        std::string usage = negation + man_word(option.name);
        // The comma stands between spaces so that the macro takes it as punctuation and gives the
        // second name its own dash.
        if (option.short_name) usage += " , " + negation + man_word(option.short_name);
        if (const char* kind = argument_kind(option)) usage += strprintf(" Ar %s", kind);
        std::fprintf(file, ".It Fl %s\n%s\n", usage.c_str(), help_text(option));
    }
}

} // namespace frontend
