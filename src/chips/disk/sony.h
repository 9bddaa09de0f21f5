// The Sony 3.5-inch drives behind the IWM of the Macintosh and the Lisa. Each keeps the track under its head as the
// raw GCR bit stream that the disk code reads and writes byte by byte; a changed track goes back into the image when
// the head leaves it, when the motor stops and when the disk leaves the drive. Images are 400 KB or 800 KB sector
// dumps, or DiskCopy 4.2 files with their tag bytes.
#pragma once

#include "media/device.h"

enum SonyOption : int {
    SONY_400K = 0x0001,
    SONY_800K = 0x0002,          ///< and the drive has two heads
    SONY_OUTSIDE_SPEED = 0x8000, ///< the machine sets the rotation speed with `sony_set_speed`
};

/// Once a run: the lines low, no drive enabled.
void sony_init();

// The IWM's five routines.
void sony_set_lines(int lines);
void sony_set_enable_lines(int which);
int sony_read_data();
void sony_write_data(int data);
int sony_read_status();

void sony_set_sel_line(int value);
void sony_set_speed(int rpm);

/// Writes each drive's changed track back to its disk.
void sony_flush();

/// Two drives taking "dsk" and "img" files, with the options above.
template <int options> DeviceDescriptor sony_floppy_specify();
extern template DeviceDescriptor sony_floppy_specify<SONY_400K | SONY_800K>();
extern template DeviceDescriptor sony_floppy_specify<SONY_400K | SONY_OUTSIDE_SPEED>();
