// Draws the video processor's lines: tiles, then sprites, and on the Master System the border around them.
#include "core/machine.h"
#include "systems/sms/machine.h"
#include "systems/sms/vdp.h"
#include "video/bit_planes.h"
#include "video/generic.h"

#include <bit>
#include <cstring>

namespace sms {
namespace {

constexpr int MAP_COLUMNS = 32, MAP_HEIGHT = 224;
constexpr int PATTERN_BYTES = 32;

/// An entry of the name table.
enum Name : u16 {
    PATTERN = 0x01FF,
    FLIP_X = 0x0200,
    FLIP_Y = 0x0400,
    SECOND_PALETTE = 0x0800,
    IN_FRONT = 0x1000,
};

constexpr int SPRITE_COUNT = 64, SPRITES_PER_LINE = 8;
constexpr u8 END_OF_SPRITES = 0xD0;
constexpr Offset SPRITE_X_AND_PATTERN = 0x80; ///< the table begins with all the Y positions

/// Sixteen lanes that are all ones or all zeros.
using Marks [[gnu::vector_size(16)]] = s8;

/// In lines. The frame begins with the picture; the top border comes last.
struct Border {
    int top, bottom;
};
constexpr Border NTSC_BORDER = {27, 24}, PAL_BORDER = {54, 48};
constexpr int LEFT_BORDER = 13;

[[gnu::always_inline]] inline PixelRow pattern_row(int pattern, int row) {
    const u8* planes = &vdp.vram[pattern * PATTERN_BYTES + 4 * row];
    return merge_planes(planes[0], planes[1], planes[2], planes[3]);
}

u8 backdrop() { return SPRITE_PALETTE + (vdp.reg[BACKDROP] & 0x0F); }

/// The first line of a sprite at `y`. Those near the bottom come in from the top.
int top_of(u8 y) { return y >= 240 ? y - 255 : y + 1; }

/// A bit for each lane of `marks` that is set, the first lowest.
u16 lanes_set(Marks marks) {
    u64 halves[2];
    std::memcpy(halves, &marks, sizeof halves);
    // The multiplier moves the lowest bit of each byte into a bit of the top byte of its own.
    const auto gather = [](u64 bytes) { return u16((bytes & 0x0101010101010101) * 0x0102040810204080 >> 56); };
    return gather(halves[0]) | gather(halves[1]) << 8;
}

/// The sprites that have a row on `line`, one of the picture's, a bit each by their number, up to the first that ends
/// the table. Sixteen are looked at together. Rows are worked out in eight bits, in which a sprite that starts below
/// the line could wrap round to one of its last rows; such a one is told apart by its position.
u64 sprites_on_line(const u8* positions, int line, unsigned height) {
    using Positions [[gnu::vector_size(16)]] = u8;
    u64 found = 0, ends = 0;
    for (int group = 0; group < SPRITE_COUNT / 16; ++group) {
        Positions y;
        std::memcpy(&y, positions + 16 * group, sizeof y);
        // As `top_of`: above the line, or coming in from the top.
        const Marks started = y < u8(line) || y >= 240;
        const Positions row = u8(line - 1) - y;
        found |= u64{lanes_set(started && row < u8(height))} << 16 * group;
        ends |= u64{lanes_set(y == END_OF_SPRITES)} << 16 * group;
    }
    return found & ((ends & -ends) - 1);
}

/// The pens of two pixels side by side, by their palette entries as the two bytes of a little-endian word, so that a
/// line is put on the screen two pixels at a time. Each entry holds the pixels as they lie in memory. It is brought up
/// to date before each line, where a pen has changed.
struct PenPairs {
    int pixel_bytes = 0; ///< of the pixels in `pairs`, 0 before they are made
    std::array<Pen, COLOR_COUNT> pens{};
    std::array<u64, 0x2000> pairs;
} pen_pairs;

template <typename Pixel> const u64* pairs_of_pens() {
    PenPairs& table = pen_pairs;
    const std::span<const Pen> pens = Machine->pens.first(COLOR_COUNT);
    const bool remade = table.pixel_bytes != sizeof(Pixel);
    if (!remade && std::ranges::equal(pens, table.pens)) return table.pairs.data();

    const auto make = [&](int left, int right) {
        const Pixel pixels[2] = {Pixel(pens[left]), Pixel(pens[right])};
        std::memcpy(&table.pairs[left | right << 8], pixels, sizeof pixels);
    };
    for (int changed = 0; changed < COLOR_COUNT; ++changed) {
        if (!remade && table.pens[changed] == pens[changed]) continue;
        for (int other = 0; other < COLOR_COUNT; ++other) {
            make(changed, other);
            make(other, changed);
        }
    }
    std::ranges::copy(pens, table.pens.begin());
    table.pixel_bytes = sizeof(Pixel);
    return table.pairs.data();
}

/// One line of the picture, as palette entries.
class Line {
public:
    /// Only the tiles from pixel `first` up to `end` are drawn; the sprites are wherever they lie, for their flags.
    /// Made in line, where a whole line's bounds are constants.
    [[gnu::always_inline]] explicit Line(int number, int first = 0, int end = PICTURE_WIDTH) : line(number) {
        draw_tiles(first, end);
        draw_sprites();
        if (!model.game_gear && vdp.has(BLANK_LEFT_COLUMN)) std::fill_n(&colors[hidden], BLANKED_PIXELS, backdrop());
    }

    /// Puts the columns from `first` up to `end` on the screen, where column 0 is at `left`.
    void show(int left, int y, int first = 0, int end = PICTURE_WIDTH) const {
        with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
            const u64* pairs = pairs_of_pens<Pixel>();
            const int count = end - first;
            Pixel* pixels = tmpbitmap.row<Pixel>(y) + left + first;
            const u8* shown = &colors[hidden + first];
#pragma GCC unroll 4
            for (int x = 0; x + 1 < count; x += 2)
                std::memcpy(pixels + x, &pairs[load_le<u16>(shown + x)], 2 * sizeof(Pixel));
            if (count % 2 != 0) pixels[count - 1] = Pixel(Machine->pens[shown[count - 1]]);
        });
    }

private:
    static constexpr int COLUMNS = MAP_COLUMNS + 1; ///< the first and the last may be cut
    static constexpr int BLANKED_PIXELS = 9;

    [[gnu::always_inline]] void draw_tiles(int first, int end) {
        const bool scrolls = model.game_gear || line >= 16 || !vdp.has(LOCK_TOP_ROWS);
        const u8 map_x = scrolls ? -vdp.reg[SCROLL_X] : 0;
        const int map_y = (line + vdp.reg[SCROLL_Y]) % MAP_HEIGHT;
        const u8* names = &vdp.vram[((vdp.reg[NAME_TABLE] & 0x0E) << 10) + map_y / 8 * 2 * MAP_COLUMNS];
        // The lock holds back only the scrolling within a tile.
        const int first_locked = !vdp.has(LOCK_RIGHT_COLUMNS) ? COLUMNS : model.game_gear ? 30 : 24;

        hidden = map_x % 8;
        unsigned first_column = 0, end_column = COLUMNS;
        if (first != 0 || end != PICTURE_WIDTH) {
            first_column = (hidden + first) / 8;
            end_column = (hidden + end - 1) / 8 + 1;
            // Sprites may still be drawn over the others.
            colors.fill(0);
            in_front.fill(false);
        }
        for (unsigned column = first_column; column < end_column; ++column) {
            const u16 name = load_le<u16>(names + (map_x / 8 + column) % MAP_COLUMNS * 2);
            const int row = (int(column) < first_locked ? map_y : line) & 7;
            const PixelRow pixels =
                mirrored_if(name & FLIP_X, pattern_row(name & PATTERN, name & FLIP_Y ? 7 - row : row));
            store_le<PixelRow>(&colors[8 * column],
                               name & SECOND_PALETTE ? pixels | in_every_pixel(SPRITE_PALETTE) : pixels);
            in_front[column] = name & IN_FRONT;
        }
    }

    void draw_sprites() {
        const u8* table = &vdp.vram[(vdp.reg[SPRITE_TABLE] & 0x7E) << 7];
        u64 found = sprites_on_line(table, line, (vdp.has(TALL_SPRITES) ? 16 : 8) << zoom);
        if (std::popcount(found) > SPRITES_PER_LINE) {
            vdp.status |= SPRITE_OVERFLOW;
            while (std::popcount(found) > SPRITES_PER_LINE) found &= ~std::bit_floor(found);
        }
        // Backwards, so that the first in the table ends up in front.
        for (; found != 0; found &= ~std::bit_floor(found)) {
            const int number = std::bit_width(found) - 1;
            draw_sprite(table + SPRITE_X_AND_PATTERN + 2 * number, (line - top_of(table[number])) >> zoom);
        }
    }

    void draw_sprite(const u8* entry, int row) {
        const int left = entry[0] - (vdp.has(SHIFT_SPRITES) ? 8 : 0);
        int pattern = make_word(bit(vdp.reg[SPRITE_PATTERNS], 2), entry[1]);
        if (vdp.has(TALL_SPRITES)) pattern = (pattern & ~1) + row / 8;
        const PixelRow pixels = pattern_row(pattern, row % 8);
        if (zoom == 0 && left >= 0 && left + 8 <= PICTURE_WIDTH) return draw_whole_sprite_row(hidden + left, pixels);

        const int end = std::min(left + (8 << zoom), PICTURE_WIDTH);
        for (int x = std::max(left, 0); x < end; ++x) {
            const u8 color = pixel_at(pixels, (x - left) >> zoom);
            if (color != 0) plot_sprite_pixel(hidden + x, color);
        }
    }

    /// A tile in front lets the sprite through wherever it looks like the first colour.
    void show_sprite_pixel(unsigned x, u8 color) {
        if (!in_front[x / 8] || Machine->pens[colors[x]] == Machine->pens[0]) colors[x] = SPRITE_PALETTE + color;
    }

    void plot_sprite_pixel(unsigned x, u8 color) {
        show_sprite_pixel(x, color);
        if (std::exchange(has_sprite[x], 1)) vdp.status |= SPRITE_COLLISION;
    }

    /// The eight pixels of a sprite's row that lies wholly in the picture, as `plot_sprite_pixel` would plot each of
    /// them that is not transparent, but eight at a time where no tile in front lies under them.
    void draw_whole_sprite_row(unsigned x, PixelRow pixels) {
        // Pixels are four bits, so adding 0x7F sets a byte's top bit exactly where its pixel is not 0.
        const PixelRow opaque = (pixels + in_every_pixel(0x7F)) >> 7 & in_every_pixel(1);
        if (opaque == 0) return;
        const PixelRow under_sprites = load_le<PixelRow>(&has_sprite[x]);
        if (under_sprites & opaque) vdp.status |= SPRITE_COLLISION;
        store_le<PixelRow>(&has_sprite[x], under_sprites | opaque);
        if (in_front[x / 8] || in_front[(x + 7) / 8]) {
            for (int i = 0; i < 8; ++i)
                if (const u8 color = pixel_at(pixels, i)) show_sprite_pixel(x + i, color);
            return;
        }
        const PixelRow mask = opaque * 0xFF, shown = load_le<PixelRow>(&colors[x]);
        store_le<PixelRow>(&colors[x], (shown & ~mask) | ((pixels + in_every_pixel(SPRITE_PALETTE)) & mask));
    }

    const int line;
    const int zoom = vdp.has(ZOOM_SPRITES); ///< as a shift
    int hidden = 0;                         ///< the pixels of the first column that are scrolled out
    std::array<u8, 8 * COLUMNS> colors;
    std::array<bool, COLUMNS> in_front;
    std::array<u8, 8 * COLUMNS> has_sprite{}; ///< 1 where a sprite has a pixel
};

void fill_with_backdrop(int y, int min_x, int max_x) {
    fillbitmap(tmpbitmap, Machine->pens[backdrop()], {min_x, max_x, y, y});
}

/// The borders beside the picture, from `min_x` up to `left` and from `right` to `max_x`. They are written straight
/// into the row: they are too short to be worth a fill's preparations.
void fill_side_borders(int y, int min_x, int left, int right, int max_x) {
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        Pixel* row = tmpbitmap.row<Pixel>(y);
        const Pixel pen = Pixel(Machine->pens[backdrop()]);
        for (int x = min_x; x < left; ++x) row[x] = pen;
        for (int x = right; x <= max_x; ++x) row[x] = pen;
    });
}

/// Its LCD shows the middle of the picture.
void refresh_game_gear_line(int line, const Rect& visible) {
    if (vdp.has(DISPLAY_ENABLED))
        Line(line, visible.min_x, visible.max_x + 1).show(0, line, visible.min_x, visible.max_x + 1);
    else
        fill_with_backdrop(line, visible.min_x, visible.max_x);
}

/// With the display off, the machine fills every line's row as if it lay below the picture, so that the lines of the
/// top border fill rows past the bitmap's end and the border's own rows keep an earlier frame; here each line fills its
/// own row, so that the whole screen shows the backdrop, as the television does.
void refresh_television_line(int line, const Rect& visible) {
    const Border border = vdp.pal ? PAL_BORDER : NTSC_BORDER;
    const int first_of_top_border = (vdp.pal ? PAL_LINES : NTSC_LINES) - border.top;
    const bool enabled = vdp.has(DISPLAY_ENABLED);
    const int y = visible.min_y + (line < first_of_top_border ? border.top + line : line - first_of_top_border);

    if (enabled && line < PICTURE_HEIGHT) {
        const int left = visible.min_x + LEFT_BORDER;
        fill_side_borders(y, visible.min_x, left, left + PICTURE_WIDTH, visible.max_x);
        Line(line).show(left, y);
    } else if (!enabled || line < PICTURE_HEIGHT + border.bottom || line >= first_of_top_border) {
        fill_with_backdrop(y, visible.min_x, visible.max_x);
    }
}

} // namespace

void sms_refresh_line(int line) {
    const Rect& visible = Machine->description->initial_visible_area;
    model.game_gear ? refresh_game_gear_line(line, visible) : refresh_television_line(line, visible);
}

} // namespace sms
