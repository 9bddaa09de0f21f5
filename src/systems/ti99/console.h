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
/// The same for the 99/8, whose pages take the file's bytes in order.
bool cartridge_load_ti99_8(ImageSlot& image, std::span<const u8> file);
void cartridge_unload_ti99_8(ImageSlot& image);

// The unmapped space and the chips on the high byte of the bus, which the 99/4P has at the same places.
u16 null_r(Offset i, u16 mem_mask);
void null_w(Offset i, u16 data, u16 mem_mask);
void sound_w(Offset i, u16 data, u16 mem_mask);
u16 v38_r(Offset i, u16 mem_mask);
void v38_w(Offset i, u16 data, u16 mem_mask);

// The vertical blank of the TMS9918A models, and the line interrupt of the EVPC.
void ti99_vblank_interrupt();
void ti99_4ev_hblank_interrupt();

// ---- What the TI-99/8 shares with the console: the GROM port, and the cartridge as its files page it.

/// The 99/8's cartridge pages in the CPU region, whose bytes lie as they do in the files.
constexpr u32 TI99_8_PAGE0 = 0x8000, TI99_8_PAGE1 = 0xA000;

/// By word index, as on the 4A's bus: even words are the data, odd ones the address. The byte is the high one.
u16 grom_port_r(Offset i, u16 mem_mask);
void grom_port_w(Offset i, u16 data, u16 mem_mask);

struct CartridgePaging {
    u32 current_page = 0; ///< the page shown, as an offset in the CPU region
    bool paged = false, minimem = false, mbx = false;
};
CartridgePaging& cartridge_paging();

/// At machine init: the GROM address 0 and the cartridge's first page shown.
void console_start();

} // namespace ti99
