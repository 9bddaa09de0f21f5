// The Astrocade's two hand controls, two paddles and the 24 keys of its keypad, which press as 1s.
#include "systems/astrocde/astrocde.h"

namespace astrocde {
namespace {

// A key is named by its main legend and, in brackets, its words; the up and down arrows are the interface font's
// arrow characters 0x18 and 0x19. The key caps carry more: each also has three letter legends, and some the left and
// right arrows (0x1A and 0x1B) or the division sign (0xF7), and the console's names set all of them out in columns of
// four characters. These shorter names keep each key's main legend and its words, enough to find a key in the
// input menu at a glance, where the columns, padded with spaces, would make every name some twenty characters long.
constexpr AnalogRange PADDLE = {.maximum = 255, .sensitivity = 85, .key_delta = 20};

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_HIGH), // 0x10: hand control 1
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_JOYSTICK_DOWN),
    port_bit(0x04, P1_JOYSTICK_LEFT),
    port_bit(0x08, P1_JOYSTICK_RIGHT),
    port_bit(0x10, P1_BUTTON1),

    port_start(ACTIVE_HIGH), // 0x11: hand control 2
    port_bit(0x01, P1_JOYSTICK_UP).player(2),
    port_bit(0x02, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x04, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x08, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x10, P1_BUTTON1).player(2),

    port_start(ACTIVE_HIGH), // 0x12
    port_start(ACTIVE_HIGH), // 0x13

    port_start(ACTIVE_HIGH), // 0x14: the keypad's right column
    port_key(0x01, "% (LIST)", KEYCODE_O),
    port_key(0x02, "/ (NEXT)", KEYCODE_SLASH_PAD),
    port_key(0x04, "x (IF)", KEYCODE_ASTERISK),
    port_key(0x08, "- (GOTO)", KEYCODE_MINUS_PAD),
    port_key(0x10, "+ (PRINT)", KEYCODE_PLUS_PAD),
    port_key(0x20, "= (WORDS Shift)", KEYCODE_ENTER_PAD),

    port_start(ACTIVE_HIGH), // 0x15
    port_key(0x01, "\x19 (HALT, RUN)", KEYCODE_PGDN),
    port_key(0x02, "CH (STEP)", KEYCODE_H),
    port_key(0x04, "9 (RND)", KEYCODE_9),
    port_key(0x08, "6 (BOX)", KEYCODE_6),
    port_key(0x10, "3 (ERASE)", KEYCODE_3),
    port_key(0x20, ". (BLUE Shift)", KEYCODE_STOP),

    port_start(ACTIVE_HIGH), // 0x16
    port_key(0x01, "\x18 (PAUSE)", KEYCODE_PGUP),
    port_key(0x02, "MS (TO)", KEYCODE_S),
    port_key(0x04, "8 (RETN)", KEYCODE_8),
    port_key(0x08, "5 (LINE)", KEYCODE_5),
    port_key(0x10, "2 (INPUT)", KEYCODE_2),
    port_key(0x20, "0 (RED Shift)", KEYCODE_0),

    port_start(ACTIVE_HIGH), // 0x17: the left column
    port_key(0x01, "C (GO, +10)", KEYCODE_C),
    port_key(0x02, "MR (FOR)", KEYCODE_R),
    port_key(0x04, "7 (GOSB)", KEYCODE_7),
    port_key(0x08, "4 (CLEAR)", KEYCODE_4),
    port_key(0x10, "1 (SPACE)", KEYCODE_1),
    port_key(0x20, "CE (GREEN Shift)", KEYCODE_E),

    port_start(), // 0x1C
    port_analog(0xFF, 0, P1_PADDLE, PADDLE).keys(KEYCODE_X, KEYCODE_Z),
    port_start(), // 0x1D
    port_analog(0xFF, 0, P1_PADDLE, PADDLE).keys(KEYCODE_M, KEYCODE_N).player(2),

    port_start(ACTIVE_HIGH), // 0x1E
    port_start(ACTIVE_HIGH), // 0x1F
};
// clang-format on

} // namespace

constinit const std::span<const PortDefinitionEntry> astrocade_input_ports = input_ports;

} // namespace astrocde
