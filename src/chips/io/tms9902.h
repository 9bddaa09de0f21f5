// The TMS9902 asynchronous communication controller of the 9900-family machines: a receiver, a transmitter, the
// modem lines RTS, CTS and DSR, a break and an interval timer, in 32 bits of the CRU. A machine has up to two.
//
// Characters are not timed: a byte written to the transmitter goes to the machine at once, and the machine pushes
// received bytes in.
#pragma once

#include "chips/io/pins.h"

struct TMS9902Interface {
    double clock_rate = 3'000'000;
    void (*interrupt_callback)(int chip, bool state) = nullptr; ///< each may be null
    void (*rts_callback)(int chip, bool state) = nullptr;
    void (*break_callback)(int chip, bool state) = nullptr;
    void (*transmit_callback)(int chip, u8 data) = nullptr; ///< masked to the character length
};

/// At machine init: copies the record and resets the chip; the first init of a run starts it from zero.
void tms9902_init(int chip, const TMS9902Interface& interface);
/// Stops the timer; the chip does nothing more until it is made again.
void tms9902_cleanup(int chip);

void tms9902_set_cts(int chip, bool state);
void tms9902_set_dsr(int chip, bool state);
/// A byte from the line. One that arrives before the last was read overwrites it and sets the overrun flag.
void tms9902_push_data(int chip, u8 data);

/// Eight bits of the group that the offset's low two bits choose, the lowest CRU bit in bit 0.
u8 tms9902_CRU_read(int chip, Offset offset);
/// One bit: the offset's low five bits are its number, the data's bit 0 its value.
void tms9902_CRU_write(int chip, Offset offset, u8 data);

inline constexpr auto tms9902_0_CRU_read = bound<tms9902_CRU_read, 0>;
inline constexpr auto tms9902_0_CRU_write = bound<tms9902_CRU_write, 0>;
inline u16 tms9902_0_CRU_read16(Offset offset, u16) { return tms9902_CRU_read(0, offset); }
inline void tms9902_0_CRU_write16(Offset offset, u16 data, u16) { tms9902_CRU_write(0, offset, u8(data & 1)); }
