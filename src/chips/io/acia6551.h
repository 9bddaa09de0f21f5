// The 6551 asynchronous communications interface adapter. There is one. It times its own bits, from when the guest
// chooses a rate; only the receiver interrupts.
#pragma once

#include "chips/io/pins.h"
#include "media/serial_device.h"

/// At machine init. Forgets the interrupt callback, but not the cable.
void acia_6551_init();
void acia_6551_set_irq_callback(LineCallback irq);

/// Data, status, command and control, mirrored every four bytes.
u8 acia_6551_r(Offset offset);
void acia_6551_w(Offset offset, u8 data);

void acia_6551_connect_to_serial_device(ImageSlot& device);
/// The chip's end of the cable, for `serial_connection_link`.
SerialLinkEnd& acia_6551_connection();
