// The Intel 8255 programmable peripheral interface: three ports in mode 0, and port A in mode 2. Mode 1 is refused.
#pragma once

#include "chips/io/pins.h"

#include <span>

constexpr int MAX_8255 = 8;

/// One chip's ports; all are optional. Handlers get offset 0, and writers see a 1 in each bit that is an input.
struct Ppi8255Interface {
    ReadHandler8 portAread = nullptr, portBread = nullptr, portCread = nullptr;
    /// All three are also called when the mode is set, and port C's when one of its bits is set or cleared.
    WriteHandler8 portAwrite = nullptr, portBwrite = nullptr, portCwrite = nullptr;
};

/// The levels of one chip's handshake outputs in mode 2, reported whether they have changed or not.
struct Ppi8255Mode2Interface {
    WriteHandler8 obfa = nullptr; ///< low while the peripheral has a byte to take
    WriteHandler8 intra = nullptr;
    WriteHandler8 ibfa = nullptr; ///< high while the CPU has a byte to read
};

/// Sets up a chip for each record, with all ports as inputs and no handler called. This is also the reset.
void ppi8255_init(std::span<const Ppi8255Interface> chips);
inline void ppi8255_init(const Ppi8255Interface& chip) { ppi8255_init({&chip, 1}); }
/// Follows ppi8255_init.
void ppi8255_set_mode2_interface(int which, const Ppi8255Mode2Interface& interface);
/// A chip's handlers, for replacing one.
Ppi8255Interface& ppi8255_ports(int which);

/// Offsets 0 to 2 are ports A to C and 3 is the control register; they are not mirrored.
u8 ppi8255_r(int which, Offset offset);
void ppi8255_w(int which, Offset offset, u8 data);
/// The output latch of port 0 to 2, without side effects.
u8 ppi8255_peek(int which, int port);

// The handshake inputs of mode 2, which are active low.
void ppi8255_set_input_acka(int which, bool level);
void ppi8255_set_input_stba(int which, bool level);

inline constexpr auto ppi8255_0_r = bound<ppi8255_r, 0>;
inline constexpr auto ppi8255_0_w = bound<ppi8255_w, 0>;
inline constexpr auto ppi8255_1_r = bound<ppi8255_r, 1>;
inline constexpr auto ppi8255_1_w = bound<ppi8255_w, 1>;
