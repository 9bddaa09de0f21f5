// The table of control codes: their names, their saved form, and whether they are pressed.
#pragma once

#include "host/control_codes.h"

#include <optional>

/// Builds the table from the host's key and joystick lists.
void code_init();
void code_close();

/// The code of a host input. One without a standard code is given a new code that lasts for the run.
ControlCode keyoscode_to_code(u32 host_code);
ControlCode joyoscode_to_code(u32 host_code);

/// The form kept in settings files, which names a code made during the run by its host code.
u32 code_to_savecode(ControlCode code);
ControlCode savecode_to_code(u32 saved);

/// The name of a code that the host lacks.
inline constexpr char UNAVAILABLE_CODE_NAME[] = "n/a";

/// Never null.
const char* code_name(ControlCode code);

bool code_pressed(ControlCode code);
/// True once per press. The press is then consumed: it counts in no sequence until the input is released.
bool code_pressed_memory(ControlCode code);
/// True on the press and then every `speed` sixtieths of a second, after a longer first wait. Call once per frame.
bool code_pressed_memory_repeat(ControlCode code, int speed);
/// True while the input is down and its press has not been consumed.
bool code_pressed_unconsumed(ControlCode code);

/// Either key of the pair.
bool shift_pressed();
bool control_pressed();
bool alt_pressed();

/// Consumes and returns the first newly pressed code, or CODE_NONE.
ControlCode code_read_async();
/// The value of the first newly pressed key, if it is a hexadecimal digit.
std::optional<int> code_read_hex_async();
/// Consumes everything that is held now.
void code_consume_all();

bool is_joystick_axis_code(ControlCode code);
/// The host code behind a joystick code, else 0.
u32 return_os_joycode(ControlCode code);
