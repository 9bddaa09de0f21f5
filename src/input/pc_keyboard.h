// The PC keyboard's keys by scan code, and the port lists that read key c as bit c % 16 of the (c / 16)th port.
#pragma once

#include "base/tables.h"
#include "input/port_definitions.h"

#include <array>
#include <cstddef>

struct PcKey {
    u8 code;
    const char* name;
    HostCodes codes;
};

// clang-format off
/// The 83 keys of the first keyboard and the 102nd. The keypad's keys double as the cursor keys, so they also
/// answer to those.
inline constexpr PcKey pc_keys[] = {
    {0x01, "Esc", KEYCODE_ESC},               {0x02, "1 !", KEYCODE_1},              {0x03, "2 @", KEYCODE_2},
    {0x04, "3 #", KEYCODE_3},                 {0x05, "4 $", KEYCODE_4},              {0x06, "5 %", KEYCODE_5},
    {0x07, "6 ^", KEYCODE_6},                 {0x08, "7 &", KEYCODE_7},              {0x09, "8 *", KEYCODE_8},
    {0x0A, "9 (", KEYCODE_9},                 {0x0B, "0 )", KEYCODE_0},              {0x0C, "- _", KEYCODE_MINUS},
    {0x0D, "= +", KEYCODE_EQUALS},            {0x0E, "<--", KEYCODE_BACKSPACE},      {0x0F, "Tab", KEYCODE_TAB},
    {0x10, "Q", KEYCODE_Q},                   {0x11, "W", KEYCODE_W},                {0x12, "E", KEYCODE_E},
    {0x13, "R", KEYCODE_R},                   {0x14, "T", KEYCODE_T},                {0x15, "Y", KEYCODE_Y},
    {0x16, "U", KEYCODE_U},                   {0x17, "I", KEYCODE_I},                {0x18, "O", KEYCODE_O},
    {0x19, "P", KEYCODE_P},                   {0x1A, "[ {", KEYCODE_OPENBRACE},      {0x1B, "] }", KEYCODE_CLOSEBRACE},
    {0x1C, "Enter", KEYCODE_ENTER},           {0x1D, "L-Ctrl", KEYCODE_LCONTROL},    {0x1E, "A", KEYCODE_A},
    {0x1F, "S", KEYCODE_S},                   {0x20, "D", KEYCODE_D},                {0x21, "F", KEYCODE_F},
    {0x22, "G", KEYCODE_G},                   {0x23, "H", KEYCODE_H},                {0x24, "J", KEYCODE_J},
    {0x25, "K", KEYCODE_K},                   {0x26, "L", KEYCODE_L},                {0x27, "; :", KEYCODE_COLON},
    {0x28, "' \"", KEYCODE_QUOTE},            {0x29, "` ~", KEYCODE_TILDE},          {0x2A, "L-Shift", KEYCODE_LSHIFT},
    {0x2B, "\\ |", KEYCODE_BACKSLASH},        {0x2C, "Z", KEYCODE_Z},                {0x2D, "X", KEYCODE_X},
    {0x2E, "C", KEYCODE_C},                   {0x2F, "V", KEYCODE_V},                {0x30, "B", KEYCODE_B},
    {0x31, "N", KEYCODE_N},                   {0x32, "M", KEYCODE_M},                {0x33, ", <", KEYCODE_COMMA},
    {0x34, ". >", KEYCODE_STOP},              {0x35, "/ ?", KEYCODE_SLASH},          {0x36, "R-Shift", KEYCODE_RSHIFT},
    {0x37, "KP * (PrtScr)", KEYCODE_ASTERISK}, {0x38, "Alt", KEYCODE_LALT},          {0x39, "Space", KEYCODE_SPACE},
    {0x3A, "Caps", KEYCODE_CAPSLOCK},         {0x3B, "F1", KEYCODE_F1},              {0x3C, "F2", KEYCODE_F2},
    {0x3D, "F3", KEYCODE_F3},                 {0x3E, "F4", KEYCODE_F4},              {0x3F, "F5", KEYCODE_F5},
    {0x40, "F6", KEYCODE_F6},                 {0x41, "F7", KEYCODE_F7},              {0x42, "F8", KEYCODE_F8},
    {0x43, "F9", KEYCODE_F9},                 {0x44, "F10", KEYCODE_F10},            {0x45, "NumLock", KEYCODE_NUMLOCK},
    {0x46, "ScrLock", KEYCODE_SCRLOCK},
    {0x47, "KP 7 (Home)", {KEYCODE_7_PAD, KEYCODE_HOME}},  {0x48, "KP 8 (Up)", {KEYCODE_8_PAD, KEYCODE_UP}},
    {0x49, "KP 9 (PgUp)", {KEYCODE_9_PAD, KEYCODE_PGUP}},  {0x4A, "KP -", KEYCODE_MINUS_PAD},
    {0x4B, "KP 4 (Left)", {KEYCODE_4_PAD, KEYCODE_LEFT}},  {0x4C, "KP 5", KEYCODE_5_PAD},
    {0x4D, "KP 6 (Right)", {KEYCODE_6_PAD, KEYCODE_RIGHT}}, {0x4E, "KP +", KEYCODE_PLUS_PAD},
    {0x4F, "KP 1 (End)", {KEYCODE_1_PAD, KEYCODE_END}},    {0x50, "KP 2 (Down)", {KEYCODE_2_PAD, KEYCODE_DOWN}},
    {0x51, "KP 3 (PgDn)", {KEYCODE_3_PAD, KEYCODE_PGDN}},  {0x52, "KP 0 (Ins)", {KEYCODE_0_PAD, KEYCODE_INSERT}},
    {0x53, "KP . (Del)", {KEYCODE_DEL_PAD, KEYCODE_DEL}},  {0x56, "(84/102)\\", KEYCODE_BACKSLASH2},
};

/// Those the MF2 keyboard adds, up to 0x6F.
inline constexpr PcKey mf2_keys[] = {
    {0x57, "(MF2)F11", KEYCODE_F11},                {0x58, "(MF2)F12", KEYCODE_F12},
    {0x60, "(MF2)KP Enter", KEYCODE_ENTER_PAD},     {0x61, "(MF2)Right Control", KEYCODE_RCONTROL},
    {0x62, "(MF2)KP /", KEYCODE_SLASH_PAD},         {0x63, "(MF2)PRTSCR", KEYCODE_PRTSCR},
    {0x64, "(MF2)ALTGR", KEYCODE_RALT},             {0x65, "(MF2)Home", KEYCODE_HOME},
    {0x66, "(MF2)Cursor Up", KEYCODE_UP},           {0x67, "(MF2)Page Up", KEYCODE_PGUP},
    {0x68, "(MF2)Cursor Left", KEYCODE_LEFT},       {0x69, "(MF2)Cursor Right", KEYCODE_RIGHT},
    {0x6A, "(MF2)End", KEYCODE_END},                {0x6B, "(MF2)Cursor Down", KEYCODE_DOWN},
    {0x6C, "(MF2)Page Down", KEYCODE_PGDN},         {0x6D, "(MF2)Insert", KEYCODE_INSERT},
    {0x6E, "(MF2)Delete", KEYCODE_DEL},             {0x6F, "(MF2)Pause", KEYCODE_PAUSE},
};
// clang-format on

/// The first keyboard's keys as a keyboard with cursor keys of its own has them: each keypad key answers to its own
/// host key alone.
inline constexpr auto pc_keys_keypad_alone = [] {
    std::array<PcKey, std::size(pc_keys)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = pc_keys[i];
        if (keys[i].code >= 0x47 && keys[i].code <= 0x53) keys[i].codes.other = CODE_NONE;
    }
    return keys;
}();

/// The ports of a keyboard whose key c is bit c % 16 of its (c / 16)th port, each port's keys in the order of the
/// table.
template <const auto& keys> constexpr auto scan_code_ports() {
    constexpr int PORTS = 8;
    std::array<PortDefinitionEntry, std::size(keys) + PORTS> ports{};
    std::size_t next = 0;
    for (int port = 0; port < PORTS; ++port) {
        ports[next++] = port_start();
        for (const PcKey& key : keys)
            if (key.code / 16 == port) ports[next++] = port_key(u16(1 << key.code % 16), key.name, key.codes);
    }
    return ports;
}
