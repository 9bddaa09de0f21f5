// Super NES cartridges.
#pragma once

#include "media/image.h"

namespace snes {

constexpr Offset LOROM_SAVE_RAM = 0x700000, HIROM_SAVE_RAM = 0x306000;

struct SnesCartInfo {
    bool hirom = false; ///< the ROM fills whole banks, not their upper halves
    u32 battery_kib = 0;
};

inline SnesCartInfo cartridge;

/// Takes any file. It clears all of the main processor's memory.
bool device_load_snes_cart(ImageSlot& image, std::span<const u8> file);
/// The most of a cartridge file that is read: a copier's header of 512 bytes and 6 MB, the most that a HiROM's pieces
/// place, in banks 0xC0 to 0xFF and then 0x40 to 0x5F; a LoROM's reach half as far. No bank shows what a longer file
/// holds after them, and its length, which finds a copier's header, is the file's own.
inline constexpr u32 SNES_LONGEST_CARTRIDGE = 512 + 0x60 * 64_KiB;

/// Puts what the cartridge's layout shows behind the banks that the two layouts read differently, unless it is there
/// already: for the load, and for the machine's start, as the maps may be made after the first load.
void show_rom_banks();

/// Has states hold a HiROM's save RAM; once a run, as the machine starts.
void register_hirom_save_ram();

/// Writes the battery file, if the slot holds a cartridge that has a battery and its save RAM no longer holds what the
/// file does.
void snes_sram_store(ImageSlot& image);

} // namespace snes
