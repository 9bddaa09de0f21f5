// The MC146818 real-time clock with its 64 bytes of CMOS memory. There is one. It never interrupts.
#pragma once

#include "base/types.h"

#include <ctime>

struct FileHandle;

enum Mc146818Type {
    MC146818_STANDARD,       ///< keeps the century in register 0x32
    MC146818_IGNORE_CENTURY, ///< every year is from 2000 on
};

/// Clears the memory and starts the clock, so it comes before the memory is loaded: an NVRAM handler runs after
/// driver init but before machine init.
void mc146818_init(Mc146818Type type);

/// Offset 0 is the index and 1 the data.
u8 mc146818_port_r(Offset offset);
void mc146818_port_w(Offset offset, u8 data);

/// On a first run it sets the clock from the host's.
void nvram_handler_mc146818(FileHandle* file, bool saving);

// The 64 bytes, at the file's position.
void mc146818_load_stream(FileHandle& file);
void mc146818_save_stream(FileHandle& file);
// The same as the system's NVRAM file. False if that cannot be done.
bool mc146818_load();
bool mc146818_save();

/// To the host's time, in UTC.
void mc146818_set_time();
void mc146818_set_gmtime(const std::tm& time);
