// The HSGPL card: flash memory and RAM in place of the GROMs and the cartridge space, up to 50 GROM bases, its own
// firmware in flash, and a memory-card file that keeps the flash between runs.
#pragma once

#include "base/types.h"

namespace ti99 {

/// At machine init, after the other cards: the card takes over the GROM port and the cartridge space, and its file
/// is read. At machine stop the flash is written back when it changed.
void ti99_hsgpl_init();
void ti99_hsgpl_stop();

/// The GROM port, word index i of 0x9800-0x9BFF (reads) or 0x9C00-0x9FFF (writes).
u16 ti99_hsgpl_gpl_r(Offset i, u16 mem_mask);
void ti99_hsgpl_gpl_w(Offset i, u16 data, u16 mem_mask);
/// The cartridge space 0x6000-0x7FFF, word index i.
u16 ti99_hsgpl_rom6_r(Offset i, u16 mem_mask);
void ti99_hsgpl_rom6_w(Offset i, u16 data, u16 mem_mask);

} // namespace ti99
