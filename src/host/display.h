// The host's display.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <array>
#include <memory>
#include <span>
#include <string>

class Bitmap;
struct PerformanceInfo;

// A rotation is a swap followed by a flip.
constexpr int ORIENTATION_FLIP_X = 0x01;
constexpr int ORIENTATION_FLIP_Y = 0x02;
constexpr int ORIENTATION_SWAP_XY = 0x04;

struct DisplayParams {
    int width = 0, height = 0;
    int aspect_width = 0, aspect_height = 0;
    int depth = 16; ///< 16 for pens of a palette, 15 or 32 for direct colour
    int colors = 0; ///< those of the user interface included
    float frame_rate = 60;
    u32 video_flags = 0;
    int orientation = 0;
};

/// The red, green and blue masks of a direct-colour bitmap.
using RgbComponents = std::array<u32, 3>;

/// The display would also be told of a changed debugger bitmap (0x010) and debugger focus (0x040), and
/// would switch the window to the debugger's own picture and palette at 1 x 1 on that focus or on "Toggle Debugger".
/// Here no core has a debugger, so those changes are never made and that key does nothing.
enum DisplayChange : u32 {
    DISPLAY_BITMAP_CHANGED = 0x001, ///< the frame was not skipped
    DISPLAY_PALETTE_CHANGED = 0x002,
    DISPLAY_VISIBLE_AREA_CHANGED = 0x004,
    DISPLAY_VECTOR_PIXELS_CHANGED = 0x008,
    DISPLAY_UI_PALETTE_CHANGED = 0x020,
    DISPLAY_LED_STATE_CHANGED = 0x080,
    DISPLAY_NOTHING_DRAWN = 0x100, ///< every update of the frame reported no change
};

/// One frame, as the host receives it.
struct DisplayUpdate {
    u32 changed_flags = 0;
    Bitmap* screen = nullptr;
    Rect update_area;
    Rect visible_area;
    std::span<const u32> palette;     ///< 0xRRGGBB for each pen
    std::span<u32> palette_dirty;     ///< a bit for each pen; the host clears those it has taken
    std::span<const u32> vector_list; ///< the pixels that the vector renderer touched
    u8 led_state = 0;
};

/// Opens the display, and for direct colour says which bits hold which component.
bool osd_create_display(const DisplayParams& params, RgbComponents& rgb_components);
void osd_close_display();

/// True when the coming frame will not be shown and need not be drawn.
bool osd_skip_this_frame();

/// Shows a frame, plays its sound and waits until the next one is due.
void osd_update_video_and_audio(DisplayUpdate& update);

/// A copy of the bitmap turned as the display turns it, with `area` to match; null when the display is upright.
std::unique_ptr<Bitmap> osd_override_snapshot(const Bitmap& bitmap, Rect& area);

void osd_pause(bool paused);

/// The text of the speed display, in one or two lines.
std::string osd_get_fps_text(const PerformanceInfo& performance);
