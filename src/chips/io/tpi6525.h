// The 6525 triple interface adapter: three ports with direction registers; in interrupt mode port C becomes a
// controller of five interrupt inputs, with priority, and two handshake outputs CA and CB.
#pragma once

#include "chips/io/pins.h"

constexpr int MAX_TPI = 4;

/// Everything is optional.
struct Tpi6525Interface {
    u8 (*in_a)() = nullptr, (*in_b)() = nullptr, (*in_c)() = nullptr; ///< the pin levels
    /// Get the bits that are outputs, with 0 in the others.
    void (*out_a)(u8 data) = nullptr, (*out_b)(u8 data) = nullptr, (*out_c)(u8 data) = nullptr;
    LineCallback ca = nullptr, cb = nullptr;
    LineCallback irq = nullptr;
};

/// Wires up chip `which`; the interface is copied, and the chip reset.
void tpi6525_config(int which, const Tpi6525Interface& interface);
/// At machine reset: registers and interrupt inputs clear, the pushed inputs at 0xFF; CA and CB keep their levels.
void tpi6525_reset(int which);

u8 tpi6525_read(int which, Offset offset);
void tpi6525_write(int which, Offset offset, u8 data);

/// What hardware wired to a port sees: its inputs merged with the outputs.
u8 tpi6525_port_a_r(int which);
u8 tpi6525_port_b_r(int which);
u8 tpi6525_port_c_r(int which);
/// The levels that outside hardware drives, for a port without an input routine.
void tpi6525_set_input_a(int which, u8 data);
void tpi6525_set_input_b(int which, u8 data);
void tpi6525_set_input_c(int which, u8 data);
/// Interrupt input I0 to I4: its level is kept in either mode, and only in interrupt mode does an edge latch.
void tpi6525_irq_level(int which, int input, bool level);

inline constexpr auto tpi6525_0_port_r = bound<tpi6525_read, 0>;
inline constexpr auto tpi6525_0_port_w = bound<tpi6525_write, 0>;
inline constexpr auto tpi6525_1_port_r = bound<tpi6525_read, 1>;
inline constexpr auto tpi6525_1_port_w = bound<tpi6525_write, 1>;
inline constexpr auto tpi6525_2_port_r = bound<tpi6525_read, 2>;
inline constexpr auto tpi6525_2_port_w = bound<tpi6525_write, 2>;
inline constexpr auto tpi6525_3_port_r = bound<tpi6525_read, 3>;
inline constexpr auto tpi6525_3_port_w = bound<tpi6525_write, 3>;
