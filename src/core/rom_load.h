// Turns a system's ROM list into memory regions and open disks.
#pragma once

#include "core/driver.h"

struct ChdFile;

/// Loads the list for the system in `Machine`, looking in its own set and then in its ancestors'. What is missing or
/// wrong is printed; only a missing file that is required, or a mistake in the list, fails the load.
/// After warnings, unless prompts are off, `wait_for_key` is called; its false gives up.
bool rom_load(std::span<const RomModule> rom_list, bool (*wait_for_key)() = nullptr);

/// The number of the BIOS that the `bios` option names, or 0.
int determine_bios_rom(std::span<const BiosEntry> bios_list);

/// The disk that the ROM list gave this index, or null.
ChdFile* get_disk_handle(int index);

/// Closes the disks of the ROM list, at the end of a run. Those of image slots close with their slots.
void chd_close_all();
