// The C16 family's controls: two joysticks, the keyboard's eight rows that a latch at 0xFD30 selects and the TED
// reads, the settings of the tape, the drives, the SID card and the memory.
#include "base/bits.h"
#include "input/ports.h"
#include "systems/c16/c16.h"

#include <array>

namespace c16 {
namespace {

// Ports 0 and 1, numbered by their place in the joined lists, so the order of the two blocks has
// to match JOYSTICK_1_PORT and JOYSTICK_2_PORT. Both are active low: a held direction or button
// reads 0. Both use the same five masks, which lets joystick_byte serve either port.
constexpr PortDefinitionEntry joysticks[] = {
    port_start(ACTIVE_LOW),
    port_bit(JOY_BUTTON, P1_BUTTON1),
    port_bit(JOY_DOWN, P1_JOYSTICK_DOWN),
    port_bit(JOY_UP, P1_JOYSTICK_UP),
    port_bit(JOY_RIGHT, P1_JOYSTICK_RIGHT),
    port_bit(JOY_LEFT, P1_JOYSTICK_LEFT),
    port_unused(0xFF07),

    port_start(ACTIVE_LOW),
    port_bit(JOY_BUTTON, P1_BUTTON1, "P2 Button", {KEYCODE_LALT, JOYCODE_2_BUTTON1}).player(2),
    port_bit(JOY_DOWN, P1_JOYSTICK_DOWN, "P2 Down", {KEYCODE_END, JOYCODE_2_DOWN}).player(2),
    port_bit(JOY_UP, P1_JOYSTICK_UP, "P2 Up", {KEYCODE_HOME, JOYCODE_2_UP}).player(2),
    port_bit(JOY_RIGHT, P1_JOYSTICK_RIGHT, "P2 Right", {KEYCODE_PGDN, JOYCODE_2_RIGHT}).player(2),
    port_bit(JOY_LEFT, P1_JOYSTICK_LEFT, "P2 Left", {KEYCODE_DEL, JOYCODE_2_LEFT}).player(2),
    port_unused(0xFF07),
};

// Five ports, 2 to 6, in the order the enum gives them. The masks follow the rows of the host's
// keyboard, not the machine's matrix; the table `matrix` translates them. A mask changed here must
// therefore be changed there too, or the key closes the wrong contact or none.
constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    port_key(0x8000, "ESC", KEYCODE_TILDE),
    port_key(0x4000, "1 !   BLK   ORNG", KEYCODE_1, '1', '!'),
    port_key(0x2000, "2 \"   WHT   BRN", KEYCODE_2, '2', '"'),
    port_key(0x1000, "3 #   RED   L GRN", KEYCODE_3, '3', '#'),
    port_key(0x0800, "4 $   CYN   PINK", KEYCODE_4, '4', '$'),
    port_key(0x0400, "5 %   PUR   BL GRN", KEYCODE_5, '5', '%'),
    port_key(0x0200, "6 &   GRN   L BLU", KEYCODE_6, '6', '&'),
    port_key(0x0100, "7 '   BLU   D BLU", KEYCODE_7, '7', '\''),
    port_key(0x0080, "8 (   YEL   L GRN", KEYCODE_8, '8', '('),
    port_key(0x0040, "9 )   RVS-ON", KEYCODE_9, '9', ')'),
    port_key(0x0020, "0 ^   RVS-OFF", KEYCODE_0, '0', '^'),
    port_key(0x0010, "Cursor Left", KEYCODE_4_PAD),
    port_key(0x0008, "Cursor Right", KEYCODE_6_PAD),
    port_key(0x0004, "Cursor Up", KEYCODE_8_PAD),
    port_key(0x0002, "Cursor Down", KEYCODE_2_PAD),
    port_key(0x0001, "DEL INST", KEYCODE_BACKSPACE, '\b'),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "CTRL", KEYCODE_RCONTROL),
    port_key(0x4000, "Q", KEYCODE_Q, 'Q'),
    port_key(0x2000, "W", KEYCODE_W, 'W'),
    port_key(0x1000, "E", KEYCODE_E, 'E'),
    port_key(0x0800, "R", KEYCODE_R, 'R'),
    port_key(0x0400, "T", KEYCODE_T, 'T'),
    port_key(0x0200, "Y", KEYCODE_Y, 'Y'),
    port_key(0x0100, "U", KEYCODE_U, 'U'),
    port_key(0x0080, "I", KEYCODE_I, 'I'),
    port_key(0x0040, "O", KEYCODE_O, 'O'),
    port_key(0x0020, "P", KEYCODE_P, 'P'),
    port_key(0x0010, "At", KEYCODE_OPENBRACE, '@'),
    port_key(0x0008, "+", KEYCODE_CLOSEBRACE, '+'),
    port_key(0x0004, "-", KEYCODE_MINUS, '-'),
    port_key(0x0002, "HOME CLEAR", KEYCODE_EQUALS),
    port_key(0x0001, "STOP RUN", KEYCODE_TAB),

    port_start(ACTIVE_LOW),
    port_key(SHIFT_LOCK, "SHIFT-Lock (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x4000, "A", KEYCODE_A, 'A'),
    port_key(0x2000, "S", KEYCODE_S, 'S'),
    port_key(0x1000, "D", KEYCODE_D, 'D'),
    port_key(0x0800, "F", KEYCODE_F, 'F'),
    port_key(0x0400, "G", KEYCODE_G, 'G'),
    port_key(0x0200, "H", KEYCODE_H, 'H'),
    port_key(0x0100, "J", KEYCODE_J, 'J'),
    port_key(0x0080, "K", KEYCODE_K, 'K'),
    port_key(0x0040, "L", KEYCODE_L, 'L'),
    port_key(0x0020, ": [", KEYCODE_COLON, ':', '['),
    port_key(0x0010, "; ]", KEYCODE_QUOTE, ';', ']'),
    port_key(0x0008, "*", KEYCODE_BACKSLASH, '*'),
    port_key(0x0004, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x0002, "CBM", KEYCODE_RALT),
    port_key(0x0001, "Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "Z", KEYCODE_Z, 'Z'),
    port_key(0x4000, "X", KEYCODE_X, 'X'),
    port_key(0x2000, "C", KEYCODE_C, 'C'),
    port_key(0x1000, "V", KEYCODE_V, 'V'),
    port_key(0x0800, "B", KEYCODE_B, 'B'),
    port_key(0x0400, "N", KEYCODE_N, 'N'),
    port_key(0x0200, "M", KEYCODE_M, 'M'),
    port_key(0x0100, ", <   FLASH-ON", KEYCODE_COMMA, ',', '<'),
    port_key(0x0080, ". >   FLASH-OFF", KEYCODE_STOP, '.', '>'),
    port_key(0x0040, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0020, "Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0010, "Pound", KEYCODE_INSERT, U'\u00A3'),
    port_key(0x0008, "= Pi Arrow-Left", KEYCODE_PGUP, '='),
    port_key(0x0004, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0002, "f1 f4", KEYCODE_F1),
    port_key(0x0001, "f2 f5", KEYCODE_F2),

    port_start(ACTIVE_LOW),
    port_key(0x8000, "f3 f6", KEYCODE_F3),
    port_key(0x4000, "HELP f7", KEYCODE_F4),
    // A toggle key, as the shift lock is: the machine's list names its two states "No" and "Yes" (the shift lock's
    // "Off" and "On"), which no toggle key carries here.
    port_key(SWAP_GAMEPORTS, "Swap Gameport 1 and 2", KEYCODE_NUMLOCK).with(IPF_TOGGLE),
    port_unused(0x1FF0),
    // Programs do not need it: they load through the quickload device.
    port_key(0x0008, "Quickload", KEYCODE_F8),
    port_key(TAPE_PLAY, "Tape Drive Play", KEYCODE_F5),
    port_key(TAPE_RECORD, "Tape Drive Record", KEYCODE_F6),
    port_key(TAPE_STOP, "Tape Drive Stop", KEYCODE_F7),
};

/// A setting that is "Off" or "On".
consteval std::array<PortDefinitionEntry, 3> on_off(u16 mask, bool on, const char* name) {
    // The switch entry carries the default, which has to equal one of the two settings after it:
    // `mask` for on, 0 for off.
    return {config_switch(mask, on ? mask : 0, name), config_setting(0, "Off"), config_setting(mask, "On")};
}

// Port 7. By default both joysticks and the tape are on and the tape's sound is off, 0x80 + 0x40 +
// 0x20 = 0xE0.
constexpr auto device_settings =
    join(std::array{port_start()}, on_off(JOYSTICK_1_ON, true, "Joystick 1"), on_off(JOYSTICK_2_ON, true, "Joystick 2"),
         on_off(TAPE_ON, true, "Tape Drive/Device 1"), on_off(TAPE_SOUND, false, " Tape Sound"));

// Port 8 for the machines without a drive processor. Device 8 has its kind in bits 3 to 5 and
// device 9 in bits 0 to 2, so the default of a C1551 for both is 0x08 + 0x01 = 0x09. The
// DRIVE_PROCESSOR bits lie within the unused mask and cannot be chosen here.
constexpr PortDefinitionEntry simulated_drives[] = {
    port_start(),
    port_unused(0xFFC0),
    config_switch(0x38, DEVICE_C1551 << 3, "Device 8"),
    config_setting(0, "None"),
    config_setting(DEVICE_C1551 << 3, "C1551 Floppy Drive Simulation"),
    config_setting(DEVICE_SERIAL << 3, "Serial Bus/VC1541 Floppy Drive Simulation"),
    config_switch(0x07, DEVICE_C1551, "Device 9"),
    config_setting(0, "None"),
    config_setting(DEVICE_C1551, "C1551 Floppy Drive Simulation"),
    config_setting(DEVICE_SERIAL, "Serial Bus/VC1541 Floppy Drive Simulation"),
};

/// A drive with its own processor, and no simulated one.
consteval std::array<PortDefinitionEntry, 2> fixed(u16 value) { return {port_start(value), port_unused(0xFFFF)}; }

// A fragment without a port_start: it has to be joined behind one, and its bits then belong to
// that port.
constexpr PortDefinitionEntry sid_settings[] = {
    config_switch(SID_CARD, SID_CARD, "Sidcard"),   config_setting(0, "Off"), config_setting(SID_CARD, "On"),
    config_switch(SID_D400, 0, " SID 0xd400 hack"), config_setting(0, "Off"), config_setting(SID_D400, "On"),
};

// Port 9 of the C16 lists. The unused mask 0xFF3C is what the SID bits (0xC0) and the memory size
// (0x03) leave over.
constexpr auto c16_machine =
    join(std::array{port_start(), port_unused(0xFF3C)}, sid_settings,
         std::array{config_switch(MEMORY_SIZE, MEMORY_64K, "Memory"), config_setting(MEMORY_16K, "16 KByte"),
                    config_setting(MEMORY_32K, "32 KByte"), config_setting(MEMORY_64K, "64 KByte")});
// Port 9 of the Plus/4 lists. NTSC, the 0x04 within PLUS4_LAYOUT and the 64 KB size are fixed in
// the port's starting value, 0x10 + 0x04 + 0x03 = 0x17, and no switch is offered for them, so the
// user cannot alter them.
constexpr auto plus4_machine =
    join(std::array{port_start(NTSC | 0x04 | MEMORY_64K), port_unused(0xFF3F)}, sid_settings);

// Joining fixes the port numbers: two joystick ports, five of keys and one of settings make 0 to
// 7, and each list below adds port 8, then port 9. A port put in anywhere else would shift the
// enum's numbers and those in `matrix`.
constexpr auto common = join(joysticks, keyboard, device_settings);
constexpr auto c16 = join(common, simulated_drives, c16_machine);
// 0x50 & DRIVE_PROCESSOR is 0x40, REAL_C1551.
constexpr auto c16c = join(common, fixed(0x50), c16_machine);
// 0xA0 & DRIVE_PROCESSOR is 0x80, REAL_VC1541.
constexpr auto c16v = join(common, fixed(0xA0), c16_machine);
constexpr auto plus4 = join(common, simulated_drives, plus4_machine);
constexpr auto plus4c = join(common, fixed(0x50), plus4_machine);
constexpr auto plus4v = join(common, fixed(0xA0), plus4_machine);

// ---- The matrix: for each row byte, bit 0 first, the key of each bit.

struct Contact {
    u8 port;
    // A single bit of the port, 0 while the key is held.
    u16 mask;
};

// The digit is the port's number: K2 is port 2, K6 port 6, which also holds the function keys.
constexpr u8 K2 = KEYBOARD_PORT, K3 = K2 + 1, K4 = K2 + 2, K5 = K2 + 3, K6 = K2 + 4;

// clang-format off
constexpr Contact matrix[8][8] = {
    {{K2, 0x0001}, {K4, 0x0004}, {K5, 0x0010}, {K6, 0x4000}, {K5, 0x0002}, {K5, 0x0001}, {K6, 0x8000}, {K3, 0x0010}},
    {{K2, 0x1000}, {K3, 0x2000}, {K4, 0x4000}, {K2, 0x0800}, {K5, 0x8000}, {K4, 0x2000}, {K3, 0x1000}, {K4, 0x0001}},
    {{K2, 0x0400}, {K3, 0x0800}, {K4, 0x1000}, {K2, 0x0200}, {K5, 0x2000}, {K4, 0x0800}, {K3, 0x0400}, {K5, 0x4000}},
    {{K2, 0x0100}, {K3, 0x0200}, {K4, 0x0400}, {K2, 0x0080}, {K5, 0x0800}, {K4, 0x0200}, {K3, 0x0100}, {K5, 0x1000}},
    {{K2, 0x0040}, {K3, 0x0080}, {K4, 0x0100}, {K2, 0x0020}, {K5, 0x0200}, {K4, 0x0080}, {K3, 0x0040}, {K5, 0x0400}},
    {{K2, 0x0002}, {K3, 0x0020}, {K4, 0x0040}, {K2, 0x0004}, {K5, 0x0080}, {K4, 0x0020}, {K3, 0x0004}, {K5, 0x0100}},
    {{K2, 0x0010}, {K4, 0x0008}, {K4, 0x0010}, {K2, 0x0008}, {K2, 0x8000}, {K5, 0x0008}, {K3, 0x0008}, {K5, 0x0040}},
    {{K2, 0x4000}, {K3, 0x0002}, {K3, 0x8000}, {K2, 0x2000}, {K5, 0x0004}, {K4, 0x0002}, {K3, 0x4000}, {K3, 0x0001}},
};
// clang-format on

/// The shift lock and the right shift close row 1, bit 7, as the left shift does.
constexpr Contact SHIFTS[] = {{K4, SHIFT_LOCK}, {K5, 0x0020}};

struct Keyboard {
    // Entries 0 to 7 are the matrix rows, 8 and 9 the two gameports; a 0 bit is a closed contact,
    // so 0xFF means nothing held.
    std::array<u8, 10> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    u8 latch = 0; ///< the rows selected, a 0 bit each
};

// Written by the sampling once a frame and by the latch port, and read by the TED in between: keys
// change from frame to frame, while a new latch value counts at the very next read.
Keyboard keys;

bool down(const Contact& contact) { return !(readinputport(contact.port) & contact.mask); }

/// Up, down, left and right to bits 0 to 3, the button to `button`; a 0 for each held.
u8 joystick_byte(int port, u8 button) {
    // The port's order differs from the gameport's, so each bit is moved singly. Up and button
    // held with `button` 0x40 give 0xFF less 0x01 and 0x40, which is 0xBE.
    const u16 stick = readinputport(port);
    u8 byte = 0xFF;
    if (!(stick & JOY_UP)) byte &= ~0x01;
    if (!(stick & JOY_DOWN)) byte &= ~0x02;
    if (!(stick & JOY_LEFT)) byte &= ~0x04;
    if (!(stick & JOY_RIGHT)) byte &= ~0x08;
    if (!(stick & JOY_BUTTON)) byte &= ~button;
    return byte;
}

} // namespace

// Constant initialisation sets these spans before any dynamic initialiser runs, and the arrays
// they view last as long as the program. In the initialiser the plain name c16 is the array above,
// not the namespace.
constinit const InputPorts c16_ports = c16, c16c_ports = c16c, c16v_ports = c16v, plus4_ports = plus4,
                           plus4c_ports = plus4c, plus4v_ports = plus4v;

void c16_inputs_init() { keys = {}; }

void c16_sample_inputs() {
    for (int row = 0; row < 8; ++row) {
        u8 byte = 0xFF;
        // The byte starts again at 0xFF in each row, so released keys open by themselves. Key A,
        // port 4 mask 0x4000, is matrix[1][2]: held alone, it makes row 1 read 0xFB.
        for (int column = 0; column < 8; ++column)
            if (down(matrix[row][column])) byte &= ~(1 << column);
        keys.bytes[row] = byte;
    }
    // This has to follow the loop, which rewrites row 1 whole. It only clears bit 7, so any one of
    // the three shifts is enough to close the contact.
    for (const Contact& shift : SHIFTS)
        if (down(shift)) keys.bytes[1] &= ~0x80;
    const u16 settings = readinputport(DEVICE_SETTINGS_PORT);
    // The toggle is active low like the keys, so a 0 means swapped.
    const bool swapped = !(readinputport(FUNCTION_KEYS_PORT) & SWAP_GAMEPORTS);
    // Byte 8 is the first gameport, its button bit 6; byte 9 the second, bit 7.
    if (settings & JOYSTICK_1_ON) keys.bytes[swapped ? 9 : 8] = joystick_byte(JOYSTICK_1_PORT, swapped ? 0x80 : 0x40);
    // The button's bit goes with the gameport, not with the stick: swapped, stick 2 fills byte 8
    // and its button becomes bit 6.
    if (settings & JOYSTICK_2_ON) keys.bytes[swapped ? 8 : 9] = joystick_byte(JOYSTICK_2_PORT, swapped ? 0x40 : 0x80);
}

u8 c16_read_keyboard(u8 value) {
    u8 result = 0xFF;
    // Selected rows are ANDed, as lines that any closed contact pulls low. Latch 0xFC selects rows
    // 0 and 1; a key held in either shows as a 0 in its column, and the result does not tell which
    // row it was in.
    for (int row = 0; row < 8; ++row)
        if (!bit(keys.latch, row)) result &= keys.bytes[row];
    // Bit 2 of `value` low adds the first gameport, bit 1 low the second, on top of the rows the
    // latch selects. With latch 0xFF and value 0xFB only the first gameport is seen.
    if (!(value & 0x04)) result &= keys.bytes[8];
    if (!(value & 0x02)) result &= keys.bytes[9];
    return result;
}

// The offset is ignored: every address mapped here reaches the one latch.
void c16_6529_port_w(Offset, u8 data) { keys.latch = data; }
// 0xFF selects no joystick, so only keys can pull bits low, and the latch's own 0 bits read back
// as 0. With latch 0xFD and key 3 held, row 1 gives 0xFE and the port reads 0xFC.
u8 c16_6529_port_r(Offset) { return c16_read_keyboard(0xFF) & keys.latch; }

} // namespace c16
