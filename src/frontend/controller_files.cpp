// Controller definition files, which change the default keys of all systems to suit a particular controller.
#include "base/text.h"
#include "core/machine.h"
#include "files/file.h"
#include "frontend/registry.h"
#include "host/input.h"
#include "input/defaults.h"
#include "input/keywords.h"

using namespace frontend;

namespace {

/// The table that the files are changing.
std::span<DefaultPortEntry> default_table;

/// Accepted in the files, and of no effect.
std::string unused_value;

constexpr OptionRecord ctrlr_input_opts2[] = {
    {"ctrlrname", nullptr, &unused_value, nullptr, "name of controller"},
    {"trackball_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has TRACKBALL input"},
    {"paddle_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has PADDLE input"},
    {"dial_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has DIAL input"},
    {"ad_stick_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has AD STICK input"},
    {"lightgun_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has LIGHTGUN input"},
    {"pedal_ini", nullptr, &unused_value, nullptr, "ctrlr opts if game has PEDAL input"},
};

bool apply_keyword(const OptionChange& change) {
    const InputKeywordEntry& keyword = *std::ranges::find(input_keywords(), change.name, &InputKeywordEntry::name);
    ControlSequence sequence;
    seq_set_string(sequence, change.argument);

    if (keyword.kind == KeywordKind::CODE) {
        if (sequence.size() > 1)
            std::fprintf(stderr, "error: can't map \"%s\" to \"%s\"\n", change.name,
                         printable(change.argument).c_str());
        for (DefaultPortEntry& entry : default_table)
            std::ranges::replace(entry.seq.codes, keyword.value, sequence.first());
        return true;
    }

    auto entry = std::ranges::find(default_table, keyword.value, &DefaultPortEntry::type);
    if (entry != default_table.end() && keyword.kind == KeywordKind::ANALOG_INCREMENT) ++entry;
    if (entry != default_table.end()) entry->seq = sequence;
    return true;
}

OptionRegistry keyword_options() {
    OptionRegistry registry;
    for (const InputKeywordEntry& keyword : input_keywords())
        registry.options.push_back(
            {{.name = keyword.name.c_str(), .target = FunctionWithArgument{}, .handler = apply_keyword}});
    rc_register(registry, ctrlr_input_opts2);
    return registry;
}

/// A file would be read a line at a time, however long it is; here it is read whole, so one that is far longer than
/// any that assigns controls is refused with a word, as its gigabytes would be held in memory. One in a controller's
/// archive is held to this as it is opened, so that a member of gigabytes is refused without being inflated.
constexpr u64 LONGEST_FILE = 16_MiB;

void process_ctrlr_file(const std::string& controller, const std::string& name) {
    const FilePtr file = kalp_fopen(controller, name, FT_CTRLR, FileMode::READ, LONGEST_FILE);
    if (!file) return;

    const std::string shown_name = (controller.empty() ? name : controller + '/' + name) + ".ini";
    std::fprintf(stderr, "trying to parse ctrlr file %s\n", printable(shown_name).c_str());
    if (!kalp_fwithin(*file, LONGEST_FILE, "ctrlr file " + shown_name)) return;
    std::string text;
    for (std::string line; kalp_fgets(*file, line);) text += line + '\n';
    OptionRegistry registry = keyword_options();
    if (!osd_rc_read(registry, text, name))
        std::fprintf(stderr, "problem parsing ctrlr file %s\n", printable(shown_name).c_str());
}

/// The names of a controller's files, from the most general to the system's own.
std::vector<std::string> file_names_for(const SystemDriver& driver) {
    std::vector<std::string> names;
    for (const SystemDriver* system = &driver; system; system = system->parent) {
        if (*system->name) names.emplace_back(system->name);
    }
    const std::string source = osd_basename(driver.source_file);
    const std::string family = source.substr(0, source.rfind('.'));
    if (!family.empty() && std::ranges::find(names, family) == names.end()) names.push_back(family);
    names.emplace_back("default");
    std::ranges::reverse(names);
    return names;
}

} // namespace

void osd_customize_inputport_defaults(std::span<DefaultPortEntry> defaults) {
    if (const auto spare = std::ranges::find(defaults, OSD_RESERVED, &DefaultPortEntry::type); spare != defaults.end())
        *spare = {OSD_1, "Toggle fullscreen", {KEYCODE_LALT, KEYCODE_ENTER}};
    // Alt+Tab belongs to the window manager.
    for (DefaultPortEntry& entry : defaults) {
        if (entry.type == UI_CONFIGURE) entry.seq = {KEYCODE_TAB, CODE_NOT, KEYCODE_LALT, CODE_NOT, KEYCODE_RALT};
    }

    default_table = defaults;
    process_ctrlr_file("", "default");
    const std::string& controller = config.input.ctrlr;
    if (!controller.empty() && !equal_ignoring_case(controller, "Standard")) {
        for (const std::string& name : file_names_for(*Machine->driver)) process_ctrlr_file(controller, name);
    }
    default_table = {};
}
