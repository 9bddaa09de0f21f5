// The Adventure Vision: an 8048 that loads a column of 64 red LEDs into eight latches and strobes it while a mirror
// turns, fifteen times a second.
#pragma once

#include "core/memory_map.h"
#include "media/image.h"
#include "video/bitmap.h"

namespace advision {

constexpr int LED_ROWS = 64, COLUMNS = 256;
/// What a cartridge holds.
constexpr u32 CARTRIDGE_SIZE = 4_KiB;

/// What the board and the picture share: the LED latches, the column that the next strobe fills, the LEDs'
/// brightness and the sensor at the start of each revolution of the mirror.
struct AdvisionVideo {
    std::array<u8, 8> led_latch{}; ///< a 0 bit lights its LED
    int hpos = 0;
    std::array<u8, COLUMNS * LED_ROWS> display{}; ///< 0-8, cell (column, row) at row x 256 + column
    bool framestart = false;
    int frame_in_revolution = 0; ///< frames drawn, counted to 8
};
extern AdvisionVideo advision_video;

/// Copies the latches into the next column, and makes them dark again.
void advision_vh_update(int column);

extern const ReadMap advision_readmem, advision_readport;
extern const WriteMap advision_writemem, advision_writeport;
void machine_init_advision();
bool device_load_advision_cart(ImageSlot& image, std::span<const u8> file);

void palette_init_advision(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_advision();
void video_update_advision(Bitmap& bitmap, const Rect& clip);

} // namespace advision
