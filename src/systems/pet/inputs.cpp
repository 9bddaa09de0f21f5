// The PET's keyboards, the graphics one of the 2001, 30xx and 40xx and the business one of the business models, the
// 80xx and the SuperPET, as ten rows of eight keys that the first PIA selects and reads; and the settings.
#include "base/bits.h"
#include "input/ports.h"
#include "systems/pet/pet.h"

#include <array>

namespace pet {
namespace {

// Describes the key and settings ports of four PET configurations as constant tables, and turns
// the held keys into the ten row bytes of the keyboard matrix. A port table gives each host key a
// port number and a bit mask; a matrix table lists, for each row and bit, the ports and masks that
// close it. pet_keyboard_rows joins the two at run time. Only those numbers tie the tables
// together, so moving a key in a port table means changing its contacts in the matrix and, for the
// shift lock, its separate constant.
constexpr PortDefinitionEntry graphics_keys[] = {
    port_start(),
    port_key(0x8000, "At", KEYCODE_TILDE, '@'),
    port_key(0x4000, "!", KEYCODE_1, '!'),
    port_key(0x2000, "\"", KEYCODE_2, '"'),
    port_key(0x1000, "#", KEYCODE_3, '#'),
    port_key(0x0800, "$", KEYCODE_4, '$'),
    port_key(0x0400, "%", KEYCODE_5, '%'),
    port_key(0x0200, "'", KEYCODE_6, '\''),
    port_key(0x0100, "&", KEYCODE_7, '&'),
    port_key(0x0080, "\\", KEYCODE_8, '\\'),
    port_key(0x0040, "(", KEYCODE_9, '('),
    port_key(0x0020, ")", KEYCODE_0, ')'),
    port_key(0x0010, "Arrow-Left", KEYCODE_MINUS),
    port_key(0x0008, "[", KEYCODE_EQUALS, '['),
    port_key(0x0004, "]", KEYCODE_BACKSPACE, ']'),
    port_key(0x0002, "RVS OFF", KEYCODE_TAB),
    port_key(0x0001, "Q", KEYCODE_Q, 'Q'),

    port_start(),
    port_key(0x8000, "W", KEYCODE_W, 'W'),
    port_key(0x4000, "E", KEYCODE_E, 'E'),
    port_key(0x2000, "R", KEYCODE_R, 'R'),
    port_key(0x1000, "T", KEYCODE_T, 'T'),
    port_key(0x0800, "Y", KEYCODE_Y, 'Y'),
    port_key(0x0400, "U", KEYCODE_U, 'U'),
    port_key(0x0200, "I", KEYCODE_I, 'I'),
    port_key(0x0100, "O", KEYCODE_O, 'O'),
    port_key(0x0080, "P", KEYCODE_P, 'P'),
    port_key(0x0040, "Arrow-Up Pi", KEYCODE_OPENBRACE, '^'),
    port_key(0x0020, "<", KEYCODE_CLOSEBRACE, '<'),
    port_key(0x0010, ">", KEYCODE_BACKSLASH, '>'),
    port_key(0x0008, "(left shift)SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x0004, "A", KEYCODE_A, 'A'),
    port_key(0x0002, "S", KEYCODE_S, 'S'),
    port_key(0x0001, "D", KEYCODE_D, 'D'),

    port_start(),
    port_key(0x8000, "F", KEYCODE_F, 'F'),
    port_key(0x4000, "G", KEYCODE_G, 'G'),
    port_key(0x2000, "H", KEYCODE_H, 'H'),
    port_key(0x1000, "J", KEYCODE_J, 'J'),
    port_key(0x0800, "K", KEYCODE_K, 'K'),
    port_key(0x0400, "L", KEYCODE_L, 'L'),
    port_key(0x0200, ":", KEYCODE_COLON, ':'),
    port_key(0x0100, "STOP RUN", KEYCODE_QUOTE),
    port_key(0x0080, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x0040, "Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x0020, "Z", KEYCODE_Z, 'Z'),
    port_key(0x0010, "X", KEYCODE_X, 'X'),
    port_key(0x0008, "C", KEYCODE_C, 'C'),
    port_key(0x0004, "V", KEYCODE_V, 'V'),
    port_key(0x0002, "B", KEYCODE_B, 'B'),
    port_key(0x0001, "N", KEYCODE_N, 'N'),

    port_start(),
    port_key(0x8000, "M", KEYCODE_M, 'M'),
    port_key(0x4000, ",", KEYCODE_COMMA, ','),
    port_key(0x2000, ";", KEYCODE_STOP, ';'),
    port_key(0x1000, "?", KEYCODE_SLASH, '?'),
    port_key(0x0800, "Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0400, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0200, "HOME CLR", KEYCODE_HOME),
    port_key(0x0100, "DOWN UP", KEYCODE_DOWN),
    port_key(0x0080, "RIGHT LEFT", KEYCODE_RIGHT),
    port_key(0x0040, "DEL INST", KEYCODE_DEL, '\b'),
    port_key(0x0020, "NUM 7", KEYCODE_7_PAD, '7'),
    port_key(0x0010, "NUM 8", KEYCODE_8_PAD, '8'),
    port_key(0x0008, "NUM 9", KEYCODE_9_PAD, '9'),
    port_key(0x0004, "NUM /", KEYCODE_SLASH_PAD, '/'),
    port_key(0x0002, "NUM 4", KEYCODE_4_PAD, '4'),
    port_key(0x0001, "NUM 5", KEYCODE_5_PAD, '5'),

    port_start(),
    port_key(0x8000, "NUM 6", KEYCODE_6_PAD, '6'),
    port_key(0x4000, "NUM *", KEYCODE_ASTERISK, '*'),
    port_key(0x2000, "NUM 1", KEYCODE_1_PAD, '1'),
    port_key(0x1000, "NUM 2", KEYCODE_2_PAD, '2'),
    port_key(0x0800, "NUM 3", KEYCODE_3_PAD, '3'),
    port_key(0x0400, "NUM +", KEYCODE_PLUS_PAD, '+'),
    port_key(0x0200, "NUM 0", KEYCODE_0_PAD, '0'),
    port_key(0x0100, "NUM .", KEYCODE_DEL_PAD, '.'),
    port_key(0x0080, "NUM -", KEYCODE_MINUS_PAD, '-'),
    port_key(0x0040, "NUM =", KEYCODE_ENTER_PAD, '='),
    port_key(0x0020, "(right-shift cursor-down)Special CRSR Up", KEYCODE_UP),
    port_key(0x0010, "(right-shift cursor-right)Special CRSR Left", KEYCODE_LEFT),
    port_unused(0x000F),
};

// The bits are again handed out from 0x8000 down over five ports, but to other keys, so a port and
// mask mean nothing without the layout: port 2, 0x8000 is F on the graphics keyboard and the shift
// lock here. The top row types the digits on this layout, so the keypad keys carry no character;
// on the graphics one the top row has symbols and the keypad types the digits. The last port holds
// eleven keys, which leaves its low five bits unused.
constexpr PortDefinitionEntry business_keys[] = {
    port_start(),
    port_key(0x8000, "Arrow-Left", KEYCODE_TILDE),
    port_key(0x4000, "1 !", KEYCODE_1, '1', '!'),
    port_key(0x2000, "2 \"", KEYCODE_2, '2', '"'),
    port_key(0x1000, "3 #", KEYCODE_3, '3', '#'),
    port_key(0x0800, "4 $", KEYCODE_4, '4', '$'),
    port_key(0x0400, "5 %", KEYCODE_5, '5', '%'),
    port_key(0x0200, "6 &", KEYCODE_6, '6', '&'),
    port_key(0x0100, "7 '", KEYCODE_7, '7', '\''),
    port_key(0x0080, "8 (", KEYCODE_8, '8', '('),
    port_key(0x0040, "9 )", KEYCODE_9, '9', ')'),
    port_key(0x0020, "0", KEYCODE_0, '0'),
    port_key(0x0010, ": *", KEYCODE_MINUS, ':', '*'),
    port_key(0x0008, "- =", KEYCODE_EQUALS, '-', '='),
    port_key(0x0004, "Arrow-Up", KEYCODE_BACKSPACE, '^'),
    port_key(0x0002, "CRSR RIGHT LEFT", KEYCODE_RIGHT),
    port_key(0x0001, "STOP RUN", KEYCODE_END),

    port_start(),
    port_key(0x8000, "TAB", KEYCODE_TAB, '\t'),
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
    port_key(0x0010, "[", KEYCODE_OPENBRACE, '['),
    port_key(0x0008, "\\", KEYCODE_CLOSEBRACE, '\\'),
    port_key(0x0004, "CRSR DOWN UP", KEYCODE_DOWN),
    port_key(0x0002, "DEL INST", KEYCODE_DEL, '\b'),
    port_key(0x0001, "ESC", KEYCODE_ESC),

    port_start(),
    port_key(0x8000, "(left shift)SHIFT-LOCK (switch)", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),
    port_key(0x4000, "A", KEYCODE_A, 'A'),
    port_key(0x2000, "S", KEYCODE_S, 'S'),
    port_key(0x1000, "D", KEYCODE_D, 'D'),
    port_key(0x0800, "F", KEYCODE_F, 'F'),
    port_key(0x0400, "G", KEYCODE_G, 'G'),
    port_key(0x0200, "H", KEYCODE_H, 'H'),
    port_key(0x0100, "J", KEYCODE_J, 'J'),
    port_key(0x0080, "K", KEYCODE_K, 'K'),
    port_key(0x0040, "L", KEYCODE_L, 'L'),
    port_key(0x0020, "; +", KEYCODE_COLON, ';', '+'),
    port_key(0x0010, "At", KEYCODE_QUOTE, '@'),
    port_key(0x0008, "]", KEYCODE_BACKSLASH, ']'),
    port_key(0x0004, "RETURN", KEYCODE_ENTER, '\r'),
    port_key(0x0002, "RVS Off", KEYCODE_INSERT),
    port_key(0x0001, "Left-Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),

    port_start(),
    port_key(0x8000, "Z", KEYCODE_Z, 'Z'),
    port_key(0x4000, "X", KEYCODE_X, 'X'),
    port_key(0x2000, "C", KEYCODE_C, 'C'),
    port_key(0x1000, "V", KEYCODE_V, 'V'),
    port_key(0x0800, "B", KEYCODE_B, 'B'),
    port_key(0x0400, "N", KEYCODE_N, 'N'),
    port_key(0x0200, "M", KEYCODE_M, 'M'),
    port_key(0x0100, ", <", KEYCODE_COMMA, ',', '<'),
    port_key(0x0080, ". >", KEYCODE_STOP, '.', '>'),
    port_key(0x0040, "/ ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x0020, "Right-Shift", KEYCODE_RSHIFT),
    port_key(0x0010, "REPEAT", KEYCODE_LALT),
    port_key(0x0008, "HOME CLR", KEYCODE_HOME),
    port_key(0x0004, "Space", KEYCODE_SPACE, ' '),
    port_key(0x0002, "NUM 7", KEYCODE_7_PAD),
    port_key(0x0001, "NUM 8", KEYCODE_8_PAD),

    port_start(),
    port_key(0x8000, "NUM 9", KEYCODE_9_PAD),
    port_key(0x4000, "NUM 4", KEYCODE_4_PAD),
    port_key(0x2000, "NUM 5", KEYCODE_5_PAD),
    port_key(0x1000, "NUM 6", KEYCODE_6_PAD),
    port_key(0x0800, "NUM 1", KEYCODE_1_PAD),
    port_key(0x0400, "NUM 2", KEYCODE_2_PAD),
    port_key(0x0200, "NUM 3", KEYCODE_3_PAD),
    port_key(0x0100, "NUM 0", KEYCODE_0_PAD),
    port_key(0x0080, "NUM .", KEYCODE_DEL_PAD),
    port_key(0x0040, "(right-shift cursor-down)Special CRSR Up", KEYCODE_UP),
    port_key(0x0020, "(right-shift cursor-right)Special CRSR Left", KEYCODE_LEFT),
    port_unused(0x001F),
};

/// A setting that is "No" or "Yes".
consteval std::array<PortDefinitionEntry, 3> yes_no(u16 mask, bool yes, const char* name) {
    // The switch entry carries the default and the two settings after it are its choices, so the
    // three have to stay together in this order. With yes true the default equals the mask and
    // selects "Yes"; with yes false it is 0 and selects "No".
    return {config_switch(mask, yes ? mask : 0, name), config_setting(0, "No"), config_setting(mask, "Yes")};
}

// Shared by all the models' settings: device 8 is on by default and device 9 is off.
constexpr auto drives = join(yes_no(DEVICE_8, true, "IEEE488 Bus/Dev 8/Floppy Sim"),
                             yes_no(DEVICE_9, false, "IEEE488 Bus/Dev 9/Floppy Sim"));

/// The "Quickload" key, which programs do not need (they load through the quickload device).
constexpr PortDefinitionEntry QUICKLOAD_KEY = port_key(0x8000, "Quickload", KEYCODE_F8);

/// The settings of the 40-column models; bit 9 chooses the keyboard layout and is not shown.
consteval auto settings_40(bool business) {
    // The value given to port_start supplies the bits that no switch sets. BUSINESS_KEYS is listed
    // as unused below, so the user cannot change it and it keeps the value chosen here for the
    // model. The memory size is a real switch with four choices, and starts at 32K.
    return join(std::array{port_start(business ? BUSINESS_KEYS : 0), QUICKLOAD_KEY,
                           port_unused(0x7C00 | BUSINESS_KEYS | 0x0070 | EXPANSION_ON | CPU_6809),
                           config_switch(MEMORY_SIZE, MEMORY_32K, "Memory"), config_setting(MEMORY_4K, "4KByte"),
                           config_setting(MEMORY_8K, "8KByte"), config_setting(MEMORY_16K, "16KByte"),
                           config_setting(MEMORY_32K, "32KByte")},
                drives);
}

// The memory size is fixed here: MEMORY_32K comes from port_start and the MEMORY_SIZE bits are
// hidden among the unused ones. What can be chosen instead is the expansion memory, on by default.
// CPU_6809 is hidden too and stays clear, as port_start does not set it.
constexpr auto settings_80 = join(std::array{port_start(BUSINESS_KEYS | MEMORY_32K), QUICKLOAD_KEY,
                                             port_unused(0x7C00 | BUSINESS_KEYS | MEMORY_SIZE | 0x0070 | CPU_6809)},
                                  yes_no(EXPANSION_ON, true, "CBM8096, 8296 Expansion Memory"), drives);

// Differs from settings_80 in which of two bits is offered: the processor is a switch, with the
// 6809 as its default, while EXPANSION_ON is hidden and stays clear.
constexpr auto settings_superpet =
    join(std::array{port_start(BUSINESS_KEYS | MEMORY_32K), QUICKLOAD_KEY,
                    port_unused(0x7C00 | BUSINESS_KEYS | MEMORY_SIZE | 0x0070 | EXPANSION_ON),
                    config_switch(CPU_6809, CPU_6809, "CPU Select"), config_setting(0, "M6502"),
                    config_setting(CPU_6809, "M6809")},
         drives);

// The keys must come first in each join. Their five ports are then numbers 0 to 4, which is how
// the matrices address them, and the settings follow as the last port.
constexpr auto graphics = join(graphics_keys, settings_40(false));
constexpr auto business = join(business_keys, settings_40(true));
// The 80-column and SuperPET tables reuse the business keys unchanged, so the one business matrix
// serves all three business tables.
constexpr auto cbm80 = join(business_keys, settings_80);
constexpr auto superpet = join(business_keys, settings_superpet);

// ---- The matrices: for each row, bit 7 first, the keys of each position.

struct Contact {
    // The number of a key port, counted from 0 in the order of the port_start entries. An empty
    // contact keeps 0, which is still a valid index when the rows are built.
    u8 port = 0;
    u16 mask = 0; ///< 0 for none
};
using Position = std::array<Contact, 3>;
using Matrix = std::array<std::array<Position, 8>, 10>;

// A position that no key closes. The others hold up to three contacts, because the two special
// cursor keys press a pair of positions at once. On the graphics keyboard port 4, 0x0020, the
// special cursor up, appears in row 1 beside cursor down and in row 8 beside the right shift. The
// program thus sees the shifted key, though the user holds one.
constexpr Position NONE = {};

// clang-format off
constexpr Matrix graphics_matrix = {{
    {{{{{3, 0x0080}, {4, 0x0010}}}, {{{3, 0x0200}}}, {{{0, 0x0010}}}, {{{0, 0x0040}}}, {{{0, 0x0100}}}, {{{0, 0x0400}}}, {{{0, 0x1000}}}, {{{0, 0x4000}}}}},
    {{{{{3, 0x0040}}}, {{{3, 0x0100}, {4, 0x0020}}}, NONE, {{{0, 0x0020}}}, {{{0, 0x0080}}}, {{{0, 0x0200}}}, {{{0, 0x0800}}}, {{{0, 0x2000}}}}},
    {{{{{3, 0x0008}}}, {{{3, 0x0020}}}, {{{1, 0x0040}}}, {{{1, 0x0100}}}, {{{1, 0x0400}}}, {{{1, 0x1000}}}, {{{1, 0x4000}}}, {{{0, 0x0001}}}}},
    {{{{{3, 0x0004}}}, {{{3, 0x0010}}}, NONE, {{{1, 0x0080}}}, {{{1, 0x0200}}}, {{{1, 0x0800}}}, {{{1, 0x2000}}}, {{{1, 0x8000}}}}},
    {{{{{4, 0x8000}}}, {{{3, 0x0002}}}, NONE, {{{2, 0x0400}}}, {{{2, 0x1000}}}, {{{2, 0x4000}}}, {{{1, 0x0001}}}, {{{1, 0x0004}}}}},
    {{{{{4, 0x4000}}}, {{{3, 0x0001}}}, NONE, {{{2, 0x0200}}}, {{{2, 0x0800}}}, {{{2, 0x2000}}}, {{{2, 0x8000}}}, {{{1, 0x0002}}}}},
    {{{{{4, 0x0800}}}, {{{4, 0x2000}}}, {{{2, 0x0080}}}, {{{3, 0x2000}}}, {{{3, 0x8000}}}, {{{2, 0x0002}}}, {{{2, 0x0008}}}, {{{2, 0x0020}}}}},
    {{{{{4, 0x0400}}}, {{{4, 0x1000}}}, NONE, {{{3, 0x1000}}}, {{{3, 0x4000}}}, {{{2, 0x0001}}}, {{{2, 0x0004}}}, {{{2, 0x0010}}}}},
    {{{{{4, 0x0080}}}, {{{4, 0x0200}}}, {{{3, 0x0800}, {4, 0x0010}, {4, 0x0020}}}, {{{1, 0x0010}}}, NONE, {{{0, 0x0004}}}, {{{0, 0x8000}}}, {{{2, 0x0040}, {1, 0x0008}}}}},
    {{{{{4, 0x0040}}}, {{{4, 0x0100}}}, NONE, {{{2, 0x0100}}}, {{{1, 0x0020}}}, {{{3, 0x0400}}}, {{{0, 0x0008}}}, {{{0, 0x0002}}}}},
}};

// The same scheme for the business keys: the special cursor up, port 4, 0x0040, appears in row 5
// with cursor down and in row 6 with the right shift. The special cursor left, 0x0020, joins
// cursor right in row 0 and the same shift position.
constexpr Matrix business_matrix = {{
    {{NONE, NONE, {{{0, 0x0002}, {4, 0x0020}}}, {{{3, 0x0001}}}, {{{0, 0x0008}}}, {{{0, 0x0080}}}, {{{0, 0x0400}}}, {{{0, 0x2000}}}}},
    {{{{{4, 0x8000}}}, NONE, {{{0, 0x0004}}}, {{{3, 0x0002}}}, {{{4, 0x0100}}}, {{{0, 0x0100}}}, {{{0, 0x0800}}}, {{{0, 0x4000}}}}},
    {{{{{4, 0x2000}}}, {{{2, 0x0020}}}, {{{2, 0x0080}}}, {{{2, 0x0008}}}, {{{2, 0x0200}}}, {{{2, 0x0800}}}, {{{2, 0x2000}}}, {{{1, 0x0001}}}}},
    {{{{{4, 0x1000}}}, {{{2, 0x0010}}}, {{{2, 0x0040}}}, {{{2, 0x0004}}}, {{{2, 0x0100}}}, {{{2, 0x0400}}}, {{{2, 0x1000}}}, {{{2, 0x4000}}}}},
    {{{{{1, 0x0002}}}, {{{1, 0x0020}}}, {{{1, 0x0080}}}, {{{1, 0x0008}}}, {{{1, 0x0200}}}, {{{1, 0x0800}}}, {{{1, 0x2000}}}, {{{1, 0x8000}}}}},
    {{{{{4, 0x4000}}}, {{{1, 0x0010}}}, {{{1, 0x0040}}}, {{{1, 0x0004}, {4, 0x0040}}}, {{{1, 0x0100}}}, {{{1, 0x0400}}}, {{{1, 0x1000}}}, {{{1, 0x4000}}}}},
    {{{{{4, 0x0200}}}, {{{3, 0x0020}, {4, 0x0020}, {4, 0x0040}}}, NONE, {{{4, 0x0080}}}, {{{3, 0x0080}}}, {{{3, 0x0800}}}, {{{3, 0x2000}}}, {{{2, 0x0001}, {2, 0x8000}}}}},
    {{{{{4, 0x0400}}}, {{{3, 0x0010}}}, NONE, {{{0, 0x0020}}}, {{{3, 0x0100}}}, {{{3, 0x0400}}}, {{{3, 0x1000}}}, {{{3, 0x8000}}}}},
    {{{{{4, 0x0800}}}, {{{3, 0x0040}}}, NONE, {{{3, 0x0008}}}, {{{3, 0x0200}}}, {{{3, 0x0004}}}, {{{3, 0x4000}}}, {{{2, 0x0002}}}}},
    {{NONE, NONE, {{{0, 0x0010}}}, {{{0, 0x0001}}}, {{{0, 0x0040}}}, {{{0, 0x0200}}}, {{{0, 0x1000}}}, {{{0, 0x8000}}}}},
}};
// clang-format on

/// Every contact lies on a key port.
constexpr bool on_key_ports(const Matrix& matrix) {
    // Checks the port numbers alone, unused contacts included; a mask that names the wrong key
    // still passes.
    for (const auto& row : matrix)
        for (const Position& position : row)
            for (const Contact& contact : position)
                if (contact.port >= SETTINGS_PORT) return false;
    return true;
}
// pet_keyboard_rows uses a contact's port as an index without testing it, into an array with
// SETTINGS_PORT elements. A number too high in either matrix therefore stops the build here.
static_assert(on_key_ports(graphics_matrix) && on_key_ports(business_matrix));

// These repeat the shift lock's contacts from the two matrices and have to follow any change to
// its place in the key tables. The static_assert above does not cover them.
constexpr Contact GRAPHICS_SHIFT_LOCK = {1, 0x0008}, BUSINESS_SHIFT_LOCK = {2, 0x8000};

// Reads the port at the time of the call, not the copy that pet_keyboard_rows takes. An empty
// contact is false without any read.
bool down(const Contact& contact) { return contact.mask && (readinputport(contact.port) & contact.mask); }

} // namespace

// With constinit the four tables are set up at compile time, so code that runs during static
// initialisation can already use them.
constinit const InputPorts graphics_ports = graphics, business_ports = business, cbm80_ports = cbm80,
                           superpet_ports = superpet;

// Returns one byte for each row, with a set bit for a closed position. The flag must match the
// port table in use, as the layouts give the same port and mask to different keys. On the graphics
// keyboard "!" is port 0, 0x4000, which sits at position 7 of row 0, so rows[0] becomes 0x80 >> 7,
// or 0x01. The special cursor up sets two bits: 0x40 in rows[1] and 0x20 in rows[8].
std::array<u8, 10> pet_keyboard_rows(bool business) {
    const Matrix& matrix = business ? business_matrix : graphics_matrix;
    // Each key port is read once for the whole matrix; a contact of none has no bits.
    std::array<u16, SETTINGS_PORT> keys{};
    for (int port = 0; port < SETTINGS_PORT; ++port) keys[port] = readinputport(port);
    // The rows start empty and contacts are ORed in, so keys that share a position act as one.
    // With the left shift and the shift lock both on, letting go of the shift leaves the bit set.
    std::array<u8, 10> rows{};
    for (int row = 0; row < 10; ++row)
        for (int position = 0; position < 8; ++position)
            for (const Contact& contact : matrix[row][position])
                if (keys[contact.port] & contact.mask) rows[row] |= 0x80 >> position;
    return rows;
}

// Tells the lock apart from a held left shift, which the row bytes cannot do because both close
// the same position. As with the rows, the flag has to match the port table in use.
bool pet_shift_lock(bool business) { return down(business ? BUSINESS_SHIFT_LOCK : GRAPHICS_SHIFT_LOCK); }

} // namespace pet
