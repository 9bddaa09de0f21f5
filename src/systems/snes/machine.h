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

void init_snes();
void machine_init_snes();
void machine_stop_snes();
void snes_scanline_interrupt();

} // namespace snes
