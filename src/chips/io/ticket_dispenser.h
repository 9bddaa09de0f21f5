// Two ticket dispensers. Bit 7 runs the motor when written, and when read pulses once for each ticket.
// Tickets are counted in `coin_state.dispensed_tickets`, and light LED 2.
#pragma once

#include "core/handlers.h"

/// A ticket takes twice `msec`. The count starts from 0.
void ticket_dispenser_init(int msec, bool motor_active_high, bool status_active_high);

u8 ticket_dispenser_read(int which, Offset);
void ticket_dispenser_write(int which, Offset, u8 data);

inline constexpr auto ticket_dispenser_0_r = bound<ticket_dispenser_read, 0>;
inline constexpr auto ticket_dispenser_0_w = bound<ticket_dispenser_write, 0>;
inline constexpr auto ticket_dispenser_1_r = bound<ticket_dispenser_read, 1>;
inline constexpr auto ticket_dispenser_1_w = bound<ticket_dispenser_write, 1>;
