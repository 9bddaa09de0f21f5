// Expands a machine's port table and answers questions about its entries.
#include "input/port_list.h"

#include "base/log.h"
#include "host/options.h"
#include "input/defaults.h"
#include "input/port_values.h"
#include "input/typing.h"

#include <algorithm>

namespace {

// Turns a machine's declared table into the list of controls that the menus and the port code use,
// and works out names, keys and ranges from it on demand. Expansion fills two equal lists:
// `working`, which callers may change through input_ports(), and `pristine`, which stays as
// declared. An analog control takes two neighbouring entries, so several functions step to the
// entry before or after the one they are given. The code behind reset_port_values keeps pointers
// into `working`, so that call has to follow each replacement of the list.
struct PortLists {
    std::vector<InputPort> working;
    std::vector<InputPort> pristine;
} lists;

/// The first three buttons of the first four joysticks have a mouse button that does the same.
ControlCode mouse_button_for(ControlCode code) {
    constexpr u32 MOUSE_BUTTONS = 3;
    // The range also spans codes that are not one of the first three buttons, which the test on
    // `button` below turns away. An offset of CODES_PER_JOYSTICK + 2 gives joystick 1 and button
    // 2, hence MOUSECODE_1_BUTTON1 + 5.
    if (code < JOYCODE_1_BUTTON1 || code > JOYCODE_4_BUTTON3) return CODE_NONE;
    const u32 joystick = (code - JOYCODE_1_BUTTON1) / CODES_PER_JOYSTICK;
    const u32 button = (code - JOYCODE_1_BUTTON1) % CODES_PER_JOYSTICK;
    return button < MOUSE_BUTTONS ? MOUSECODE_1_BUTTON1 + joystick * MOUSE_BUTTONS + button : CODE_NONE;
}

// Joins the alternatives with CODE_OR. A special code such as CODE_DEFAULT as the key stands
// alone, because input_port_seq looks for it at the front of the sequence; the second code is then
// dropped.
ControlSequence sequence_of(HostCodes codes) {
    if (codes.key == CODE_NONE) return {codes.other};
    if (codes.key >= STANDARD_CODE_COUNT || codes.other >= STANDARD_CODE_COUNT) return {codes.key};
    const ControlCode mouse = mouse_button_for(codes.other);
    if (mouse == CODE_NONE) return {codes.key, CODE_OR, codes.other};
    return {codes.key, CODE_OR, codes.other, CODE_OR, mouse};
}

// An extension keeps its key delta in the bits where other types have their player and flags, so
// those must be read from the control before it, as control_type does.
bool is_extension(const InputPort& entry) { return port_kind(entry.type) == EXTENSION; }

/// The type of the control that the entry is part of.
PortType control_type(const InputPort& entry) { return is_extension(entry) ? (&entry - 1)->type : entry.type; }

// The defaults keep the increment keys of an analog type in the row after its decrement keys. Null
// when the type has no row.
const DefaultPortEntry* default_row(const InputPort& entry) {
    const DefaultPortEntry* row = input_port_default_row(control_type(entry));
    return row && is_extension(entry) ? row + 1 : row;
}

} // namespace

std::vector<InputPort> input_port_expand(std::span<const PortDefinitionEntry> definitions) {
    std::vector<InputPort> list;
    // A table that does not begin with a port is meant to be kept as it is and told of by each reader of the ports at
    // every frame. It is told of once here and left empty, which reads as the readers would have it, all ports 0,
    // without the same line in the log at each frame.
    if (!definitions.empty() && definitions.front().type != PORT_START) {
        logerror("Error in InputPort definition: expecting PORT_START\n");
        return list;
    }

    u16 port_rest = 0;
    for (const PortDefinitionEntry& definition : definitions) {
        if (definition.type == PORT_START) {
            // Kept for the entries that follow, until the next port_start. The whole 16-bit word
            // is copied into each; the entry's mask picks its bits when the port's value is
            // computed.
            port_rest = definition.default_value;
            list.push_back({.type = PORT_START});
            continue;
        }
        list.push_back({
            .mask = definition.mask,
            .default_value = definition.rests_as_port ? port_rest : definition.default_value,
            .type = definition.type,
            .name = definition.name,
            .seq = sequence_of(definition.codes),
            .text = definition.text,
        });
        // The extension has to be in the list before set_analog_range, which writes to the entry
        // after the control and gives it its EXTENSION type. The control is looked up by index
        // because push_back may have moved the list.
        if (is_analog_type(definition.type)) {
            list.push_back({.name = definition.name, .seq = sequence_of(definition.increment_codes)});
            set_analog_range(list[list.size() - 2], definition.range);
        }
    }
    return list;
}

void input_port_allocate(std::span<const PortDefinitionEntry> definitions) {
    lists.pristine = input_port_expand(definitions);
    lists.working = lists.pristine;
    // Comes last, since it collects pointers to the entries of the new working list.
    reset_port_values();
}

void input_port_free() {
    lists = {};
    inputx_close();
    // With the list now empty, this drops the pointers to the entries just freed.
    reset_port_values();
}

std::span<InputPort> input_ports() { return lists.working; }

std::span<const InputPort> input_ports_default() { return lists.pristine; }

const char* input_port_name(const InputPort& entry) {
    // Compares addresses, not text, so a label must be DEFAULT_NAME itself to get the usual name.
    // A null name is returned as it is.
    if (entry.name != DEFAULT_NAME) return entry.name;
    const DefaultPortEntry* row = default_row(entry);
    return row ? row->name.c_str() : nullptr;
}

const ControlSequence& input_port_seq(const InputPort& entry) {
    const InputPort* source = &entry;
    while (source->seq.first() == CODE_PREVIOUS && source->type != PORT_START) --source;

    // Judged on the entry that the keys come from, after the steps back over CODE_PREVIOUS. The
    // result refers to that entry, to a default row or to NO_KEYS, so it must not outlive the
    // list.
    if ((control_type(*source) & IPF_UNUSED) || !input_port_available(*source)) return NO_KEYS;
    if (source->seq.first() != CODE_DEFAULT) return source->seq;
    const DefaultPortEntry* row = default_row(*source);
    return row ? row->seq : NO_KEYS;
}

bool input_port_available(const InputPort& entry) { return !(control_type(entry) & IPF_CHEAT) || options.cheats_on; }

AnalogRange analog_range(const InputPort& control) {
    const InputPort& extension = *(&control + 1);
    return {
        .minimum = extension.mask,
        .maximum = extension.default_value,
        .sensitivity = u8(extension.type >> ANALOG_SENSITIVITY_SHIFT),
        .key_delta = u8(extension.type >> ANALOG_KEY_DELTA_SHIFT),
    };
}

void set_analog_range(InputPort& control, const AnalogRange& range) {
    InputPort& extension = *(&control + 1);
    // A sensitivity of 0 is stored as 1. With sensitivity 30 and key delta 10 the type word
    // becomes 0x0A1E47: delta 0x0A, sensitivity 0x1E, kind 0x47.
    const PortType sensitivity = std::max<u8>(range.sensitivity, 1);
    extension.mask = range.minimum;
    extension.default_value = range.maximum;
    extension.type =
        EXTENSION | sensitivity << ANALOG_SENSITIVITY_SHIFT | PortType{range.key_delta} << ANALOG_KEY_DELTA_SHIFT;
}

InputCategory input_categorize_port(const InputPort& entry) {
    // An extension falls in the category of its control. Types outside the tests below, such as
    // coins, start buttons and the settings of a switch, count as OTHER.
    const PortType kind = port_kind(control_type(entry));
    const auto within = [kind](PortType first, PortType last) { return kind >= first && kind <= last; };
    if (kind == KEYBOARD) return InputCategory::KEYBOARD_KEY;
    if (kind == CONFIG_NAME) return InputCategory::CONFIGURATION;
    if (kind == DIPSWITCH_NAME) return InputCategory::DIP_SWITCH;
    if (within(P1_JOYSTICK_UP, P1_BUTTON10) || within(P1_TRACKBALL_X, P1_LIGHTGUN_Y) || within(P1_MOUSE_X, P1_SELECT)) {
        return InputCategory::PLAYER_CONTROL;
    }
    return InputCategory::OTHER;
}

int input_player_number(const InputPort& entry) { return port_player_index(control_type(entry)); }

bool input_has_input_category(InputCategory category) {
    return std::ranges::any_of(lists.working,
                               [category](const InputPort& entry) { return input_categorize_port(entry) == category; });
}

int input_count_players() {
    int players = 0;
    for (const InputPort& entry : lists.pristine) {
        if (input_categorize_port(entry) != InputCategory::PLAYER_CONTROL) continue;
        // The highest player number, not a count of distinct players: controls for players 1 and 3
        // alone give 3. Without player controls the result is 0.
        players = std::max(players, input_player_number(entry) + 1);
    }
    return players;
}
