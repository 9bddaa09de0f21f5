// The Geneve 9640: a TMS9995 computer that takes the console's place in the expansion box. Eight page registers map
// its 64 KiB into 2 MiB of DRAM, static RAM, boot ROM and device pages; its devices sit at 0xF100 in native mode or
// at 0x8000-0x9FFF in TI mode, where a GROM emulation and cartridge paging come with them.
#pragma once

#include "core/machine_description.h"
#include "media/device.h"

namespace ti99 {

/// The CPU region: the boot ROM's two pages, the static RAM's eight, then an 8 KiB block for every page number.
constexpr u32 GENEVE_ROM = 0x000000, GENEVE_SRAM = 0x004000, GENEVE_DRAM = 0x014000, GENEVE_REGION_SIZE = 0x214000;

/// The processor with its maps, the video, and the machine's init and stop.
void add_geneve_hardware(MachineDescription& machine);
void device_config_geneve(DeviceConfigBlock& config);

} // namespace ti99
