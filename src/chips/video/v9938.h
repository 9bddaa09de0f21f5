// The Yamaha V9938 video display processor and the V9958; a machine has one. The V9958's own modes are not drawn.
//
// The machine has a screen of V9938_SCREEN_WIDTH x V9938_SCREEN_HEIGHT with V9938_PALETTE_SIZE colours, and names
// `palette_init_v9938` and `video_update_v9938`. Its video start calls `v9938_init`, its machine init `v9938_reset`,
// and its vertical-blank routine `v9938_interrupt` once a scanline: 262 times a frame, or 313 at 50 Hz. The chip owns
// its video RAM and saves no state.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <span>

class Bitmap;

constexpr int V9938_SCREEN_WIDTH = 544, V9938_SCREEN_HEIGHT = 456;
constexpr int V9938_PALETTE_SIZE = 512, V9958_PALETTE_SIZE = V9938_PALETTE_SIZE + 19268;

enum V9938Model { MODEL_V9938, MODEL_V9958 };

/// At the end of a frame the chip sets the visible area to suit its resolution.
enum V9938Resolution {
    V9938_RESOLUTION_HIGH = 0, ///< the whole screen, as from the start
    V9938_RESOLUTION_LOW = 1,  ///< its top left quarter; modes of 512 pixels lose every second one
    V9938_RESOLUTION_AUTO = 2, ///< low, unless the last frame needed more
};

/// Video RAM beyond 128 KiB is the 64 KiB of expansion memory. The callback, which may be null, is told the interrupt
/// output on every scanline and status read, whether it changed or not. Fails on a screen that is too narrow.
bool v9938_init(V9938Model model, u32 vram_size, void (*interrupt_callback)(bool state));
void v9938_reset();

/// Does a scanline's work, drawing included, and returns the interrupt output.
bool v9938_interrupt();

// Port 0.
u8 v9938_vram_r(Offset);
void v9938_vram_w(Offset, u8 data);

// Port 1.
u8 v9938_status_r(Offset);
void v9938_command_w(Offset, u8 data);

// Ports 2 and 3.
void v9938_palette_w(Offset, u8 data);
void v9938_register_w(Offset, u8 data);

/// Whether a line shows only four sprites, or eight in sprite mode 2. At first it shows all.
void v9938_set_sprite_limit(bool limit);

/// A `V9938Resolution`; any other number is low.
void v9938_set_resolution(int resolution);

/// Adds a movement of the mouse. Bits 0 and 1 of `buttons` are its buttons.
void v9938_update_mouse_state(int x_movement, int y_movement, int buttons);

/// Has nothing left to draw, the lines being drawn as they come; tells the screen when they drew the picture of the
/// last frame again.
void video_update_v9938(Bitmap& bitmap, const Rect& clip);

/// Colour n has three bits each of red, green and blue, in that order from bit 8 down.
void palette_init_v9938(std::span<u16> color_table, std::span<const u8> color_prom);

/// The same, followed by every distinct YJK colour.
void palette_init_v9958(std::span<u16> color_table, std::span<const u8> color_prom);

/// The entry of that palette for a Y of 5 bits and a J and a K of 6.
u16 v9958_yjk_color(int y, int j, int k);
