// The Mega Drive around its two processors: their maps, what links them, and the pads.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

namespace genesis {

enum Processor { MAIN_CPU, SOUND_CPU };

constexpr int PORTS_PER_PAD = 2, COUNTRY_PORT = 4;
enum Country { COUNTRY_AUTO, COUNTRY_USA, COUNTRY_JAPAN, COUNTRY_EUROPE };
extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap main_read_map, sound_read_map;
extern const WriteMap main_write_map, sound_write_map, sound_port_write_map;

/// The 68000's 64 KB.
inline std::span<u16> work_ram;

/// Once a run.
void init_genesis();
void machine_init_genesis();

// At each vertical blank.
void genesis_interrupt();
void genesis_s_interrupt();

} // namespace genesis
