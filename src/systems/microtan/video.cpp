// The Microtan 65's screen: 16 rows of 32 cells of 8 x 16 dots from the 512 bytes of video RAM. A cell shows a
// character of the character ROM, or one of 256 block patterns of four bands of two halves, by the flag that was in
// force when the program last wrote it.
#include "core/regions.h"
#include "systems/microtan/microtan.h"
#include "video/generic.h"
#include "video/palette.h"
#include "video/tilemap.h"

#include <array>

namespace microtan {
namespace {

constexpr int COLUMNS = 32, ROWS = 16, CELL_WIDTH = 8, CELL_HEIGHT = 16;

template <u32 count>
constexpr GfxDecodeLayout cell_layout = {
    .width = CELL_WIDTH,
    .height = CELL_HEIGHT,
    .element_count = count,
    .planes = 1,
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * CELL_HEIGHT,
};

constexpr GfxDecodeEntry decode_list[] = {
    {REGION_GFX1, 0, &cell_layout<128>, 0, 1},
    {REGION_GFX2, 0, &cell_layout<256>, 0, 1},
};

struct Screen {
    bool chunky_graphics = false;
    std::array<u8, CELLS> chunky_buffer{}; ///< the flag each cell was written with
    Tilemap* tilemap = nullptr;
};

Screen screen;

void microtan_tile_info(Offset cell) {
    const int set = screen.chunky_buffer[cell];
    set_tile_info(set, set ? videoram[cell] : videoram[cell] & 0x7F, 0);
}

} // namespace

const std::span<const GfxDecodeEntry> graphics = decode_list;

void palette_init_microtan(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 255, 255, 255);
    for (std::size_t i = 0; i < 2 && i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_microtan() {
    screen = {};
    screen.tilemap =
        tilemap_create(microtan_tile_info, tilemap_scan_rows, TILEMAP_OPAQUE, CELL_WIDTH, CELL_HEIGHT, COLUMNS, ROWS);
    return screen.tilemap != nullptr;
}

void video_update_microtan(Bitmap& bitmap, const Rect& clip) { tilemap_draw(bitmap, clip, screen.tilemap); }

void microtan_videoram_w(Offset offset, u8 data) {
    offset &= CELLS - 1;
    if (videoram[offset] == data && screen.chunky_buffer[offset] == screen.chunky_graphics) return;
    videoram[offset] = data;
    screen.chunky_buffer[offset] = screen.chunky_graphics;
    tilemap_mark_tile_dirty(screen.tilemap, offset);
}

void microtan_set_chunky_graphics(bool on) { screen.chunky_graphics = on; }

void microtan_set_cell_flags(std::span<const u8> flags) {
    for (int cell = 0; cell < CELLS && std::size_t(cell / 8) < flags.size(); ++cell)
        screen.chunky_buffer[cell] = flags[cell / 8] >> (cell & 7) & 1;
    tilemap_mark_all_tiles_dirty(screen.tilemap);
}

/// Pattern i: rows 0-3 show bits 0-1 of i, rows 4-7 bits 2-3 and so on; the even bit is the left half.
void microtan_make_chunky_patterns() {
    const std::span<u8> patterns = memory_region(REGION_GFX2);
    for (std::size_t i = 0; i < 256 && (i + 1) * CELL_HEIGHT <= patterns.size(); ++i)
        for (int row = 0; row < CELL_HEIGHT; ++row) {
            const unsigned band = i >> (row / 4 * 2) & 3;
            patterns[i * CELL_HEIGHT + row] = u8((band & 1 ? 0xF0 : 0) | (band & 2 ? 0x0F : 0));
        }
}

} // namespace microtan
