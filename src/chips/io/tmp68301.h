// The three timers and three interrupt inputs of the TMP68301, whose 68000 is CPU 0.
#pragma once

#include "base/types.h"

#include <span>

/// The 0x400 bytes of registers, as 16-bit words. The machine maps them as memory with tmp68301_regs_w for writes, and
/// sets this, for instance as the `base` of that row.
inline std::span<u8> tmp68301_regs;

/// Makes tmp68301_irq_callback the interrupt callback of CPU 0.
void machine_init_tmp68301();
/// The vector of the last request at a level.
int tmp68301_irq_callback(int level);

void tmp68301_regs_w(Offset offset, u16 data, u16 mem_mask);
/// Starts timer 0 to 2 anew from its registers.
void tmp68301_update_timer(int timer);

/// An edge on input 0 to 2. A masked one waits until the next edge on any of them.
void tmp68301_external_interrupt(int input);
