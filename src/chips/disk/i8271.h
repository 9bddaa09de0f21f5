// The Intel 8271 floppy disc controller, with two drives on `floppy_slot(0)` and `floppy_slot(1)`. It reads and
// writes sectors, reads ids, seeks and keeps its special registers; scans, verifies, deleted data and formatting take
// their parameters and then leave it busy until a reset. Bytes move one at a time through the data register, each
// announced by a data request.
#pragma once

#include "base/types.h"

/// Either may be null.
struct I8271Interface {
    /// With 8 when the interrupt request turns on, 0 when it turns off.
    void (*interrupt)(int state) = nullptr;
    /// In DMA mode: the data request (1 or 0), and 2 when the byte goes to the host or 0 when it goes to the disc.
    void (*dma_request)(int state, int direction) = nullptr;
};

/// At machine init: clears the controller, selects drive 0 and resets.
void i8271_init(const I8271Interface& interface);
/// Idle, with the result register and the drives' tracks kept.
void i8271_reset();

/// By the low two bits: status or command, result or parameter, the reset register; the fourth does nothing.
u8 i8271_r(Offset offset);
void i8271_w(Offset offset, u8 data);

/// The data register, which moves the transfer on by a byte. The DMA acknowledge does the same.
u8 i8271_data_r(Offset);
void i8271_data_w(Offset, u8 data);
u8 i8271_dack_r(Offset);
void i8271_dack_w(Offset, u8 data);

/// Result codes.
enum I8271Result : u8 {
    I8271_OK = 0x00,
    I8271_DATA_CRC_ERROR = 0x0E,
    I8271_NOT_READY = 0x10,
    I8271_WRITE_PROTECTED = 0x12,
    I8271_TRACK_0_NOT_FOUND = 0x14,
    I8271_SECTOR_NOT_FOUND = 0x18,
};
