// The keyboards, joysticks and switches of the Color Computers, the Dragons and the MC-10.
#pragma once

#include "input/port_definitions.h"

#include <span>

namespace coco {

/// Ports 0 to 6 are the rows of the keyboard.
enum InputPortNumber {
    MODIFIER_ROW = 6,
    MC10_CONFIG_PORT = 7,
    FIRST_AXIS_PORT = 7, ///< right X, right Y, left X, left Y
    BUTTON_PORT = 11,
    CONFIG_PORT = 12,
    CLOCK_PORT = 13,
};

enum ConfigBit : u8 {
    ARTIFACTING = 0x03,
    AUTOCENTER = 0x04,
    RGB_MONITOR = 0x08,
    JOYSTICK_TYPE = 0x30,
    MC10_DOS_EXTENSION = 0x40,
    MC10_RAM_MODULE = 0x80,
};

enum JoystickType : u8 { JOYSTICK_NORMAL = 0x00, JOYSTICK_HIRES = 0x10, JOYSTICK_COCOMAX = 0x30 };
enum ClockChoice : u8 { CLOCK_DISTO, CLOCK_CLOUD9, CLOCK_MASK = 0x03 };

extern const std::span<const PortDefinitionEntry> coco_ports, coco3_ports, dragon_ports, mc10_ports;

/// A bit for each of the first `rows` rows: 0 where a key is down in a column whose strobe bit is 0.
u8 scan_keyboard(u8 strobe, int rows);

} // namespace coco
