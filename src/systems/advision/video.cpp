// The Adventure Vision's picture: each strobed column of LEDs lights its cells, which the mirror sweeps across the
// screen and which fade as the eye's afterimage does, one step each time their half of the columns is drawn.
#include "core/machine.h"
#include "systems/advision/advision.h"
#include "video/generic.h"
#include "video/palette.h"

namespace advision {
namespace {

constexpr int LIT = 8, FRAMES_PER_REVOLUTION = 8;
constexpr int LEFT = 85, TOP = 30, HALF = COLUMNS / 2;

} // namespace

AdvisionVideo advision_video;

void advision_vh_update(int column) {
    for (int g = 7; g >= 0; --g) {
        for (int b = 7; b >= 0; --b) {
            const int row = 8 * (7 - g) + (7 - b);
            if (!(advision_video.led_latch[g] >> b & 1)) advision_video.display[row * COLUMNS + column] = LIT;
        }
        advision_video.led_latch[g] = 0xFF;
    }
}

/// Eight levels of red, then grey and white.
void palette_init_advision(std::span<u16> color_table, std::span<const u8>) {
    for (int level = 0; level < 8; ++level) palette_set_color(level, make_rgb(u8(34 * level), 0, 0));
    palette_set_color(8, make_rgb(85, 85, 85));
    palette_set_color(9, make_rgb(240, 240, 240));
    for (std::size_t entry = 0; entry < 8 && entry < color_table.size(); ++entry) color_table[entry] = u16(entry);
}

/// The LEDs start dark, and so does the picture, which keeps what each frame draws. The latches start as every strobe
/// leaves them, all 1s, so that a strobe before the program has loaded them lights nothing, where latches left at 0
/// would light the whole column at the first strobe of a run.
bool video_start_advision() {
    advision_video = {};
    advision_video.led_latch.fill(0xFF);
    if (!video_start_generic_bitmapped()) return false;
    fillbitmap(tmpbitmap, Machine->pens[0]);
    return true;
}

/// A revolution takes eight frames, and each frame redraws every other column: a lit cell shows in seven levels
/// and then black.
void video_update_advision(Bitmap& bitmap, const Rect& clip) {
    const int frame = advision_video.frame_in_revolution;
    advision_video.frame_in_revolution = (frame + 1) % FRAMES_PER_REVOLUTION;
    if (frame == 0) {
        advision_video.framestart = true;
        advision_video.hpos = 0;
    }
    const int first = (frame + 1) % 2 * HALF;
    for (int row = 0; row < LED_ROWS; ++row) {
        u8* cells = &advision_video.display[row * COLUMNS];
        for (int column = first; column < first + HALF; ++column) {
            if (cells[column] == 0) continue;
            const Pen pen = Machine->pens[--cells[column]];
            if (column + LEFT < tmpbitmap.width()) plot_pixel(tmpbitmap, column + LEFT, TOP + 2 * row, pen);
        }
    }
    video_update_generic_shown(bitmap, clip);
}

} // namespace advision
