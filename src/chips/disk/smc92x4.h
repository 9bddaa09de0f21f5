// The SMC HDC 9224/9234 hard and floppy disk controller: a data port that walks through its registers and a
// status/command port; it moves whole sectors by DMA and signals the end of a command by an interrupt. Three hard
// disks are its units 0-2; its floppy drives are the machine's. Commands finish within the write that gives them.
// There is one.
#pragma once

#include "base/types.h"
#include "media/image.h"

struct Smc92x4Interface {
    /// The unit that a selection means, or -1: type 1 a hard disk, 2 and 3 a floppy drive; `drive_bits` is register
    /// 7's low nibble. Without it the unit is the selection's low two bits.
    int (*select)(int unit_type, int unit_code, int drive_bits) = nullptr;
    u8 (*dma_read)(u32 address) = nullptr; ///< each may be null
    void (*dma_write)(u32 address, u8 data) = nullptr;
    void (*interrupt)(bool state) = nullptr;
};

/// Clears everything, the selection too, and drops the interrupt.
void smc92x4_init(const Smc92x4Interface& interface);
/// Clears the status, the input registers and the register pointer; the selection and the outputs stay.
void smc92x4_reset();

/// Offset bit 0 set: the status, which a read clears of its interrupt bit; clear: the data register.
u8 smc92x4_r(Offset offset);
/// Offset bit 0 set: a command; clear: the data register.
void smc92x4_w(Offset offset, u8 data);

/// Attaches a hard disk of the machine's hard-disk device to unit 0-2. One of more than 2048 cylinders, 16 heads or
/// 256 sectors a track, or whose sectors are not of 256 bytes, is refused.
bool smc92x4_hd_load(ImageSlot& image, FileHandle& file, int unit);
void smc92x4_hd_unload(ImageSlot& image, int unit);
