// The PC's serial mouse.
#pragma once

#include "base/types.h"

enum class MouseProtocol {
    MICROSOFT,     ///< three-byte packets, marked by 0x40
    MOUSE_SYSTEMS, ///< five-byte packets, marked by 0x80
};

/// What the mouse needs of the UARTs. Each routine gets the UART's number.
struct MouseUart {
    void (*receive)(int uart, u8 byte) = nullptr;
    void (*handshake_in)(int uart, u8 modem_status) = nullptr;
};

/// Comes first: it sets the three-byte protocol, input base 12 and no serial port.
void pc_mouse_initialise(const MouseUart& uart);
void pc_mouse_set_serial_port(int uart);
/// The first of three input ports: buttons, X and Y.
void pc_mouse_set_input_base(int port);
void pc_mouse_set_protocol(MouseProtocol protocol);

/// A UART's modem control outputs have changed.
void pc_mouse_handshake_in(int uart, u8 modem_control);
