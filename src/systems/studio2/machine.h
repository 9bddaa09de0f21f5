// The Studio II and the COSMAC VIP: a CDP1802 whose DMA cycles fetch the picture, and a beeper on Q.
#pragma once

#include "core/machine_description.h"
#include "core/memory_map.h"
#include "cpu/cdp1802/cdp1802.h"
#include "media/cartslot.h"
#include "video/bitmap.h"

namespace studio2 {

extern const ReadMap studio2_readmem, vip_readmem;
extern const WriteMap studio2_writemem, vip_writemem;
extern const Cdp1802Config studio2_config, vip_config;

void machine_init_studio2();
void machine_init_vip();
void palette_init_studio2(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_studio2();
void video_update_studio2(Bitmap& bitmap, const Rect& clip);

/// A cartridge lies from 0x0400 on: to the end of memory on the Studio II, and only below 0x8000, where the monitor
/// starts, on the VIP. The machines' loader takes up to 0xFC00 bytes on both and clears that whole window first, which
/// on the VIP would wipe the monitor and the CHIP-8 interpreter at 0x8000; so the VIP's window ends there, and a
/// longer file is refused.
constexpr CartridgeLayout STUDIO2_CARTRIDGE = {REGION_CPU1, 0x0400, 1, 0xFC00};
constexpr CartridgeLayout VIP_CARTRIDGE = {REGION_CPU1, 0x0400, 1, 0x8000 - 0x0400};

} // namespace studio2
