// The Disk II controller card and its two 5.25-inch drives. The processor works sixteen soft switches: four stepper
// phases, the motor, the drive select, and the pair that chooses between reading the disk bytes and writing them.
// Each drive keeps the track under its head as 6,656 disk bytes; each read of the data register gives the next one.
// What is written goes back to the disk as the head steps, the motor stops, and a second or two after the writing
// stops.
#pragma once

#include "media/device.h"

/// Once a run: both drives empty-handed, reading.
void apple2_slot6_init();

/// A soft switch, offset 0 to 15; what the processor reads.
u8 apple2_c0xx_slot6_r(Offset offset);
/// Offset 13 loads the write latch; any other acts as a read.
void apple2_c0xx_slot6_w(Offset offset, u8 data);

/// Writes each drive's changed track back to its disk: for the end of a run.
void disk2_flush();
/// For a reset of the machine: what was written goes to the disk, and each drive that holds one puts its head on
/// track 17, where it reads afresh.
void disk2_reset_drives();

/// The card's two drives, taking the Apple II formats. A changed track is written back before its disk leaves, and
/// a new disk is read afresh.
DeviceDescriptor disk2_floppy_specify();
