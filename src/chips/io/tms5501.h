// The TMS5501 multifunction controller: eight discrete inputs and outputs, five interval timers, an interrupt
// controller that hands the 8080 a restart instruction, a sensor input and the registers of a serial port, which
// sends and receives nothing. There is one chip.
#pragma once

#include "chips/io/pins.h"

struct Tms5501Interface {
    u8 (*input)() = nullptr;                           ///< the discrete inputs, read through register 1
    void (*output)(u8 data) = nullptr;                 ///< each byte written to the discrete outputs
    void (*interrupt)(int state, u8 vector) = nullptr; ///< 1 with the restart instruction, or 0 when none is pending
    double clock = 0;                                  ///< in Hz; a timer counts in steps of 128 periods
};

/// At machine init: keeps the interface, makes the five timers and resets the chip.
void tms5501_init(int chip, const Tms5501Interface& interface);
void tms5501_cleanup(int chip);
void tms5501_reset(int chip);

/// Registers 0-15, by the offset's low four bits.
u8 tms5501_read(int chip, Offset offset);
void tms5501_write(int chip, Offset offset, u8 data);

/// External input 7, which can stand for timer 5's interrupt.
void tms5501_set_pio_bit_7(int chip, u8 level);
void tms5501_sensor(int chip, u8 level);

inline constexpr auto tms5501_0_r = bound<tms5501_read, 0>;
inline constexpr auto tms5501_0_w = bound<tms5501_write, 0>;
