// The TI-99/8: a TMS9995 with an 8-bit bus, a mapper of sixteen 4 KiB pages over a 24-bit physical space, 64 KiB of
// DRAM, 2 KiB of static RAM, a ROM mode that lays the console ROM and the memory-mapped devices over the map, the
// 4A's GROM port and cartridges, and a keyboard of sixteen columns.
#pragma once

#include "core/machine_description.h"

namespace ti99 {

/// The CPU region: the console ROM's four 8 KiB parts, the two cartridge pages, the static RAM, the DRAM.
constexpr u32 TI99_8_ROM = 0x0000, TI99_8_SRAM = 0xC000, TI99_8_DRAM = 0xC800, TI99_8_REGION_SIZE = 0x1C800;

void init_ti99_8();
/// The processor with its maps and the machine's init and stop.
void add_ti99_8_cpu(MachineDescription& machine);

} // namespace ti99
