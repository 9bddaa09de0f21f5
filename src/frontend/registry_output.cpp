// The options in print: their values, the help and the manual page.
#include "base/text.h"
#include "frontend/columns.h"
#include "frontend/registry.h"

namespace frontend {
namespace {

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

std::string spellings(const OptionRecord& option, const char* separator) {
    const std::string negation = is<bool*>(option) ? "[no]" : "";
    std::string text = negation + option.name;
    if (option.short_name) text += separator + negation + option.short_name;
    return text;
}

const char* help_text(const OptionRecord& option) { return option.help ? option.help : "no help available"; }

void write_value(std::FILE* file, const OptionRecord& option) {
    if (is<Section>(option)) {
        std::fprintf(file, "\n### %s ###\n", option.name);
    } else if (const auto* flag = std::get_if<bool*>(&option.target)) {
        std::fprintf(file, "%-21s   %d\n", option.name, **flag);
    } else if (const auto* integer = std::get_if<int*>(&option.target)) {
        std::fprintf(file, "%-21s   %d\n", option.name, **integer);
    } else if (const auto* number = std::get_if<float*>(&option.target)) {
        std::fprintf(file, "%-21s   %f\n", option.name, **number);
    } else if (const auto* text = std::get_if<std::string*>(&option.target)) {
        if ((*text)->empty())
            std::fprintf(file, "# %-19s   <NULL> (not set)\n", option.name);
        else
            std::fprintf(file, "%-21s   %s\n", option.name, (*text)->c_str());
    }
}

} // namespace

void rc_write(const OptionRegistry& registry, std::FILE* file, const char* title) {
    std::fprintf(file, "### %s ###\n", title);
    for (const OptionRecord& option : registry.options) write_value(file, option);
    std::fputc('\n', file);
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
        std::string usage = spellings(option, " , ");
        if (const char* kind = argument_kind(option)) usage += strprintf(" Ar %s", kind);
        std::fprintf(file, ".It Fl %s\n%s\n", usage.c_str(), help_text(option));
    }
}

} // namespace frontend
