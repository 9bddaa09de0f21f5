// The Microbee's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "media/image.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <span>

namespace mbee {

constexpr int KEY_PORTS = 8, HOST_KEYS_PORT = 8;

// The machine: the PIO with the tape, the speaker and the frame pulse, the floppy latch and the cartridge.
void machine_init_mbee();
void mbee_interrupt();
u8 mbee_pio_r(Offset offset);
void mbee_pio_w(Offset offset, u8 data);
u8 mbee_fdc_status_r(Offset offset);
void mbee_fdc_motor_w(Offset offset, u8 data);
bool device_load_mbee_cart(ImageSlot& image, std::span<const u8> file);

// The 6545, the video and colour RAM, the programmable characters and the keyboard scan.
extern const std::span<const GfxDecodeEntry> mbee_gfxdecodeinfo;
void palette_init_mbee(std::span<u16> color_table, std::span<const u8>);
bool video_start_mbee();
void video_update_mbee(Bitmap& bitmap, const Rect& clip);
u8 mbee_videoram_r(Offset offset);
void mbee_videoram_w(Offset offset, u8 data);
u8 mbee_pcg_color_r(Offset offset);
void mbee_pcg_color_w(Offset offset, u8 data);
u8 mbee_pcg_color_latch_r(Offset offset);
void mbee_pcg_color_latch_w(Offset offset, u8 data);
u8 mbee_color_bank_r(Offset offset);
void mbee_color_bank_w(Offset offset, u8 data);
u8 mbee_video_bank_r(Offset offset);
void mbee_video_bank_w(Offset offset, u8 data);
u8 m6545_status_r(Offset offset);
void m6545_index_w(Offset offset, u8 data);
u8 m6545_data_r(Offset offset);
void m6545_data_w(Offset offset, u8 data);

} // namespace mbee
