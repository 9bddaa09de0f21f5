// The Mega Drive's picture: two scrolling planes and the sprites, drawn line by line at the end of each frame.
#include "base/spans.h"
#include "core/machine.h"
#include "systems/genesis/vdp.h"
#include "video/generic.h"
#include "video/palette.h"

#include <bitset>

namespace genesis {
namespace {

constexpr int CELL = 8;

// A pixel of a layer is its colour's number and a priority bit. It is transparent where the value is 0.
constexpr u8 PIXEL_VALUE = 0x0F, PIXEL_COLOR = 0x3F, PIXEL_PRIORITY = 0x40;
using Line = std::array<u8, SCREEN_WIDTH>;

/// Eight pixels, the leftmost in the lowest byte.
using CellRow = u64;
constexpr CellRow EVERY_PIXEL = 0x0101'0101'0101'0101;

/// Sixteen pixels of a line, which the compiler takes through the host's vector registers at once.
using Pixels [[gnu::vector_size(16)]] = u8;
static_assert(SCREEN_WIDTH % sizeof(Pixels) == 0 && 256 % sizeof(Pixels) == 0);

u16 vram_word(Offset address) { return vdp.vram[address / 2 % vdp.vram.size()]; }

/// An entry of a name table, or a sprite's attributes.
struct Name {
    u16 word;

    u32 tile() const { return bits(word, 0, 11); }
    bool flip_x() const { return bit(word, 11); }
    bool flip_y() const { return bit(word, 12); }
    bool priority() const { return bit(word, 15); }
    /// The palette and the priority bit, in each of eight pixels.
    CellRow attributes() const { return CellRow{bits(word, 13, 3)} * (0x10 * EVERY_PIXEL); }
};

/// The 4-bit values of a row of a tile, flipped as the name says. Tile numbers wrap around the memory.
CellRow tile_values(u32 tile, Name name, u32 row) {
    constexpr u32 FLIPS = 0x1800, TILES = 0x7FF;
    return vdp.tile_rows[CELL * ((name.word & FLIPS) | (tile & TILES)) + row];
}

// ---- Sprites.

/// A sprite of the table. Its tiles run down each column, then across; a mirrored one shows its last column leftmost.
struct Sprite {
    Name name;
    int x, y;
    int columns, rows; ///< in cells
    u32 leftmost_tile; ///< of the column shown leftmost
    u32 column_step;   ///< from the first tile of one column shown to that of the next to its right
    u8 attributes;     ///< the palette and the priority bit of each pixel
};

constexpr int MOST_SPRITES = 256, TALLEST_SPRITE = 4 * CELL, WIDEST_SPRITE = 4 * CELL;

/// The sprites in the order in which they are drawn, each behind those before it, and which of them cross each line.
struct SpriteLines {
    std::array<Sprite, MOST_SPRITES> sprites;
    int count = 0;
    std::array<u16, SCREEN_HEIGHT + 1> first_on_line{}; ///< where each line's numbers begin in `on_lines`
    std::array<u8, MOST_SPRITES * TALLEST_SPRITE> on_lines;

    std::span<const u8> on_line(int y) const {
        return std::span(on_lines).subspan(first_on_line[y], first_on_line[y + 1] - first_on_line[y]);
    }
};

/// The lines of the screen that a sprite crosses.
std::pair<int, int> lines_of(const Sprite& sprite) {
    return {std::max(sprite.y, 0), std::min(sprite.y + CELL * sprite.rows, SCREEN_HEIGHT)};
}

/// The sprites of each priority in the order of their links, but for those wholly to the side of the screen. The list
/// ends where a link leads back into it, as 0 always does.
void find_sprites(SpriteLines& found) {
    constexpr int ORIGIN = 128;
    found.count = 0;
    for (const bool priority : {true, false}) {
        std::bitset<MOST_SPRITES> visited;
        for (u8 number = 0; !visited[number];) {
            visited[number] = true;
            const Offset entry = vdp.registers[SPRITE_TABLE] * 0x200 + 8 * number;
            const Name name{vram_word(entry + 4)};
            const int x = bits(vram_word(entry + 6), 0, 10) - ORIGIN;
            if (name.priority() == priority && x > -WIDEST_SPRITE && x < SCREEN_WIDTH) {
                const u16 size = vram_word(entry + 2);
                const int columns = bits(size, 10, 2) + 1, rows = bits(size, 8, 2) + 1;
                found.sprites[found.count++] = {
                    .name = name,
                    .x = x,
                    .y = bits(vram_word(entry), 0, 10) - ORIGIN,
                    .columns = columns,
                    .rows = rows,
                    .leftmost_tile = name.tile() + (name.flip_x() ? (columns - 1) * rows : 0),
                    .column_step = static_cast<u32>(name.flip_x() ? -rows : rows),
                    .attributes = low_byte(name.attributes()),
                };
            }
            number = low_byte(vram_word(entry + 2));
        }
    }

    // Each line's numbers go in order after the lines before it.
    std::array<u16, SCREEN_HEIGHT + 1> ends{};
    for (int i = 0; i < found.count; ++i) {
        const auto [top, bottom] = lines_of(found.sprites[i]);
        for (int y = top; y < bottom; ++y) ++ends[y + 1];
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) ends[y + 1] += ends[y];
    found.first_on_line = ends;
    for (int i = 0; i < found.count; ++i) {
        const auto [top, bottom] = lines_of(found.sprites[i]);
        for (int y = top; y < bottom; ++y) found.on_lines[ends[y]++] = i;
    }
}

/// With room on both sides for a sprite that is partly on the screen, which is drawn whole.
using SpriteLine = std::array<u8, WIDEST_SPRITE + SCREEN_WIDTH + WIDEST_SPRITE>;

/// Covers the sprites drawn before.
void draw_sprite_row(const Sprite& sprite, int y, SpriteLine& line) {
    const u32 row = y - sprite.y, screen_row = row / CELL;
    u32 tile = sprite.leftmost_tile + (sprite.name.flip_y() ? sprite.rows - 1 - screen_row : screen_row);
    std::array<CellRow, WIDEST_SPRITE / CELL> values{}; ///< of each column from the left, transparent past the last
    for (int column = 0; column < sprite.columns; ++column, tile += sprite.column_step)
        values[column] = tile_values(tile, sprite.name, row % CELL);

    u8* const pixels = &line[WIDEST_SPRITE + sprite.x];
    for (std::size_t x = 0; x < WIDEST_SPRITE; x += sizeof(Pixels)) {
        Pixels front, back;
        std::memcpy(&front, &bytes_of(values)[x], sizeof front);
        std::memcpy(&back, pixels + x, sizeof back);
        back = front == 0 ? back : front | sprite.attributes;
        std::memcpy(pixels + x, &back, sizeof back);
    }
}

/// Whether any sprite crosses the line. Each goes behind those before it, so the last is drawn first.
bool draw_sprites(const SpriteLines& sprites, int y, SpriteLine& line) {
    const std::span<const u8> numbers = sprites.on_line(y);
    if (numbers.empty()) return false;
    line.fill(0);
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number)
        draw_sprite_row(sprites.sprites[*number], y, line);
    return true;
}

// ---- Planes.

enum Plane { PLANE_A, PLANE_B };

u32 horizontal_scroll(Plane plane, int y) {
    constexpr int WHOLE_SCREEN = 0, EACH_LINE = 3;
    const int mode = vdp.horizontal_scroll_mode();
    const int pair = mode == WHOLE_SCREEN ? 0 : mode == EACH_LINE ? y : y - y % CELL;
    return vram_word(vdp.registers[SCROLL_TABLE] * 0x400 + 4 * pair + 2 * plane);
}

/// Fills `pixels` from (x, y) of the plane, which repeats in both directions, and tells whether any is not
/// transparent.
bool draw_plane_span(Plane plane, u32 x, u32 y, std::span<u8> pixels) {
    const Offset table =
        plane == PLANE_A ? vdp.registers[PLANE_A_TABLE] * 0x400 : vdp.registers[PLANE_B_TABLE] * 0x2000;
    const u32 width = vdp.plane_width();
    // A table starts at a multiple of any row's size, so that no row reaches past the end of the memory.
    const u16* const names = &vdp.vram[(table / 2 + width * (y / CELL & (vdp.plane_height() - 1))) % vdp.vram.size()];

    std::array<CellRow, SCREEN_WIDTH / CELL + 1> cells;
    CellRow any_values = 0;
    for (u32 i = 0, column = x / CELL; i <= pixels.size() / CELL; ++i, ++column) {
        const Name name{names[column & (width - 1)]};
        const CellRow values = tile_values(name.tile(), name, y % CELL);
        any_values |= values;
        cells[i] = values | name.attributes();
    }
    std::memcpy(pixels.data(), &bytes_of(cells)[x % CELL], pixels.size());
    return any_values != 0;
}

/// Whether any pixel of the line is not transparent.
bool draw_plane(Plane plane, int y, Line& line) {
    constexpr int COLUMN_WIDTH = 16;
    const int span_width = vdp.scrolls_by_column() ? COLUMN_WIDTH : SCREEN_WIDTH;
    const u32 scroll = horizontal_scroll(plane, y);
    bool shown = false;
    for (int x = 0; x < SCREEN_WIDTH; x += span_width)
        shown |=
            draw_plane_span(plane, x - scroll, y + vdp.vsram[x / COLUMN_WIDTH * 2 + plane], slice(line, x, span_width));
    return shown;
}

// ---- The frame.

/// Over the backdrop, which has no priority, each pixel of the first layer shows unless it is transparent.
void cover_backdrop(Line& line, const Line& layer, u8 backdrop) {
    for (std::size_t x = 0; x < line.size(); x += sizeof(Pixels)) {
        Pixels front;
        std::memcpy(&front, &layer[x], sizeof front);
        const Pixels pixels = (front & PIXEL_VALUE) == 0 ? Pixels{} + backdrop : front;
        std::memcpy(&line[x], &pixels, sizeof pixels);
    }
}

/// A pixel covers what is there, unless only that has priority.
void overlay(Line& line, const u8* layer) {
    for (std::size_t x = 0; x < line.size(); x += sizeof(Pixels)) {
        Pixels front, back;
        std::memcpy(&front, layer + x, sizeof front);
        std::memcpy(&back, &line[x], sizeof back);
        const auto hidden = ((front & PIXEL_VALUE) == 0) | ((back & ~front & PIXEL_PRIORITY) != 0);
        back = hidden ? back : front;
        std::memcpy(&line[x], &back, sizeof back);
    }
}

/// What a frame draws from, gathered before its first line.
struct Frame {
    SpriteLines sprites;
    /// By the whole value of a pixel, its priority bit too. Being apart from the lines, the compiler cannot take the
    /// table for a local one and gather from it with vector registers, which costs more than a load for each pixel.
    std::array<u16, 2 * COLOR_COUNT> pens;
    /// Whether each colour's pen is its number, as it is unless the screen shows colours directly. Then the compiler
    /// widens many pixels at once.
    bool pens_are_colors = false;
} frame;
static_assert((PIXEL_COLOR | PIXEL_PRIORITY) < frame.pens.size());

void draw_line(int y, u8 backdrop) {
    Line line, layer;
    if (draw_plane(PLANE_B, y, layer))
        cover_backdrop(line, layer, backdrop);
    else
        line.fill(backdrop);
    if (draw_plane(PLANE_A, y, layer)) overlay(line, layer.data());
    if (SpriteLine sprite_line; draw_sprites(frame.sprites, y, sprite_line)) overlay(line, &sprite_line[WIDEST_SPRITE]);

    u16* const row = tmpbitmap.row(y);
    const int width = vdp.width();
    if (frame.pens_are_colors) {
        using Pens [[gnu::vector_size(2 * sizeof(Pixels))]] = u16;
        for (int x = 0; x < width; x += sizeof(Pixels)) {
            Pixels pixels;
            std::memcpy(&pixels, &line[x], sizeof pixels);
            const Pens pens = __builtin_convertvector(pixels & PIXEL_COLOR, Pens);
            std::memcpy(&row[x], &pens, sizeof pens);
        }
    } else {
#pragma GCC unroll 8
        for (int x = 0; x < width; ++x) row[x] = frame.pens[line[x]];
    }
}

/// No layer can show colour 0, so that pen is the backdrop's.
void update_palette(u8 backdrop) {
    for (int pen = 0; pen < COLOR_COUNT; ++pen) {
        const u16 color = vdp.cram[pen == 0 ? backdrop : pen];
        palette_set_color(pen, bits(color, 1, 3) * 32, bits(color, 5, 3) * 32, bits(color, 9, 3) * 32);
    }
}

void draw_frame() {
    find_sprites(frame.sprites);
    const u8 backdrop = vdp.registers[BACKDROP] % COLOR_COUNT;
    update_palette(backdrop);
    frame.pens_are_colors = true;
    for (u32 value = 0; value < frame.pens.size(); ++value) {
        frame.pens[value] = Machine->pens[value & PIXEL_COLOR];
        frame.pens_are_colors &= frame.pens[value] == (value & PIXEL_COLOR);
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) draw_line(y, backdrop);
}

} // namespace

void palette_init_genesis(std::span<u16>, std::span<const u8>) {
    for (int i = 0; i < COLOR_COUNT; ++i) palette_set_color(i, 255 * bit(i, 0), 255 * bit(i, 1), 255 * bit(i, 2));
}

bool video_start_genesis() {
    vdp = {};
    return video_start_generic_bitmapped();
}

/// While the display or its interrupt is off, the last picture stays.
void video_update_genesis(Bitmap& bitmap, const Rect& clip) {
    if (vdp.display_enabled() && vdp.vertical_interrupt_enabled()) draw_frame();
    video_update_generic_shown(bitmap, clip);
}

} // namespace genesis
