// The TMS9901 programmable system interface of the 9900-family machines: interrupt inputs with their mask, an
// interval timer of 14 bits, and sixteen parallel pins, all in 32 bits of the CRU. A machine has up to two.
#pragma once

#include "chips/io/pins.h"

#include <array>

struct TMS9901Interface {
    u16 supported_interrupts = 0; ///< bit n: input INTn is wired on this board
    /// By CRU group 0-3; their levels are ORed into what the chip reads itself. Each may be null.
    std::array<u8 (*)(int group), 4> read_handlers{};
    /// By pin P0-P15: called when the processor writes the pin. Each may be null.
    std::array<void (*)(int pin, bool value), 16> write_handlers{};
    /// At every evaluation of the output, with the lowest active level, or 15 when nothing is active.
    void (*interrupt_callback)(bool state, int level) = nullptr;
    double clock_rate = 3'000'000;
};

/// At machine init: copies the record and resets the chip. The external inputs start inactive. The chip's timer is
/// the machine's and goes with it at the next reset or stop, so there is no cleanup to call.
void tms9901_init(int chip, const TMS9901Interface& interface);
/// Masks everything, makes all pins inputs and stops the timer. The external inputs stay as they are.
void tms9901_reset(int chip);
void tms9901_set_single_int(int chip, int line, bool active);

/// Eight bits of the group that the offset's low two bits choose, the lowest CRU bit in bit 0.
u8 tms9901_CRU_read(int chip, Offset offset);
/// One bit: the offset's low five bits are its number.
void tms9901_CRU_write(int chip, Offset offset, u8 data);

inline constexpr auto tms9901_0_CRU_read = bound<tms9901_CRU_read, 0>;
inline constexpr auto tms9901_0_CRU_write = bound<tms9901_CRU_write, 0>;
inline constexpr auto tms9901_1_CRU_read = bound<tms9901_CRU_read, 1>;
inline constexpr auto tms9901_1_CRU_write = bound<tms9901_CRU_write, 1>;
/// For the 16-bit CRU maps, which pass a word and its mask.
inline u16 tms9901_0_CRU_read16(Offset offset, u16) { return tms9901_CRU_read(0, offset); }
inline void tms9901_0_CRU_write16(Offset offset, u16 data, u16) { tms9901_CRU_write(0, offset, u8(data & 1)); }
