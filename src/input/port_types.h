// The type word of an input port entry: what kind of control it is, whose it is and how it behaves.
#pragma once

#include "base/types.h"

/// The kind in bits 0-7, an impulse's length in bits 8-15, the player in bits 16-18, then the IPF_ flags.
/// Settings files store these numbers.
using PortType = u32;

// clang-format off
enum : PortType {
    END = 0x01, PORT_START,

    P1_JOYSTICK_UP = 0x03, P1_JOYSTICK_DOWN, P1_JOYSTICK_LEFT, P1_JOYSTICK_RIGHT,
    P1_JOYSTICKRIGHT_UP, P1_JOYSTICKRIGHT_DOWN, P1_JOYSTICKRIGHT_LEFT, P1_JOYSTICKRIGHT_RIGHT,
    P1_JOYSTICKLEFT_UP, P1_JOYSTICKLEFT_DOWN, P1_JOYSTICKLEFT_LEFT, P1_JOYSTICKLEFT_RIGHT,
    P1_BUTTON1 = 0x0F, P1_BUTTON2, P1_BUTTON3, P1_BUTTON4, P1_BUTTON5,
    P1_BUTTON6, P1_BUTTON7, P1_BUTTON8, P1_BUTTON9, P1_BUTTON10,

    P1_PADDLE = 0x1A, P1_PADDLE_V, P1_DIAL, P1_DIAL_V, P1_TRACKBALL_X, P1_TRACKBALL_Y,
    P1_AD_STICK_X, P1_AD_STICK_Y, P1_AD_STICK_Z, P1_LIGHTGUN_X, P1_LIGHTGUN_Y, P1_PEDAL, P1_PEDAL2,

    START1 = 0x28, START2, START3, START4, COIN1, COIN2, COIN3, COIN4,
    SERVICE1 = 0x30, SERVICE2, SERVICE3, SERVICE4, SERVICE, TILT,
    DIPSWITCH_NAME = 0x36, DIPSWITCH_SETTING, KEYBOARD,
    CONFIG_NAME = 0x3A, CONFIG_SETTING, P1_MOUSE_X, P1_MOUSE_Y, P1_START, P1_SELECT,
    IPT_VBLANK = 0x40, UNKNOWN, OSD_RESERVED, OSD_1, OSD_2, OSD_3, OSD_4, EXTENSION,

    UI_CONFIGURE = 0x48, UI_ON_SCREEN_DISPLAY, UI_PAUSE, UI_RESET_MACHINE, UI_SHOW_GFX, UI_FRAMESKIP_DEC,
    UI_FRAMESKIP_INC, UI_THROTTLE, UI_SHOW_FPS, UI_SNAPSHOT, UI_TOGGLE_CHEAT,
    UI_UP = 0x53, UI_DOWN, UI_LEFT, UI_RIGHT, UI_SELECT, UI_CANCEL, UI_PAN_UP, UI_PAN_DOWN, UI_PAN_LEFT, UI_PAN_RIGHT,
    UI_SHOW_PROFILER = 0x5D, UI_TOGGLE_UI, UI_TOGGLE_DEBUG, UI_SAVE_STATE, UI_LOAD_STATE,
    UI_ADD_CHEAT = 0x62, UI_DELETE_CHEAT, UI_SAVE_CHEAT, UI_WATCH_VALUE, UI_EDIT_CHEAT, UI_TOGGLE_CROSSHAIR,

    START5 = 0x68, START6, START7, START8, COIN5, COIN6, COIN7, COIN8,

    IPF_4WAY     = 0x00080000, ///< A joystick direction that never reads diagonally.
    IPF_IMPULSE  = 0x00100000, ///< A press gives a pulse of a fixed number of frames.
    IPF_TOGGLE   = 0x00200000, ///< Each press flips the bits.
    IPF_REVERSE  = 0x00400000, ///< An analog control counts the other way.
    IPF_CENTER   = 0x00800000, ///< An analog control returns to its rest value.
    IPF_RESETCPU = 0x02000000, ///< A press resets the first CPU.
    IPF_CHEAT    = 0x40000000, ///< Works only when cheats are enabled.
    IPF_UNUSED   = 0x80000000, ///< Never pressed.
};
// clang-format on

inline constexpr int MAX_PLAYERS = 8;
inline constexpr PortType PORT_KIND_MASK = 0xFF;
inline constexpr PortType PORT_PLAYER_MASK = 0x70000;
inline constexpr int PORT_PLAYER_SHIFT = 16;
inline constexpr int PORT_IMPULSE_SHIFT = 8;

/// The type without its player and flags, to compare with the names above.
constexpr PortType port_kind(PortType type) { return type & PORT_KIND_MASK; }

/// 0 for the first player.
constexpr int port_player_index(PortType type) { return int((type & PORT_PLAYER_MASK) >> PORT_PLAYER_SHIFT); }

/// The same control for `player` (1 to 8).
constexpr PortType port_type_for_player(PortType type, int player) {
    return (type & ~PORT_PLAYER_MASK) | PortType(player - 1) << PORT_PLAYER_SHIFT;
}

constexpr bool is_joystick_type(PortType type) {
    return port_kind(type) >= P1_JOYSTICK_UP && port_kind(type) <= P1_JOYSTICKLEFT_RIGHT;
}

constexpr bool is_analog_type(PortType type) { return port_kind(type) >= P1_PADDLE && port_kind(type) <= P1_PEDAL2; }
