// The Super NES as its main processor sees it.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

namespace snes {

constexpr int NTSC_LINES = 262, PAL_LINES = 312;

/// Each pad has two input ports, its low byte first. The configuration comes after them.
constexpr int PAD_COUNT = 4, CONFIGURATION_PORT = 2 * PAD_COUNT;
constexpr u8 ENFORCE_SPRITE_LIMIT = 0x01;
extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap snes_readmem;
extern const WriteMap snes_writemem;

/// The registers, by their addresses from 0x2000 to 0x5FFF.
u8 snes_r_io(u16 address);
void snes_w_io(u16 address, u8 data);

/// Whether the code, a transfer or a loaded state may have written each kind of RAM since the last watch_ram_writes():
/// the work RAM but for its first 8 KiB, which every system bank shows; a LoROM's save RAM, as the map lets any
/// cartridge write it; and a HiROM's. All are, as far as it can tell, until the first watch of a run, which the first
/// load after the maps are made begins.
struct RamWritten {
    bool work_ram = true, save_ram = true, hirom_save_ram = true;
};
RamWritten ram_written();
void watch_ram_writes();

void init_snes();
void machine_init_snes();
void machine_stop_snes();
void snes_scanline_interrupt();

} // namespace snes
