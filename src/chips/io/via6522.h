// The 6522 versatile interface adapter: two ports with handshake lines, two timers, and a shift register that moves
// whole bytes. A timer's period is its latch plus 3 cycles.
#pragma once

#include "chips/io/pins.h"

constexpr int MAX_VIA = 8;

/// Everything is optional. Handlers get offset 0. The control lines are not polled: see `via_set_input_...`.
struct Via6522Interface {
    /// Polled when the port is read or, with latching on, at the active edge of C1.
    ReadHandler8 in_a_func = nullptr, in_b_func = nullptr;
    /// Get the bits that are outputs, with 0 in the others.
    WriteHandler8 out_a_func = nullptr, out_b_func = nullptr;
    WriteHandler8 out_ca2_func = nullptr, out_cb2_func = nullptr;
    /// Also called when the level stays the same.
    LineCallback irq_func = nullptr;
    void (*out_shift_func)(u8 byte) = nullptr; ///< a byte shifted out under the system clock
    /// Timer 2 is being restarted or has run out, so long after it was last started.
    void (*t2_callback)(double seconds) = nullptr;
    void (*out_shift2_func)(u8 byte) = nullptr; ///< a byte shifted out under the external clock
    void (*si_ready_func)() = nullptr;          ///< the guest waits for `via_set_input_si`
};

/// Wires up chip `which`, at the clock of CPU 0. The interface is copied. via_reset must follow.
void via_config(int which, const Via6522Interface& interface);
void via_set_clock(int which, double hz);
/// At machine init. Resets every chip but for its timer latches, without calling any handler. All inputs start low.
void via_reset();

u8 via_read(int which, Offset offset);
void via_write(int which, Offset offset, u8 data);

void via_set_input_a(int which, u8 data);
void via_set_input_b(int which, u8 data);
void via_set_input_ca1(int which, bool level);
void via_set_input_ca2(int which, bool level);
void via_set_input_cb1(int which, bool level);
void via_set_input_cb2(int which, bool level);
/// A byte arrives in the shift register.
void via_set_input_si(int which, u8 data);

// The inputs as the chip last saw them.
u8 via_get_input_a(int which);
u8 via_get_input_b(int which);
bool via_get_input_ca1(int which);
bool via_get_input_ca2(int which);
bool via_get_input_cb1(int which);
bool via_get_input_cb2(int which);
/// Whether timer 1 drives PB7, which then changes by itself.
bool via_t1_drives_pb7(int which);

// Other chips and pins are bound in the same way.
inline constexpr auto via_0_r = bound<via_read, 0>;
inline constexpr auto via_0_w = bound<via_write, 0>;
inline constexpr auto via_1_r = bound<via_read, 1>;
inline constexpr auto via_1_w = bound<via_write, 1>;
inline constexpr auto via_2_r = bound<via_read, 2>;
inline constexpr auto via_2_w = bound<via_write, 2>;
inline constexpr auto via_3_r = bound<via_read, 3>;
inline constexpr auto via_3_w = bound<via_write, 3>;
inline constexpr auto via_4_r = bound<via_read, 4>;
inline constexpr auto via_4_w = bound<via_write, 4>;
inline constexpr auto via_5_r = bound<via_read, 5>;
inline constexpr auto via_5_w = bound<via_write, 5>;
inline constexpr auto via_0_ca1_w = input_w<via_set_input_ca1, 0>;
inline constexpr auto via_0_ca2_w = input_w<via_set_input_ca2, 0>;
inline constexpr auto via_0_cb1_w = input_w<via_set_input_cb1, 0>;
inline constexpr auto via_1_ca1_w = input_w<via_set_input_ca1, 1>;
inline constexpr auto via_3_ca1_w = input_w<via_set_input_ca1, 3>;
