// The MZ-700 family's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "media/cassette_image.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <span>

namespace mz700 {

// The machine: banks, the 8255, the 8253 and, on the MZ-800, the RAM disk and the display registers.
void init_mz700();
void init_mz800();
void machine_init_mz700();
void machine_stop_mz700();
void mz700_bank_w(Offset offset, u8 data);
u8 mz800_bank_r(Offset offset);
void mz800_bank_w(Offset offset, u8 data);
u8 mz800_crtc_r(Offset offset);
void mz800_display_mode_w(Offset offset, u8 data);
void mz800_ignored_w(Offset offset, u8 data);
u8 mz800_mmio_r(Offset offset);
void mz800_mmio_w(Offset offset, u8 data);
u8 mz800_ramdisk_r(Offset offset);
void mz800_ramdisk_w(Offset offset, u8 data);
void mz800_ramaddr_w(Offset offset, u8 data);
void mz800_palette_w(Offset offset, u8 data);

constexpr int JOYSTICK_PORT = 12;

// The screen: 40 x 25 characters in eight colours.
extern const std::span<const GfxDecodeEntry> mz700_gfxdecodeinfo;
void palette_init_mz700(std::span<u16> color_table, std::span<const u8>);
bool video_start_mz700();
void video_update_mz700(Bitmap& bitmap, const Rect& clip);

/// The "m12" tapes: the bytes of one recorded file, a 128-byte header and its body.
extern const CassetteFormat mz700_cas_format;

} // namespace mz700
