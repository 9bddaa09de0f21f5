// What the PC's adapters share: the frame update that sizes the screen for the adapter's mode, the video RAM writes
// that mark what changed, the colours, the text blink and the cursor.
#include "systems/pc/video.h"

#include "core/memory.h"
#include "core/regions.h"
#include "core/state.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/screen.h"

#include <cstring>

namespace pc {
namespace {

/// Sizes up to this are taken for a mode being set up, and leave the screen as it is.
constexpr int SMALLEST_PICTURE = 100;

struct Framework {
    PcVideoChooseMode choose = nullptr;
    Crtc6845Chip* crtc = nullptr;
    bool changed = true;
    int last_width = -1, last_height = -1;
    bool shown = false;  ///< The last picture drawn was shown in the screen bitmap's place,
    u32 blackenings = 0; ///< and the screen had been blackened this many times.
    u32 clearings = 0;
};
Framework framework;

void pc_video_postload() {
    framework.changed = true;
    framework.last_width = framework.last_height = -1;
}

} // namespace

// clang-format off
constinit const std::array<Rgb, 32> cga_palette = {
    make_rgb(0, 0, 0),       make_rgb(0, 0, 127),     make_rgb(0, 127, 0),     make_rgb(0, 127, 127),
    make_rgb(127, 0, 0),     make_rgb(127, 0, 127),   make_rgb(127, 127, 0),   make_rgb(127, 127, 127),
    make_rgb(63, 63, 63),    make_rgb(0, 0, 255),     make_rgb(0, 255, 0),     make_rgb(0, 255, 255),
    make_rgb(255, 0, 0),     make_rgb(255, 0, 255),   make_rgb(255, 255, 0),   make_rgb(255, 255, 255),
    // The same sixteen on a monochrome monitor.
    make_rgb(0, 0, 0),       make_rgb(17, 17, 17),    make_rgb(68, 68, 68),    make_rgb(85, 85, 85),
    make_rgb(34, 34, 34),    make_rgb(51, 51, 51),    make_rgb(102, 102, 102), make_rgb(119, 119, 119),
    make_rgb(136, 136, 136), make_rgb(153, 153, 153), make_rgb(204, 204, 204), make_rgb(221, 221, 221),
    make_rgb(170, 170, 170), make_rgb(187, 187, 187), make_rgb(238, 238, 238), make_rgb(255, 255, 255),
};
// clang-format on

Crtc6845Chip* pc_video_start(const Crtc6845Config* config, PcVideoChooseMode choose, u32 size) {
    framework = {.choose = choose};
    videoram_size = size;
    if (config) framework.crtc = crtc6845_init(*config);
    if (size != 0 && !video_start_generic()) return nullptr;
    state_save_register_func_postload(pc_video_postload);
    return framework.crtc;
}

u32 pc_video_clearings() { return framework.clearings; }

void video_update_pc_video(Bitmap& bitmap, const Rect& clip) {
    Crtc6845Chip* crtc = framework.crtc;
    int width = 0, height = 0;
    if (crtc) {
        width = crtc6845_get_char_columns(crtc);
        height = crtc6845_get_char_height(crtc) * crtc6845_get_char_lines(crtc);
    }
    const PcVideoRenderer renderer = framework.choose(width, height, crtc);
    const bool buffered = tmpbitmap.width() > 0;
    // With the display off the picture stays as it was, or black once the screen has been blackened, and the frame
    // is not said to be unchanged.
    if (!renderer) {
        if (framework.shown && screen_blackenings() == framework.blackenings) screen_show_bitmap(tmpbitmap);
        return;
    }

    const bool resized = width != framework.last_width || height != framework.last_height;
    if (resized) {
        framework.last_width = std::min(width, bitmap.width());
        framework.last_height = std::min(height, bitmap.height());
        framework.changed = true;
        if (framework.last_width > SMALLEST_PICTURE && framework.last_height > SMALLEST_PICTURE)
            set_visible_area(0, framework.last_width - 1, 0, framework.last_height - 1);
        fillbitmap(bitmap, 0, clip);
        ++framework.clearings;
        // The adapters' documented framework clears only the screen here and keeps the buffer, whose cells were laid
        // out for the old size; a size set through the 6845 alone, with no mode write to mark the cells, would then
        // show the old picture where nothing is drawn again. The buffer is cleared and drawn again whole instead.
        if (tmpbitmap.width() > 0) fillbitmap(tmpbitmap, 0);
        videoram_mark_all_dirty();
    }

    // A cell marked by anything, a write, the blink or the cursor, is drawn again, and so changes the picture. The
    // documented framework counts only writes and new sizes, so a frame whose blink or cursor redrew cells would be
    // said to be unchanged.
    if (!dirtybuffer.empty() && std::memchr(dirtybuffer.data(), 1, dirtybuffer.size())) framework.changed = true;
    renderer(buffered ? tmpbitmap : bitmap, crtc);
    if (!buffered) return;
    // The frame that changes the visible area shows only what lies in the old one.
    framework.shown = !resized;
    framework.blackenings = screen_blackenings();
    if (resized)
        copybitmap(bitmap, tmpbitmap, clip);
    else
        screen_show_bitmap(tmpbitmap);
    if (!std::exchange(framework.changed, false)) screen_unchanged();
}

// A write beyond the video RAM that an adapter's window reaches goes nowhere, where it would land past the memory.
void pc_video_videoram_w(Offset offset, u8 data) {
    if (offset >= videoram.size() || videoram[offset] == data) return;
    videoram[offset] = data;
    videoram_mark_dirty(offset);
    framework.changed = true;
}

bool TextBlink::advance() {
    ++counter;
    if ((counter & 0x3F) != 0x3F || (counter & 0x40) == phase) return false;
    phase = counter & 0x40;
    return true;
}

void CursorCells::mark(const Crtc6845Cursor& cursor, u32 limit) {
    const u32 cell = u32(cursor.address) * 2;
    if (shown < limit) videoram_mark_dirty(shown);
    if (cell < limit) videoram_mark_dirty(cell);
    shown = cell;
}

TextGeometry text_geometry(const Crtc6845Chip* crtc) {
    return {crtc6845_get_char_columns(crtc), crtc6845_get_char_lines(crtc), crtc6845_get_char_height(crtc),
            u32(crtc6845_get_start(crtc)) * 2};
}

void mark_blinking_cells(const Crtc6845Chip* crtc, u32 wrap) {
    if (dirtybuffer.empty() || wrap < 2) return;
    const TextGeometry text = text_geometry(crtc);
    u32 offset = text.start % wrap;
    for (int cell = 0; cell < text.columns * text.rows; ++cell) {
        if (offset + 1 < videoram.size() && videoram[offset + 1] & 0x80) videoram_mark_dirty(offset + 1);
        offset = offset + 2 >= wrap ? 0 : offset + 2;
    }
}

void fill_clipped(Bitmap& bitmap, const Rect& box, Pen pen) {
    if (!box.empty()) fillbitmap(bitmap, pen, box);
}

void draw_cursor(Bitmap& bitmap, const Crtc6845Cursor& cursor, int x, int y, int width, int cell_height, Pen pen) {
    const int lines = std::min(cursor.bottom + 1, cell_height) - cursor.top;
    if (lines > 0) fill_clipped(bitmap, Rect::sized(x, y + cursor.top, width, lines), pen);
}

void write_pattern_table(u32 offset) {
    const std::span<u8> characters = memory_region(REGION_GFX1);
    for (u32 value = 0; value < 256 && offset + value < characters.size(); ++value)
        characters[offset + value] = u8(value);
}

std::span<u8> install_text_adapter(u32 window, u32 size, Offset ports, Reader<u8> read, Writer<u8> write) {
    install_mem_read_handler(0, window, window + size - 1, HANDLER_RAM);
    install_mem_write_handler(0, window, window + size - 1, pc_video_videoram_w);
    install_port_read_handler(0, ports, ports + 0xF, read);
    install_port_write_handler(0, ports, ports + 0xF, write);
    return memory_region(REGION_CPU1).subspan(window, size);
}

} // namespace pc
