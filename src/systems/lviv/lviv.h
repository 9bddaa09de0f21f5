// The Lviv's parts that its files share.
#pragma once

#include "core/machine.h"
#include "media/cassette_image.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>

namespace lviv {

// The machine: memory paging, the two 8255s and the snapshots.
void lviv_io_w(Offset port, u8 data);
u8 lviv_io_r(Offset port);
void machine_init_lviv();
/// Every snapshot has this many bytes.
constexpr std::size_t SNAPSHOT_SIZE = 82'219;
bool snapshot_load_lviv(ImageSlot& image, std::span<const u8> file);

// The screen: 256 x 256 dots of four colours out of eight, chosen by a palette byte.
constexpr int SCREEN_SIZE = 256;
constexpr int PALETTE_SIZE = 8;
void palette_init_lviv(std::span<u16> color_table, std::span<const u8>);
/// Takes the palette byte (its low 7 bits) that the program wrote.
void lviv_update_palette(u8 data);
bool video_start_lviv();
void video_update_lviv(Bitmap& bitmap, const Rect& clip);
/// The 16 KiB that the screen shows, 64 bytes a line.
void lviv_set_video_ram(std::span<const u8> memory);

/// The "lvt" tapes, which hold the bytes of one recorded file.
extern const CassetteFormat lviv_lvt_image_format;

} // namespace lviv
