// The PC Engine's video display controller: 64 KiB of video RAM seen as words, a tiled background map and 64 sprites
// drawn a line at a time into a line bitmap, with its raster-compare and vertical-blank interrupts; and the colour
// encoder's table of 512 nine-bit colours.
#include "systems/pce/video.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/tables.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "video/palette.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pce {
namespace {

constexpr u16 VRAM_MASK = 0x7FFF;
constexpr int SPRITE_COUNT = 64, SPRITE_PALETTES = 256, VBLANK_LINE = 256, LINE_OFFSET = 64, COLUMN_OFFSET = 32;

enum VdcRegister : u8 {
    WRITE_ADDRESS = 0,
    READ_ADDRESS = 1,
    DATA = 2,
    CONTROL = 5,
    RASTER_COMPARE = 6,
    SCROLL_X = 7,
    SCROLL_Y = 8,
    MAP_SIZE = 9,
    DISPLAY_WIDTH = 11,
    DISPLAY_HEIGHT = 13,
    DMA_CONTROL = 15,
    SPRITE_TABLE = 19,
};

// Control bits.
constexpr u16 RASTER_INTERRUPT = 0x04, VBLANK_INTERRUPT = 0x08, SPRITES_ON = 0x40, BACKGROUND_ON = 0x80;
// Sprite-table copy control bits.
constexpr u16 COPY_INTERRUPT = 0x01, COPY_EVERY_FRAME = 0x10;
constexpr u16 NO_SPRITES = 0x8000;
// Status bits.
constexpr u8 RASTER_MATCH = 0x04, TABLE_COPIED = 0x08, VBLANK = 0x20;

constexpr std::array<u8, 4> increments = {1, 32, 64, 128};
constexpr std::array<int, 4> map_width_shifts = {5, 6, 7, 7};
constexpr std::array<int, 4> sprite_heights = {16, 32, 64, 64};

/// A sprite table entry as drawn.
struct Sprite {
    int y = 0, x = 0, height = 16;
    u32 code = 0;
    u16 palette = 0;
    bool hflip = false, vflip = false, wide = false;
};

struct Vdc {
    bool transfer_requested = false;
    int display_width = 0;
    int display_height = 0;
    u16 color_address = 0;
    std::array<u16, COLOR_COUNT> color_table{};
    std::array<std::array<u16, 4>, SPRITE_COUNT> sprite_table{};
    std::array<Sprite, SPRITE_COUNT> sprites{}; ///< the entries of `sprite_table` that can show
    int sprite_count = 0;
    int current_line = 0;
    std::vector<u16> vram = std::vector<u16>(VRAM_MASK + 1);
    u8 increment = 0;
    u8 selected = 0;
    u8 write_latch = 0;
    std::array<u16, 32> registers{};
    u8 status = 0;
    /// Palette entries, as pens when drawn.
    std::vector<u16> line_bitmap = std::vector<u16>(LINE_BITMAP_WIDTH * LINE_BITMAP_HEIGHT);
} vdc;

/// A plane byte spread over the low bits of eight nibbles, its bit 7 in the first: the pixels left to right. The
/// reversed table serves a sprite flipped left to right.
constexpr auto spread = tabulate<u32, 256>([](int byte) {
    u32 nibbles = 0;
    for (int x = 0; x < 8; ++x) nibbles |= u32(bit(byte, 7 - x)) << 4 * x;
    return nibbles;
});
constexpr auto spread_reversed = tabulate<u32, 256>([](int byte) {
    u32 nibbles = 0;
    for (int x = 0; x < 8; ++x) nibbles |= u32(bit(byte, x)) << 4 * x;
    return nibbles;
});

/// Eight pixel values of four plane bytes, one a nibble, leftmost in the low bits.
u32 pixels_of(const std::array<u32, 256>& table, u8 plane0, u8 plane1, u8 plane2, u8 plane3) {
    return table[plane0] | table[plane1] << 1 | table[plane2] << 2 | table[plane3] << 3;
}

u16& reg(VdcRegister number) { return vdc.registers[number]; }

int window_left() { return LINE_BITMAP_WIDTH / 2 - vdc.display_width / 2; }
int window_top() { return LINE_BITMAP_HEIGHT / 2 - vdc.display_height / 2; }

void register_effect(u8 number, bool high, u8 data) {
    switch (number) {
    case WRITE_ADDRESS: reg(WRITE_ADDRESS) &= VRAM_MASK; break;
    case DATA:
        if (!high) {
            vdc.write_latch = data;
        } else {
            vdc.vram[reg(WRITE_ADDRESS) & VRAM_MASK] = u16(vdc.write_latch | data << 8);
            reg(WRITE_ADDRESS) = (reg(WRITE_ADDRESS) + vdc.increment) & VRAM_MASK;
            vdc.write_latch = 0;
        }
        break;
    case CONTROL:
        if (high) vdc.increment = increments[bits(data, 3, 2)];
        break;
    case DISPLAY_WIDTH:
        if (!high) vdc.display_width = (bits(data, 0, 6) + 1) * 8;
        break;
    case DISPLAY_HEIGHT:
        vdc.display_height = high ? (vdc.display_height & 0xFF) | (data & 1) << 8 : (vdc.display_height & 0x100) | data;
        break;
    case SPRITE_TABLE:
        if (high) vdc.transfer_requested = true;
        break;
    default: break;
    }
}

/// The part of a window line that lies inside the line bitmap, drawn in pens: its window columns `first` to `end`.
struct LineOut {
    u16* row;
    int left; ///< the window's column 0 in the row
    int first, end;
    const Pen* pens;

    void put(int column, u16 entry) const {
        if (column >= first && column < end) row[left + column] = u16(pens[entry]);
    }
};

/// The background of one window line: a run of whole tiles, one more than the window holds, from which the fine
/// scroll picks.
void background_line(int line, const LineOut& out) {
    const int shift = map_width_shifts[bits(reg(MAP_SIZE), 4, 2)];
    const int map_mask = (1 << shift) - 1;
    const int y = ((reg(SCROLL_Y) & 0x1FF) + line) & (reg(MAP_SIZE) & 0x40 ? 0x1FF : 0xFF);
    const int row_start = (y >> 3) << shift, tile_row = y & 7;
    const int first_column = (reg(SCROLL_X) & 0x3FF) >> 3, fine = reg(SCROLL_X) & 7;

    const u16* const vram = vdc.vram.data();
    u16* const row = out.row + (out.left + out.first); // window column `first`
    for (int t = 0; t <= vdc.display_width / 8; ++t) {
        const int start = t * 8 - fine; // the window column of the tile's first pixel
        if (start + 8 <= out.first || start >= out.end) continue;
        const u16 map = vram[(row_start + ((first_column + t) & map_mask)) & VRAM_MASK];
        const u32 tile_words = u32(map & 0xFFF) * 16 + tile_row;
        const u16 low = vram[tile_words & VRAM_MASK], high = vram[(tile_words + 8) & VRAM_MASK];
        const Pen* const palette = out.pens + (map >> 12) * 16;
        const u32 pixels = pixels_of(spread, low_byte(low), high_byte(low), low_byte(high), high_byte(high));
        if (start >= out.first && start + 8 <= out.end) {
            u16* const to = row + (start - out.first);
            for (int x = 0; x < 8; ++x) to[x] = u16(palette[pixels >> 4 * x & 15]);
        } else {
            for (int x = std::max(0, out.first - start); x < 8 && start + x < out.end; ++x)
                row[start + x - out.first] = u16(palette[pixels >> 4 * x & 15]);
        }
    }
}

/// 16 pixel values of one row of a sprite cell, leftmost first, two a byte.
std::array<u32, 2> pce_decode_sprite_row(u32 cell, int pattern_row, bool hflip) {
    std::array<u16, 4> planes;
    for (int plane = 0; plane < 4; ++plane)
        planes[plane] = vdc.vram[(cell * 32 + pattern_row + plane * 16) & VRAM_MASK];
    const auto half = [&](bool high) {
        const auto byte = [&](int plane) { return high ? high_byte(planes[plane]) : low_byte(planes[plane]); };
        return pixels_of(hflip ? spread_reversed : spread, byte(0), byte(1), byte(2), byte(3));
    };
    // Unflipped, bit 15 is the leftmost pixel; flipped, bit 0.
    return hflip ? std::array{half(false), half(true)} : std::array{half(true), half(false)};
}

/// The lower-numbered sprites are drawn last, over the others. Value 0 is transparent.
void pce_refresh_sprites(int line, const LineOut& out) {
    const int width = vdc.display_width;
    for (int index = 0; index < vdc.sprite_count; ++index) {
        const Sprite& sprite = vdc.sprites[index];
        const int dy = line - sprite.y;
        if (dy < 0 || dy >= sprite.height || sprite.x > width) continue;
        const int cell_row = sprite.vflip ? ((sprite.height - 1) >> 4) - (dy >> 4) : dy >> 4;
        const int pattern_row = sprite.vflip ? 15 - (dy & 15) : dy & 15;
        const u32 code = sprite.code + 4 * cell_row;
        const Pen* const palette = out.pens + sprite.palette;

        const auto draw_cell = [&](u32 cell, int left) {
            const std::array<u32, 2> halves = pce_decode_sprite_row(cell, pattern_row, sprite.hflip);
            const int first = std::max(0, out.first - left), end = std::min(16, out.end - left);
            if (first >= end) return;
            u64 pixels = (u64(halves[1]) << 32 | halves[0]) >> 4 * first;
            const int at = out.left + left; // the bitmap column of the cell's pixel 0
            for (int i = first; i < end && pixels != 0; ++i, pixels >>= 4) {
                if (pixels & 15) out.row[at + i] = u16(palette[pixels & 15]);
            }
        };
        if (!sprite.wide) {
            draw_cell(code, sprite.x);
        } else {
            draw_cell(sprite.hflip ? code + 2 : code, sprite.x);
            draw_cell(sprite.hflip ? code : code + 2, sprite.x + 16);
        }
    }
}

void pce_refresh_line(int line) {
    const int row = window_top() + line;
    if (row < 0 || row >= LINE_BITMAP_HEIGHT) return; // nothing of it would show
    const int left = window_left();
    const LineOut out = {
        .row = &vdc.line_bitmap[row * LINE_BITMAP_WIDTH],
        .left = left,
        .first = std::max(0, -left),
        .end = std::min(vdc.display_width, LINE_BITMAP_WIDTH - left),
        .pens = Machine->pens.data(),
    };
    const u16 control = reg(CONTROL);
    if (!(control & BACKGROUND_ON)) {
        std::fill(out.row + (left + out.first), out.row + (left + out.end), u16(out.pens[0]));
        return;
    }
    background_line(line, out);
    if ((control & SPRITES_ON) && !(reg(SPRITE_TABLE) & NO_SPRITES)) pce_refresh_sprites(line, out);
}

/// Also decodes the entries that can show, in the order of drawing: from 63 down, so that 0 ends on top.
void copy_sprite_table() {
    const u16 source = reg(SPRITE_TABLE);
    for (int word = 0; word < SPRITE_COUNT * 4; ++word)
        vdc.sprite_table[word / 4][word % 4] = vdc.vram[(source + word) & VRAM_MASK];
    vdc.sprite_count = 0;
    for (int number = SPRITE_COUNT - 1; number >= 0; --number) {
        const auto& [word0, word1, word2, word3] = vdc.sprite_table[number];
        if ((word0 & 0x3FF) == 0 || (word1 & 0x3FF) == 0) continue; // never drawn
        vdc.sprites[vdc.sprite_count++] = {
            .y = (word0 & 0x3FF) - LINE_OFFSET,
            .x = (word1 & 0x3FF) - COLUMN_OFFSET,
            .height = sprite_heights[bits(word3, 12, 2)],
            .code = u32(word2 & 0x7FE),
            .palette = u16(SPRITE_PALETTES + bits(word3, 0, 4) * 16),
            .hflip = bit(word3, 11),
            .vflip = bit(word3, 15),
            .wide = bit(word3, 8),
        };
    }
}

} // namespace

u8 vdc_r(Offset offset) {
    switch (offset & 3) {
    case 0: {
        const u8 status = vdc.status;
        vdc.status &= ~(RASTER_MATCH | TABLE_COPIED | VBLANK);
        return status;
    }
    case 2:
    case 3: {
        if (vdc.selected != DATA) return 0;
        const u16 word = vdc.vram[reg(READ_ADDRESS) & VRAM_MASK];
        return offset & 1 ? high_byte(word) : low_byte(word);
    }
    default: return 0;
    }
}

void vdc_w(Offset offset, u8 data) {
    switch (offset & 3) {
    case 0: vdc.selected = data & 0x1F; return;
    case 2:
    case 3: {
        const bool high = offset & 1;
        u16& value = vdc.registers[vdc.selected];
        value = high ? u16((value & 0x00FF) | data << 8) : u16((value & 0xFF00) | data);
        register_effect(vdc.selected, high, data);
        return;
    }
    default: return;
    }
}

u8 vce_r(Offset offset) {
    switch (offset & 7) {
    case 4: return low_byte(vdc.color_table[vdc.color_address]);
    case 5: {
        const u8 value = high_byte(vdc.color_table[vdc.color_address]);
        vdc.color_address = (vdc.color_address + 1) % COLOR_COUNT;
        return value;
    }
    default: return 0;
    }
}

/// Bits 0-2 blue, 3-5 red, 6-8 green. The first entry of every palette holds the first palette's.
void vce_w(Offset offset, u8 data) {
    u16& entry = vdc.color_table[vdc.color_address];
    switch (offset & 7) {
    case 2: vdc.color_address = (vdc.color_address & 0x100) | data; return;
    case 3: vdc.color_address = u16((vdc.color_address & 0xFF) | (data & 1) << 8); return;
    case 4: entry = (entry & 0xFF00) | data; return;
    case 5: {
        entry = u16((entry & 0x00FF) | data << 8);
        for (int first = 16; first < COLOR_COUNT; first += 16) vdc.color_table[first] = vdc.color_table[0];
        const u16 value = vdc.color_table[vdc.color_address];
        palette_set_color(vdc.color_address, bits(value, 3, 3) * 32, bits(value, 6, 3) * 32, bits(value, 0, 3) * 32);
        vdc.color_address = (vdc.color_address + 1) % COLOR_COUNT;
        return;
    }
    default: return;
    }
}

bool video_start_pce() {
    logerror("*** pce_vh_start\n");
    vdc = {};
    return true;
}

void video_update_pce(Bitmap& bitmap, const Rect&) {
    const int left = std::max(0, window_left()), top = std::max(0, window_top());
    const int right = std::min(LINE_BITMAP_WIDTH, window_left() + vdc.display_width);
    const int bottom = std::min(LINE_BITMAP_HEIGHT, window_top() + vdc.display_height);
    if (right <= left) return;
    for (int y = top; y < bottom && y < bitmap.height(); ++y)
        std::memcpy(bitmap.row(y) + left, &vdc.line_bitmap[y * LINE_BITMAP_WIDTH + left], (right - left) * sizeof(u16));
}

void pce_interrupt() {
    vdc.current_line = (vdc.current_line + 1) % LINES_PER_FRAME;
    const int line = vdc.current_line;
    if (line < vdc.display_height) pce_refresh_line(line);

    bool interrupt = false;
    if ((reg(CONTROL) & RASTER_INTERRUPT) && (reg(RASTER_COMPARE) & 0x3FF) - LINE_OFFSET == line) {
        vdc.status |= RASTER_MATCH;
        interrupt = true;
    }
    if (line == VBLANK_LINE) {
        vdc.status |= VBLANK;
        if ((reg(DMA_CONTROL) & COPY_EVERY_FRAME) || vdc.transfer_requested) {
            vdc.transfer_requested = false;
            copy_sprite_table();
            vdc.status |= TABLE_COPIED;
            if (reg(DMA_CONTROL) & COPY_INTERRUPT) interrupt = true;
        }
        if (reg(CONTROL) & VBLANK_INTERRUPT) interrupt = true;
    }
    if (interrupt) cpu_set_irq_line(0, 0, PULSE_LINE);
}

} // namespace pce
