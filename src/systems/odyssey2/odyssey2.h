// The Odyssey 2: an 8048 that reaches its cartridge, its RAM and one chip for picture and sound through its external
// bus, chosen by bits of port 1.
#pragma once

#include "core/memory_map.h"
#include "media/image.h"
#include "sound/sound.h"
#include "video/bitmap.h"

namespace odyssey2 {

constexpr int CPU_CLOCK = 358'000;
/// The most that a cartridge holds.
constexpr u32 CARTRIDGE_SIZE = 8_KiB;
constexpr int LINES = 262;

// The video and sound chip
u8 odyssey2_video_r(Offset offset);
/// A write to the sound registers first brings the sound up to the present.
void odyssey2_video_w(Offset offset, u8 data);
/// Once a line, 262 times a frame: the line counter and the frame's interrupt.
void odyssey2_line();
/// The register file as it stands, for the sound.
u8 odyssey2_register(Offset offset);
/// Clears the registers, the line counter and the sound's counter, which a reset leaves alone.
void odyssey2_chip_power_on();

void palette_init_odyssey2(std::span<u16> color_table, std::span<const u8> color_prom);
void video_update_odyssey2(Bitmap& bitmap, const Rect& clip);
bool odyssey2_sh_start(const SoundSlot& slot);
/// Stores a sound register, once the sound is generated up to the present. The bits that the chip shifts out are
/// those last written to 0xA7-0xA9.
void odyssey2_sound_w(Offset offset, u8 data, u8& reg);

// The board
extern const ReadMap odyssey2_readmem, odyssey2_readport;
extern const WriteMap odyssey2_writemem, odyssey2_writeport;
void init_odyssey2();
void machine_init_odyssey2();
bool device_load_odyssey2_cart(ImageSlot& image, std::span<const u8> file);

} // namespace odyssey2
