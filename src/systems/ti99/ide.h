// The IDE card: one IDE disk, 512 KiB of paged SRAM and an RTC-65271 clock.
#pragma once

#include "media/image.h"

namespace ti99 {

void ti99_ide_init();

// The hard-disk device's fourth slot.
void ide_disk_init(ImageSlot& image);
bool ide_disk_load(ImageSlot& image);
void ide_disk_unload(ImageSlot& image);

} // namespace ti99
