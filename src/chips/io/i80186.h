// The 80186's peripheral control block: an interrupt controller, three timers counting at 2 MHz, two DMA channels
// and the chip-select registers, in 256 bytes of I/O space. The controller and the timers work; the DMA channels and
// the chip selects keep their registers and log. The processor is CPU 0. Register values outlast resets.
#pragma once

#include "chips/io/pins.h"

/// At every machine init: new timers, all stopped. Nothing else is reset.
void i186_peripherals_init();

/// The low byte of a register at an even offset, its high byte at an odd one.
u8 i186_internal_port_r(Offset offset);
/// An even offset only latches the byte; the odd one after it writes the register with both.
void i186_internal_port_w(Offset offset, u8 data);

/// Takes the presented request: it goes in service, the line drops, and the vector is returned.
int i186_int_acknowledge(int line);
/// Whether a request of the block is presented to the processor.
bool i186_interrupt_pending();
