// The PC Engine around its processor: the maps, the joypad, the cartridge and the backup RAM.
#pragma once

#include "core/memory_map.h"
#include "files/file.h"
#include "media/image.h"

namespace pce {

extern const ReadMap pce_readmem, pce_readport;
extern const WriteMap pce_writemem, pce_writeport;

void init_pce();
void nvram_handler_pce(FileHandle* file, bool saving);
bool device_load_pce_cart(ImageSlot& image, std::span<const u8> file);
/// The most of a card file that the loader looks at: a copier's header of 512 bytes and 2 MB. A longer file is read
/// only that far, so that what it holds after is never seen.
inline constexpr u32 PCE_LONGEST_CARD = 0x200200;

} // namespace pce
