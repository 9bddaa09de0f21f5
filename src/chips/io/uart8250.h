// The registers of the 8250 and 16450 serial controllers. There are four. They keep no time: bytes and modem lines are
// pushed in from outside, and what the guest sends goes nowhere but back to it, in loopback.
#pragma once

#include "chips/io/pins.h"
#include "media/pc_mouse.h"

/// All are optional, and get the UART's number.
struct Uart8250Interface {
    /// At each update while the guest has OUT2 set, also when the level stays the same.
    void (*interrupt)(int uart, bool asserted) = nullptr;
    void (*handshake_out)(int uart, u8 modem_control) = nullptr; ///< `pc_mouse_handshake_in` fits here
    void (*refresh_connected)(int uart) = nullptr;               ///< after each access, and at reset
};

/// uart8250_reset follows. The interface is copied; the registers keep what they hold.
void uart8250_init(int uart, const Uart8250Interface& interface);
/// Clears IER, LCR and MCR and shows nothing pending. The divisor, the data, MSR, the scratch register and the causes
/// stay.
void uart8250_reset(int uart);

/// Eight registers, by the low three bits of the offset.
u8 uart8250_r(int uart, Offset offset);
void uart8250_w(int uart, Offset offset, u8 data);

/// A byte arrives at 1200 baud: at any other rate it has a framing error.
void uart8250_receive(int uart, u8 byte);
/// CTS, DSR, RI and DCD in bits 4 to 7.
void uart8250_handshake_in(int uart, u8 modem_status);

/// For `pc_mouse_initialise`.
inline constexpr MouseUart uart8250_mouse_uart = {uart8250_receive, uart8250_handshake_in};

inline constexpr auto uart8250_0_r = bound<uart8250_r, 0>;
inline constexpr auto uart8250_0_w = bound<uart8250_w, 0>;
inline constexpr auto uart8250_1_r = bound<uart8250_r, 1>;
inline constexpr auto uart8250_1_w = bound<uart8250_w, 1>;
