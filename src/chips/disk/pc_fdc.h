// The PC's floppy adapter: a NEC 765 behind the register that selects drives, runs their motors, holds it in reset and
// gates its interrupt and DMA lines.
#pragma once

#include "chips/disk/nec765.h"

/// At machine init. Makes every drive an 80-track one. The callbacks are only called while the gate is open, and again
/// with the last levels each time the register is written.
void pc_fdc_init(const Nec765Interface& interface);

/// Eight ports, as from 3F0.
u8 pc_fdc_r(Offset offset);
void pc_fdc_w(Offset offset, u8 data);

// For the DMA controller.
void pc_fdc_set_tc_state(bool asserted);
u8 pc_fdc_dack_r();
void pc_fdc_dack_w(u8 data);
