// Reads and writes the sections of settings files.
//
// An open settings file is meant to remember whether it is read or written, which kind it is and which section comes
// next, and each call is meant to refuse one of the wrong direction or kind, or out of order (-2, -3). Here the kind is
// chosen at config_open and the sections are read from one reader in the one order that the caller uses, so that no
// call can come out of order; a failure is an empty result or false.
#include "input/settings_file.h"

#include "input/codes.h"

namespace {

struct FileVersion {
    u8 system_version;
    u8 default_keys_version;
    int old_codes_per_device;
};

/// Newest first.
constexpr FileVersion versions[] = {{9, 7, 0}, {8, 7, 0}, {7, 6, 8}, {6, 5, 2}, {5, 4, 1}};

std::string signature(ConfigKind kind, const FileVersion& version) {
    if (kind == ConfigKind::SYSTEM) return std::string("KALPCFG") + char(version.system_version);
    return std::string("KALPDEF") + char(version.default_keys_version);
}

// The old versions store a list of keyboard codes and then a list of joystick codes, in 16 bits each.

constexpr u16 OLD_FIRST_STANDARD = 0xFF01;
constexpr u32 OLD_KEYS = KEYCODE_CAPSLOCK + 1;
constexpr u32 OLD_CODES_PER_JOYSTICK = 10;
constexpr u32 OLD_JOYSTICK_CODES = 4 * OLD_CODES_PER_JOYSTICK;

std::optional<ControlCode> convert_old_code(u16 stored, bool keyboard) {
    switch (stored) {
    case 0x0000:
    case 0xFFFE: return CODE_NONE;
    case 0xFFFF: return CODE_DEFAULT;
    case 0xFFFD: return CODE_PREVIOUS;
    case 0xFFFC: return CODE_NOT;
    case 0xFFFB: return CODE_OR;
    }

    const u32 index = stored - OLD_FIRST_STANDARD;
    const u32 standard_count = keyboard ? OLD_KEYS : OLD_JOYSTICK_CODES;
    if (index == standard_count) return CODE_OTHER;
    if (index == standard_count + 1) return CODE_NONE;
    if (index < standard_count) {
        if (keyboard) return index;
        return joystick_code(1 + index / OLD_CODES_PER_JOYSTICK, JOYCODE_1_LEFT + index % OLD_CODES_PER_JOYSTICK);
    }

    const ControlCode code = keyboard ? keyoscode_to_code(stored) : joyoscode_to_code(stored);
    return code == CODE_NONE ? std::nullopt : std::optional(code);
}

/// One device's list, up to its first empty place.
std::optional<ControlSequence> read_old_codes(ConfigFile& file, bool keyboard) {
    ByteReader list(file.reader.bytes(2 * file.old_codes_per_device));
    ControlSequence codes;
    while (!list.at_end()) {
        const auto code = convert_old_code(list.be16(), keyboard);
        if (!code) return std::nullopt;
        if (*code == CODE_NONE) break;
        codes.append(*code);
    }
    return codes;
}

/// True for a list of real keys, as against none or a stand-in such as CODE_DEFAULT.
bool names_keys(const ControlSequence& codes) { return codes.first() < CODE_NONE || codes.first() == CODE_NOT; }

std::optional<ControlSequence> read_old_sequence(ConfigFile& file) {
    auto keys = read_old_codes(file, true);
    const auto joystick = read_old_codes(file, false);
    if (!keys || !joystick || !file.reader.ok()) return std::nullopt;

    if (keys->empty() || (*keys == ControlSequence{CODE_DEFAULT} && names_keys(*joystick))) return joystick;
    if (names_keys(*keys) && names_keys(*joystick)) {
        keys->append(CODE_OR);
        for (const ControlCode code : joystick->used()) keys->append(code);
    }
    return keys;
}

std::optional<ControlSequence> read_sequence(ConfigFile& file) {
    if (file.old_codes_per_device != 0) return read_old_sequence(file);

    const size_t count = file.reader.be16();
    ByteReader list(file.reader.bytes(4 * count));
    if (count > ControlSequence::CAPACITY || !file.reader.ok()) return std::nullopt;

    ControlSequence sequence;
    while (!list.at_end()) {
        const ControlCode code = savecode_to_code(list.be32());
        if (code == CODE_NONE) break;
        sequence.append(code);
    }
    return sequence;
}

void write_sequence(ByteWriter& file, const ControlSequence& sequence) {
    file.be16(u16(sequence.size()));
    for (const ControlCode code : sequence.used()) file.be32(code_to_savecode(code));
}

std::optional<InputPort> read_port(ConfigFile& file) {
    InputPort port;
    port.type = file.reader.be32();
    port.mask = file.reader.be16();
    port.default_value = file.reader.be16();
    const auto sequence = read_sequence(file);
    if (!sequence) return std::nullopt;
    port.seq = *sequence;
    return port;
}

void write_port(ByteWriter& file, const InputPort& port) {
    file.be32(port.type).be16(port.mask).be16(port.default_value);
    write_sequence(file, port.seq);
}

bool same_definition(const InputPort& a, const InputPort& b) {
    return a.type == b.type && a.mask == b.mask && a.default_value == b.default_value && a.seq == b.seq;
}

/// The bits of the type word that the analog page changes.
PortType adjustable_type_bits(const InputPort& port) {
    if (port_kind(port.type) == EXTENSION) return ANALOG_SENSITIVITY_MASK | ANALOG_KEY_DELTA_MASK;
    return is_analog_type(port.type) ? IPF_REVERSE : PortType{0};
}

/// Whether the user could have brought the first of `entries` to rest at `value`. A switch's settings follow it.
bool can_rest_at(std::span<const InputPort> entries, u16 value) {
    const InputPort& port = entries.front();
    const PortType kind = port_kind(port.type);
    if (kind != EXTENSION && (port.type & IPF_TOGGLE)) return true;
    if (kind != DIPSWITCH_NAME && kind != CONFIG_NAME) return false;
    for (const InputPort& setting : entries.subspan(1)) {
        if (port_kind(setting.type) != (kind == CONFIG_NAME ? CONFIG_SETTING : DIPSWITCH_SETTING)) break;
        if (((setting.default_value ^ value) & port.mask) == 0) return true;
    }
    return false;
}

/// To the first of `entries`.
void apply_stored_port(std::span<InputPort> entries, const InputPort& stored) {
    InputPort& port = entries.front();
    if (stored.mask != port.mask || ((stored.type ^ port.type) & ~adjustable_type_bits(port))) return;
    if (port_kind(port.type) == EXTENSION && !(stored.type & ANALOG_SENSITIVITY_MASK)) return;

    port.type = stored.type;
    // An entry without keys is not listed in the menu, so it could never be given any again.
    if (!port.seq.empty() && !stored.seq.empty()) port.seq = stored.seq;
    if (can_rest_at(entries, stored.default_value)) {
        port.default_value = (port.default_value & ~port.mask) | (stored.default_value & port.mask);
    }
}

} // namespace

std::optional<ConfigFile> config_open(ConfigKind kind, std::span<const u8> bytes) {
    ByteReader reader(bytes);
    for (const FileVersion& version : versions) {
        if (reader.match(signature(kind, version))) return ConfigFile{reader, version.old_codes_per_device};
    }
    return std::nullopt;
}

ByteWriter config_create(ConfigKind kind) { return ByteWriter{}.text(signature(kind, versions[0])); }

bool config_read_ports(ConfigFile& file, std::span<const InputPort> definitions, std::span<InputPort> ports) {
    // A count of definitions other than the machine's discards the file too: were the first ones the same, the user's
    // settings would be read from the definitions left over.
    if (file.reader.be32() != definitions.size()) return false;
    for (const InputPort& definition : definitions) {
        const auto stored = read_port(file);
        if (!stored || !same_definition(*stored, definition)) return false;
    }
    for (size_t index = 0; index < ports.size(); ++index) {
        const auto stored = read_port(file);
        if (!stored) {
            // Nothing after a broken record can be found again.
            file.reader.rest();
            break;
        }
        apply_stored_port(ports.subspan(index), *stored);
    }
    return true;
}

void config_write_ports(ByteWriter& file, std::span<const InputPort> definitions, std::span<const InputPort> ports) {
    file.be32(u32(definitions.size()));
    for (const InputPort& definition : definitions) write_port(file, definition);
    for (const InputPort& port : ports) write_port(file, port);
}

CoinState config_read_coin_and_ticket_counters(ConfigFile& file) {
    CoinState counters;
    for (auto& count : counters.coins) count = file.reader.be32();
    counters.dispensed_tickets = file.reader.be32();
    return counters;
}

void config_write_coin_and_ticket_counters(ByteWriter& file, const CoinState& counters) {
    for (const auto count : counters.coins) file.be32(count);
    file.be32(counters.dispensed_tickets);
}

MixerConfig config_read_mixer_config(ConfigFile& file) {
    MixerConfig levels;
    levels.fill(0xFF);
    copy_bytes(levels, file.reader.rest());
    return levels;
}

void config_write_mixer_config(ByteWriter& file, const MixerConfig& levels) { file.bytes(levels); }

bool config_read_default_ports(ConfigFile& file, std::span<DefaultPortEntry> defaults) {
    // Increment rows share their type numbers with other rows, so each record is for one row: the first that is left.
    std::vector<bool> settled(defaults.size());
    while (!file.reader.at_end()) {
        const PortType type = file.reader.be32();
        const auto built_in = read_sequence(file);
        const auto chosen = read_sequence(file);
        if (!built_in || !chosen) return false;

        for (size_t row = 0; row < defaults.size(); ++row) {
            if (settled[row] || defaults[row].type != type || defaults[row].seq != *built_in) continue;
            defaults[row].seq = *chosen;
            settled[row] = true;
            break;
        }
    }
    return true;
}

void config_write_default_ports(ByteWriter& file, std::span<const DefaultPortEntry> built_in,
                                std::span<const DefaultPortEntry> defaults) {
    for (size_t row = 0; row < defaults.size(); ++row) {
        if (defaults[row].type == OSD_RESERVED) continue;
        file.be32(defaults[row].type);
        write_sequence(file, built_in[row].seq);
        write_sequence(file, defaults[row].seq);
    }
}
