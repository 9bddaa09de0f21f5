// The option registry: tables of options, set from their defaults, configuration files and the command line.
// Whatever fails has said why on standard error.
//
// The registry is meant to be a root table of links to the option tables, grown 512 entries at a time, with entries
// marked when a table is taken out and taken again by the next table registered, options typed by number, string values
// copied to the heap or null, and a message for each allocation that fails. Here it is one list of the options
// themselves, in the order of the help and of the lookups, held in standard containers: memory that cannot be had ends
// the program, as it does everywhere else in it; an option's type is the kind of variable that it sets, so no type can
// be unknown; a file option opens its file for writing, as every file option of the tables asks; and an empty string is
// written as not set, where a string set empty would be written as its name alone, which reads back as a line without
// its value. Options are found through the registry alone, not through a table of their own, and rc_read and
// osd_rc_read take a file's text rather than an open file, which rc_load reads a piece at a time. A table taken out
// leaves no gap, so one registered later goes to the end rather than into the gap; no table of the program is taken out
// and put back. Switches are bool variables: "throttle 5" turns throttling on, as it should, but is shown and saved as
// 1, where the number given would be kept. An option's priority is recorded by the registry once its handler has
// succeeded, where each handler would record it itself; the one that is meant to leave it (each -sdlmapkey adds a
// mapping) is marked `cumulative`, and -ramsize keeps it on purpose (see its handler). Destroying the registry would
// free the strings, close the files and leave every other value as it is; here the strings and files belong to their
// variables, which the end of the run resets with the rest of its settings, as nothing reads them after it.
#pragma once

#include "frontend/config.h"

#include <optional>
#include <span>
#include <string_view>
#include <variant>

struct FileHandle;

namespace frontend {

/// A value never replaces one of higher priority.
enum class Priority { DEFAULT, CONFIG_FILE, COMMAND_LINE };

/// No option, but a title in the help.
struct Section {};
/// An option without an argument that stores a fixed number.
struct SetInt {
    int* variable;
    int value;
};
// Options that store nothing and only run their handler.
struct Function {};
struct FunctionWithArgument {};

/// What an option sets, and with that its type.
using OptionTarget =
    std::variant<Section, bool*, int*, float*, std::string*, OutputFile*, SetInt, Function, FunctionWithArgument>;

/// Any number is accepted when both ends are equal.
struct OptionRange {
    double min = 0, max = 0;
};

struct OptionRegistry;

/// What a handler is told, once the value has been stored.
struct OptionChange {
    OptionRegistry& registry;
    const char* name;
    const std::string& argument;
    Priority priority;
};

struct OptionRecord {
    const char* name = nullptr;
    const char* short_name = nullptr;
    OptionTarget target;
    const char* default_text = nullptr;
    const char* help = nullptr;
    OptionRange range;
    bool (*handler)(const OptionChange&) = nullptr;
    bool cumulative = false; ///< each use adds to the others, whatever their priority
};

struct RegisteredOption : OptionRecord {
    Priority priority = Priority::DEFAULT; ///< of the value held
    const OptionRecord* table = nullptr;   ///< the one it came from
};

struct OptionRegistry {
    std::vector<RegisteredOption> options;    ///< in the order of the help
    std::vector<std::string> plain_arguments; ///< those of the command line that were no options
};

/// Adds a table and sets its defaults.
bool rc_register(OptionRegistry& registry, std::span<const OptionRecord> table);
/// Takes a table out again; its variables keep their values. Fails when it is not there.
bool rc_unregister(OptionRegistry& registry, std::span<const OptionRecord> table);

/// The first option with that long or short name, or null.
RegisteredOption* rc_get_option(OptionRegistry& registry, std::string_view name);

/// A text that is refused is told as one for `told_as`, where given: the option that the user named, when its handler
/// sets this one.
bool rc_set_option(OptionRegistry& registry, std::string_view name, const std::string& text, Priority priority,
                   const char* told_as = nullptr);
std::optional<Priority> rc_get_priority(OptionRegistry& registry, std::string_view name);

/// Whether it needs one in a file. On the command line a switch does not.
bool rc_option_requires_arg(const OptionRecord& option);

/// A handler for integer options.
bool rc_verify_power_of_2(const OptionChange& change);

/// `arguments` do not include the program's name. Those that are no options go to `take_plain_argument`.
bool rc_parse_commandline(OptionRegistry& registry, std::span<const std::string> arguments,
                          bool (*take_plain_argument)(const std::string&));

/// What reading does once it has reported a bad line.
enum class OnBadLine { SKIP, FAIL };

/// Reads a configuration file, if there is one, and skips its bad lines.
void rc_load(OptionRegistry& registry, const std::string& path);
bool rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name,
             OnBadLine on_bad_line = OnBadLine::SKIP);

/// Reads a controller file, whose values may be quoted.
bool osd_rc_read(OptionRegistry& registry, std::string_view text, const std::string& file_name,
                 OnBadLine on_bad_line = OnBadLine::FAIL);

// These write all values in the form of a configuration file. The title may be null.
bool rc_write(const OptionRegistry& registry, std::FILE* file, const char* title);
bool osd_rc_write(const OptionRegistry& registry, FileHandle& file, const char* title);
bool rc_save(const OptionRegistry& registry, const std::string& path, bool append);

void rc_print_help(const OptionRegistry& registry, std::FILE* file);
void rc_print_man_options(const OptionRegistry& registry, std::FILE* file);

} // namespace frontend
