// The Intellivision around its processor: the maps, the hand controllers, the frame interrupt and the cartridge.
#pragma once

#include "core/machine_description.h"
#include "core/memory_map.h"
#include "media/image.h"
#include "video/bitmap.h"

namespace intv {

extern const ReadMap intv_readmem;
extern const WriteMap intv_writemem;

void machine_init_intv();
void intv_interrupt();
u8 intv_right_control_r(Offset);
u8 intv_left_control_r(Offset);
bool device_load_intv_cart(ImageSlot& image, std::span<const u8> file);
/// A segmented image; a refused one changes nothing, an accepted one first sets `marks` to 0xFFFF.
bool intv_load_rom_file(ImageSlot& image, std::span<const u8> file, std::span<const u16> marks);
/// The most of a segmented image that is read: its three bytes, 255 segments, the most that the count names, each of
/// all 256 pages of 256 words and its two bytes of pages and two more, then the closing 50 bytes. Nothing after those
/// is read, so that a longer file is read only this far; the keyboard component's 6502 cartridge, of 8 KB, is shorter.
inline constexpr u32 INTV_LONGEST_IMAGE = 3 + 255 * (2 + 256 * 256 * 2 + 2) + 50;

// The keyboard component.
extern const ReadMap intvkbd_readmem, intvkbd_readmem2;
extern const WriteMap intvkbd_writemem, intvkbd_writemem2;
/// Raised at each frame interrupt, on every model.
void intvkbd_sr1_interrupt();
u16 intvkbd_dualport16_r(Offset offset, u16 mem_mask);
void intvkbd_dualport16_w(Offset offset, u16 data, u16 mem_mask);
void intvkbd_interrupt2();
bool video_start_intvkbd();
void video_update_intvkbd(Bitmap& bitmap, const Rect& clip);
bool device_load_intvkbd_cart(ImageSlot& image, std::span<const u8> file);

/// The 16 colours, twice: the STIC marks foreground pixels with the upper half.
void palette_init_intv(std::span<u16> color_table, std::span<const u8> color_prom);

/// What the STIC reads: the background table is the first 240 words of the 16-bit RAM.
std::span<const u16> intv_ram16();
std::span<const u8> intv_gram();

// The STIC.
constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 192;
u16 stic_r(Offset offset, u16 mem_mask);
void stic_w(Offset offset, u16 data, u16 mem_mask);
/// Builds the frame, once a frame at the vertical blank.
void stic_screenrefresh();
bool video_start_intv();
void video_update_intv(Bitmap& bitmap, const Rect& clip);

} // namespace intv
