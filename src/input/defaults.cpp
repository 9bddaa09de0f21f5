// The default keys of every type of control.
#include "input/defaults.h"

#include "base/text.h"
#include "host/input.h"
#include "input/auto_repeat.h"
#include "input/control_tables.h"

#include <utility>

using namespace control_tables;

namespace {

// Makes the table of default keys, and tells which keys a control has and whether a function of
// the user interface is pressed. inputport_defaults_init builds the rows, lets the host change
// them and then records the first row of each kind and player, so it must run before a lookup can
// find anything. Lookups follow those pointers into the table, so a sequence edited through
// inputport_defaults counts at the next call. The two functions for the user interface share one
// flag per kind, which remembers a press already reported.
constexpr int RESERVED_ROWS = 4;
// Start takes the keys 1 to 4 and select 5 to 8. A fifth player's start key would be 5, which is
// already player 1's select key.
constexpr int PLAYERS_WITH_START_KEYS = 4;

/// The keys that go with a player's joystick.
struct PlayerKeys {
    // Both members serve as plain lists, read one code at a time by index, and not as combinations
    // to be pressed.
    ControlSequence directions; ///< Up, down, left, right.
    ControlSequence buttons;
};

constexpr PlayerKeys player_keys[MAX_PLAYERS] = {
    {{KEYCODE_UP, KEYCODE_DOWN, KEYCODE_LEFT, KEYCODE_RIGHT},
     {KEYCODE_LCONTROL, KEYCODE_LALT, KEYCODE_SPACE, KEYCODE_LSHIFT, KEYCODE_Z, KEYCODE_X, KEYCODE_C, KEYCODE_V,
      KEYCODE_B, KEYCODE_N}},
    {{KEYCODE_R, KEYCODE_F, KEYCODE_D, KEYCODE_G}, {KEYCODE_A, KEYCODE_S, KEYCODE_Q, KEYCODE_W}},
    {{KEYCODE_I, KEYCODE_K, KEYCODE_J, KEYCODE_L}, {KEYCODE_RCONTROL, KEYCODE_RSHIFT, KEYCODE_ENTER}},
};

// Indexes both PlayerKeys::directions and joystick_directions and equals the offset from
// P1_JOYSTICK_UP, so all of them must keep this order. The joystick's own codes run left, right,
// up, down instead.
enum Direction { UP, DOWN, LEFT, RIGHT };

constexpr ControlCode joystick_directions[] = {JOYCODE_1_UP, JOYCODE_1_DOWN, JOYCODE_1_LEFT, JOYCODE_1_RIGHT};
constexpr ControlCode service_keys[SERVICE_BUTTONS] = {KEYCODE_9, KEYCODE_0, KEYCODE_MINUS, KEYCODE_EQUALS};

// Only the first player has these.
constexpr ControlCode mouse_buttons[] = {MOUSECODE_1_BUTTON1, MOUSECODE_1_BUTTON3, MOUSECODE_1_BUTTON2};
// Indexed by the offset from P1_JOYSTICKRIGHT_UP: four directions of the right stick, then four of
// the left. Joystick buttons stand in for the right stick.
constexpr ControlSequence twin_sticks[] = {
    {KEYCODE_I, CODE_OR, JOYCODE_1_BUTTON2}, {KEYCODE_K, CODE_OR, JOYCODE_1_BUTTON3},
    {KEYCODE_J, CODE_OR, JOYCODE_1_BUTTON1}, {KEYCODE_L, CODE_OR, JOYCODE_1_BUTTON4},
    {KEYCODE_E, CODE_OR, JOYCODE_1_UP},      {KEYCODE_D, CODE_OR, JOYCODE_1_DOWN},
    {KEYCODE_S, CODE_OR, JOYCODE_1_LEFT},    {KEYCODE_F, CODE_OR, JOYCODE_1_RIGHT},
};

// CODE_NONE marks a key that the player lacks; the sequence is then the joystick code alone, with
// no CODE_OR.
ControlSequence key_or_joystick(ControlCode key, int player, ControlCode first_joystick_code) {
    const ControlCode joystick = joystick_code(player, first_joystick_code);
    return key == CODE_NONE ? ControlSequence{joystick} : ControlSequence{key, CODE_OR, joystick};
}

ControlSequence direction_keys(int player, u32 direction) {
    return key_or_joystick(player_keys[player - 1].directions.codes[direction], player, joystick_directions[direction]);
}

// The button counts from 0. For player 2, button 1 gives S or the second button of joystick 2,
// while button 4 is past the four keys listed and leaves only the joystick.
ControlSequence button_keys(int player, u32 button) {
    return key_or_joystick(player_keys[player - 1].buttons.codes[button], player, JOYCODE_1_BUTTON1 + button);
}

// Takes the first player's form of the kind. The tests rely on the order of the values: joystick
// directions, then the twin sticks, then the buttons.
ControlSequence digital_keys(int player, PortType kind) {
    if (kind <= P1_JOYSTICK_RIGHT) return direction_keys(player, kind - P1_JOYSTICK_UP);
    if (kind < P1_BUTTON1) return player == 1 ? twin_sticks[kind - P1_JOYSTICKRIGHT_UP] : ControlSequence{};

    const u32 button = kind - P1_BUTTON1;
    ControlSequence keys = button_keys(player, button);
    // Player 1's second button thus becomes left Alt, joystick button 2 or mouse button 3.
    if (player == 1 && button < std::size(mouse_buttons)) {
        keys.append(CODE_OR);
        keys.append(mouse_buttons[button]);
    }
    return keys;
}

// Down and right are the increment keys, up and left the decrement keys.
ControlSequence axis_keys(int player, PortType kind, bool increment) {
    if ((kind == P1_MOUSE_X || kind == P1_MOUSE_Y) && player > HOST_ANALOG_PLAYERS) return {};
    switch (kind) {
    case P1_AD_STICK_Z: return {};
    case P1_PADDLE_V:
    case P1_DIAL_V:
    case P1_TRACKBALL_Y:
    case P1_AD_STICK_Y:
    case P1_LIGHTGUN_Y:
    case P1_MOUSE_Y: return direction_keys(player, increment ? DOWN : UP);
    default: return direction_keys(player, increment ? RIGHT : LEFT);
    }
}

ControlSequence start_keys(int player) {
    if (player > PLAYERS_WITH_START_KEYS) return {};
    return key_or_joystick(KEYCODE_0 + player, player, JOYCODE_1_START);
}

// Serves both the coin slots and the Select controls; player 2 gets the key 6.
ControlSequence select_keys(int player) {
    if (player > PLAYERS_WITH_START_KEYS) return {};
    return key_or_joystick(KEYCODE_4 + player, player, JOYCODE_1_SELECT);
}

void for_each_player(auto action) {
    for (int player = 1; player <= MAX_PLAYERS; ++player) action(player);
}

// The order matters: an axis's increment row must directly follow its decrement row, and of
// several rows with one type the first is the one looked up.
std::vector<DefaultPortEntry> built_in_defaults() {
    std::vector<DefaultPortEntry> table;
    const auto add_for_player = [&](int player, PortType kind, const char* name, const ControlSequence& keys) {
        table.push_back({port_type_for_player(kind, player), strprintf("P%d %s", player, name), keys});
    };

    for (const UiFunction& function : ui_functions) table.push_back({function.type, function.name, function.keys});
    for_each_player([&](int n) {
        table.push_back({start_type(n), n == 1 ? "1 Player Start" : strprintf("%d Players Start", n), start_keys(n)});
    });
    for_each_player([&](int n) { table.push_back({coin_type(n), strprintf("Coin %d", n), select_keys(n)}); });
    for (u32 i = 0; i < SERVICE_BUTTONS; ++i) {
        table.push_back({SERVICE1 + i, strprintf("Service %u", i + 1), {service_keys[i]}});
    }
    table.push_back({TILT, "Tilt"});

    for_each_player([&](int player) {
        for (const PlayerControl& control : digital_controls) {
            add_for_player(player, control.type, control.name, digital_keys(player, control.type));
        }
    });
    for (const PlayerControl& pedal : pedal_controls) {
        for_each_player([&](int player) {
            const ControlSequence pull_back = {joystick_code(player, JOYCODE_1_DOWN)};
            add_for_player(player, pedal.type, pedal.name, pedal.type == P1_PEDAL ? button_keys(player, 0) : pull_back);
            add_for_player(player, pedal.type + EXTENSION, "Auto Release <Y/N>", {KEYCODE_Y});
        });
    }
    for (const PlayerControl& axis : axis_controls) {
        for_each_player([&](int player) {
            const PortType type = port_type_for_player(axis.type, player);
            const std::string name = player == 1 ? axis.name : strprintf("%s %d", axis.name, player);
            table.push_back({type, name, axis_keys(player, axis.type, false)});
            table.push_back({type + EXTENSION, name, axis_keys(player, axis.type, true)});
        });
    }
    for_each_player([&](int player) { add_for_player(player, P1_START, "Start", start_keys(player)); });
    for_each_player([&](int player) { add_for_player(player, P1_SELECT, "Select", select_keys(player)); });

    table.push_back({UNKNOWN, "UNKNOWN"});
    table.insert(table.end(), RESERVED_ROWS, {OSD_RESERVED});
    return table;
}

struct DefaultsState {
    std::vector<DefaultPortEntry> table;
    // Points into the table's own storage, so the table must not be resized once these are set.
    const DefaultPortEntry* first_row[MAX_PLAYERS][PORT_KIND_MASK + 1] = {};
    // Indexed by kind without the player.
    bool ui_press_consumed[PORT_KIND_MASK + 1] = {};
    AutoRepeat repeat;
} state;

const DefaultPortEntry*& first_row_of(PortType type) {
    return state.first_row[port_player_index(type)][port_kind(type)];
}

} // namespace

std::span<DefaultPortEntry> inputport_defaults() { return state.table; }

void inputport_defaults_init() {
    // Replacing the whole state also clears the pointers to the discarded rows and the record of
    // held keys.
    state = {.table = built_in_defaults()};
    // Comes before the pointers are recorded, so that they follow the types as the host leaves
    // them.
    osd_customize_inputport_defaults(state.table);
    for (const DefaultPortEntry& row : state.table) {
        if (!first_row_of(row.type)) first_row_of(row.type) = &row;
    }
}

const DefaultPortEntry* input_port_default_row(PortType type) { return first_row_of(type); }

// The reference leads into the table, so it must not be kept across inputport_defaults_init.
const ControlSequence& input_port_type_seq(PortType type) {
    const DefaultPortEntry* row = first_row_of(type);
    return row ? row->seq : NO_KEYS;
}

bool input_ui_pressed(PortType type) {
    const bool pressed = seq_pressed(input_port_type_seq(type));
    // Stores the present state and fetches the previous one. Calls that find the keys down, down
    // and up return true, false and false; a press that begins and ends between two calls goes
    // unseen.
    const bool was_held = std::exchange(state.ui_press_consumed[port_kind(type)], pressed);
    return pressed && !was_held;
}

// Hands over the flag that input_ui_pressed also uses. One AutoRepeat serves every function.
bool input_ui_pressed_repeat(PortType type, int speed) {
    return state.repeat.fires(seq_pressed(input_port_type_seq(type)), state.ui_press_consumed[port_kind(type)], speed);
}
