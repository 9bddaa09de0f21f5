// The Z80 parallel input/output controller: two ports with handshakes and interrupts. There is one chip, number 0.
// Port 0 is A and any other is B.
#pragma once

#include "chips/io/pins.h"
#include "cpu/z80/daisy_chain.h"

/// All are optional.
struct Z80PioInterface {
    /// Gets the Z80_INT_ bits, to pass on to the Z80 in a `z80_daisy_vector`. In bit-control mode a request is reported
    /// each time the watched bits come to match, and stands until it is acknowledged, so a short pulse is enough.
    /// A machine without a daisy chain holds the CPU's line on each request.
    void (*intr)(int state) = nullptr;
    /// The READY outputs, also when the level stays the same.
    LineCallback rdyA = nullptr, rdyB = nullptr;
};

/// At machine init. Resets the chip, which calls all three callbacks.
void z80pio_init(const Z80PioInterface& interface);

// The CPU's side: data and control.
u8 z80pio_d_r(int which, int port);
void z80pio_d_w(int which, int port, u8 data);
u8 z80pio_c_r(int which, int port);
void z80pio_c_w(int which, int port, u8 data);

/// The same in a map: offset bit 0 chooses control, bit 1 port B.
u8 z80pio_0_r(Offset offset);
void z80pio_0_w(Offset offset, u8 data);

// The peripheral's side. Each access also completes the handshake.
u8 z80pio_p_r(int which, int port);
void z80pio_p_w(int which, int port, u8 data);
// The strobes of an output port, which act on their rising edge.
void z80pio_astb_w(int which, bool level);
void z80pio_bstb_w(int which, bool level);

template <int port> u8 z80pio_peripheral_r(Offset) { return z80pio_p_r(0, port); }
template <int port> void z80pio_peripheral_w(Offset, u8 data) { z80pio_p_w(0, port, data); }

void z80pio_reset(int which);
int z80pio_interrupt(int which);
void z80pio_reti(int which);
inline constexpr Z80DaisyChainEntry z80pio_daisy_entry = {z80pio_reset, z80pio_interrupt, z80pio_reti, 0};
