// The 99/4P: a CPU card for the expansion box, with its own 64 KiB ROM, 1 MiB of RAM behind a page mapper, the
// EVPC's video, and no GROMs of its own: the HSGPL card serves its GROM port.
#pragma once

#include "core/machine_description.h"

namespace ti99 {

/// The CPU region: the card's ROM, the scratch pad, the RAM at 0x9900, then the mapper's memory.
constexpr u32 SGCPU_ROM = 0x00000, SGCPU_SCRATCH_PAD = 0x10000, SGCPU_RAM_9900 = 0x10400, SGCPU_XRAM = 0x10700;
constexpr u32 SGCPU_REGION_SIZE = 0x110700;

void add_sgcpu_cpu(MachineDescription& machine);
void init_ti99_4p();

/// At machine init, in place of the console's banks: the ROM, the scratch pad and the mapper's pages, unmapped.
void sgcpu_set_banks();
/// After the box's init: the card's own DSR and switches at CRU 0x0F00, and the mapper at 0x1E00.
void sgcpu_install();

} // namespace ti99
