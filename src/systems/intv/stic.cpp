// The STIC: 64 registers, a background of 20 x 12 cards in colour-stack or foreground/background mode, eight moving
// objects with their collisions, and a border with its delays and edge masks. The frame is built once, at the
// vertical blank, and only when the program has written the handshake since the last one.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "systems/intv/machine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace intv {
namespace {

constexpr int MOB_COUNT = 8, BUFFER_COLUMNS = 16, BUFFER_ROWS = 128, CARDS = 240, CARDS_PER_ROW = 20;
constexpr u8 FOREGROUND = 16; ///< the upper half of the palette: a foreground pixel of the background
constexpr u32 GROM_WORDS = 0x3000;

enum Register : Offset {
    MOB_X = 0x00,
    MOB_Y = 0x08,
    MOB_ATTRIBUTES = 0x10,
    COLLISIONS = 0x18,
    HANDSHAKE = 0x20,
    MODE = 0x21,
    COLOR_STACK = 0x28,
    BORDER_COLOR = 0x2C,
    COLUMN_DELAY = 0x30,
    ROW_DELAY = 0x31,
    EDGE_INHIBIT = 0x32,
};
constexpr u16 BACKGROUND_HIT = 0x100, BORDER_HIT = 0x200, COLLISION_BITS = 0x3FF;

struct Mob {
    bool visible = false, interacts = false, double_width = false;
    int x = 0, y = 0;
    bool double_resolution = false, size_a = false, size_b = false, x_flip = false, y_flip = false;
    bool behind = false, from_grom = true;
    int card = 0, color = 0;
    u16 hits = 0; ///< gathered during the frame

    int repeat() const { return (size_b ? 4 : 1) * (size_a ? 2 : 1); }
    int height() const { return (double_resolution ? 16 : 8) * repeat(); }
    int width() const { return double_width ? 16 : 8; }
    int top() const { return 2 * (y - 8); }
    int left() const { return (x - 8) & 0xFF; } ///< in STIC pixels
};

struct Stic {
    std::array<Mob, MOB_COUNT> mobs{};
    std::array<std::array<u8, BUFFER_COLUMNS * BUFFER_ROWS>, MOB_COUNT> buffers{};
    std::array<u16, MOB_COUNT> collisions{};
    std::array<u8, 4> color_stack{};
    bool color_stack_mode = false;
    u8 border_color = 0;
    int column_delay = 0, row_delay = 0;
    bool left_edge_inhibit = false, top_edge_inhibit = false;
    bool handshake = false;
    int shown_column_delay = 0, shown_row_delay = 0; ///< latched at each build
    std::array<u16, 64> written{};
    std::span<const u16> processor_words; ///< in the host's order; taken at each build
    /// Colour indices 0-31, bit 4 marking the background's foreground pixels.
    std::vector<u8> work = std::vector<u8>(SCREEN_WIDTH * SCREEN_HEIGHT);
} stic;

u8& work_pixel(int x, int y) { return stic.work[y * SCREEN_WIDTH + x]; }

void fill_box(int x, int y, int width, int height, u8 color) {
    for (int row = std::max(0, y); row < std::min(SCREEN_HEIGHT, y + height); ++row)
        for (int column = std::max(0, x); column < std::min(SCREEN_WIDTH, x + width); ++column)
            work_pixel(column, row) = color;
}

/// The low byte of a word of the graphics ROM.
u8 grom_byte(u32 index) { return low_byte(stic.processor_words[(GROM_WORDS + index) & 0xFFFF]); }

u8 card_row(bool from_gram, int card, int row) {
    return from_gram ? intv_gram()[(card * 8 + row) % 512] : grom_byte(card * 8 + row);
}

/// For each pattern byte, a byte mask of its eight pixels doubled in width, bit 7 leftmost.
constexpr auto DOUBLED_PIXELS = [] {
    std::array<std::array<u8, 16>, 256> masks{};
    for (int pattern = 0; pattern < 256; ++pattern)
        for (int pixel = 0; pixel < 16; ++pixel) masks[pattern][pixel] = bit(pattern, 7 - pixel / 2) ? 0xFF : 0x00;
    return masks;
}();

/// Eight pixels of a card row as 2 x 2 blocks, bit 7 leftmost. Cards lie wholly inside the bitmap. The colours are
/// chosen eight work pixels at a time by the pattern's byte mask.
void stic_draw_card_row(u8 pattern, int x, int y, u8 foreground, u8 background) {
    u8* const top = &work_pixel(x, y);
    u8* const bottom = top + SCREEN_WIDTH;
    constexpr u64 EVERY_BYTE = 0x0101'0101'0101'0101;
    const u64 back = background * EVERY_BYTE, change = back ^ foreground * EVERY_BYTE;
    for (int half = 0; half < 16; half += 8) {
        u64 mask;
        std::memcpy(&mask, &DOUBLED_PIXELS[pattern][half], 8);
        const u64 pixels = back ^ (change & mask);
        std::memcpy(top + half, &pixels, 8);
        std::memcpy(bottom + half, &pixels, 8);
    }
}

void draw_card(int index, bool from_gram, int card, u8 foreground, u8 background) {
    const int x = 16 * (index % CARDS_PER_ROW), y = 16 * (index / CARDS_PER_ROW);
    for (int row = 0; row < 8; ++row)
        stic_draw_card_row(card_row(from_gram, card, row), x, y + 2 * row, foreground, background);
}

void stic_draw_color_stack_background() {
    const std::span<const u16> table = intv_ram16();
    int pointer = 0;
    for (int index = 0; index < CARDS; ++index) {
        const u16 w = table[index];
        if ((w & 0x1800) == 0x1000) {
            // Coloured squares: four fields, the last with bit 13 as its bit 2.
            const int fields[4] = {bits(w, 0, 3), bits(w, 3, 3), bits(w, 6, 3), bits(w, 9, 2) | bit(w, 13) << 2};
            const int x = 16 * (index % CARDS_PER_ROW), y = 16 * (index / CARDS_PER_ROW);
            for (int square = 0; square < 4; ++square) {
                const u8 color = fields[square] == 7 ? stic.color_stack[pointer] : u8(fields[square] + FOREGROUND);
                fill_box(x + 8 * (square % 2), y + 8 * (square / 2), 8, 8, color);
            }
            continue;
        }
        if (bit(w, 13)) pointer = (pointer + 1) & 3;
        const u8 foreground = u8((bits(w, 0, 3) | bit(w, 12) << 3) + FOREGROUND);
        const bool from_gram = bit(w, 11);
        draw_card(index, from_gram, from_gram ? bits(w, 3, 6) : bits(w, 3, 8), foreground, stic.color_stack[pointer]);
    }
}

void stic_draw_fgbg_background() {
    const std::span<const u16> table = intv_ram16();
    for (int index = 0; index < CARDS; ++index) {
        const u16 w = table[index];
        const u8 foreground = u8(bits(w, 0, 3) + FOREGROUND);
        const u8 background = u8(bit(w, 9) | bit(w, 10) << 1 | bit(w, 13) << 2 | bit(w, 12) << 3);
        draw_card(index, bit(w, 11), bits(w, 3, 6), foreground, background);
    }
}

void stic_build_mob_buffers() {
    for (int n = 0; n < MOB_COUNT; ++n) {
        const Mob& mob = stic.mobs[n];
        std::array<u8, BUFFER_COLUMNS* BUFFER_ROWS>& buffer = stic.buffers[n];
        const int base = mob.from_grom ? mob.card * 8 : (mob.card & 0x3F) * 8;
        const int repeat = mob.repeat(), height = mob.height(), width = mob.width();
        for (int j = 0; j < height; ++j) {
            const int index = base + j / repeat;
            const u8 pattern = mob.from_grom ? grom_byte(index) : index < 512 ? intv_gram()[index] : 0xFF;
            const int row = mob.y_flip ? height - 1 - j : j;
            for (int k = 0; k < width; ++k) {
                const int source_bit = mob.double_width ? k / 2 : k;
                const int column = mob.x_flip ? width - 1 - k : k;
                buffer[column * BUFFER_ROWS + row] = bit(pattern, 7 - source_bit);
            }
        }
    }
}

/// The horizontal position is tested against the vertical delay, and the vertical against the horizontal.
bool outside(int x, int y) {
    return x < (stic.row_delay ? 8 : 0) || x > 317 || y < (stic.column_delay ? 16 : 0) || y > 191;
}

void stic_draw_mobs() {
    for (int n = MOB_COUNT - 1; n >= 0; --n) {
        Mob& mob = stic.mobs[n];
        if (mob.x == 0 || !(mob.visible || mob.interacts)) continue;
        bool background_hit = false, border_hit = false;
        for (int j = 0; j < mob.height(); ++j) {
            for (int k = 0; k < mob.width(); ++k) {
                if (!stic.buffers[n][k * BUFFER_ROWS + j]) continue;
                const int x = 2 * mob.x - 16 + 2 * k, y = mob.top() + j;
                if (outside(x, y)) {
                    border_hit = true;
                    continue;
                }
                const u8 under = work_pixel(x, y);
                if (under & FOREGROUND) {
                    background_hit = true;
                    if (mob.behind) continue;
                }
                if (mob.visible) {
                    const u8 color = u8(mob.color | (under & FOREGROUND));
                    work_pixel(x, y) = color;
                    if (x + 1 < SCREEN_WIDTH) work_pixel(x + 1, y) = color;
                }
            }
        }
        if (mob.interacts) {
            if (background_hit) mob.hits |= BACKGROUND_HIT;
            if (border_hit) mob.hits |= BORDER_HIT;
        }
    }
}

/// Two objects touch where both hold a set pixel in one STIC column and one screen row on which both are drawn,
/// each within its own current size.
bool stic_mob_collision_test(int a, int b) {
    const Mob &first = stic.mobs[a], &second = stic.mobs[b];
    const int left = std::max(first.left(), second.left());
    const int right = std::min(first.left() + first.width(), second.left() + second.width());
    const int top = std::max(first.top(), second.top());
    const int bottom = std::min(first.top() + first.height(), second.top() + second.height());
    for (int column = left; column < right; ++column) {
        const u8* first_column = &stic.buffers[a][(column - first.left()) * BUFFER_ROWS];
        const u8* second_column = &stic.buffers[b][(column - second.left()) * BUFFER_ROWS];
        for (int row = top; row < bottom; ++row) {
            if (first_column[row - first.top()] && second_column[row - second.top()]) return true;
        }
    }
    return false;
}

void stic_mob_collisions() {
    for (int i = 0; i < MOB_COUNT - 1; ++i) {
        for (int j = i + 1; j < MOB_COUNT; ++j) {
            Mob &first = stic.mobs[i], &second = stic.mobs[j];
            if (first.x == 0 || second.x == 0 || !first.interacts || !second.interacts) continue;
            if (!stic_mob_collision_test(i, j)) continue;
            first.hits |= 1 << j;
            second.hits |= 1 << i;
        }
    }
}

void stic_draw_edge_inhibit() {
    if (stic.left_edge_inhibit) fill_box(0, 0, 16 - 2 * stic.column_delay, SCREEN_HEIGHT, stic.border_color);
    if (stic.top_edge_inhibit) fill_box(0, 0, SCREEN_WIDTH, 16 - 2 * stic.row_delay, stic.border_color);
}

} // namespace

u16 stic_r(Offset offset, u16) {
    offset &= 0x3F;
    if (offset >= COLLISIONS && offset < COLLISIONS + MOB_COUNT) return stic.collisions[offset - COLLISIONS];
    if (offset == MODE) stic.color_stack_mode = true;
    return 0;
}

/// The processor writes whole words; a write of one byte keeps the other of the register's last value.
void stic_w(Offset offset, u16 data, u16 mem_mask) {
    offset &= 0x3F;
    const bool collision = offset >= COLLISIONS && offset < HANDSHAKE;
    const u16 before = collision ? stic.collisions[offset - COLLISIONS] : stic.written[offset];
    data = (before & mem_mask) | (data & ~mem_mask);
    stic.written[offset] = data;
    if (offset < MOB_Y) {
        Mob& mob = stic.mobs[offset];
        mob.x = bits(data, 0, 8);
        mob.interacts = bit(data, 8);
        mob.visible = bit(data, 9);
        mob.double_width = bit(data, 10);
    } else if (offset < MOB_ATTRIBUTES) {
        Mob& mob = stic.mobs[offset - MOB_Y];
        mob.y = bits(data, 0, 7);
        mob.double_resolution = bit(data, 7);
        mob.size_a = bit(data, 8);
        mob.size_b = bit(data, 9);
        mob.x_flip = bit(data, 10);
        mob.y_flip = bit(data, 11);
    } else if (offset < COLLISIONS) {
        Mob& mob = stic.mobs[offset - MOB_ATTRIBUTES];
        mob.behind = bit(data, 13);
        mob.from_grom = !bit(data, 11);
        mob.card = bits(data, 3, 8);
        mob.color = bits(data, 0, 3) | bit(data, 12) << 3;
    } else if (offset < HANDSHAKE) {
        const int n = offset - COLLISIONS;
        stic.collisions[n] = data & COLLISION_BITS & ~(1 << n);
    } else if (offset == HANDSHAKE) {
        logerror("%g: WRITING TO STIC HANDSHAKE\n", timer_get_time());
        stic.handshake = true;
    } else if (offset == MODE) {
        stic.color_stack_mode = false;
    } else if (offset >= COLOR_STACK && offset < BORDER_COLOR) {
        stic.color_stack[offset & 3] = data & 0x0F;
        logerror("Setting color_stack[%x] = %x (%x)\n", offset & 3, data & 0x0F, activecpu_get_pc());
    } else if (offset == BORDER_COLOR) {
        stic.border_color = data & 0x0F;
    } else if (offset == COLUMN_DELAY) {
        stic.column_delay = data & 7;
        logerror("%g: WRITING %d TO COL DELAY\n", timer_get_time(), stic.column_delay);
    } else if (offset == ROW_DELAY) {
        stic.row_delay = data & 7;
    } else if (offset == EDGE_INHIBIT) {
        stic.left_edge_inhibit = bit(data, 0);
        stic.top_edge_inhibit = bit(data, 1);
    }
}

void stic_screenrefresh() {
    logerror("%g: SCREEN_REFRESH\n", timer_get_time());
    if (!stic.handshake) {
        std::ranges::fill(stic.work, stic.border_color);
    } else {
        stic.handshake = false;
        stic.processor_words = words_of<u16>(memory_region(REGION_CPU1));
        if (stic.color_stack_mode) {
            stic_draw_color_stack_background();
        } else {
            stic_draw_fgbg_background();
        }
        stic_build_mob_buffers();
        for (Mob& mob : stic.mobs) mob.hits = 0;
        stic_draw_mobs();
        stic_mob_collisions();
        for (int n = 0; n < MOB_COUNT; ++n) stic.collisions[n] |= stic.mobs[n].hits;
        stic_draw_edge_inhibit();
    }
    stic.shown_column_delay = stic.column_delay;
    stic.shown_row_delay = stic.row_delay;
}

bool video_start_intv() {
    stic = {};
    return true;
}

/// The frame, moved right and down by twice the delays; what it leaves uncovered keeps what was there.
void video_update_intv(Bitmap& bitmap, const Rect&) {
    const int dx = 2 * stic.shown_column_delay, dy = 2 * stic.shown_row_delay;
    // A STIC pixel is two screen pixels wide, and everything draws it so, at an even column: one store of a pen pair.
    std::array<std::array<u16, 2>, 32> pairs;
    for (int color = 0; color < 32; ++color) pairs[color].fill(u16(Machine->pens[color]));
    for (int y = 0; y + dy < SCREEN_HEIGHT; ++y) {
        u16* const row = bitmap.row(y + dy) + dx;
        const u8* const work = &work_pixel(0, y);
        for (int x = 0; x + 1 < SCREEN_WIDTH - dx; x += 2) std::memcpy(row + x, pairs[work[x] & 31].data(), 4);
    }
}

} // namespace intv
