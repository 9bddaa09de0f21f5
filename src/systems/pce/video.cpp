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
#include <bit>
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
    /// For each line, a bit for each of `sprites` that reaches it.
    std::array<u64, LINES_PER_FRAME> sprites_on_line{};
    int current_line = 0;
    std::vector<u16> vram = std::vector<u16>(VRAM_MASK + 1);
    /// The pixel values of the rows of background tiles, as `background_pixels` makes them, kept up to date with the
    /// video RAM: the row of the words at `tile_words` and `tile_words + 8` at `tile_row_index(tile_words)`.
    std::vector<u32> tile_rows = std::vector<u32>((VRAM_MASK + 1) / 2);
    /// The same for the rows of sprite cells, unflipped, at `sprite_row_index` of a row's first word.
    std::vector<u64> sprite_rows = std::vector<u64>((VRAM_MASK + 1) / 4);
    u8 increment = 0;
    u8 selected = 0;
    u8 write_latch = 0;
    std::array<u16, 32> registers{};
    u8 status = 0;
    /// Palette entries, as pens when drawn.
    std::vector<u16> line_bitmap = std::vector<u16>(LINE_BITMAP_WIDTH * LINE_BITMAP_HEIGHT);
} vdc;

/// A plane byte spread over the low bits of eight nibbles, its bit 7 in the first: the pixels left to right.
constexpr auto spread = tabulate<u32, 256>([](int byte) {
    u32 nibbles = 0;
    for (int x = 0; x < 8; ++x) nibbles |= u32(bit(byte, 7 - x)) << 4 * x;
    return nibbles;
});

/// Eight pixel values of four plane bytes, one a nibble, leftmost in the low bits.
u32 pixels_of(const std::array<u32, 256>& table, u8 plane0, u8 plane1, u8 plane2, u8 plane3) {
    return table[plane0] | table[plane1] << 1 | table[plane2] << 2 | table[plane3] << 3;
}

u16& reg(VdcRegister number) { return vdc.registers[number]; }

/// A background tile's row is two words, eight apart: planes 0 and 1, then 2 and 3.
u32 background_pixels(u16 low, u16 high) {
    return pixels_of(spread, low_byte(low), high_byte(low), low_byte(high), high_byte(high));
}

std::size_t tile_row_index(u16 tile_words) { return (tile_words >> 4) << 3 | (tile_words & 7); }

/// A sprite cell's row is four words, 16 apart, of planes 0 to 3, with bit 15 the leftmost pixel. A cell is 64 words.
u64 sprite_row_pixels(const u16* planes) {
    const auto half = [&](bool high) {
        const auto byte = [&](int plane) {
            return high ? high_byte(planes[16 * plane]) : low_byte(planes[16 * plane]);
        };
        return pixels_of(spread, byte(0), byte(1), byte(2), byte(3));
    };
    return u64(half(false)) << 32 | half(true);
}

std::size_t sprite_row_index(u16 first_word) { return (first_word >> 6) << 4 | (first_word & 15); }

/// Writes a word of video RAM, and makes again the background tile's row and the sprite cell's row that it is part of.
void write_vram(u16 address, u16 word) {
    address &= VRAM_MASK;
    vdc.vram[address] = word;
    const u16 row = address & ~8;
    vdc.tile_rows[tile_row_index(row)] = background_pixels(vdc.vram[row], vdc.vram[row + 8]);
    const u16 sprite_row = address & ~0x30;
    vdc.sprite_rows[sprite_row_index(sprite_row)] = sprite_row_pixels(&vdc.vram[sprite_row]);
}

constexpr int BACKGROUND_PENS = 256;

/// The pens of two pixels of one of the 16 background palettes, the left first, for each byte of two pixel values,
/// the left in the low nibble; made from the pens that `made_from` keeps.
struct PenPairs {
    std::array<Pen, BACKGROUND_PENS> made_from{};
    std::array<std::array<std::array<u16, 2>, 256>, 16> pairs{};
    bool made = false;
} pen_pairs;

/// Makes again the pairs of each palette whose pens have changed.
void refresh_pen_pairs(const Pen* pens) {
    const std::size_t bytes = sizeof(pen_pairs.made_from);
    if (pen_pairs.made && std::memcmp(pen_pairs.made_from.data(), pens, bytes) == 0) return;
    for (int palette = 0; palette < 16; ++palette) {
        const Pen* const first = pens + palette * 16;
        Pen* const kept = &pen_pairs.made_from[palette * 16];
        if (pen_pairs.made && std::equal(first, first + 16, kept)) continue;
        std::copy(first, first + 16, kept);
        for (int byte = 0; byte < 256; ++byte)
            pen_pairs.pairs[palette][byte] = {u16(first[byte & 15]), u16(first[byte >> 4])};
    }
    pen_pairs.made = true;
}

int window_left() { return LINE_BITMAP_WIDTH / 2 - vdc.display_width / 2; }
int window_top() { return LINE_BITMAP_HEIGHT / 2 - vdc.display_height / 2; }

void register_effect(u8 number, bool high, u8 data) {
    switch (number) {
    case WRITE_ADDRESS: reg(WRITE_ADDRESS) &= VRAM_MASK; break;
    case DATA:
        if (!high) {
            vdc.write_latch = data;
        } else {
            write_vram(reg(WRITE_ADDRESS), u16(vdc.write_latch | data << 8));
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
    // The tiles that reach into the window's columns `first` to `end`.
    const int first_tile = (out.first + fine) / 8,
              end_tile = std::min(vdc.display_width / 8 + 1, (out.end + fine + 7) / 8);
    for (int t = first_tile; t < end_tile; ++t) {
        const int start = t * 8 - fine; // the window column of the tile's first pixel
        const u16 map = vram[(row_start + ((first_column + t) & map_mask)) & VRAM_MASK];
        const Pen* const palette = out.pens + (map >> 12) * 16;
        const u32 pixels = vdc.tile_rows[tile_row_index((u32(map & 0xFFF) * 16 + tile_row) & VRAM_MASK)];
        if (start >= out.first && start + 8 <= out.end) {
            u16* const to = row + (start - out.first);
            const auto& pairs = pen_pairs.pairs[map >> 12];
#pragma GCC unroll 4
            for (int x = 0; x < 8; x += 2) std::memcpy(to + x, pairs[pixels >> 4 * x & 0xFF].data(), sizeof(pairs[0]));
        } else {
            for (int x = std::max(0, out.first - start); x < 8 && start + x < out.end; ++x)
                row[start + x - out.first] = u16(palette[pixels >> 4 * x & 15]);
        }
    }
}

/// The 16 pixel values of one row of a sprite cell, leftmost first, a nibble each.
u64 sprite_pixels(u32 cell, int pattern_row, bool hflip) {
    const u64 pixels = vdc.sprite_rows[sprite_row_index((cell * 32 + pattern_row) & VRAM_MASK)];
    if (!hflip) return pixels;
    const u64 bytes_reversed = swap_bytes(pixels);
    return (bytes_reversed >> 4 & 0x0F0F'0F0F'0F0F'0F0FULL) | (bytes_reversed & 0x0F0F'0F0F'0F0F'0F0FULL) << 4;
}

/// The lower-numbered sprites are drawn last, over the others. Value 0 is transparent.
void pce_refresh_sprites(int line, const LineOut& out) {
    const int width = vdc.display_width;
    for (u64 reaching = vdc.sprites_on_line[line]; reaching != 0; reaching &= reaching - 1) {
        const Sprite& sprite = vdc.sprites[std::countr_zero(reaching)];
        const int dy = line - sprite.y;
        if (sprite.x > width) continue;
        const int cell_row = sprite.vflip ? ((sprite.height - 1) >> 4) - (dy >> 4) : dy >> 4;
        const int pattern_row = sprite.vflip ? 15 - (dy & 15) : dy & 15;
        const u32 code = sprite.code + 4 * cell_row; // even, as each cell's number is
        const Pen* const palette = out.pens + sprite.palette;

        const auto draw_cell = [&](u32 cell, int left) {
            const int first = std::max(0, out.first - left), end = std::min(16, out.end - left);
            if (first >= end) return;
            u64 pixels = sprite_pixels(cell, pattern_row, sprite.hflip) >> 4 * first;
            u16* const to = out.row + (out.left + left); // at the cell's pixel 0
            // Each pixel is written, transparent or not, which is as quick as asking; a whole cell in a loop of a
            // known length.
            const auto put = [&](int i, unsigned value) { to[i] = value ? u16(palette[value]) : to[i]; };
            if (first == 0 && end == 16) {
#pragma GCC unroll 16
                for (int i = 0; i < 16; ++i) put(i, pixels >> 4 * i & 15);
            } else {
                for (int i = first; i < end && pixels != 0; ++i, pixels >>= 4) put(i, pixels & 15);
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
    refresh_pen_pairs(out.pens);
    background_line(line, out);
    if ((control & SPRITES_ON) && !(reg(SPRITE_TABLE) & NO_SPRITES)) pce_refresh_sprites(line, out);
}

/// Also decodes the entries that can show, in the order of drawing: from 63 down, so that 0 ends on top.
void copy_sprite_table() {
    const u16 source = reg(SPRITE_TABLE);
    for (int word = 0; word < SPRITE_COUNT * 4; ++word)
        vdc.sprite_table[word / 4][word % 4] = vdc.vram[(source + word) & VRAM_MASK];
    vdc.sprite_count = 0;
    vdc.sprites_on_line = {};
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
        const Sprite& sprite = vdc.sprites[vdc.sprite_count - 1];
        for (int line = std::max(sprite.y, 0); line < std::min(sprite.y + sprite.height, LINES_PER_FRAME); ++line)
            vdc.sprites_on_line[line] |= u64{1} << (vdc.sprite_count - 1);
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
    pen_pairs.made = false;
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
