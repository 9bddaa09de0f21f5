// A Centronics printer cable: strobed bytes go to the printer slot with the port's number.
#pragma once

#include "base/types.h"

enum CentronicsLine : u8 {
    // From the computer.
    CENTRONICS_STROBE = 0x01,
    CENTRONICS_NO_RESET = 0x04,
    CENTRONICS_SELECT = 0x08,
    // From the printer.
    CENTRONICS_NO_ERROR = 0x08,
    CENTRONICS_ONLINE = 0x10,
    CENTRONICS_NO_PAPER = 0x20,
    CENTRONICS_ACKNOWLEDGE = 0x40,
    CENTRONICS_NOT_BUSY = 0x80,
};

/// Tells of the lines under `mask`.
using HandshakeCallback = void (*)(int port, u8 lines, u8 mask);

/// What a parallel port talks to; all are optional.
struct ParallelPortDevice {
    u8 (*read_data)(int port) = nullptr;
    void (*write_data)(int port, u8 data) = nullptr;
    u8 (*read_handshake)(int port) = nullptr;
    HandshakeCallback write_handshake = nullptr;
};

enum CentronicsType {
    CENTRONICS_SELECTABLE, ///< online only while the computer selects it
    CENTRONICS_PRINTER,    ///< always online
};

struct CentronicsConfig {
    CentronicsType type = CENTRONICS_SELECTABLE;
    HandshakeCallback handshake_out = nullptr;
};

/// At every reset.
void centronics_config(int port, const CentronicsConfig& config);
void centronics_write_data(int port, u8 data);
void centronics_write_handshake(int port, u8 lines, u8 mask);
u8 centronics_read_handshake(int port);

inline constexpr ParallelPortDevice CENTRONICS_PRINTER_DEVICE = {
    .write_data = centronics_write_data,
    .read_handshake = centronics_read_handshake,
    .write_handshake = centronics_write_handshake,
};
