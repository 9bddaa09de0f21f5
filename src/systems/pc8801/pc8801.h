// The PC-8801 mkII SR's parts that its files share: the main computer's memory and ports, its screen, and the disk
// unit behind the 8255 link.
#pragma once

#include "core/machine.h"
#include "media/image.h"
#include "video/gfx.h"

#include <span>

namespace pc8801 {

/// The settings and modes that the memory, the ports and the screen all look at.
struct Pc8801State {
    bool is_24khz = false;   ///< the 400-line model
    bool high_speed = false; ///< the text comes from the text RAM, not from main RAM
    bool n_basic = false, v2 = false, clock_8mhz = false;
    bool disk_unit = false;
    bool graphics_access = false; ///< port 0x32 bit 6: the planes through the ALU
    bool analog_palette = false;  ///< port 0x32 bit 5
};

extern Pc8801State pc8801_state;

// The main computer (machine.cpp).
void machine_init_pc88srl();
void machine_init_pc88srh();
void pc8801_update_bank();
std::span<u8> pc8801_main_ram();
void pc8801_interrupt();
void pc88sr_sound_interupt(bool state);
/// The main Z80 with its maps.
void pc8801_add_main_cpu(MachineDescription& machine);

// The screen (video.cpp).
/// The text's character slices, for the graphics viewer.
extern const std::span<const GfxDecodeEntry> pc8801_graphics_sets;
void pc8801_video_init(bool is_24khz);
/// Takes banks 5 and 6 when the planes show there; false leaves them to main RAM.
bool is_pc8801_vram_select();
void pc88sr_disp_30(Offset, u8 data);
void pc88sr_disp_31(Offset, u8 data);
void pc88sr_disp_32(Offset, u8 data);
void pc88sr_ALU(Offset offset, u8 data);
void pc8801_vramsel(Offset offset, u8 data);
u8 pc8801_vramtest(Offset);
void pc8801_palette_out(Offset offset, u8 data);
void pc8801_crtc_write(Offset offset, u8 data);
u8 pc8801_crtc_read(Offset offset);
void pc8801_dmac_write(Offset offset, u8 data);
u8 pc8801_dmac_read(Offset offset);
std::span<u8> pc88sr_text_ram();
void palette_init_pc8801(std::span<u16> color_table, std::span<const u8>);
bool video_start_pc8801();
void video_update_pc8801(Bitmap& bitmap, const Rect& clip);

// The disk unit (disk.cpp).
void pc8801_init_5fd();
/// The disk unit's Z80 with its maps.
void pc8801_add_disk_unit(MachineDescription& machine);
void pc8801_device_config(DeviceConfigBlock& config);

} // namespace pc8801
