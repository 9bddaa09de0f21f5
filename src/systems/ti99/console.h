// The console's pieces that the models put together.
#pragma once

#include "core/machine_description.h"
#include "media/image.h"

namespace ti99 {

/// The processor with the console's maps; the EVPC's video ports in place of the TMS9918A's.
void add_console_cpu(MachineDescription& machine, bool evpc);

void init_ti99_4();
void init_ti99_4a();
void init_ti99_4ev();
void machine_init_ti99();
void machine_stop_ti99();
bool video_start_ti99_4ev();
/// The video chip's interrupt, on the TMS9901's INT2.
void set_video_interrupt(bool state);

/// The kind of a cartridge file, from its name: 0 GROM, 1 and 2 the ROM pages, 3 Mini Memory, 4 MBX; or the slot's
/// number when the name says nothing.
int cartridge_kind(std::string_view name, int slot);
bool cartridge_load(ImageSlot& image, std::span<const u8> file);
void cartridge_unload(ImageSlot& image);

// The vertical blank of the TMS9918A models, and the line interrupt of the EVPC.
void ti99_vblank_interrupt();
void ti99_4ev_hblank_interrupt();

} // namespace ti99
