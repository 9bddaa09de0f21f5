// The Jupiter Ace: a Z80 with a character screen whose shapes are in RAM, and programs that go into memory when the
// firmware starts loading.
#pragma once

#include "media/device.h"

namespace jupiter {

/// Where the firmware's loader begins: a held program is written into memory whenever the Z80 gets there.
constexpr Offset LOAD_ENTRY = 0x059D;

DeviceDescriptor jupiter_snapshot_device();
DeviceDescriptor jupiter_tape_device();

/// Writes the held snapshot or tape into memory, if there is one.
void write_held_program();

} // namespace jupiter
