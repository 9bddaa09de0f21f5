// The 8251 serial controller, in its asynchronous use. There is one. The machine clocks it, once for each bit.
// Whatever the guest's mode says, characters have no parity and one stop bit.
#pragma once

#include "chips/io/pins.h"
#include "media/serial_device.h"

/// The three outputs. All are optional, and are also called when the level stays the same.
struct Msm8251Interface {
    LineCallback tx_ready = nullptr; ///< needs CTS from the far end
    LineCallback tx_empty = nullptr;
    LineCallback rx_ready = nullptr;
};

/// At machine init. Resets the chip; the cable stays plugged in.
void msm8251_init(const Msm8251Interface& interface = {});
void msm8251_reset();

// The offset does not matter.
u8 msm8251_status_r(Offset);
void msm8251_control_w(Offset, u8 data);
u8 msm8251_data_r(Offset);
void msm8251_data_w(Offset, u8 data);

void msm8251_receive_clock();
void msm8251_transmit_clock();

void msm8251_connect_to_serial_device(ImageSlot& device);
/// The chip's end of the cable, for `serial_connection_link`.
SerialLinkEnd& msm8251_connection();
