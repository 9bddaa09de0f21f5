// The VIC-II's line renderer: borders, the 40 cells of a text or bitmap row (80 on the VIC-III) a character row at a
// time, a one-bit mask of the foreground, and the eight sprites with their expansion, priority and both collision
// registers; and the VIC-III's bitplanes, drawn whole at the frame's end.
#include "chips/video/vic2_state.h"

#include "base/tables.h"
#include "host/display.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vic2 {
namespace {

constexpr int TEXT_TOP = 8, TEXT_LEFT = 8, SPRITE_TOP = 8, SPRITE_BOTTOM = 207, SPRITE_LEFT = 2, SPRITE_RIGHT = 327;

/// A multicolour cell's pairs 10 and 11 are foreground.
constexpr auto multi_foreground = tabulate<u8, 256>([](int value) {
    u8 mask = 0;
    for (int pair = 0; pair < 4; ++pair)
        if (value >> (2 * pair) & 2) mask |= 3 << (2 * pair);
    return mask;
});

constexpr auto expand_x = tabulate<u16, 256>([](int value) {
    u16 wide = 0;
    for (int k = 0; k < 8; ++k)
        if (value >> k & 1) wide |= 3 << (2 * k);
    return wide;
});

constexpr auto expand_x_multi = tabulate<u16, 256>([](int value) {
    u16 wide = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const int bits = value >> (2 * pair) & 3;
        wide |= (bits | bits << 2) << (4 * pair);
    }
    return wide;
});

constexpr auto multi_collision = tabulate<u8, 256>([](int value) {
    u8 mask = 0;
    for (int pair = 0; pair < 4; ++pair)
        if (value >> (2 * pair) & 3) mask |= 3 << (2 * pair);
    return mask;
});

u8 reg(int number) { return vic.registers[number]; }
bool bit_of(int number, int n) { return reg(number) >> n & 1; }
u8 dma(Offset address) {
    address &= 0x3FFF;
    const u8* block = vic.blocks[address >> 10];
    return block ? block[address & 0x3FF] : vic.config.dma_read(address);
}

/// The eight bytes of a cell's pattern from `address` on, where they lie in plain memory, else null.
const u8* dma_cell(Offset address) {
    address &= 0x3FFF;
    const u8* block = vic.blocks[address >> 10];
    return block && (address & 0x3FF) <= 0x3F8 ? block + (address & 0x3FF) : nullptr;
}

/// What the chip sees as plain memory needs no call a byte.
void find_blocks() {
    for (int n = 0; n < 16; ++n) {
        const std::span<const u8> block = vic.config.dma_block ? vic.config.dma_block(n) : std::span<const u8>();
        vic.blocks[n] = block.size() >= 0x400 ? block.data() : nullptr;
    }
}
u8 border() { return reg(BORDER) & 15; }

void box(int x, int y, int width, int height, u8 color) {
    const int left = std::max(x, 0), right = std::min(x + width, vic.width);
    const int top = std::max(y, 0), bottom = std::min(y + height, vic.height);
    if (left >= right) return;
    for (int row = top; row < bottom; ++row)
        std::fill(picture_row(row) + left, picture_row(row) + right, vic.pens[color]);
}

u8 foreground_byte(int row, int index) {
    return index >= 0 && index < FOREGROUND_BYTES ? vic.foreground[row][index] : 0;
}

/// The foreground bits of pixels x to x + 7.
u8 foreground8(int row, int x) {
    const int index = x >> 3;
    return ((foreground_byte(row, index) << 8 | foreground_byte(row, index + 1)) >> (8 - (x & 7))) & 0xFF;
}

u16 foreground16(int row, int x) {
    const int index = x >> 3;
    const u32 bytes =
        foreground_byte(row, index) << 16 | foreground_byte(row, index + 1) << 8 | foreground_byte(row, index + 2);
    return (bytes >> (8 - (x & 7))) & 0xFFFF;
}

// ---- The cells.

/// For each byte, a mask of eight 16-bit pixels in two words, the leftmost pixel first in memory.
constexpr auto pixel_masks = tabulate<std::array<u64, 2>, 256>([](int byte) {
    std::array<u64, 2> mask{};
    for (int k = 0; k < 8; ++k)
        if (byte & (0x80 >> k)) mask[k / 4] |= u64{0xFFFF} << (16 * (k % 4));
    return mask;
});

u64 replicated(u8 color) { return vic.pens[color] * 0x0001000100010001ULL; }

// A cell lies wholly inside the picture: it starts at most at column 327.
[[gnu::always_inline]] inline void store_pixels(int row, int xoff, u8 byte, u64 foreground, u64 background) {
    static_assert(std::endian::native == std::endian::little);
    const auto& mask = pixel_masks[byte];
    const u64 pixels[2] = {(foreground & mask[0]) | (background & ~mask[0]),
                           (foreground & mask[1]) | (background & ~mask[1])};
    std::memcpy(picture_row(row) + xoff, pixels, sizeof pixels);
}

void draw_pairs(int row, int xoff, u8 byte, const std::array<u8, 4>& colors) {
    u16* out = picture_row(row) + xoff;
    for (int pair = 0; pair < 4; ++pair)
        out[2 * pair] = out[2 * pair + 1] = vic.pens[colors[byte >> (6 - 2 * pair) & 3]];
}

void draw_character(int ybegin, int yend, int code, int yoff, int xoff, const std::array<u8, 2>& colors) {
    const u64 background = replicated(colors[0]), foreground = replicated(colors[1]);
    const Offset glyph = vic.chargen + code * 8;
    const u8* bytes = dma_cell(glyph);
    for (int y = ybegin; y <= yend; ++y) {
        const u8 byte = bytes ? bytes[y] : dma(glyph + y);
        vic.foreground[yoff + y][xoff / 8] = byte;
        store_pixels(yoff + y, xoff, byte, foreground, background);
    }
}

void draw_character_multi(int ybegin, int yend, int code, int yoff, int xoff) {
    const Offset glyph = vic.chargen + code * 8;
    const u8* bytes = dma_cell(glyph);
    for (int y = ybegin; y <= yend; ++y) {
        const u8 byte = bytes ? bytes[y] : dma(glyph + y);
        vic.foreground[yoff + y][xoff / 8] = multi_foreground[byte];
        draw_pairs(yoff + y, xoff, byte, vic.colors.multi_text);
    }
}

void draw_bitmap(int ybegin, int yend, int cell, int yoff, int xoff) {
    const auto& colors = vic.colors.hires_bitmap;
    const u64 background = replicated(colors[0]), foreground = replicated(colors[1]);
    const Offset pattern = (vic.chargen & 0x2000) + cell * 8;
    const u8* bytes = dma_cell(pattern);
    for (int y = ybegin; y <= yend; ++y) {
        const u8 byte = bytes ? bytes[y] : dma(pattern + y);
        vic.foreground[yoff + y][xoff / 8] = byte;
        store_pixels(yoff + y, xoff, byte, foreground, background);
    }
}

void draw_bitmap_multi(int ybegin, int yend, int cell, int yoff, int xoff) {
    const Offset pattern = (vic.chargen & 0x2000) + cell * 8;
    const u8* bytes = dma_cell(pattern);
    for (int y = ybegin; y <= yend; ++y) {
        const u8 byte = bytes ? bytes[y] : dma(pattern + y);
        vic.foreground[yoff + y][xoff / 8] = multi_foreground[byte];
        draw_pairs(yoff + y, xoff, byte, vic.colors.multi_bitmap);
    }
}

/// The VIC-III's 80 columns take their colours whole, from colour memory that is not cut to 1 KB.
bool eighty_columns() { return vic.config.vic3 && (reg(VIC3_MODE) & VIC3_640); }

void draw_cells(int ybegin, int yend, int yoff, int offs) {
    const u8 control_1 = reg(CONTROL_1), control_2 = reg(CONTROL_2);
    const bool wide = eighty_columns();
    const int end = wide ? 2 * vic.x_end + TEXT_LEFT : vic.x_end + TEXT_LEFT;
    Colors& colors = vic.colors;
    for (int xoff = vic.x_begin + TEXT_LEFT; xoff < end; xoff += 8, ++offs) {
        const u8 code = dma(vic.video + offs);
        const u8 color = wide ? vic.config.dma_read_color(vic.video + offs)
                              : vic.config.dma_read_color((vic.video + offs) & 0x3FF) & 15;
        if (control_1 & BITMAP) {
            colors.hires_bitmap[1] = colors.multi_bitmap[1] = code >> 4;
            colors.hires_bitmap[0] = colors.multi_bitmap[2] = code & 15;
            if (control_2 & MULTICOLOR) {
                colors.multi_bitmap[3] = color;
                draw_bitmap_multi(ybegin, yend, offs, yoff, xoff);
            } else {
                draw_bitmap(ybegin, yend, offs, yoff, xoff);
            }
        } else if (control_1 & EXTENDED) {
            colors.extended = {colors.backgrounds[code >> 6], color};
            draw_character(ybegin, yend, code & 0x3F, yoff, xoff, colors.extended);
        } else if ((control_2 & MULTICOLOR) && (color & 8)) {
            colors.multi_text[3] = color & 7;
            draw_character_multi(ybegin, yend, code, yoff, xoff);
        } else {
            colors.hires_text[1] = color;
            draw_character(ybegin, yend, code, yoff, xoff, colors.hires_text);
        }
    }
}

// ---- The sprites.

int sprite_x(int n) { return reg(2 * n) + 256 * bit_of(SPRITE_X_MSB, n) - 16; }
bool sprite_clipped(int row, int x) {
    return row < SPRITE_TOP || row > SPRITE_BOTTOM || x < SPRITE_LEFT || x > SPRITE_RIGHT;
}

void draw_sprite_code(int row, int x, u8 code, u8 color) {
    if (sprite_clipped(row, x)) return;
    for (int k = 0; k < 8; ++k)
        if (code >> (7 - k) & 1) picture_row(row)[x + k] = vic.pens[color];
}

void draw_sprite_code_multi(int row, int x, u8 code, u8 mask) {
    if (sprite_clipped(row, x)) return;
    for (int k = 0; k < 4; ++k) {
        const int pair = code >> (6 - 2 * k) & 3;
        if (!pair) continue;
        const u16 pen = vic.pens[vic.colors.sprite_multi[pair]];
        if (mask >> (7 - 2 * k) & 1) picture_row(row)[x + 2 * k] = pen;
        if (mask >> (6 - 2 * k) & 1) picture_row(row)[x + 2 * k + 1] = pen;
    }
}

/// Lower-numbered sprites test themselves against those drawn before them on this line.
void sprite_collision(int nr, int y, int x, u8 value) {
    for (int i = 7; i > nr; --i) {
        const Sprite& other_sprite = vic.sprites[i];
        if (!bit_of(SPRITE_ENABLE, i) || !other_sprite.painted[y]) continue;
        const u8 pair_bits = (1 << i) | (1 << nr);
        if ((reg(SPRITE_SPRITE) & pair_bits) == pair_bits) continue;
        const int sx = sprite_x(i), width = bit_of(SPRITE_X_EXPAND, i) ? 48 : 24;
        if (x + 7 < sx || x >= sx + width) continue;
        const auto& row = other_sprite.rows[y];
        const int d = x - sx;
        u8 other;
        if ((x & 7) == (sx & 7))
            other = row[d >> 3];
        else if (d < 0)
            other = row[0] >> -d;
        else
            other = ((row[d >> 3] << 8 | row[(d >> 3) + 1]) >> (8 - (d & 7))) & 0xFF;
        if (value & other) {
            vic.registers[SPRITE_SPRITE] |= pair_bits;
            set_interrupt(SPRITE_SPRITE_IRQ);
        }
    }
}

struct SpriteLine {
    int nr, row, x;
    bool behind;
    bool& collided;
};

/// The background test of a piece of a sprite's line; the piece as it shows.
u16 test_background(SpriteLine& line, u16 value, u16 mask) {
    if (!line.collided && (value & mask)) {
        line.collided = true;
        vic.registers[SPRITE_BACKGROUND] |= 1 << line.nr;
        set_interrupt(SPRITE_BACKGROUND_IRQ);
    }
    return mask;
}

void draw_sprite(int nr, int yoff, int ybegin, int yend) {
    Sprite& sprite = vic.sprites[nr];
    const bool multi = bit_of(SPRITE_MULTICOLOR, nr), wide = bit_of(SPRITE_X_EXPAND, nr);
    const bool tall = bit_of(SPRITE_Y_EXPAND, nr);
    const Offset pointer = dma(vic.video + 0x3F8 + nr) * 64;
    const u8 color = reg(SPRITE_COLOR_0 + nr) & 15;
    vic.colors.sprite_multi[2] = color;
    bool collided = bit_of(SPRITE_BACKGROUND, nr);
    const int x = sprite_x(nr);
    for (int y = ybegin; y <= yend; ++y) {
        SpriteLine line{nr, yoff + y, x, bit_of(SPRITE_PRIORITY, nr), collided};
        sprite.painted[y] = true;
        auto& pixels = sprite.rows[y];
        for (int i = 0; i < 3; ++i) {
            const u8 byte = dma(pointer + sprite.line * 3 + i);
            if (wide) {
                const u16 shown = multi ? expand_x_multi[byte] : expand_x[byte];
                const u16 solid = multi ? expand_x[multi_collision[byte]] : shown;
                const int left = x + 16 * i;
                pixels[2 * i] = solid >> 8;
                pixels[2 * i + 1] = solid & 0xFF;
                sprite_collision(nr, y, left, solid >> 8);
                sprite_collision(nr, y, left + 8, solid & 0xFF);
                u16 mask = 0;
                if (line.behind || !collided) mask = test_background(line, solid, foreground16(line.row, left));
                if (multi) {
                    const u16 visible = line.behind ? ~mask : 0xFFFF;
                    draw_sprite_code_multi(line.row, left, shown >> 8, visible >> 8);
                    draw_sprite_code_multi(line.row, left + 8, shown & 0xFF, visible & 0xFF);
                } else {
                    const u16 drawn = line.behind ? shown & ~mask : shown;
                    draw_sprite_code(line.row, left, drawn >> 8, color);
                    draw_sprite_code(line.row, left + 8, drawn & 0xFF, color);
                }
            } else {
                const u8 solid = multi ? multi_collision[byte] : byte;
                const int left = x + 8 * i;
                pixels[i] = solid;
                sprite_collision(nr, y, left, solid);
                u8 mask = 0;
                if (line.behind || !collided) mask = test_background(line, solid, foreground8(line.row, left));
                if (multi)
                    draw_sprite_code_multi(line.row, left, byte, line.behind ? ~mask : 0xFF);
                else
                    draw_sprite_code(line.row, left, line.behind ? byte & ~mask : byte, color);
            }
        }
        pixels[wide ? 6 : 3] = 0;
        if (!tall) {
            ++sprite.line;
        } else if (sprite.repeat) {
            ++sprite.line;
            sprite.repeat = 0;
        } else {
            sprite.repeat = 1;
        }
    }
}

/// Goes on into the next chunk, or ends. The line it ends on was drawn, so it stays painted for the collisions of the
/// lower-numbered sprites drawn after it; the documented renderer clears that line too, and a sprite that meets
/// another only on the other's last line would then never collide with it, though both show there.
void continue_or_finish(Sprite& sprite, int send, int yend) {
    if (send == yend && sprite.line <= 20) return;
    for (int y = send + 1; y <= yend; ++y) sprite.painted[y] = false;
    sprite.repeat = sprite.line = 0;
}

void draw_sprites(int ybegin, int yend, int yoff) {
    for (int nr = 7; nr >= 0; --nr) {
        Sprite& sprite = vic.sprites[nr];
        if (sprite.line || sprite.repeat) {
            const int remaining =
                bit_of(SPRITE_Y_EXPAND, nr) ? (21 - sprite.line) * 2 - sprite.repeat : 21 - sprite.line;
            const int send = std::min(yend, ybegin + remaining - 1);
            draw_sprite(nr, yoff, ybegin, send);
            continue_or_finish(sprite, send, yend);
            continue;
        }
        const int start_row = reg(2 * nr + 1) - VIC2_FIRST_LINE;
        if (bit_of(SPRITE_ENABLE, nr) && start_row >= yoff + ybegin && start_row <= yoff + yend) {
            const int start = start_row - yoff;
            for (int y = 0; y < start; ++y) sprite.painted[y] = false;
            draw_sprite(nr, yoff, start, yend);
            continue_or_finish(sprite, yend, yend);
            continue;
        }
        sprite.painted.fill(false);
    }
}

} // namespace

void drawlines(int first, int last) {
    if (first == last) return;
    vic.lastline = last;
    if (osd_skip_this_frame()) return; // nothing is drawn, and so no sprite collides, in a frame that is not shown
    first -= VIC2_FIRST_LINE;
    last -= VIC2_FIRST_LINE;
    if (first >= last || last <= 0) {
        for (Sprite& sprite : vic.sprites) sprite.repeat = sprite.line = 0;
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, VIC2_HEIGHT);
    if (first >= last) return;

    const u8 control_1 = reg(CONTROL_1);
    if (!(control_1 & DISPLAY_ON)) {
        box(0, first, vic.width, last - first, 0);
        return;
    }
    find_blocks();
    const int top_end = std::min(last, vic.y_begin + TEXT_TOP);
    if (top_end > first) box(0, first, vic.width, top_end - first, border());
    // The documented renderer starts the rows at the top border's end whatever line it is asked to start from, and
    // so draws the rows above that line again with the registers as they now stand, undoing what was drawn there
    // before a change made during the frame; here the rows start from the first line asked for.
    int line = std::max(first, top_end);

    const bool rows_25 = control_1 & ROWS_25;
    int vline = rows_25 ? line - vic.y_begin - TEXT_TOP : line - vic.y_begin - (control_1 & YSCROLL);
    const int text_end = std::min(last, vic.y_end + TEXT_TOP);
    const bool columns_40 = reg(CONTROL_2) & COLUMNS_40;
    const bool wide = eighty_columns();
    const int left_width = columns_40 ? 8 : 15;
    const int right_start = wide ? (columns_40 ? 648 : 639) : columns_40 ? 328 : 319;

    while (line < text_end) {
        const int ybegin = vline & 7;
        const int yoff = line - ybegin;
        const int yend = yoff + 7 >= text_end ? text_end - yoff - 1 : 7;
        draw_cells(ybegin, yend, yoff, (vline >> 3) * (wide ? 80 : 40));
        draw_sprites(ybegin, yend, yoff);
        box(0, yoff + ybegin, left_width, yend - ybegin + 1, border());
        box(right_start, yoff + ybegin, vic.width - right_start, yend - ybegin + 1, border());
        line += yend + 1 - ybegin;
        vline = (vline + 8) & ~7;
    }
    if (line < last) box(0, line, vic.width, last - line, border());
}

namespace {

/// A plane's byte spread over eight bytes, one a pixel, leftmost first: byte j is bit 7 - j.
constexpr auto plane_spread = tabulate<u64, 256>([](int byte) {
    u64 spread = 0;
    for (int j = 0; j < 8; ++j) spread |= u64(byte >> (7 - j) & 1) << (8 * j);
    return spread;
});

/// Where the enabled planes' bytes lie for one field: even planes in the first 64 KB, odd ones in the second.
struct Planes {
    std::array<Offset, 8> bases{};
    std::array<int, 8> numbers{};
    int count = 0;

    Planes(bool odd_field) {
        for (int k = 0; k < 8; ++k) {
            if (!bit_of(VIC3_PLANES, k)) continue;
            const u8 address = reg(VIC3_PLANE_0 + k);
            const Offset base = odd_field ? Offset(address & 0xF0) << 8 : Offset(address & 0x0F) << 12;
            bases[count] = (k & 1 ? 0x10000 : 0) + base;
            numbers[count++] = k;
        }
    }
};

/// A row of `cells` cells (80 at most) whose top-left pixel is at (8, y + 8), their lines `step` apart, each taking 8
/// bytes of each plane from `offset` on: bit 7 - j of plane k's byte is bit k of pixel j's colour. A line's colours
/// are gathered a plane at a time, then looked up.
void draw_bitplane_row(int y, int step, int cells, Offset offset, const Planes& planes) {
    const std::span<const u8> ram = vic.config.bitplane_ram;
    for (int line = 0; line < 8; ++line) {
        const int row = y + step * line + TEXT_TOP;
        if (row >= vic.height) return;
        static_assert(std::endian::native == std::endian::little);
        std::array<std::array<u8, 8>, 80> colors{}; // of each cell's pixels
        for (int i = 0; i < planes.count; ++i) {
            const Offset first = planes.bases[i] + offset + line;
            // The cells whose byte of this plane, 8 bytes after the last one's, lies in the RAM.
            const int inside = first < ram.size() ? int(std::min<Offset>(cells, (ram.size() - first + 7) / 8)) : 0;
            const u8* bytes = ram.data() + first;
            for (int cell = 0; cell < inside; ++cell) {
                u64 gathered;
                std::memcpy(&gathered, colors[cell].data(), sizeof gathered);
                gathered |= plane_spread[bytes[8 * cell]] << planes.numbers[i];
                std::memcpy(colors[cell].data(), &gathered, sizeof gathered);
            }
        }
        u16* out = picture_row(row) + TEXT_LEFT;
        for (int cell = 0; cell < cells; ++cell, out += 8)
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) out[j] = vic.pens[colors[cell][j]];
    }
}

} // namespace

void draw_bitplanes() {
    const u8 mode = reg(VIC3_MODE);
    const int width = mode & VIC3_640 ? 640 : 320;
    const bool interlaced = (mode & (VIC3_INTERLACE_3 | VIC3_INTERLACE_0)) == (VIC3_INTERLACE_3 | VIC3_INTERLACE_0);
    Offset offset = 0;
    if (interlaced) {
        const Planes planes(!vic3.field);
        for (int y0 = 0; y0 <= 384; y0 += 16, offset += width)
            draw_bitplane_row(vic3.field ? y0 : y0 + 1, 2, width / 8, offset, planes);
        vic3.field = !vic3.field;
    } else {
        const Planes planes(false);
        for (int y0 = 0; y0 <= 192; y0 += 8, offset += width) draw_bitplane_row(y0, 1, width / 8, offset, planes);
    }
    // The borders, as far as the visible area reaches.
    const int right = mode & VIC3_640 ? 648 : 328, bottom = interlaced ? 408 : 208;
    const int shown_width = vic3.shown_width + 16, shown_height = vic3.shown_height + 16;
    box(0, 0, 8, shown_height, border());
    box(right, 0, shown_width - right, shown_height, border());
    box(0, 0, shown_width, 8, border());
    box(0, bottom, shown_width, shown_height - bottom, border());
}

} // namespace vic2
