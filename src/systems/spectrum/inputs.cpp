// The Spectrum's forty keys, the keys that later models added, three joystick interfaces and the settings.
#include "systems/spectrum/machine.h"

namespace spectrum {
namespace {

// Each half-row runs from the outside of the keyboard inwards. A key types alone, with CAPS SHIFT and with SYMBOL
// SHIFT.
// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "CAPS SHIFT",                         KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x02, "Z  COPY    :      LN       BEEP",    KEYCODE_Z, 'z', 'Z', ':'),
    port_key(0x04, "X  CLEAR   Pound  EXP      INK",     KEYCODE_X, 'x', 'X'),
    port_key(0x08, "C  CONT    ?      LPRINT   PAPER",   KEYCODE_C, 'c', 'C', '?'),
    port_key(0x10, "V  CLS     /      LLIST    FLASH",   KEYCODE_V, 'v', 'V', '/'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "A  NEW     STOP   READ     ~",       KEYCODE_A, 'a', 'A'),
    port_key(0x02, "S  SAVE    NOT    RESTORE  |",       KEYCODE_S, 's', 'S'),
    port_key(0x04, "D  DIM     STEP   DATA     \\",      KEYCODE_D, 'd', 'D'),
    port_key(0x08, "F  FOR     TO     SGN      {",       KEYCODE_F, 'f', 'F'),
    port_key(0x10, "G  GOTO    THEN   ABS      }",       KEYCODE_G, 'g', 'G'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "Q  PLOT    <=     SIN      ASN",     KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "W  DRAW    <>     COS      ACS",     KEYCODE_W, 'w', 'W'),
    port_key(0x04, "E  REM     >=     TAN      ATN",     KEYCODE_E, 'e', 'E'),
    port_key(0x08, "R  RUN     <      INT      VERIFY",  KEYCODE_R, 'r', 'R', '<'),
    port_key(0x10, "T  RAND    >      RND      MERGE",   KEYCODE_T, 't', 'T', '>'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "1          !      BLUE     DEF FN",  KEYCODE_1, '1', 0, '!'),
    port_key(0x02, "2          @      RED      FN",      KEYCODE_2, '2', 0, '@'),
    port_key(0x04, "3          #      MAGENTA  LINE",    KEYCODE_3, '3', 0, '#'),
    port_key(0x08, "4          $      GREEN    OPEN#",   KEYCODE_4, '4', 0, '$'),
    port_key(0x10, "5          %      CYAN     CLOSE#",  KEYCODE_5, '5', 0, '%'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "0          _      BLACK    FORMAT",  KEYCODE_0, '0', '\b', '_'),
    port_key(0x02, "9          )               POINT",   KEYCODE_9, '9', 0, ')'),
    port_key(0x04, "8          (               CAT",     KEYCODE_8, '8', 0, '('),
    port_key(0x08, "7          '      WHITE    ERASE",   KEYCODE_7, '7', 0, '\''),
    port_key(0x10, "6          &      YELLOW   MOVE",    KEYCODE_6, '6', 0, '&'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "P  PRINT   \"      TAB      (c)",    KEYCODE_P, 'p', 'P', '"'),
    port_key(0x02, "O  POKE    ;      PEEK     OUT",     KEYCODE_O, 'o', 'O', ';'),
    port_key(0x04, "I  INPUT   AT     CODE     IN",      KEYCODE_I, 'i', 'I'),
    port_key(0x08, "U  IF      OR     CHR$     ]",       KEYCODE_U, 'u', 'U'),
    port_key(0x10, "Y  RETURN  AND    STR$     [",       KEYCODE_Y, 'y', 'Y'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "ENTER",                              KEYCODE_ENTER, '\r'),
    port_key(0x02, "L  LET     =      USR      ATTR",    KEYCODE_L, 'l', 'L', '='),
    port_key(0x04, "K  LIST    +      LEN      SCREEN$", KEYCODE_K, 'k', 'K', '+'),
    port_key(0x08, "J  LOAD    -      VAL      VAL$",    KEYCODE_J, 'j', 'J', '-'),
    port_key(0x10, "H  GOSUB   ^      SQR      CIRCLE",  KEYCODE_H, 'h', 'H', '^'),

    port_start(ACTIVE_LOW),
    port_key(0x01, "SPACE",                              KEYCODE_SPACE, ' '),
    port_key(0x02, "SYMBOL SHIFT",                       KEYCODE_RSHIFT, TYPED_SHIFT_2),
    port_key(0x04, "M  PAUSE   .      PI       INVERSE", KEYCODE_M, 'm', 'M', '.'),
    port_key(0x08, "N  NEXT    ,      INKEY$   OVER",    KEYCODE_N, 'n', 'N', ','),
    port_key(0x10, "B  BORDER  *      BIN      BRIGHT",  KEYCODE_B, 'b', 'B', '*'),
    // clang-format on

    port_start(ACTIVE_LOW),
    port_key(0x01, "EDIT          (CAPS + 1)", KEYCODE_INSERT),
    port_key(0x02, "CAPS LOCK     (CAPS + 2)", KEYCODE_CAPSLOCK),
    port_key(0x04, "TRUE VID      (CAPS + 3)", KEYCODE_HOME),
    port_key(0x08, "INV VID       (CAPS + 4)", KEYCODE_END),
    port_key(0x10, "Cursor left   (CAPS + 5)", KEYCODE_LEFT),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "DEL           (CAPS + 0)", KEYCODE_BACKSPACE),
    port_key(0x02, "GRAPH         (CAPS + 9)", KEYCODE_LALT),
    port_key(0x04, "Cursor right  (CAPS + 8)", KEYCODE_RIGHT),
    port_key(0x08, "Cursor up     (CAPS + 7)", KEYCODE_UP),
    port_key(0x10, "Cursor down   (CAPS + 6)", KEYCODE_DOWN),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "BREAK", KEYCODE_PAUSE),
    port_key(0x02, "EXT MODE", KEYCODE_LCONTROL),
    port_unused(0xFC),

    port_start(ACTIVE_LOW),
    port_key(0x01, "\"", KEYCODE_F4),
    port_key(0x02, ";", KEYCODE_COLON),
    port_unused(0xFC),

    port_start(ACTIVE_LOW),
    port_key(0x04, ".", KEYCODE_STOP),
    port_key(0x08, ",", KEYCODE_COMMA),
    port_unused(0xF3),

    port_start(ACTIVE_HIGH),
    port_key(0x01, "KEMPSTON JOYSTICK RIGHT", JOYCODE_1_RIGHT),
    port_key(0x02, "KEMPSTON JOYSTICK LEFT", JOYCODE_1_LEFT),
    port_key(0x04, "KEMPSTON JOYSTICK DOWN", JOYCODE_1_DOWN),
    port_key(0x08, "KEMPSTON JOYSTICK UP", JOYCODE_1_UP),
    port_key(0x10, "KEMPSTON JOYSTICK FIRE", JOYCODE_1_BUTTON1),

    port_start(ACTIVE_LOW),
    port_key(0x01, "FULLER JOYSTICK UP", JOYCODE_1_UP),
    port_key(0x02, "FULLER JOYSTICK DOWN", JOYCODE_1_DOWN),
    port_key(0x04, "FULLER JOYSTICK LEFT", JOYCODE_1_LEFT),
    port_key(0x08, "FULLER JOYSTICK RIGHT", JOYCODE_1_RIGHT),
    port_key(0x80, "FULLER JOYSTICK FIRE", JOYCODE_1_BUTTON1),

    port_start(ACTIVE_LOW),
    port_key(0x01, "MIKROGEN JOYSTICK UP", JOYCODE_1_UP),
    port_key(0x02, "MIKROGEN JOYSTICK DOWN", JOYCODE_1_DOWN),
    port_key(0x04, "MIKROGEN JOYSTICK RIGHT", JOYCODE_1_RIGHT),
    port_key(0x08, "MIKROGEN JOYSTICK LEFT", JOYCODE_1_LEFT),
    port_key(0x10, "MIKROGEN JOYSTICK FIRE", JOYCODE_1_BUTTON1),

    port_start(ACTIVE_LOW),
    dip_switch(ISSUE_3, 0x00, "Hardware Version"),
    dip_setting(0x00, "Issue 2"),
    dip_setting(ISSUE_3, "Issue 3"),
    dip_switch(0x40, 0x00, "End of .TAP action"),
    dip_setting(0x00, "Disable .TAP support"),
    dip_setting(0x40, "Rewind tape to start (to reload earlier levels)"),
    dip_switch(DRIVE_DISABLED, 0x00, "+3/+2a etc. Disk Drive"),
    dip_setting(0x00, "Enabled"),
    dip_setting(DRIVE_DISABLED, "Disabled"),
    port_unused(0x1F),
};

} // namespace

// The table's groups must stay in the order of InputPortNumber, since a group's position is the
// port number that readinputport takes: the eight half-rows are 0 to 7, the five groups of added
// keys 8 to 12, the joysticks 13 to 15 and the settings 16. An added key also uses the bit of the
// key whose contact it closes, because half_row_down merges the bits unshifted: cursor left is
// 0x10 in port 8, like the 5 in half-row 3, and the full stop is 0x04 in port 12, like M in
// half-row 7. A new group in the middle would shift all those behind it.
constinit const std::span<const PortDefinitionEntry> input_ports = controls;

} // namespace spectrum
