// The running machine's list of controls, which the menus and the settings file change.
#pragma once

#include "input/port_definitions.h"
#include "input/sequences.h"

#include <vector>

/// One control. An analog control takes two entries: the second is of kind EXTENSION and holds the increment keys,
/// the minimum as its mask, the maximum as its default value, and the sensitivity and key delta in its type word.
struct InputPort {
    u16 mask = 0;
    u16 default_value = 0;
    PortType type = 0;
    const char* name = nullptr;
    ControlSequence seq;
    std::array<char32_t, 3> text{};
};

inline constexpr int ANALOG_SENSITIVITY_SHIFT = 8;
inline constexpr int ANALOG_KEY_DELTA_SHIFT = 16;
inline constexpr PortType ANALOG_SENSITIVITY_MASK = 0xFF << ANALOG_SENSITIVITY_SHIFT;
inline constexpr PortType ANALOG_KEY_DELTA_MASK = 0xFF << ANALOG_KEY_DELTA_SHIFT;

/// Expands a machine's table into entries.
std::vector<InputPort> input_port_expand(std::span<const PortDefinitionEntry> definitions);

/// Sets up the machine's ports, all at rest. Follows code_init; input_port_free ends it.
void input_port_allocate(std::span<const PortDefinitionEntry> definitions);
void input_port_free();

/// The list in force, and the list as the machine declares it.
std::span<InputPort> input_ports();
std::span<const InputPort> input_ports_default();

// The calls below look at an entry's neighbours, so they take an element of a list, never a copy of one.

/// Null for an entry without a name.
const char* input_port_name(const InputPort& entry);
/// The keys that work the entry now, with defaults resolved.
const ControlSequence& input_port_seq(const InputPort& entry);
/// False for an IPF_CHEAT entry while cheats are off.
bool input_port_available(const InputPort& entry);

/// These take the first entry of an analog pair.
AnalogRange analog_range(const InputPort& control);
void set_analog_range(InputPort& control, const AnalogRange& range);

enum class InputCategory { OTHER, KEYBOARD_KEY, PLAYER_CONTROL, CONFIGURATION, DIP_SWITCH };

InputCategory input_categorize_port(const InputPort& entry);
/// 0 for the first player.
int input_player_number(const InputPort& entry);
bool input_has_input_category(InputCategory category);
int input_count_players();
