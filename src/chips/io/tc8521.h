// The TC8521 real-time clock: sixteen 4-bit registers over pages of time, alarm and RAM. There is one.
#pragma once

#include "chips/io/pins.h"

struct FileHandle;

struct Tc8521Interface {
    /// The alarm, or the 1 Hz and 16 Hz signals, as the guest chooses. Called 32 times a second, changed or not.
    LineCallback alarm_output = nullptr;
};

/// Clears every register, so it comes before tc8521_load_stream: an NVRAM handler runs after driver init but before
/// machine init. The clock stands until the guest enables it.
void tc8521_init(const Tc8521Interface& interface = {});

u8 tc8521_r(Offset offset);
void tc8521_w(Offset offset, u8 data);

// The chip's 72 bytes, at the file's position. Without a file nothing happens.
void tc8521_load_stream(FileHandle* file);
void tc8521_save_stream(FileHandle* file);
