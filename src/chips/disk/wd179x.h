// The Western Digital WD179x and WD1770 floppy controllers. There is one, and it works on `floppy_slot(drive)`.
// Every command starts the motor and makes the drive ready. A sector command moves one sector, whatever its flags say.
// Write Track fills the sectors that the image has a place for, and ends in a write fault if there were others.
#pragma once

#include "media/floppy_drive.h"

/// They differ in status bit 7 after a head movement: "motor on" on the one, "not ready" on the other.
enum Wd179xType { WD_TYPE_177X, WD_TYPE_179X };

/// Events are also reported when the line is at that level already: each status read gives WD179X_IRQ_CLR.
enum Wd179xEvent { WD179X_IRQ_CLR, WD179X_IRQ_SET, WD179X_DRQ_CLR, WD179X_DRQ_SET };

/// At machine init. Selects drive 0, side 0 and DENSITY_MFM_LO, and resets.
void wd179x_init(Wd179xType type, void (*on_event)(Wd179xEvent) = nullptr);
/// Takes the head to track 0, and interrupts 100 microseconds later if the system has the drive.
void wd179x_reset();

// The lines that a latch outside the chip drives. Any value is safe.
void wd179x_set_drive(int drive);
void wd179x_set_side(int side);
/// A FloppyDensity. It sets the pace of the data requests; sectors are found at any density.
void wd179x_set_density(int density);

// The registers. The offset does not matter.
u8 wd179x_status_r(Offset);
u8 wd179x_track_r(Offset);
u8 wd179x_sector_r(Offset);
u8 wd179x_data_r(Offset);
void wd179x_command_w(Offset, u8 data);
void wd179x_track_w(Offset, u8 data);
void wd179x_sector_w(Offset, u8 data);
void wd179x_data_w(Offset, u8 data);

/// The same four in the chip's own order, by the low two bits of the offset.
u8 wd179x_r(Offset offset);
void wd179x_w(Offset offset, u8 data);
