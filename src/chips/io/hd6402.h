// The HD6402 UART: its control pins are driven one by one, its receiver is clocked a bit at a time by the machine
// and samples the receive line of its serial connection. Its transmitter does nothing. There is one.
#pragma once

#include "chips/io/pins.h"
#include "media/serial_link.h"

/// Input pins and output flags, in one word.
enum Hd6402Pin : int {
    HD6402_INPUT_1 = 0x00001,
    HD6402_INPUT_2 = 0x00002,
    HD6402_DRR = 0x00004, ///< data received reset: low clears the flag
    HD6402_MR = 0x00008,  ///< master reset: high resets
    HD6402_TBRL = 0x00010,
    HD6402_PI = 0x00040,  ///< parity inhibit
    HD6402_SBS = 0x00080, ///< stop bit select
    HD6402_NB1 = 0x00100,
    HD6402_NB2 = 0x00200,
    HD6402_EPE = 0x00400, ///< even parity enable
    HD6402_OVERRUN = 0x02000,
    HD6402_DATA_RECEIVED = 0x04000,
    HD6402_RESET_DONE = 0x10000,
};

void hd6402_init();
void hd6402_reset();
/// Gets the flags that changed, and the whole word.
void hd6402_set_callback(void (*callback)(int mask, int state));
/// The chip's line arrives crossed: the other end's transmit line is its receive line.
void hd6402_connect(SerialLinkEnd& other);
void hd6402_set_input(int pins, int levels);
void hd6402_receive_clock();
void hd6402_transmit_clock();
u8 hd6402_data_r(Offset);
void hd6402_data_w(Offset, u8 data);
