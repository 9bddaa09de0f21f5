// What the ColecoVision and its computer form share: the two hand controllers (joystick, two buttons and a twelve-key
// keypad each) and the rollers that may stand beside them, the video chip's ports, and the cartridge's signature.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <array>

/// The input ports that the controllers read, in this order at the start of a machine's list.
enum ColecoControllerPort {
    COLECO_KEYPAD_1,
    COLECO_KEYPAD_1_REST,
    COLECO_JOYSTICK_1,
    COLECO_KEYPAD_2,
    COLECO_KEYPAD_2_REST,
    COLECO_JOYSTICK_2,
    COLECO_EXTRA_CONTROLLERS, ///< the machine's own: the choice of extra controller in bits 0-2, the blue and purple
                              ///< buttons above
    COLECO_ROLLER_X,
    COLECO_ROLLER_Y,
};

enum ColecoExtraController : u8 {
    COLECO_DRIVING = 0x01,
    COLECO_ROLLER = 0x02,
    COLECO_SUPER_ACTION = 0x04,
    COLECO_ANY_EXTRA = 0x07,
};

struct ColecoControllers {
    bool joystick_mode = false;
    std::array<int, 2> roller_direction{}; ///< -1, 0 or +1
};

/// Controller 1 or 2 (0 or 1), in the mode last chosen.
u8 coleco_controller_r(const ColecoControllers& controllers, int controller);

/// The 20 ms look at the rollers. True when either has moved, which interrupts the processor.
bool coleco_rollers_sample(ColecoControllers& controllers);

/// A cartridge begins AA 55 or 55 AA.
bool coleco_cartridge_signed(std::span<const u8> image);

/// The video chip behind a port group: odd ports reach its registers, even ones its memory.
u8 coleco_video_r(Offset offset);
void coleco_video_w(Offset offset, u8 data);

/// The keypad keys answer to the keys of the input type that the default table calls "Tilt", each named for itself.
constexpr PortDefinitionEntry coleco_keypad_key(u16 mask, const char* name, ControlCode host) {
    return port_bit(mask, TILT, name, host);
}

// clang-format off
/// The ports before the machine's own port of extra controllers.
inline constexpr PortDefinitionEntry coleco_hand_controller_ports[] = {
    port_start(ACTIVE_LOW),
    coleco_keypad_key(0x01, "0 (pad 1)", KEYCODE_0),
    coleco_keypad_key(0x02, "1 (pad 1)", KEYCODE_1),
    coleco_keypad_key(0x04, "2 (pad 1)", KEYCODE_2),
    coleco_keypad_key(0x08, "3 (pad 1)", KEYCODE_3),
    coleco_keypad_key(0x10, "4 (pad 1)", KEYCODE_4),
    coleco_keypad_key(0x20, "5 (pad 1)", KEYCODE_5),
    coleco_keypad_key(0x40, "6 (pad 1)", KEYCODE_6),
    coleco_keypad_key(0x80, "7 (pad 1)", KEYCODE_7),

    port_start(ACTIVE_LOW),
    coleco_keypad_key(0x01, "8 (pad 1)", KEYCODE_8),
    coleco_keypad_key(0x02, "9 (pad 1)", KEYCODE_9),
    coleco_keypad_key(0x04, "# (pad 1)", KEYCODE_MINUS),
    coleco_keypad_key(0x08, ". (pad 1)", KEYCODE_EQUALS),
    port_bit(0x40, P1_BUTTON2),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_RIGHT),
    port_bit(0x04, P1_JOYSTICK_DOWN),
    port_bit(0x08, P1_JOYSTICK_LEFT),
    port_bit(0x40, P1_BUTTON1),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    coleco_keypad_key(0x01, "0 (pad 2)", KEYCODE_0_PAD),
    coleco_keypad_key(0x02, "1 (pad 2)", KEYCODE_1_PAD),
    coleco_keypad_key(0x04, "2 (pad 2)", KEYCODE_2_PAD),
    coleco_keypad_key(0x08, "3 (pad 2)", KEYCODE_3_PAD),
    coleco_keypad_key(0x10, "4 (pad 2)", KEYCODE_4_PAD),
    coleco_keypad_key(0x20, "5 (pad 2)", KEYCODE_5_PAD),
    coleco_keypad_key(0x40, "6 (pad 2)", KEYCODE_6_PAD),
    coleco_keypad_key(0x80, "7 (pad 2)", KEYCODE_7_PAD),

    port_start(ACTIVE_LOW),
    coleco_keypad_key(0x01, "8 (pad 2)", KEYCODE_8_PAD),
    coleco_keypad_key(0x02, "9 (pad 2)", KEYCODE_9_PAD),
    coleco_keypad_key(0x04, "# (pad 2)", KEYCODE_MINUS_PAD),
    coleco_keypad_key(0x08, ". (pad 2)", KEYCODE_PLUS_PAD),
    port_bit(0x40, P1_BUTTON2).player(2),
    port_unused(0xB0),

    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x04, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x08, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x40, P1_BUTTON1).player(2),
    port_unused(0xB0),
};

// The roller's movement since the last look, as four bits of two's complement.
inline constexpr PortDefinitionEntry coleco_roller_ports[] = {
    port_start(),
    port_analog(0x0F, 0, P1_TRACKBALL_X, {.sensitivity = 20, .key_delta = 10}).keys(KEYCODE_L, KEYCODE_J)
        .with(IPF_CENTER),

    port_start(),
    port_analog(0x0F, 0, P1_TRACKBALL_Y, {.sensitivity = 20, .key_delta = 10}).keys(KEYCODE_I, KEYCODE_K)
        .with(IPF_CENTER).player(2),
};
// clang-format on
