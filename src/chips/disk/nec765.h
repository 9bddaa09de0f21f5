// The NEC 765 floppy controller. There is one, and it works on `floppy_slot(0)` to `floppy_slot(3)`.
// The machine runs the motors and makes the drives ready; each change of a drive's readiness interrupts.
// Format Track fills the sectors that the image has a place for, and ends in an equipment check if there were others.
#pragma once

#include "chips/io/pins.h"

/// Both are optional, and are also called when the level stays the same.
struct Nec765Interface {
    LineCallback interrupt = nullptr;
    /// `read` is for a transfer from the disk. No time passes between the bytes: the next request comes from within
    /// the acknowledge of this one, so a callback that acknowledges at once must guard against being entered again.
    void (*dma_drq)(bool asserted, bool read) = nullptr;
};

enum Nec765Version {
    NEC765A,
    NEC765B,  ///< adds the Version command
    SMC37C78, ///< and the commands of the later PC controllers
};

/// At machine init. Leaves the chip idle, in DMA mode until the guest specifies otherwise, with its inputs low.
void nec765_init(const Nec765Interface& interface = {}, Nec765Version version = NEC765A);
void nec765_reset();
/// Ends the command.
void nec765_idle();

/// The chip resets as this is released.
void nec765_set_reset_state(bool asserted);
/// With this input high, a reset ends in an interrupt.
void nec765_set_ready_state(bool ready);
/// Terminal count: its rising edge ends a transfer, which otherwise runs to the last sector that the command names.
void nec765_set_tc_state(bool asserted);

// The outputs, for a board that overrides them.
void nec765_set_int(bool asserted);
void nec765_set_dma_drq(bool asserted);

// The registers, and the data register by DMA acknowledge. The offset does not matter.
u8 nec765_status_r(Offset);
u8 nec765_data_r(Offset);
void nec765_data_w(Offset, u8 data);
u8 nec765_dack_r(Offset);
void nec765_dack_w(Offset, u8 data);
