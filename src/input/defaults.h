// The name and default keys of every type of control, and the keys of the user interface.
#pragma once

#include "input/port_types.h"
#include "input/sequences.h"

struct DefaultPortEntry {
    PortType type = 0; ///< Kind and player. The row after an analog control's holds its increment keys.
    std::string name;
    ControlSequence seq;
};

/// The table in force. Its sequences may be changed at any time.
std::span<DefaultPortEntry> inputport_defaults();

/// Returns the table to the built-in defaults and lets the host adjust it.
void inputport_defaults_init();

/// The first row for a kind and player (flags are ignored), or null.
const DefaultPortEntry* input_port_default_row(PortType type);

/// The default keys of a type; empty when it has no row.
const ControlSequence& input_port_type_seq(PortType type);

/// True once each time the keys of a UI_ function are pressed.
bool input_ui_pressed(PortType type);
/// True on the press and then every `speed` sixtieths of a second, after a longer first wait. Call once per frame.
bool input_ui_pressed_repeat(PortType type, int speed);
