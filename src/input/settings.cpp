// Loads the settings files when a machine starts and writes them when it stops.
#include "input/settings.h"

#include "core/machine.h"
#include "files/file.h"
#include "input/analog.h"
#include "input/ports.h"
#include "input/settings_file.h"

#include <cstdio>
#include <optional>

namespace {

constexpr char DEFAULT_KEYS_NAME[] = "default";
constexpr size_t LARGEST_FILE = 1_MiB;

/// The default keys before the user's choices were applied. Empty while no settings are loaded.
std::vector<DefaultPortEntry> inputport_defaults_backup;

/// Nothing when there is no file.
std::optional<std::vector<u8>> read_settings(const char* name) {
    const FilePtr file = kalp_fopen(name, "", FT_CFG);
    if (!file) return std::nullopt;
    return kalp_fread_all(*file, LARGEST_FILE);
}

/// The machine's own settings code lets a file that cannot be written go without a word, and the user's keys and
/// switches are then lost unseen; here it is told, with the host's reason.
void write_settings(const char* name, const ByteWriter& contents) {
    if (!kalp_fsave(name, "", FT_CFG, contents.data)) {
        const std::string reason = kalp_save_failure();
        std::fprintf(stderr, "warning: could not save the settings in %s.cfg%s%s\n", name, reason.empty() ? "" : ": ",
                     reason.c_str());
    }
}

constexpr char UNUSABLE[] = "is damaged or does not fit this system; the defaults take its place";
constexpr char EMPTY[] = "is empty; the defaults take its place";
constexpr char FOLLOWED[] = "goes on past its settings; the settings are taken, and what follows them is dropped";
constexpr char CUT_SHORT[] =
    "is cut short or damaged within; the settings before that are taken, and the defaults stand for the rest";

/// A file that is there but cannot be used whole is meant to be passed over without a word. It would be overwritten at
/// the end of the run, so here it is told of and kept as it was beside the new one first, never in place of a copy that
/// is there already.
void tell_of_damaged_file(const char* name, const char* what) {
    const FilePtr file = kalp_fopen(name, "", FT_CFG);
    const std::optional<std::string> copy = file ? kalp_fbackup(*file) : std::nullopt;
    std::fprintf(stderr, "warning: %s.cfg %s; %s%s\n", name, what,
                 copy ? "it is kept as it was in " : "no copy of it could be kept", copy ? copy->c_str() : "");
}

void load_default_keys() {
    inputport_defaults_init();
    inputport_defaults_backup.assign(inputport_defaults().begin(), inputport_defaults().end());
    const std::optional<std::vector<u8>> bytes = read_settings(DEFAULT_KEYS_NAME);
    if (!bytes) return;
    if (auto file = config_open(ConfigKind::DEFAULT_KEYS, *bytes)) {
        if (!config_read_default_ports(*file, inputport_defaults())) tell_of_damaged_file(DEFAULT_KEYS_NAME, CUT_SHORT);
    } else {
        tell_of_damaged_file(DEFAULT_KEYS_NAME, bytes->empty() ? EMPTY : UNUSABLE);
    }
}

bool load_system_settings() {
    const char* name = Machine->driver->name;
    const std::optional<std::vector<u8>> bytes = read_settings(name);
    if (!bytes) return false;
    auto file = config_open(ConfigKind::SYSTEM, *bytes);
    if (file && config_read_ports(*file, input_ports_default(), input_ports())) {
        coin_state = config_read_coin_and_ticket_counters(*file);
        // A broken port record leaves nothing after it to be read, the counters included.
        const std::size_t left = file->reader.ok() ? file->reader.remaining() : 0;
        const MixerConfig levels = config_read_mixer_config(*file);
        mixer_load_config(levels);
        if (left < levels.size()) tell_of_damaged_file(name, CUT_SHORT);
        if (left > levels.size()) tell_of_damaged_file(name, FOLLOWED);
    } else {
        tell_of_damaged_file(name, bytes->empty() ? EMPTY : UNUSABLE);
    }
    return file.has_value();
}

} // namespace

bool load_input_port_settings() {
    load_default_keys();
    const bool has_run_before = load_system_settings();
    init_analog_seq();
    update_input_ports();
    return has_run_before;
}

void save_input_port_settings() {
    if (inputport_defaults_backup.empty()) return;

    ByteWriter default_keys = config_create(ConfigKind::DEFAULT_KEYS);
    config_write_default_ports(default_keys, inputport_defaults_backup, inputport_defaults());
    write_settings(DEFAULT_KEYS_NAME, default_keys);
    inputport_defaults_backup.clear();

    MixerConfig levels;
    mixer_save_config(levels);
    ByteWriter system = config_create(ConfigKind::SYSTEM);
    config_write_ports(system, input_ports_default(), input_ports());
    config_write_coin_and_ticket_counters(system, coin_state);
    config_write_mixer_config(system, levels);
    write_settings(Machine->driver->name, system);
}
