// Paddles, dials, trackballs, sticks, light guns and pedals.
#pragma once

#include "input/port_list.h"

/// Where a control stands, in internal units: each is worth sensitivity / 100 of the port's.
struct AnalogPosition {
    s64 current = 0;
    s64 previous = 0;   ///< A frame earlier.
    bool scaled = true; ///< False once a light gun has driven the control: its units are the port's.
};

/// Forgets the host's axes and their bindings.
void reset_analog_devices();
/// Binds each analog control to the first host axis among its keys. Call it whenever keys have changed.
void init_analog_seq();
/// Reads the host's axes, mouse and light guns. Once per frame.
void read_analog_devices();

AnalogPosition analog_rest_position(const InputPort& control);
/// Moves a control by one frame.
void update_analog_port(const InputPort& control, AnalogPosition& position);
/// The value at this moment of the frame, on the way from the previous position to the current one.
u16 analog_port_value(const InputPort& control, const AnalogPosition& position);
