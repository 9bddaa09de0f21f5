// How a machine declares its input ports: a constexpr table with one line for each control.
//
//     constexpr PortDefinitionEntry keyboard[] = {
//         port_start(ACTIVE_LOW),
//         port_key(0x01, "A", KEYCODE_A, 'a', 'A'),
//         port_key(0x02, "SHIFT", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
//         port_key(0x04, "LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
//         port_unused(0xF8),
//     };
//     constexpr PortDefinitionEntry extras[] = {
//         port_start(ACTIVE_HIGH),
//         port_bit(0x01, P1_JOYSTICK_UP).player(2),
//         port_bit(0x02, P1_BUTTON1, "Fire", {KEYCODE_SPACE, JOYCODE_1_BUTTON1}),
//         port_bit(0x40, IPT_VBLANK).resting(ACTIVE_LOW),
//         dip_switch(0x80, 0x00, "Video"),
//         dip_setting(0x00, "PAL"),
//         dip_setting(0x80, "NTSC"),
//
//         port_start(),
//         port_analog(0xFF, 0x80, P1_PADDLE, {.maximum = 228, .sensitivity = 30}).keys(KEYCODE_HOME, KEYCODE_PGUP),
//     };
//     constexpr auto deluxe_ports = join(keyboard, extras);
#pragma once

#include "base/tables.h"
#include "host/control_codes.h"
#include "input/port_types.h"

#include <array>

/// Rest values. A pressed control reads as the inverse of its rest value.
inline constexpr u16 ACTIVE_HIGH = 0x0000;
inline constexpr u16 ACTIVE_LOW = 0xFFFF;

/// As an entry's name: show the usual name of its type. Recognised by its address.
inline constexpr char DEFAULT_NAME[] = "";

/// What the keys "type" that select the other keys' second and third characters.
inline constexpr char32_t TYPED_SHIFT_1 = 0xF700;
inline constexpr char32_t TYPED_SHIFT_2 = 0xF701;

/// The private-use character that stands for a key without a character of its own, such as KEYCODE_F1.
constexpr char32_t typed_key(ControlCode key) { return 0xF702 + key; }

/// The host inputs that work a control until the user changes them; either will do. CODE_DEFAULT stands for the usual
/// keys of the control's type and CODE_PREVIOUS for those of the entry before.
struct HostCodes {
    ControlCode key = CODE_DEFAULT;
    ControlCode other = CODE_NONE; ///< A second key or a joystick code. Buttons 1 to 3 bring their mouse button along.

    constexpr HostCodes() = default;
    constexpr HostCodes(ControlCode first, ControlCode second = CODE_NONE) : key(first), other(second) {}
};

struct AnalogRange {
    u16 minimum = 0; ///< One above the maximum is negative, in the width of the port.
    u16 maximum = 0xFF;
    u8 sensitivity = 100; ///< Percent.
    u8 key_delta = 10;    ///< The change per frame while a key is held.
};

/// One line of a machine's table. Build it with the functions below.
struct PortDefinitionEntry {
    u16 mask = 0;
    u16 default_value = 0; ///< The bits at rest; a switch's first position; a setting's value.
    PortType type = 0;
    const char* name = nullptr;     ///< Null keeps the entry out of the menus.
    bool rests_as_port = false;     ///< The rest value is that of the port_start above, not `default_value`.
    HostCodes codes{};              ///< For an analog control, those that decrease it.
    HostCodes increment_codes{};    ///< Analog controls only.
    AnalogRange range{};            ///< Analog controls only.
    std::array<char32_t, 3> text{}; ///< What a key types alone, with shift 1 and with shift 2; 0 for nothing.

    /// `number` is 1 to 8.
    constexpr PortDefinitionEntry player(int number) const {
        PortDefinitionEntry entry = *this;
        entry.type = port_type_for_player(type, number);
        return entry;
    }

    /// Adds IPF_ flags.
    constexpr PortDefinitionEntry with(PortType flags) const {
        PortDefinitionEntry entry = *this;
        entry.type |= flags;
        return entry;
    }

    constexpr PortDefinitionEntry impulse(u8 frames) const {
        return with(IPF_IMPULSE | PortType{frames} << PORT_IMPULSE_SHIFT);
    }

    /// For bits that rest otherwise than their port does.
    constexpr PortDefinitionEntry resting(u16 value) const {
        PortDefinitionEntry entry = *this;
        entry.default_value = value;
        entry.rests_as_port = false;
        return entry;
    }

    constexpr PortDefinitionEntry named(const char* label) const {
        PortDefinitionEntry entry = *this;
        entry.name = label;
        return entry;
    }

    /// Host inputs for a switch that toggles, or the two directions of an analog control.
    constexpr PortDefinitionEntry keys(HostCodes press_or_decrement, HostCodes increment = {}) const {
        PortDefinitionEntry entry = *this;
        entry.codes = press_or_decrement;
        entry.increment_codes = increment;
        return entry;
    }
};

/// Begins the next port, whose keys, buttons and unused bits rest at `rest`. Bits that no entry covers read 0.
constexpr PortDefinitionEntry port_start(u16 rest = ACTIVE_HIGH) {
    return {.default_value = rest, .type = PORT_START, .codes = CODE_NONE};
}

/// A button, joystick direction or other digital input.
constexpr PortDefinitionEntry port_bit(u16 mask, PortType type, const char* name = DEFAULT_NAME, HostCodes codes = {}) {
    return {.mask = mask, .type = type, .name = name, .rests_as_port = true, .codes = codes};
}

/// A key of the emulated keyboard, and what it types. With CODE_DEFAULT it has no host key until the user gives it one.
constexpr PortDefinitionEntry port_key(u16 mask, const char* name, HostCodes codes, char32_t plain = 0,
                                       char32_t shifted = 0, char32_t second_shifted = 0) {
    PortDefinitionEntry entry = port_bit(mask, KEYBOARD, name, codes);
    entry.text = {plain, shifted, second_shifted};
    return entry;
}

/// Two host codes go in braces; the second would otherwise be taken for a character.
PortDefinitionEntry port_key(u16, const char*, HostCodes, NamedCode, char32_t = 0, char32_t = 0) = delete;

/// Bits that no control drives.
constexpr PortDefinitionEntry port_unused(u16 mask) { return port_bit(mask, IPF_UNUSED, nullptr); }

/// A paddle, dial, trackball, stick, light gun or pedal. A port holds at most one, in its low bits.
constexpr PortDefinitionEntry port_analog(u16 mask, u16 rest, PortType type, AnalogRange range = {}) {
    return {.mask = mask, .default_value = rest, .type = type, .name = DEFAULT_NAME, .range = range};
}

/// A switch of the "Dip Switches" page. Its settings follow it.
constexpr PortDefinitionEntry dip_switch(u16 mask, u16 value, const char* name) {
    return {.mask = mask, .default_value = value, .type = DIPSWITCH_NAME, .name = name, .codes = CODE_NONE};
}

constexpr PortDefinitionEntry dip_setting(u16 value, const char* name) {
    return {.default_value = value, .type = DIPSWITCH_SETTING, .name = name, .codes = CODE_NONE};
}

/// A switch of the "Configuration" page. Its settings follow it.
constexpr PortDefinitionEntry config_switch(u16 mask, u16 value, const char* name) {
    return {.mask = mask, .default_value = value, .type = CONFIG_NAME, .name = name, .codes = CODE_NONE};
}

constexpr PortDefinitionEntry config_setting(u16 value, const char* name) {
    return {.default_value = value, .type = CONFIG_SETTING, .name = name, .codes = CODE_NONE};
}

/// A copy of a controller's table for `player` (1 to 8).
template <typename Table> constexpr auto ports_for_player(int player, const Table& table) {
    auto copy = join(table);
    for (PortDefinitionEntry& entry : copy) {
        if (port_kind(entry.type) > PORT_START) entry = entry.player(player);
    }
    return copy;
}

/// A copy of a table in which `replacement` takes the place of the entry of `port` that has the same mask: a model
/// whose keyboard differs in a few keys. It does not compile when there is no such entry.
template <typename Table>
consteval auto replace_in_port(const Table& table, int port, PortDefinitionEntry replacement) {
    auto copy = join(table);
    int current_port = -1;
    for (size_t i = 0;; ++i) {
        if (copy.at(i).type == PORT_START) ++current_port;
        if (current_port == port && copy[i].mask == replacement.mask) {
            copy[i] = replacement;
            return copy;
        }
    }
}
