// The keyboard of the PC and the AT, as its controller sees it: a queue of scan codes, and commands. There is one.
// Key k is bit k % 16 of input port base + k / 16, high while it is down. Keys 1 to 95 are numbered by their codes in
// set 1; 96 to 111 are keypad Enter, right Ctrl, keypad /, Print Screen, right Alt, Home, Up, Page Up, Left, Right,
// End, Down, Page Down, Insert, Delete and Pause.
#pragma once

#include "base/types.h"

#include <optional>
#include <span>

/// Only the MF2 answers differently when asked what it is.
enum AtKeyboardType { AT_KEYBOARD_TYPE_PC, AT_KEYBOARD_TYPE_AT, AT_KEYBOARD_TYPE_MF2 };

/// Starts in scan code set 3, with its keys from input port 4.
void at_keyboard_init(AtKeyboardType type);
/// Goes to set 1, and sends AA.
void at_keyboard_reset();
void at_keyboard_set_scan_code_set(int set);
void at_keyboard_set_input_port_base(int port);

/// Looks at the keys. One that is held repeats after 60 calls, and then every 8.
void at_keyboard_polling();
std::optional<u8> at_keyboard_read();
void at_keyboard_write(u8 data);

// A computer's routines for typed text. They send set 1, whichever is chosen.
int inputx_queue_chars_at_keyboard(std::span<const char32_t> text);
bool inputx_accept_char_at_keyboard(char32_t character);
