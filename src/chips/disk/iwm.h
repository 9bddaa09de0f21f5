// The IWM, the floppy controller of the Macintosh and the Lisa: sixteen addresses that each set or clear one of eight
// state lines, and four registers chosen by two of those lines. The disk work is the drive's; the controller passes
// the phase lines, the drive enable, the data bytes and the sense line on to it through five routines.
#pragma once

#include "base/types.h"

/// The drive's side. All five must be given.
struct IwmInterface {
    void (*set_lines)(int lines) = nullptr;        ///< the four phase lines, bits 0 to 3
    void (*set_enable_lines)(int which) = nullptr; ///< 0 none, 1 the first drive, 2 the second
    int (*read_data)() = nullptr;
    void (*write_data)(int data) = nullptr;
    int (*read_status)() = nullptr; ///< the sense line, 0 or 1
};

/// At every machine reset, once the drive can take calls: the lines cleared, the mode register 0x1F.
void iwm_init(const IwmInterface& drive);

/// Offset 0 to 15 (higher bits are ignored). An odd offset reads 0.
int iwm_r(Offset offset);
/// An odd offset also writes the register that Q6 and Q7 choose.
void iwm_w(Offset offset, int data);

/// The four phase lines.
int iwm_get_lines();
