// Rapid fire for the buttons of the first joysticks, with settings that each system keeps.
#pragma once

#include "base/types.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace frontend {

constexpr int RAPID_FIRE_PLAYERS = 4;
constexpr int RAPID_FIRE_BUTTONS = 10;

/// RAPID pulses a button while it is held. CHARGE does too, and holds it down while it is not.
enum class FireMode { OFF, RAPID, CHARGE };

struct RapidButton {
    FireMode mode = FireMode::OFF;
    u8 speed = 64; ///< added to the phase every frame
    u8 phase = 0;  ///< the button reads pressed in the upper half
};

struct RapidFire {
    std::array<RapidButton, RAPID_FIRE_BUTTONS> buttons;
    std::optional<int> control_button; ///< switches rapid fire off and on
    bool control_was_held = false;
    bool enabled = true;
};

inline std::array<RapidFire, RAPID_FIRE_PLAYERS> rapidfire_data;

/// Sets the defaults, then takes what the system's file holds.
void load_rapidfire_settings(const std::string& system_name);
void save_rapidfire_settings(const std::string& system_name);

/// One frame: turns the buttons that are held into those that read pressed.
void joystick_rapidfire(RapidFire& player, std::span<bool> buttons);

} // namespace frontend
