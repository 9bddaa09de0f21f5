// The layout of the two kinds of settings file: a system's own, and the default keys that all systems share.
// Numbers are big-endian. Files back to version 5 (system) and 4 (defaults) are read; the newest is written.
#pragma once

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/coins.h"
#include "input/defaults.h"
#include "input/port_list.h"
#include "sound/mixer.h"

#include <optional>

enum class ConfigKind { SYSTEM, DEFAULT_KEYS };

using MixerConfig = std::array<u8, MIXER_CONFIG_SIZE>;

struct ConfigFile {
    ByteReader reader;
    int old_codes_per_device = 0; ///< How the old versions store a sequence; 0 in the new.
};

/// Nothing when the bytes do not start with a signature of that kind.
std::optional<ConfigFile> config_open(ConfigKind kind, std::span<const u8> bytes);
ByteWriter config_create(ConfigKind kind);

// The sections of a system's file, in their order.

/// False, with nothing changed, when the file was written for other definitions. Of each stored entry only what a user
/// can change is taken.
bool config_read_ports(ConfigFile& file, std::span<const InputPort> definitions, std::span<InputPort> ports);
void config_write_ports(ByteWriter& file, std::span<const InputPort> definitions, std::span<const InputPort> ports);

/// Counts beyond the end of the file are 0.
CoinState config_read_coin_and_ticket_counters(ConfigFile& file);
void config_write_coin_and_ticket_counters(ByteWriter& file, const CoinState& counters);

/// Levels beyond the end of the file are 0xFF.
MixerConfig config_read_mixer_config(ConfigFile& file);
void config_write_mixer_config(ByteWriter& file, const MixerConfig& levels);

// The one section of the default keys' file.

/// A stored choice is dropped when the row's built-in keys have changed since it was made.
/// False when the file ends within a record.
bool config_read_default_ports(ConfigFile& file, std::span<DefaultPortEntry> defaults);
void config_write_default_ports(ByteWriter& file, std::span<const DefaultPortEntry> built_in,
                                std::span<const DefaultPortEntry> defaults);
