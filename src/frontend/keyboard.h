// The host's keyboard: which keys are down, and what has been typed. Host key codes are a PC's scan codes.
#pragma once

#include "host/control_codes.h"

namespace frontend {

constexpr u32 HOST_KEY_COUNT = 128;

struct KeyEvent {
    bool pressed = false;
    u8 host_code = 0; ///< 0 for a key that has none
    char32_t character = 0;
};

/// The host key behind a KEYCODE_, or 0.
u8 host_key_code(ControlCode code);

void hoxan_keyboard_register_event(const KeyEvent& event);
/// Forgets the queued events and releases all keys.
void hoxan_keyboard_clear();

} // namespace frontend
