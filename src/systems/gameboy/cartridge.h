// Game Boy cartridges: their files, their bank controllers and their battery-backed RAM.
#pragma once

#include "media/image.h"
#include "systems/gameboy/cartridge_header.h"

namespace gameboy {

/// The longest cartridge file: a copier's header and the largest ROM that a header can name, 8 MB. A longer file is
/// refused before it is read, where the console's loader would read the banks that its header names and leave the
/// rest: no cartridge has more, and a file of gigabytes is not read whole to find that out.
constexpr u32 LONGEST_CARTRIDGE_FILE = 512 + (2 * 16_KiB << 8);

/// A refused file changes nothing.
bool device_load_gb_cart(ImageSlot& image, std::span<const u8> file);

/// Of the cartridge loaded last.
const CartridgeHeader& cartridge_header();

/// Selects the first banks, and puts the controller's registers into the write map. The RAM keeps what it holds.
void reset_cartridge();

/// Does nothing for a cartridge without a battery, or one that has been taken out.
void save_battery(ImageSlot& image);

/// Saves the battery and lets go of the cartridge's memory, which goes with its image.
void unload_cartridge(ImageSlot& image);

} // namespace gameboy
