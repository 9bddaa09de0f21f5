// What the four Game Boys have in common: memory maps, the joypad, the serial port, the timer and the start-up.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

namespace gameboy {

extern const std::span<const PortDefinitionEntry> input_ports;

/// The two rows of the joypad, each in the low four bits and 0 where pressed.
u8 joypad_directions();
u8 joypad_buttons();

extern const ReadMap gb_readmem, gbc_readmem;
extern const WriteMap gb_writemem, sgb_writemem, gbc_writemem;

/// From P1 on.
void gb_io_w(Offset offset, u8 data);

/// Shifts one bit of a running transfer. The LCD's lines are its clock.
void serial_step();

void machine_init_gb();
void machine_init_sgb();
void machine_init_gbc();
void machine_stop_gb();

} // namespace gameboy
